// NumberFormatting - numbers as text for files, always in the C locale ("." as the decimal point),
// whatever the process's locale. What the user sees goes through NumberFormatter instead.
#pragma once

#include <string>

namespace tessivane {

// printf's "%.<n>f": "3.140000" for (3.14, 6).
std::string formatFixed(double value, int fractionDigits);
// printf's "%.<n>e": "1.500e+03" for (1500, 3); at least two exponent digits.
std::string formatScientific(double value, int fractionDigits);
// The fewest digits that read back as the same double, in the shorter of plain and exponent
// form: "0.1", "100", "1e+20", "1e-05".
std::string formatShortest(double value);
// The fewest digits that read back as the same double, with a point in plain form ("1.0",
// "1234.5678") and exponent form below 1e-4 and from 2^53 on in magnitude ("1e-05", "1e+16").
std::string formatShortestWithPoint(double value);

}  // namespace tessivane
