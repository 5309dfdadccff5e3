// RowCodec - attribute values to and from SQLite columns, transformables included.
//
// A transformable is stored as one format byte (transformableFormat) followed by the bytes of the
// attribute's named ValueTransformer.
#pragma once

#include <cstdint>
#include <span>

#include "platform/core/Error.h"
#include "platform/store/AttributeDescription.h"
#include "platform/store/PropertyValue.h"
#include "platform/store/SqliteStatement.h"

namespace tessivane {

inline constexpr std::uint8_t transformableFormat = 1;

// Binds value (in the attribute's in-memory form, or nil) to parameter index. Fails only when a
// transformable's transformer is missing or refuses the value. Text and bytes are bound without a
// copy: value must stay alive and unchanged until the statement is done with.
[[nodiscard]] Expected<void> bindAttribute(SqliteStatement& statement, int index, const AttributeDescription& attribute,
                                           const PropertyValue& value);

// The attribute's value in column. A column that does not hold what the attribute stores (a damaged
// or foreign row) is an error; the caller decides how to report it.
[[nodiscard]] Expected<PropertyValue> readAttribute(const SqliteStatement& statement, int column,
                                                    const AttributeDescription& attribute);

[[nodiscard]] Expected<Data> encodeTransformable(const AttributeDescription& attribute, const std::any& value);
[[nodiscard]] Expected<std::any> decodeTransformable(const AttributeDescription& attribute,
                                                     std::span<const std::uint8_t> bytes);

}  // namespace tessivane
