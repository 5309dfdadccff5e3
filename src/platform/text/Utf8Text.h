// Utf8Text - checks of UTF-8 text: where a well-formed sequence starts and how long it is, and where
// a text stops being well-formed UTF-8.
//
// Well-formed means what Unicode's table 3-7 allows: no overlong forms, no surrogates, nothing
// beyond U+10FFFF, no stray continuation bytes, no sequence cut off at the end. ASCII is a subset.
// Stateless; callable from any thread.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tessivane {

// The length in bytes (1 to 4) of the well-formed sequence that starts at text[at]; 0 when none
// starts there. Requires: at < text.size().
std::size_t wellFormedUtf8SequenceLength(std::string_view text, std::size_t at);

// The offset of the first byte that starts no well-formed sequence; nullopt for well-formed text.
std::optional<std::size_t> firstMalformedUtf8Offset(std::string_view text);

bool isWellFormedUtf8(std::string_view text);

}  // namespace tessivane

namespace tessivane {

// The text read as Latin-1 (ISO 8859-1), each byte the code point of its value, written as UTF-8.
std::string utf8FromLatin1(std::string_view text);

}  // namespace tessivane
