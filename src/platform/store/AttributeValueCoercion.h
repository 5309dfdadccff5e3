// Turning a generic PropertyValue into the exact in-memory form an attribute holds.
#pragma once

#include "platform/core/Error.h"
#include "platform/store/AttributeDescription.h"
#include "platform/store/PropertyValue.h"

namespace tessivane {

// True when value is nil or already has the alternative the attribute's type keeps in memory.
bool holdsAttributeForm(AttributeType type, const PropertyValue& value);

// Integers convert between widths when in range, float and double into each other; nil stays nil.
// Any other kind of value is an error naming the attribute (message starts with "Entity.key").
[[nodiscard]] Expected<PropertyValue> coerceAttributeValue(const AttributeDescription& attribute,
                                                           std::string_view entityName, PropertyValue value);

}  // namespace tessivane
