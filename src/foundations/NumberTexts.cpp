// NumberTexts - the shared number texts.
#include "foundations/NumberTexts.h"

#include <algorithm>

#include "platform/text/NumberFormatter.h"
#include "platform/text/NumberFormatting.h"

namespace tessivane {

std::string formattedNumberString(double value, std::optional<int> maximumFractionDigits) {
  NumberFormatter formatter;
  formatter.setMinimumIntegerDigits(1);
  formatter.setMaximumFractionDigits(std::max(1, maximumFractionDigits.value_or(2)));
  formatter.setMinimumFractionDigits(1);
  formatter.setUsesGroupingSeparator(true);
  formatter.setGroupingSeparator(" ");
  formatter.setGroupingSize(3);
  std::string text = formatter.stringFromNumber(value);
  return text.empty() ? formatShortest(value) : text;
}

std::string groupedNumberString(double value, std::optional<int> fractionDigits) {
  return formattedNumberString(value, fractionDigits);
}

}  // namespace tessivane
