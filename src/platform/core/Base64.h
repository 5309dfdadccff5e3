// Base64 - the standard alphabet with padding (RFC 4648).
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "platform/core/Error.h"
#include "platform/core/Value.h"

namespace tessivane {

std::string encodeBase64(std::span<const std::uint8_t> bytes);

// Ignores ASCII whitespace between groups; any other character outside the alphabet, a bad
// padding or a truncated group is an error naming its offset.
Expected<Data> decodeBase64(std::string_view text);

}  // namespace tessivane
