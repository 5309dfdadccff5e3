// QuantityCellStyle - text and colour of quantity cells.
#include "tessivane/displays/common/rules/QuantityCellStyle.h"

namespace tessivane {

QuantityCellStyle quantityCellStyle(const QuantityCellFacts& facts, bool plainColumn) {
  QuantityCellStyle style;
  // The optional quality is compared with true, so an unknown quality gives red just as false
  // does. This test comes first, so a normalised value of poor quality in a plain column is red
  // too.
  if (!facts.hasVolume || facts.acceptableQuality != true) style.colour = QuantityColour::systemRed;
  else if (plainColumn && facts.isNormalized)
    style.colour = facts.hasNormalisedCounterpart ? QuantityColour::normalisedGreen : QuantityColour::standardText;
  else style.colour = QuantityColour::systemBlue;
  // Judged in single precision, as the value is drawn; a missing value counts as 0.
  if (static_cast<float>(facts.value.value_or(0.0)) < 0.0F) {
    // A value such as -1e-50 narrows to -0.0F, which is not below zero, so it stays out of this
    // branch and keeps the colour chosen above.
    style.negative = true;
    style.colour = QuantityColour::systemRed;
  }
  return style;
}

NumberFormatter quantityValueFormatter(std::string decimalSeparator) {
  NumberFormatter formatter;
  formatter.setMinimumIntegerDigits(1);
  formatter.setMinimumFractionDigits(1);
  formatter.setMaximumFractionDigits(3);
  formatter.setUsesGroupingSeparator(true);
  formatter.setGroupingSeparator(" ");
  formatter.setGroupingSize(3);
  formatter.setDecimalSeparator(std::move(decimalSeparator));
  return formatter;
}

NumberFormatter expectationValueFormatter() {
  NumberFormatter formatter;
  formatter.setStyle(NumberFormatter::Style::scientific);
  formatter.setExponentSymbol("e");
  formatter.setMaximumFractionDigits(4);
  formatter.setUsesGroupingSeparator(true);
  formatter.setGroupingSeparator(" ");
  formatter.setGroupingSize(3);
  return formatter;
}

std::string quantityCellText(const NumberFormatter& formatter, const std::optional<double>& value) {
  // Only an absent value gives the placeholder; a stored 0 is a number and goes to the formatter,
  // which writes "0.0" when it comes from quantityValueFormatter.
  if (!value) return std::string(missingQuantityText);
  return formatter.stringFromNumber(*value);
}

}  // namespace tessivane
