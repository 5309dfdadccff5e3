// AsciiSearch - searches raw bytes for a text with ASCII letters compared without regard to case.
//
// Bytes outside ASCII are compared as they are and never rejected, so that a window cut out of any
// file can be searched without first being checked or converted. Callable from any thread.
#pragma once

#include <cstddef>
#include <string_view>

namespace tessivane {

// The offset of the first occurrence of needle in text that starts at or after from; npos when there
// is none. An empty needle is found at from (when from <= text.size()).
std::size_t findIgnoringAsciiCase(std::string_view text, std::string_view needle, std::size_t from = 0);

// The offset of the last occurrence of needle that lies wholly before end (end is clamped to
// text.size()); npos when there is none. An empty needle is found at end.
std::size_t findLastIgnoringAsciiCase(std::string_view text, std::string_view needle,
                                      std::size_t end = std::string_view::npos);

// Whether the two texts are equal with ASCII letters compared without regard to case.
bool equalsIgnoringAsciiCase(std::string_view left, std::string_view right);

}  // namespace tessivane
