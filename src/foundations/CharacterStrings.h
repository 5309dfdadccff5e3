// CharacterStrings - operations on UTF-8 text that count characters (Unicode code points), never
// bytes: shortening with an ellipsis, capitalising the first letter, reversing.
//
// A byte that does not begin a well-formed UTF-8 sequence counts as one character of its own and is
// kept as it is, so no operation here cuts a well-formed character apart. Callable from any thread.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tessivane {

// The length in bytes of the character that starts at text[at] (1 for a byte that starts no
// well-formed sequence). Requires: at < text.size().
std::size_t utf8CharacterLength(std::string_view text, std::size_t at);

// The number of characters of text.
std::size_t characterCount(std::string_view text);

// text itself when it has fewer than length characters; otherwise (also with exactly length) its
// first h = floor((length - 1) / 2) characters, the ellipsis U+2026 and its last length - 1 - h
// characters: length characters in all. A length of 0 counts as 1.
std::string shortVersionWithLength(std::string_view text, std::size_t length);

// With two or more characters, the first in upper case and the rest unchanged; a single character
// in upper case; the empty string unchanged. Case follows Unicode's simple mappings where the
// system knows them (ASCII always).
std::string capitalizedFirstLetter(std::string_view text);

// The characters of text in reverse order.
std::string reversedString(std::string_view text);

}  // namespace tessivane
