// NumberFormatter - numbers as the user reads them: digit counts, grouping, separators, rounding.
//
// Decimal digits are taken from the shortest text that reads back as the same double before
// rounding, so 2.675 rounds to 2.68 at two digits (halves to even) as the user expects. Make one
// formatter per use: its settings are not meant to be shared between threads.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tessivane {

// The numbering of the platform's rounding modes, so that stored mode numbers keep their meaning.
enum class NumberRoundingMode {
  ceiling = 0,   // towards +infinity
  floor = 1,     // towards -infinity
  down = 2,      // towards zero
  up = 3,        // away from zero
  halfEven = 4,  // to nearest, ties to the even neighbour
  halfDown = 5,  // to nearest, ties towards zero
  halfUp = 6,    // to nearest, ties away from zero
};

class NumberFormatter {
public:
  enum class Style { decimal, scientific };

  // Defaults: decimal style, 1 to unlimited integer digits, 0 to 3 fraction digits, no grouping
  // (separator " ", size 3), decimal separator ".", exponent symbol "E", rounding half even.
  NumberFormatter() = default;

  std::string stringFromNumber(double value) const;
  // Reads text in this formatter's own form (separators, exponent symbol); nullopt otherwise.
  std::optional<double> numberFromString(std::string_view text) const;

  Style style() const { return style_; }
  void setStyle(Style style) { style_ = style; }
  int minimumIntegerDigits() const { return minimumIntegerDigits_; }
  void setMinimumIntegerDigits(int digits);
  int maximumIntegerDigits() const { return maximumIntegerDigits_; }
  void setMaximumIntegerDigits(int digits);
  int minimumFractionDigits() const { return minimumFractionDigits_; }
  void setMinimumFractionDigits(int digits);
  int maximumFractionDigits() const { return maximumFractionDigits_; }
  void setMaximumFractionDigits(int digits);  // lowers the minimum to it when the minimum is larger
  // When on, the significant-digit limits replace the integer and fraction digit counts.
  bool usesSignificantDigits() const { return usesSignificantDigits_; }
  void setUsesSignificantDigits(bool uses) { usesSignificantDigits_ = uses; }
  int minimumSignificantDigits() const { return minimumSignificantDigits_; }
  void setMinimumSignificantDigits(int digits);
  int maximumSignificantDigits() const { return maximumSignificantDigits_; }
  void setMaximumSignificantDigits(int digits);
  bool usesGroupingSeparator() const { return usesGroupingSeparator_; }
  void setUsesGroupingSeparator(bool uses) { usesGroupingSeparator_ = uses; }
  const std::string& groupingSeparator() const { return groupingSeparator_; }
  void setGroupingSeparator(std::string separator) { groupingSeparator_ = std::move(separator); }
  int groupingSize() const { return groupingSize_; }
  void setGroupingSize(int size);
  const std::string& decimalSeparator() const { return decimalSeparator_; }
  void setDecimalSeparator(std::string separator) { decimalSeparator_ = std::move(separator); }
  const std::string& exponentSymbol() const { return exponentSymbol_; }
  void setExponentSymbol(std::string symbol) { exponentSymbol_ = std::move(symbol); }
  NumberRoundingMode roundingMode() const { return roundingMode_; }
  void setRoundingMode(NumberRoundingMode mode) { roundingMode_ = mode; }

private:
  class Decimal;
  std::string decimalText(Decimal number) const;
  std::string scientificText(Decimal number) const;
  std::string groupedInteger(std::string digits) const;

  Style style_ = Style::decimal;
  int minimumIntegerDigits_ = 1;
  int maximumIntegerDigits_ = 400;
  int minimumFractionDigits_ = 0;
  int maximumFractionDigits_ = 3;
  bool usesSignificantDigits_ = false;
  int minimumSignificantDigits_ = 1;
  int maximumSignificantDigits_ = 6;
  bool usesGroupingSeparator_ = false;
  std::string groupingSeparator_ = " ";
  int groupingSize_ = 3;
  std::string decimalSeparator_ = ".";
  std::string exponentSymbol_ = "E";
  NumberRoundingMode roundingMode_ = NumberRoundingMode::halfEven;
};

}  // namespace tessivane
