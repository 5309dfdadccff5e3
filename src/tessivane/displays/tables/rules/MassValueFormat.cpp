// MassValueFormat - the formatter of mass columns.
#include "tessivane/displays/tables/rules/MassValueFormat.h"

#include <algorithm>
#include <charconv>

namespace tessivane {

namespace {

// Turns the stored precision setting into a digit count and builds the formatter for mass columns.
// massPrecisionFromSetting gets its number through integerIn, brings it into range and puts a
// message in problem when the setting could not be used as it stood. massValueFormatter takes its
// digit count as given and does not clamp it.
std::optional<std::int64_t> integerIn(const Value& setting) {
  if (std::optional<std::int64_t> number = setting.integerValue()) return number;
  const std::string* text = setting.stringValue();
  if (text == nullptr) return std::nullopt;
  std::int64_t number = 0;
  const char* end = text->data() + text->size();
  const auto [stop, error] = std::from_chars(text->data(), end, number);
  // Parsing stops at the first character that does not fit, so "2x" yields 2 with text left over
  // and is refused; " 2", "+2" and an empty text fail as well.
  if (error != std::errc() || stop != end) return std::nullopt;
  return number;
}

}  // namespace

MassPrecision massPrecisionFromSetting(const std::optional<Value>& setting) {
  // A missing setting is no problem: the default applies without a message.
  if (!setting) return {};
  const std::optional<std::int64_t> digits = integerIn(*setting);
  if (!digits) return {defaultMassPrecision, std::string("the mass precision is no whole number; ") + std::to_string(defaultMassPrecision) + " is used"};
  // Clamped while still 64 bits wide, so the later cast to int cannot lose anything: 5000000000
  // becomes 15, and 0 becomes 1.
  const std::int64_t clamped = std::clamp<std::int64_t>(*digits, minimumMassPrecision, maximumMassPrecision);
  if (clamped != *digits)
    return {static_cast<int>(clamped), "the mass precision " + std::to_string(*digits) + " lies outside 1...15; " +
                                           std::to_string(clamped) + " is used"};
  return {static_cast<int>(clamped), std::nullopt};
}

NumberFormatter massValueFormatter(int fractionDigits, std::string decimalSeparator) {
  NumberFormatter formatter;
  formatter.setMinimumIntegerDigits(1);
  formatter.setMaximumFractionDigits(fractionDigits);
  // Needs fractionDigits to be at least 1 to stay within the maximum, which holds for results of
  // massPrecisionFromSetting.
  formatter.setMinimumFractionDigits(1);
  formatter.setUsesGroupingSeparator(true);
  formatter.setGroupingSeparator(" ");
  formatter.setGroupingSize(3);
  formatter.setDecimalSeparator(std::move(decimalSeparator));
  return formatter;
}

}  // namespace tessivane
