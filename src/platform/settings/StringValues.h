// StringValues - the platform's lenient readings of a string as a boolean or a number, as user
// defaults and scripting apply them ("YES" is true, "2.0" is 2.0 or 2). Numbers are read in the
// C locale; a string without a leading number reads as 0 (false).
#pragma once

#include <cstdint>
#include <string_view>

namespace tessivane {

// True when, after spaces, an optional sign and leading zeros, the text starts with Y, y, T, t
// or a digit 1-9 ("YES", "true", "1", "0042"); false otherwise ("NO", "0", "", "x").
bool stringBoolValue(std::string_view text);

// The leading decimal integer after spaces and an optional sign ("2.0" is 2); out-of-range
// values are clamped to the int64 range.
std::int64_t stringIntegerValue(std::string_view text);

// The leading floating-point number after spaces ("2.0", "-1e3", "0.5 mm"); 0.0 when there is none.
double stringDoubleValue(std::string_view text);

}  // namespace tessivane
