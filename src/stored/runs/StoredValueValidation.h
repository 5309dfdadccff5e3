// StoredValueValidation - the check of a value for a stored object's property before it is set.
#pragma once

#include <string_view>

#include "platform/core/Error.h"
#include "platform/store/PropertyValue.h"

namespace tessivane {

class ManagedObject;

// Accepts every value while the object's context is importing. Otherwise: an attribute takes nil
// only when optional and else a value of its kind (integers of other widths and float/double
// convert as the store converts them); a to-one takes nil when optional or an object of its
// destination entity; a to-many a list of such objects. An unknown key is an error too; every
// error names the object's entity and the key.
[[nodiscard]] Expected<void> validateStoredValue(const ManagedObject& object, std::string_view key,
                                                 const PropertyValue& value);

}  // namespace tessivane
