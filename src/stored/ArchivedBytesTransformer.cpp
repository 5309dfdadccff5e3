// ArchivedBytesTransformer - stores ArchivedBytes unchanged inside a tagged CBOR envelope.
#include "stored/ArchivedBytesTransformer.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <optional>
#include <span>

#include "platform/archive/ValueTransformerRegistry.h"
#include "platform/core/CborItems.h"
#include "platform/core/ValueCodec.h"
#include "stored/ArchivedBytes.h"

namespace tessivane {
namespace {

// The envelope has three flat elements; anything deeper or larger is not ours.
constexpr DecodeLimits envelopeLimits{.maxDepth = 2, .maxElements = 16};

Error notAnEnvelope(std::string_view what) {
  return Error::malformedInput(std::string("archived bytes: ") + std::string(what));
}

// The envelope up to its content's length: the array's head, the type tag and the version.
Data envelopeHead() {
  Data head;
  cbor::appendHead(head, cbor::arrayMajorType, 3);
  cbor::appendText(head, ArchivedBytesTransformer::typeTag);
  cbor::appendInteger(head, ArchivedBytesTransformer::version);
  return head;
}

// The content of an envelope as this transformer writes it, without decoding the whole envelope
// (the content is often megabytes); nullopt for any other form, which the general decoding judges.
std::optional<std::span<const std::uint8_t>> writtenContent(std::span<const std::uint8_t> bytes) {
  static const Data head = envelopeHead();
  if (bytes.size() > DecodeLimits{}.maxBytes || bytes.size() < head.size() ||
      !std::equal(head.begin(), head.end(), bytes.begin()))
    return std::nullopt;
  const std::span<const std::uint8_t> rest = bytes.subspan(head.size());
  for (std::size_t headSize : {1, 2, 3, 5, 9}) {
    if (rest.size() < headSize) return std::nullopt;
    Data contentHead;
    cbor::appendHead(contentHead, cbor::bytesMajorType, rest.size() - headSize);
    if (contentHead.size() == headSize && std::equal(contentHead.begin(), contentHead.end(), rest.begin()))
      return rest.subspan(headSize);
  }
  return std::nullopt;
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
  Data envelope = envelopeHead();
  envelope.reserve(envelope.size() + 9 + archived->bytes.size());
  cbor::appendBytes(envelope, archived->bytes);
  return envelope;
}

Expected<std::any> ArchivedBytesTransformer::reverseTransformedValue(std::span<const std::uint8_t> bytes) const {
  if (std::optional<std::span<const std::uint8_t>> content = writtenContent(bytes))
    return std::any(ArchivedBytes{Data(content->begin(), content->end())});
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
