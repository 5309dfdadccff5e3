// ArchivedBytesTransformer - stores ArchivedBytes unchanged inside a tagged CBOR envelope.
#include "stored/ArchivedBytesTransformer.h"

#include <memory>
#include <mutex>

#include "platform/archive/ValueTransformerRegistry.h"
#include "platform/core/ValueCodec.h"
#include "stored/ArchivedBytes.h"

namespace tessivane {
namespace {

// The envelope has three flat elements; anything deeper or larger is not ours.
constexpr DecodeLimits envelopeLimits{.maxDepth = 2, .maxElements = 16};

Error notAnEnvelope(std::string_view what) {
  return Error::malformedInput(std::string("archived bytes: ") + std::string(what));
}

}  // namespace

void ArchivedBytesTransformer::registerShared() {
  static std::once_flag once;
  std::call_once(once, [] {
    ValueTransformerRegistry::shared().registerTransformer(std::string(name),
                                                           std::make_shared<ArchivedBytesTransformer>());
  });
}

Expected<Data> ArchivedBytesTransformer::transformedValue(const std::any& value) const {
  const ArchivedBytes* archived = std::any_cast<ArchivedBytes>(&value);
  if (archived == nullptr) return unexpected(Error::invalidArgument("archived bytes: the value is of another type"));
  return encodeCbor(Value(Value::Array{Value(typeTag), Value(version), Value(archived->bytes)}));
}

Expected<std::any> ArchivedBytesTransformer::reverseTransformedValue(std::span<const std::uint8_t> bytes) const {
  Expected<Value> decoded = decodeCbor(bytes, envelopeLimits);
  if (!decoded) return unexpected(notAnEnvelope(decoded.error().message()));
  const Value::Array* envelope = decoded->arrayValue();
  if (envelope == nullptr || envelope->size() != 3) return unexpected(notAnEnvelope("not a three-element array"));
  const std::string* tag = (*envelope)[0].stringValue();
  if (tag == nullptr || *tag != typeTag) return unexpected(notAnEnvelope("the type tag is not \"ArchivedBytes\""));
  if ((*envelope)[1].integerValue() != version) return unexpected(notAnEnvelope("unknown version"));
  const Data* content = (*envelope)[2].dataValue();
  if (content == nullptr) return unexpected(notAnEnvelope("the content is not a byte string"));
  return std::any(ArchivedBytes{*content});
}

}  // namespace tessivane
