// Base64 - the standard alphabet with padding (RFC 4648).
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "platform/core/Error.h"
#include "platform/core/Value.h"

namespace tessivane {

enum class Base64Lines {
  unbroken,
  crlfEvery76,  // lines of 76 characters separated by CR LF, none after the last line
};

std::string encodeBase64(std::span<const std::uint8_t> bytes, Base64Lines lines = Base64Lines::unbroken);

enum class Base64Decoding {
  strict,                   // ASCII whitespace between symbols is skipped, anything else is an error
  ignoreUnknownCharacters,  // every character outside the alphabet and "=" is skipped
};

// A bad padding or a truncated group is always an error naming its offset; so is a character
// outside the alphabet in strict decoding.
Expected<Data> decodeBase64(std::string_view text, Base64Decoding decoding = Base64Decoding::strict);

}  // namespace tessivane
