// MassValueFormat - how mass columns show their values: one integer digit at least, one to
// "NumberOfXLabelDigits" fraction digits (the mass precision), grouped by three with a blank, and
// the decimal mark of the user's locale. With the registered precision 2, 1234.5678 shows as
// "1 234.57" and 1234 as "1 234.0".
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/core/Value.h"
#include "platform/text/NumberFormatter.h"

namespace tessivane {

inline constexpr std::string_view massPrecisionKey = "NumberOfXLabelDigits";
inline constexpr std::string_view massPrecisionChangedNotification = "massPrecisionChanged";
inline constexpr int defaultMassPrecision = 2;
inline constexpr int minimumMassPrecision = 1;
inline constexpr int maximumMassPrecision = 15;

struct MassPrecision {
  int fractionDigits = defaultMassPrecision;
  // What was wrong with the setting (a text that is no number, a number out of range); none when fine.
  std::optional<std::string> problem{};
};

// The precision a setting asks for: an integer, or a text holding one ("2"); clamped to 1...15, and
// the registered 2 for anything else.
MassPrecision massPrecisionFromSetting(const std::optional<Value>& setting);

NumberFormatter massValueFormatter(int fractionDigits, std::string decimalSeparator);

}  // namespace tessivane
