// NumberTexts - the shared number texts.
#include "foundations/NumberTexts.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "platform/text/LocaleNumberSymbols.h"
#include "platform/text/NumberFormatter.h"
#include "platform/text/NumberFormatting.h"
#include "platform/text/NumberParsing.h"

namespace tessivane {

// Turns numbers into text and back in two styles. The grouped style goes through a formatter set
// up anew in each call, with a blank between thousands and the user's decimal separator; the plain
// style uses a fixed "." and no grouping, so that numberFromPlainText can read it.
std::string formattedNumberString(double value, std::optional<int> maximumFractionDigits) {
  NumberFormatter formatter;
  formatter.setMinimumIntegerDigits(1);
  formatter.setMaximumFractionDigits(std::max(1, maximumFractionDigits.value_or(2)));
  formatter.setMinimumFractionDigits(1);
  formatter.setUsesGroupingSeparator(true);
  formatter.setGroupingSeparator(" ");
  formatter.setGroupingSize(3);
  formatter.setDecimalSeparator(userDecimalSeparator());
  std::string text = formatter.stringFromNumber(value);
  return text.empty() ? formatShortest(value) : text;
}

std::string groupedNumberString(double value, std::optional<int> fractionDigits) {
  return formattedNumberString(value, fractionDigits);
}

std::string plainNumberString(double value) {
  if (!std::isfinite(value)) return {};
  std::string text = fmt::format("{:.5f}", value);
  const std::size_t point = text.find('.');
  const std::size_t last = text.find_last_not_of('0');
  // Trims trailing zeros but keeps one digit after the point: "1234.50000" becomes "1234.5", and
  // "2.00000", whose last non-zero character is the point, becomes "2.0".
  text.erase(std::max(last, point + 1) + 1);
  // A tiny negative such as -0.000001 rounds to "-0.00000" and would otherwise show a sign.
  if (text == "-0.0") text = "0.0";
  return text;
}

std::optional<double> numberFromPlainText(std::string_view field) {
  if (Expected<double> number = parseDouble(field)) return *number;
  const std::size_t comma = field.find(',');
  // One comma and no point is required, so "1,234.5" and "1,234,567" are refused, while "1,234"
  // reads as 1.234.
  if (comma == std::string_view::npos || field.find('.') != std::string_view::npos ||
      field.find(',', comma + 1) != std::string_view::npos)
    return std::nullopt;
  std::string pointed(field);
  pointed[comma] = '.';
  if (Expected<double> number = parseDouble(pointed)) return *number;
  return std::nullopt;
}

}  // namespace tessivane
