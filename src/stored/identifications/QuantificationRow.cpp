// QuantificationRow - the rows of the quantitation text exports and their number cells.
#include "stored/identifications/QuantificationRow.h"

#include <cmath>

#include "platform/text/LocaleNumberSymbols.h"
#include "platform/text/NumberFormatter.h"
#include "platform/text/NumberFormatting.h"
#include "platform/text/TabSeparatedField.h"

namespace tessivane {
namespace {

// Collects export cells in column order, joins them into tab-separated lines and formats the
// numbers that go into them. Text is cleaned once, on append, so the two line builders only place
// tabs and give equally many fields for the same row. The number functions return none for what
// cannot be shown, and textLine keeps such a cell as an empty field.
std::string joinedWithTabs(const std::vector<QuantificationCell>& cells,
                           std::string_view (*part)(const QuantificationCell&)) {
  std::string line;
  for (std::size_t index = 0; index < cells.size(); ++index) {
    if (index > 0) line += '\t';
    line += part(cells[index]);
  }
  return line;
}

std::optional<float> finiteFloat(std::optional<double> value) {
  if (!value || !std::isfinite(*value)) return std::nullopt;
  const auto rounded = static_cast<float>(*value);
  // Checked again because narrowing can overflow: 1e39 is finite as a double but lies above the
  // largest float, about 3.4e38.
  if (!std::isfinite(rounded)) return std::nullopt;
  return rounded;
}

}  // namespace

void QuantificationRow::append(std::string header, std::optional<std::string> text) {
  if (text) text = tabSeparatedField(*text);
  cells_.push_back({tabSeparatedField(header), std::move(text)});
}

std::vector<std::string> QuantificationRow::headers() const {
  std::vector<std::string> headers;
  headers.reserve(cells_.size());
  for (const QuantificationCell& cell : cells_) headers.push_back(cell.header);
  return headers;
}

// Headers are stored cleaned, so the search needs the cleaned form too.
std::optional<std::string> QuantificationRow::textFor(std::string_view header) const {
  for (const QuantificationCell& cell : cells_)
    if (cell.header == header) return cell.text;
  return std::nullopt;
}

std::string QuantificationRow::headerLine() const {
  return joinedWithTabs(cells_, [](const QuantificationCell& cell) -> std::string_view { return cell.header; });
}

std::string QuantificationRow::textLine() const {
  return joinedWithTabs(cells_, [](const QuantificationCell& cell) -> std::string_view {
    // An absent text still takes its place between the tabs: "a", none, "b" gives a, two tabs, b.
    return cell.text ? std::string_view(*cell.text) : std::string_view();
  });
}

std::optional<std::string> quantificationNumberText(std::optional<double> value, int maximumFractionDigits) {
  if (!value || !std::isfinite(*value)) return std::nullopt;
  NumberFormatter formatter;
  formatter.setMinimumIntegerDigits(1);
  formatter.setMinimumFractionDigits(0);
  formatter.setMaximumFractionDigits(maximumFractionDigits);
  formatter.setUsesGroupingSeparator(true);
  formatter.setGroupingSeparator(" ");
  formatter.setGroupingSize(3);
  // With no fraction digits 2.5 becomes "2" and 3.5 becomes "4".
  formatter.setRoundingMode(NumberRoundingMode::halfEven);
  formatter.setDecimalSeparator(userDecimalSeparator());
  return formatter.stringFromNumber(*value);
}

std::optional<std::string> floatFixedText(std::optional<double> value, int fractionDigits) {
  const std::optional<float> rounded = finiteFloat(value);
  if (!rounded) return std::nullopt;
  // The digits show the float, not the double passed in: 16777217 with one digit gives
  // "16777216.0".
  return formatFixed(static_cast<double>(*rounded), fractionDigits);
}

std::optional<std::string> floatScientificText(std::optional<double> value) {
  const std::optional<float> rounded = finiteFloat(value);
  if (!rounded) return std::nullopt;
  return formatScientific(static_cast<double>(*rounded), 3);
}

}  // namespace tessivane
