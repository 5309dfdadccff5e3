// QuantityCellStyle - how a quantity cell shows its value: the text ("-" when the peptide or ion
// has no quantity there, which counts as 0) and its colour.
//
// Colour: red when the quantity is not of acceptable quality (also when there is none); else, in a
// plain column, the quantity's colour for normalised values when it is normalised (green when it
// has a normalised counterpart, the standard text colour otherwise); else blue. A negative value
// is drawn with the negative attributes (red) whatever its quality.
#pragma once

#include <optional>
#include <string>

#include "platform/text/NumberFormatter.h"

namespace tessivane {

enum class QuantityColour { systemRed, systemBlue, standardText, normalisedGreen };

// What is known of the quantity shown in a cell.
struct QuantityCellFacts {
  bool hasVolume = false;
  std::optional<bool> acceptableQuality{};
  bool isNormalized = false;
  bool hasNormalisedCounterpart = false;
  std::optional<double> value{};  // the number shown; none without a quantity
};

struct QuantityCellStyle {
  QuantityColour colour = QuantityColour::systemBlue;
  // The formatter's attributes for negative values (red) replace the colour.
  bool negative = false;
  friend bool operator==(const QuantityCellStyle&, const QuantityCellStyle&) = default;
};

QuantityCellStyle quantityCellStyle(const QuantityCellFacts& facts, bool plainColumn);

// The number formatter of quantity cells: one integer digit at least, one to three fraction
// digits, grouped by three with a blank, with the given decimal separator: 12345.6 shows as
// "12 345.6", 3 as "3.0".
NumberFormatter quantityValueFormatter(std::string decimalSeparator);
// The expectation values of identifications: scientific, exponent symbol "e", at most four fraction
// digits, grouped by three with a blank.
NumberFormatter expectationValueFormatter();

inline constexpr std::string_view missingQuantityText = "-";

// The text of a quantity cell: "-" without a value.
std::string quantityCellText(const NumberFormatter& formatter, const std::optional<double>& value);

}  // namespace tessivane
