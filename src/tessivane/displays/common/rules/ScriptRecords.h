// ScriptRecords - reading the records of a script command's arguments: a number a record holds and
// the records an argument holds. A number that is not finite counts as missing, so that no pane
// places or zooms to a position it cannot draw.
#pragma once

#include <optional>
#include <vector>

#include "platform/core/Value.h"

namespace tessivane {

// The finite number under key in record, or none.
std::optional<double> finiteNumberField(const Value::Dictionary& record, const char* key);

// The records under key in arguments: one record, or each record of a list.
std::vector<const Value::Dictionary*> scriptRecordsOf(const Value::Dictionary& arguments, const char* key);

}  // namespace tessivane
