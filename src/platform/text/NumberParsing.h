// NumberParsing - reading numbers from text in the C locale ("." as the decimal point), whatever
// the process's locale.
//
// Two forms: the whole-token form, where all of the text must be the number (values in files and
// pasted text), and the leading-number form, which reads the number at the start of the text the
// way the platform's string-to-number conversions did (lenient reading of attribute values).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/core/Error.h"

namespace tessivane {

// Whole token: an optional sign ("+" or "-"), digits with an optional point, an optional exponent;
// no blanks. A text that is not such a number, or is out of the range of a double, is an error
// that quotes it. Infinities and NaN are refused.
[[nodiscard]] Expected<double> parseDouble(std::string_view text);
// Whole token: an optional sign and decimal digits that fit in 64 bits.
[[nodiscard]] Expected<std::int64_t> parseInteger(std::string_view text);

struct ScannedDouble {
  double value;
  std::size_t end;  // the offset just after the number
};

// Skips leading blanks (space, tab, line ends) and reads the longest number there, "12.5e3abc"
// giving 12500 and the offset of "a". A number too large for a double reads as an infinity, one
// too small as 0. nullopt when no number starts there.
std::optional<ScannedDouble> scanDouble(std::string_view text);

// The leading-number forms: 0 when the text does not start with a number.
double leadingDouble(std::string_view text);
// Reads an optional sign and the digits after the leading blanks, stopping at anything else
// ("12.7" gives 12); values beyond 64 bits are clamped to the nearest limit.
std::int64_t leadingInteger(std::string_view text);

}  // namespace tessivane
