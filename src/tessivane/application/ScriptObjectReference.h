// ScriptObjectReference - the stored object a script's reference names: the existing, undeleted
// object of the reference's "uri" in a context. A reference without a text "uri", of another store
// or of a deleted object names nothing.
#pragma once

#include "platform/core/Value.h"

namespace tessivane {

class ManagedObject;
class ManagedObjectContext;

// The object reference ({"uri": ...}) names in context, or nullptr.
ManagedObject* referencedObject(const Value& reference, ManagedObjectContext& context);

}  // namespace tessivane
