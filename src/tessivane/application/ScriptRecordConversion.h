// ScriptRecordConversion - a script's records (a record, or a list of them) as the dictionaries the
// handlers read: each record is taken as an object of the class whose attributes know most of its
// keys (the first in the model's order on equal counts), named under "className", with the values
// of the keys that class knows. A record no class knows anything of, or an item that is not a
// record, gives an empty dictionary. Texts that are empty and nulls are left out.
#pragma once

#include "platform/core/Value.h"

namespace tessivane {

class ManagedObjectModel;

Value::Array scriptingRecords(const Value& records, const ManagedObjectModel& model);

}  // namespace tessivane
