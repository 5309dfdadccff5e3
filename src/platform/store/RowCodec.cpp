// RowCodec - attribute values to and from SQLite columns, transformables included.
#include "platform/store/RowCodec.h"

#include <fmt/format.h>

#include <cstring>
#include <limits>

#include "platform/archive/ValueTransformerRegistry.h"

namespace tessivane {
namespace {

// Carries attribute values between memory and SQLite. bindAttribute chooses how to bind by the
// kind of value held, while readAttribute chooses how to convert by the attribute's declared type,
// so the caller must supply a value of the kind its attribute declares. Transformables take a
// detour through encodeTransformable and decodeTransformable, which agree on a leading format byte
// and find their transformer by name through the lookup here. NULL stands for nil in both
// directions, and failures travel back as Expected errors.
Expected<const ValueTransformer*> transformerOf(const AttributeDescription& attribute) {
  const ValueTransformer* transformer = ValueTransformerRegistry::shared().transformer(attribute.valueTransformerName());
  if (transformer == nullptr)
    return unexpected(Error::notFound(fmt::format("no value transformer named \"{}\" is registered (attribute {})",
                                                  attribute.valueTransformerName(), attribute.name())));
  return transformer;
}

template <typename Integer>
Expected<PropertyValue> integerInRange(std::int64_t value, const AttributeDescription& attribute) {
  // SQLite integers hold up to 64 bits, so the check comes before the narrowing cast. Both limits
  // are allowed: for int16, 32767 passes, while 40000 is an error instead of wrapping to -25536.
  if (value < std::numeric_limits<Integer>::min() || value > std::numeric_limits<Integer>::max())
    return unexpected(Error::malformedInput(fmt::format("{} is out of range for {}", value, attribute.name())));
  return PropertyValue(static_cast<Integer>(value));
}

Expected<PropertyValue> readUuid(std::span<const std::uint8_t> blob, const AttributeDescription& attribute) {
  Uuid::Bytes bytes{};
  // The copy below takes a fixed number of bytes, so a shorter blob would be read past its end and
  // a longer one silently cut. An empty blob fails here too; NULL never arrives, as readAttribute
  // has already answered nil.
  if (blob.size() != bytes.size())
    return unexpected(Error::malformedInput(fmt::format("{} holds {} bytes, not a UUID", attribute.name(), blob.size())));
  std::memcpy(bytes.data(), blob.data(), bytes.size());
  return PropertyValue(Uuid(bytes));
}

}  // namespace

Expected<Data> encodeTransformable(const AttributeDescription& attribute, const std::any& value) {
  Expected<const ValueTransformer*> transformer = transformerOf(attribute);
  if (!transformer) return unexpected(transformer.error());
  Expected<Data> bytes = (*transformer)->transformedValue(value);
  if (!bytes) return unexpected(bytes.error());
  Data stored;
  // The extra byte is the format: 20 bytes from the transformer are stored as 21. Empty output
  // still stores one byte, which keeps it apart from the empty blob that decodeTransformable
  // refuses.
  stored.reserve(bytes->size() + 1);
  stored.push_back(transformableFormat);
  stored.insert(stored.end(), bytes->begin(), bytes->end());
  return stored;
}

Expected<std::any> decodeTransformable(const AttributeDescription& attribute, std::span<const std::uint8_t> bytes) {
  // The empty test must come first, since front() on an empty span is undefined.
  if (bytes.empty() || bytes.front() != transformableFormat)
    return unexpected(Error::malformedInput(fmt::format("{}: unknown stored format", attribute.name())));
  Expected<const ValueTransformer*> transformer = transformerOf(attribute);
  if (!transformer) return unexpected(transformer.error());
  // Drops the format byte without copying, so the transformer reads the caller's memory directly.
  // A lone format byte gives it an empty span.
  return (*transformer)->reverseTransformedValue(bytes.subspan(1));
}

Expected<void> bindAttribute(SqliteStatement& statement, int index, const AttributeDescription& attribute,
                             const PropertyValue& value) {
  // One overload for each kind a PropertyValue can hold, chosen by std::visit below. The
  // references are used only during this call.
  struct Binder {
    SqliteStatement& statement;
    int index;
    const AttributeDescription& attribute;
    Expected<void> operator()(std::monostate) { statement.bindNull(index); return {}; }
    Expected<void> operator()(bool v) { statement.bindInteger(index, v ? 1 : 0); return {}; }
    Expected<void> operator()(std::int16_t v) { statement.bindInteger(index, v); return {}; }
    Expected<void> operator()(std::int32_t v) { statement.bindInteger(index, v); return {}; }
    Expected<void> operator()(std::int64_t v) { statement.bindInteger(index, v); return {}; }
    Expected<void> operator()(double v) { statement.bindDouble(index, v); return {}; }
    // Widening float to double is exact, so the cast back in readAttribute restores the same
    // number.
    Expected<void> operator()(float v) { statement.bindDouble(index, v); return {}; }
    Expected<void> operator()(const std::string& v) { statement.bindTextWithoutCopy(index, v); return {}; }
    Expected<void> operator()(const Data& v) { statement.bindBlobWithoutCopy(index, v); return {}; }
    Expected<void> operator()(const Date& v) { statement.bindDouble(index, v.secondsSince1970); return {}; }
    Expected<void> operator()(const Uuid& v) { statement.bindBlobWithoutCopy(index, v.bytes()); return {}; }
    Expected<void> operator()(const Url& v) { statement.bindTextWithoutCopy(index, v.absoluteString); return {}; }
    Expected<void> operator()(const std::any& v) {
      Expected<Data> bytes = encodeTransformable(attribute, v);
      if (!bytes) return unexpected(bytes.error());
      // The encoded bytes are local and gone when this overload returns, so they cannot use the
      // binding without a copy that plain data gets.
      statement.bindBlob(index, *bytes);
      return {};
    }
    // Without its own overload, an object pointer would convert to bool and be stored as 1.
    Expected<void> operator()(ManagedObject*) { return notAnAttributeValue(); }
    Expected<void> operator()(const ObjectList&) { return notAnAttributeValue(); }
    Expected<void> notAnAttributeValue() {
      return unexpected(Error::internal(fmt::format("{}: an object is not an attribute value", attribute.name())));
    }
  };
  return std::visit(Binder{statement, index, attribute}, value);
}

Expected<PropertyValue> readAttribute(const SqliteStatement& statement, int column, const AttributeDescription& attribute) {
  // A text column answers no text for NULL alone (an empty text is one): the commonest kind is read
  // with one call of SQLite rather than two.
  if (attribute.attributeType() == AttributeType::string) {
    std::optional<std::string_view> text = statement.textColumnUnlessNull(column);
    return text ? PropertyValue(std::string(*text)) : PropertyValue();
  }
  // Must precede the switch: SQLite converts NULL to 0 for a numeric read, so a nil number would
  // otherwise come back as 0.
  if (statement.isNull(column)) return PropertyValue();
  switch (attribute.attributeType()) {
    case AttributeType::integer16: return integerInRange<std::int16_t>(statement.integerColumn(column), attribute);
    case AttributeType::integer32: return integerInRange<std::int32_t>(statement.integerColumn(column), attribute);
    case AttributeType::integer64: return PropertyValue(statement.integerColumn(column));
    case AttributeType::doubleNumber: return PropertyValue(statement.doubleColumn(column));
    case AttributeType::floatNumber: return PropertyValue(static_cast<float>(statement.doubleColumn(column)));
    case AttributeType::string: return PropertyValue(std::string(statement.textColumn(column)));
    case AttributeType::boolean: return PropertyValue(statement.integerColumn(column) != 0);
    case AttributeType::date: return PropertyValue(Date{statement.doubleColumn(column)});
    case AttributeType::binaryData: {
      std::span<const std::uint8_t> blob = statement.blobColumn(column);
      // Copied out because SQLite's column memory lasts only until the statement steps on or is
      // reset.
      return PropertyValue(Data(blob.begin(), blob.end()));
    }
    case AttributeType::uuid: return readUuid(statement.blobColumn(column), attribute);
    case AttributeType::uri: return PropertyValue(Url{std::string(statement.textColumn(column))});
    case AttributeType::transformable: {
      Expected<std::any> value = decodeTransformable(attribute, statement.blobColumn(column));
      if (!value) return unexpected(value.error());
      return PropertyValue(std::move(*value));
    }
  }
  return PropertyValue();
}

}  // namespace tessivane
