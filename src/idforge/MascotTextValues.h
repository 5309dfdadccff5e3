// MascotTextValues - numbers read from the texts of Mascot XML elements as the readers take them:
// the leading number of the text (after white space), 0 when there is none.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tessivane {

// The leading decimal integer, clamped to the 32-bit range ("12.7" gives 12).
std::int32_t mascotIntegerValue(std::string_view text);
// The leading decimal number as a 32-bit float (beyond its range: an infinity of the sign).
float mascotFloatValue(std::string_view text);
// The leading decimal number as it is written ("33.85" gives 33.85).
double mascotDoubleValue(std::string_view text);

// The most of one element's text the readers keep; what comes beyond is dropped, so that a hostile
// file cannot make a reader hold more.
inline constexpr std::size_t mascotElementTextLimit = std::size_t{64} << 20;

// Appends more to the text collected of an element, up to the limit.
inline void appendMascotElementText(std::string& text, std::string_view more) {
  if (text.size() >= mascotElementTextLimit) return;
  text.append(more.substr(0, mascotElementTextLimit - text.size()));
}

}  // namespace tessivane
