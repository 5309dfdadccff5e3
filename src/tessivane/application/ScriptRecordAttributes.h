// ScriptRecordAttributes - what a script's record sets on a new stored object: the values of the
// keys that name attributes of the object's entity, and nothing else (no relationship, no other
// key: a record cannot reach what a setter of the class would do). A value an attribute cannot
// take fails with commandFailed; keys set before it stay set, so callers drop the object.
#pragma once

#include <expected>

#include "platform/core/Value.h"
#include "tessivane/application/ScriptReply.h"

namespace tessivane {

class ManagedObject;

[[nodiscard]] std::expected<void, ScriptFailure> setRecordAttributes(ManagedObject& object,
                                                                     const Value::Dictionary& record);

}  // namespace tessivane
