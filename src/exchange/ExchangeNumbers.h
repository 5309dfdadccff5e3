// ExchangeNumbers - the number texts of the exchange formats, in the C locale whatever the process's
// locale.
//
// Every floating-point number (doubles, floats widened to doubles, dates as seconds since 1970) is
// written as the shortest text that reads back as the same double: "1.5", "1e-09", "1234567.25".
// Non-finite values are written "inf", "-inf" and "nan".
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tessivane {

std::string exchangeNumberText(double value);

// The whole text as a number: an optional sign, digits with an optional point, an optional exponent
// ("1.50000000", "+2", "-3e-7"), or one of "inf", "-inf", "nan". nullopt for anything else,
// blanks included, and for numbers beyond the range of a double.
std::optional<double> parseExchangeNumber(std::string_view text);

}  // namespace tessivane
