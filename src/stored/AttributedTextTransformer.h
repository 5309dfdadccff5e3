// AttributedTextTransformer - stores an AttributedText as the CBOR of its runs inside a tagged
// envelope.
//
// Stateless and thread-safe. The envelope is the CBOR array ["AttributedText", version, runs], so a
// row written by another transformer is recognised and refused; decoding is bounded before it
// starts.
#pragma once

#include <string_view>

#include "platform/archive/ValueTransformer.h"

namespace tessivane {

class AttributedTextTransformer : public ValueTransformer {
public:
  static constexpr std::string_view name = "AttributedTextTransformer";
  static constexpr std::string_view typeTag = "AttributedText";
  static constexpr std::int64_t version = 1;

  // Registers one instance under name with the shared registry; calling it again changes nothing.
  static void registerShared();

  Expected<Data> transformedValue(const std::any& value) const override;
  Expected<std::any> reverseTransformedValue(std::span<const std::uint8_t> bytes) const override;
};

}  // namespace tessivane
