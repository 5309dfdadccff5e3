// QuantificationRow - one row of a quantitation text export, as a protein or peptide builds it:
// an ordered list of (column header, cell) pairs. A header may occur more than once (every
// chromatogram with a norm protein has its own "Protein Normalization" column, and chromatograms
// may share a name); each occurrence keeps its own cell. A cell without value is written empty.
//
// Headers and cells are single fields of a tab-separated line: a tab or line end inside a text
// becomes a blank, and other control characters are left out.
//
// The headers of a row depend only on its container and the container's chromatograms, so every
// row of one container has the same headers in the same order.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessivane {

struct QuantificationCell {
  std::string header;
  std::optional<std::string> text;
  friend bool operator==(const QuantificationCell&, const QuantificationCell&) = default;
};

class QuantificationRow {
public:
  void append(std::string header, std::optional<std::string> text);

  const std::vector<QuantificationCell>& cells() const { return cells_; }
  std::vector<std::string> headers() const;
  // The text of the first cell under header; none when there is no such cell or it has no value.
  std::optional<std::string> textFor(std::string_view header) const;
  // The headers, and the cell texts, joined with tabs (no line end).
  std::string headerLine() const;
  std::string textLine() const;

private:
  std::vector<QuantificationCell> cells_;
};

// The number cells: at least one integer digit, the integer part grouped by three with " ", at
// most maximumFractionDigits fraction digits (rounded half to even, no trailing zeros) after the
// user's decimal separator: 1234.5 with 0 gives "1 234", 12.30 with 2 gives "12.3". None for an
// absent number or one that is not finite.
std::optional<std::string> quantificationNumberText(std::optional<double> value, int maximumFractionDigits);

// printf-style cells in the C locale: "%.<digits>f" of the value rounded to a 32-bit float, and
// "%.3e" of the same; none for an absent number or one that is not finite.
std::optional<std::string> floatFixedText(std::optional<double> value, int fractionDigits);
std::optional<std::string> floatScientificText(std::optional<double> value);

}  // namespace tessivane
