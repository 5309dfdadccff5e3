// PropertyValue - the value of a stored object's property as the generic key-value calls see it.
//
// Attributes hold one of the plain alternatives (integers in their declared width, a transformable's
// value as std::any); a to-one relationship holds its object or null; a to-many one a set of objects.
// std::monostate is nil.
#pragma once

#include <any>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "platform/core/Url.h"
#include "platform/core/Uuid.h"
#include "platform/core/Value.h"

namespace tessivane {

class ManagedObject;

using ObjectList = std::vector<ManagedObject*>;

using PropertyValue = std::variant<std::monostate, bool, std::int16_t, std::int32_t, std::int64_t, double,
                                   float, std::string, Data, Date, Uuid, Url, std::any, ManagedObject*,
                                   ObjectList>;

inline bool isNil(const PropertyValue& value) { return std::holds_alternative<std::monostate>(value); }

// "nil", "bool", "int16", ... "object", "object set", for messages.
std::string_view propertyValueKindName(const PropertyValue& value);

}  // namespace tessivane
