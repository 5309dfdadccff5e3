// NumberTexts - the number texts that several subsystems show: at least one integer digit, one to
// a maximum of fraction digits, thousands grouped with a blank ("12.0", "1 234.57").
#pragma once

#include <optional>
#include <string>

namespace tessivane {

// value with at least one and at most maximumFractionDigits (2 when none is given) fraction digits,
// rounded half to even, the integer digits grouped by three with " ": 1234.567 with 2 gives
// "1 234.57", 5 with 3 gives "5.0". Callable from any thread.
std::string formattedNumberString(double value, std::optional<int> maximumFractionDigits = std::nullopt);

// The same text; the entry point the correlation's descriptions call.
std::string groupedNumberString(double value, std::optional<int> fractionDigits = std::nullopt);

}  // namespace tessivane
