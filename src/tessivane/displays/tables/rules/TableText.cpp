// TableText - the text form of a table.
#include "tessivane/displays/tables/rules/TableText.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

namespace tessivane {

namespace {

constexpr char fieldSeparator = '\t';
constexpr char lineSeparator = '\n';
constexpr std::size_t sampledRows = 64;

void appendField(std::string& line, std::string_view text) {
  const std::size_t start = line.size();
  line.append(text);
  for (std::size_t index = start; index < line.size(); ++index) {
    char& character = line[index];
    if (character == '\t' || character == '\r' || character == '\n') character = ' ';
  }
}

// "%f" without the locale: fixed notation, six decimals, a full stop.
void appendNumber(std::string& line, double number) {
  if (std::isnan(number)) return;
  std::array<char, 400> digits{};  // the largest double has 309 integer digits
  const auto [end, error] = std::to_chars(digits.data(), digits.data() + digits.size(), number, std::chars_format::fixed, 6);
  if (error == std::errc()) line.append(digits.data(), end);
}

void appendValue(std::string& line, const CellValue& value) {
  if (value.isText()) appendField(line, value.text);
  else if (value.kind == CellValue::Kind::number) appendNumber(line, value.number);
}

// Drops the closing separator of a line longer than one character.
void closeLine(std::string& line) {
  if (line.size() > 1) line.pop_back();
}

// Once the first rows are written, reserves room for all rows at their mean length and a fifth
// more, so that a large text is not copied while it grows: the room not written is never touched,
// so it takes address space, not memory.
void reserveForRows(std::string& text, std::size_t blockStart, std::size_t writtenRows, std::size_t rowCount) {
  const std::size_t meanRowBytes = (text.size() - blockStart) / writtenRows + 1;
  text.reserve(blockStart + meanRowBytes * rowCount / 5 * 6 + 4096);
}

}  // namespace

std::string tableText(std::vector<ColumnDescription> descriptions) {
  auto withController = std::find_if(descriptions.begin(), descriptions.end(),
                                     [](const ColumnDescription& description) { return description.arrayController != nullptr; });
  if (withController == descriptions.end()) return {};
  const std::shared_ptr<ArrayControllerHandle> rows = withController->arrayController;
  const std::size_t rowCount = rows->arrangedCount ? rows->arrangedCount() : 0;
  std::stable_sort(descriptions.begin(), descriptions.end(),
                   [](const ColumnDescription& a, const ColumnDescription& b) { return a.columnIndex < b.columnIndex; });

  std::string text;
  for (const ColumnDescription& description : descriptions) {
    appendField(text, description.tableHeader);
    text.push_back(fieldSeparator);
  }
  closeLine(text);
  text.push_back(lineSeparator);

  const std::size_t blockStart = text.size();
  std::string line;
  for (std::size_t row = 0; row < rowCount; ++row) {
    if (row == sampledRows) reserveForRows(text, blockStart, sampledRows, rowCount);
    line.clear();
    for (const ColumnDescription& description : descriptions) {
      if (description.rowValue) appendValue(line, description.rowValue(row));
      line.push_back(fieldSeparator);
    }
    closeLine(line);
    text.append(line);
    text.push_back(lineSeparator);
  }
  if (text.size() - blockStart > 1) text.pop_back();
  return text;
}

}  // namespace tessivane
