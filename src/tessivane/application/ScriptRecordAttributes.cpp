/*
 * Copies a script's record onto a stored object key by key, converting each scalar to a
 * PropertyValue before setting it. It stops at the first value that fails.
 */
#include "tessivane/application/ScriptRecordAttributes.h"

#include <fmt/format.h>

#include <optional>

#include "platform/store/EntityDescription.h"
#include "platform/store/ManagedObject.h"
#include "tessivane/application/ScriptCommand.h"

namespace tessivane {

namespace {

// A script's value as a stored attribute value: scalars only.
std::optional<PropertyValue> attributeValueOf(const Value& value) {
  // Each accessor is dereferenced only under the case of its own type. Null becomes a default
  // PropertyValue and is set like any scalar, while a list or dictionary gives nullopt, which the
  // caller turns into a failure.
  switch (value.type()) {
    case Value::Type::null: return PropertyValue();
    case Value::Type::boolean: return PropertyValue(*value.boolValue());
    case Value::Type::integer: return PropertyValue(*value.integerValue());
    case Value::Type::real: return PropertyValue(*value.doubleValue());
    case Value::Type::string: return PropertyValue(*value.stringValue());
    default: return std::nullopt;
  }
}

}  // namespace

std::expected<void, ScriptFailure> setRecordAttributes(ManagedObject& object, const Value::Dictionary& record) {
  for (const auto& [key, value] : record) {
    // The key is tested before the value is converted, so a list under a key that is no attribute
    // is skipped instead of failing the record.
    if (object.entity().attribute(key) == nullptr) continue;
    std::optional<PropertyValue> converted = attributeValueOf(value);
    Expected<void> set = converted ? object.setValueForKey(key, std::move(*converted))
                                   : Expected<void>(unexpected(Error::invalidArgument("not a single value")));
    if (!set)
      return std::unexpected(ScriptFailure{ScriptCommand::commandFailed,
                                           fmt::format("The {} cannot take the value of \"{}\": {}",
                                                       object.entity().name(), key, set.error().description())});
  }
  return {};
}

}  // namespace tessivane
