// NumberTexts - the number texts that several subsystems show: at least one integer digit, one to
// a maximum of fraction digits, thousands grouped with a blank ("12.0", "1 234.57"); and the plain
// texts of values put on the pasteboard, which are read back and so never grouped.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tessivane {

// value with at least one and at most maximumFractionDigits (2 when none is given) fraction digits,
// rounded half to even, the integer digits grouped by three with " ", the decimal separator the
// user's locale's (userDecimalSeparator): 1234.567 with 2 gives "1 234.57" where it is ".", 5 with
// 3 gives "5.0". The shortest text of value when the formatter makes none. Callable from any thread.
std::string formattedNumberString(double value, std::optional<int> maximumFractionDigits = std::nullopt);

// The same text; the entry point the correlation's descriptions call.
std::string groupedNumberString(double value, std::optional<int> fractionDigits = std::nullopt);

// value with at least one and at most five fraction digits in the C locale, without grouping:
// 1234.5 gives "1234.5", 2 gives "2.0"; empty for a value that is not finite.
std::string plainNumberString(double value);

// A number of pasted text: the whole field must be one number in the C locale or, with "," as its
// decimal separator, in a comma locale ("445,2"); grouped digits, blanks or anything else give
// nullopt.
std::optional<double> numberFromPlainText(std::string_view field);

}  // namespace tessivane
