// ArchivedBytesTransformer - stores ArchivedBytes unchanged inside a tagged CBOR envelope.
//
// Stateless and thread-safe. The envelope is the CBOR array ["ArchivedBytes", version, bytes], so
// a row written by this transformer is recognised (and refused) by any other.
#pragma once

#include <string_view>

#include "platform/archive/ValueTransformer.h"

namespace tessivane {

class ArchivedBytesTransformer : public ValueTransformer {
public:
  static constexpr std::string_view name = "ArchivedBytesTransformer";
  static constexpr std::string_view typeTag = "ArchivedBytes";
  static constexpr std::int64_t version = 1;

  // Registers one instance under name with the shared registry; calling it again changes nothing.
  static void registerShared();

  Expected<Data> transformedValue(const std::any& value) const override;
  Expected<std::any> reverseTransformedValue(std::span<const std::uint8_t> bytes) const override;
};

}  // namespace tessivane
