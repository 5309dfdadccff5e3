// AttributedTextTransformer - stores an AttributedText as the CBOR of its runs inside a tagged envelope.
#include "stored/AttributedTextTransformer.h"

#include <memory>
#include <mutex>

#include "platform/archive/ValueTransformerRegistry.h"
#include "platform/core/ValueCodec.h"
#include "platform/text/AttributedText.h"

namespace tessivane {
namespace {

// The envelope holds a list of runs, each a map of at most seven entries whose colour is a list of
// four numbers: four levels of nesting, about twenty items a run. The bounds leave room for
// thousands of runs and megabytes of text while keeping what a damaged or crafted value can take
// in memory small.
constexpr DecodeLimits attributedTextLimits{
    .maxBytes = std::size_t{16} << 20, .maxDepth = 5, .maxElements = std::size_t{1} << 16};

Error notAttributedText(std::string_view what) {
  return Error::malformedInput(std::string("attributed text: ") + std::string(what));
}

}  // namespace

void AttributedTextTransformer::registerShared() {
  static std::once_flag once;
  std::call_once(once, [] {
    ValueTransformerRegistry::shared().registerTransformer(std::string(name),
                                                           std::make_shared<AttributedTextTransformer>());
  });
}

Expected<Data> AttributedTextTransformer::transformedValue(const std::any& value) const {
  const AttributedText* text = std::any_cast<AttributedText>(&value);
  if (text == nullptr) return unexpected(Error::invalidArgument("attributed text: the value is of another type"));
  return encodeCbor(Value(Value::Array{Value(typeTag), Value(version), text->toValue()}));
}

Expected<std::any> AttributedTextTransformer::reverseTransformedValue(std::span<const std::uint8_t> bytes) const {
  Expected<Value> decoded = decodeCbor(bytes, attributedTextLimits);
  if (!decoded) return unexpected(notAttributedText(decoded.error().message()));
  const Value::Array* envelope = decoded->arrayValue();
  if (envelope == nullptr || envelope->size() != 3) return unexpected(notAttributedText("not a three-element array"));
  const std::string* tag = (*envelope)[0].stringValue();
  if (tag == nullptr || *tag != typeTag) return unexpected(notAttributedText("the type tag is not \"AttributedText\""));
  if ((*envelope)[1].integerValue() != version) return unexpected(notAttributedText("unknown version"));
  Expected<AttributedText> text = AttributedText::fromValue((*envelope)[2]);
  if (!text) return unexpected(text.error());
  return std::any(std::move(*text));
}

}  // namespace tessivane
