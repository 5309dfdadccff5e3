// AsciiSearch - finding a text in another with ASCII letters compared without regard to case (other
// bytes compared as they are), as tags are looked for in the raw bytes of files.
#pragma once

#include <cstddef>
#include <string_view>

namespace tessivane {

// The offset of the first occurrence of what in text at or after from; npos when there is none. An
// empty what is found at from (when from is not past the end).
std::size_t findIgnoringASCIICase(std::string_view text, std::string_view what, std::size_t from = 0);
// The offset of the last occurrence of what in text; npos when there is none.
std::size_t rfindIgnoringASCIICase(std::string_view text, std::string_view what);

}  // namespace tessivane
