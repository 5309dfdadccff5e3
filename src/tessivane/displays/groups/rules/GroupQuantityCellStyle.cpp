// GroupQuantityCellStyle - quantity cells of protein group peptides.
#include "tessivane/displays/groups/rules/GroupQuantityCellStyle.h"

namespace tessivane {

QuantityCellStyle proteinGroupQuantityCellStyle(const QuantityCellFacts& facts, std::optional<double> storedValue) {
  // Every column colours normalised values: the decision is asked as for a plain column.
  QuantityCellStyle style = quantityCellStyle(facts, true);
  if (style.negative) return style;
  if (!facts.hasVolume || storedValue.value_or(0.0) == 0.0) style.colour = QuantityColour::standardText;
  return style;
}

std::string proteinGroupQuantityCellText(const NumberFormatter& formatter, const std::optional<double>& value) {
  return formatter.stringFromNumber(value.value_or(0.0));
}

}  // namespace tessivane
