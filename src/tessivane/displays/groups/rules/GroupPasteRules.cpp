/*
 * Turns pasted text into cell values for a table. cellValues() takes text already cut by lines(),
 * splits each line with fields() and cleans each part with value(); number() is a separate step
 * for callers that need a numeric value. Bad input raises no error: it gives empty text or 0.
 */
#include "tessivane/displays/groups/rules/GroupPasteRules.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace tessivane::GroupPasteRules {
namespace {

// Bytes of non-ASCII characters count as letters: pasted names may carry accents.
bool isAlnum(char c) {
  // std::isalnum is undefined for negative values, which a plain char above 0x7F can have, hence
  // the cast.
  const auto byte = static_cast<unsigned char>(c);
  return byte >= 0x80 || std::isalnum(byte) != 0;
}
bool isTrimmed(char c) { return c == ' ' || c == '\t' || c == '"' || c == '\'' || c == '\r' || c == '\n'; }

}  // namespace

// "a\r\n\nb" gives "a", "" and "b": CRLF is taken as one end, while an empty line in the middle is
// kept. Empty text gives no lines.
std::vector<std::string> lines(std::string_view text) {
  std::vector<std::string> result;
  std::size_t start = 0;
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (text[at] != '\r' && text[at] != '\n') continue;
    result.emplace_back(text.substr(start, at - start));
    if (text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n') ++at;
    start = at + 1;
  }
  if (start < text.size()) result.emplace_back(text.substr(start));
  return result;
}

// There is always one field more than there are tabs, so an empty line gives one empty field and a
// trailing tab adds an empty last one.
std::vector<std::string> fields(std::string_view line) {
  std::vector<std::string> result;
  std::size_t start = 0;
  for (;;) {
    const std::size_t tab = line.find('\t', start);
    result.emplace_back(line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start));
    if (tab == std::string_view::npos) return result;
    start = tab + 1;
  }
}

std::string value(std::string_view field) {
  const auto first = std::find_if(field.begin(), field.end(), isAlnum);
  if (first == field.end()) return {};
  std::size_t begin = static_cast<std::size_t>(first - field.begin());
  // The point is looked at before the sign because the search runs leftwards: in "-.5" it starts
  // at the 5, then takes in the point, then the minus.
  if (begin > 0 && field[begin - 1] == '.') --begin;
  if (begin > 0 && (field[begin - 1] == '-' || field[begin - 1] == '+')) --begin;
  std::size_t end = field.size();
  while (end > begin && isTrimmed(field[end - 1])) --end;
  return std::string(field.substr(begin, end - begin));
}

double number(std::string_view value) {
  // from_chars reads a minus but rejects a leading plus. It stops at the first character that does
  // not fit, so "+2.5 ppm" gives 2.5 and "12,5" gives 12; a number out of range gives 0.
  if (!value.empty() && value.front() == '+') value.remove_prefix(1);
  double parsed = 0.0;
  const std::from_chars_result read = std::from_chars(value.data(), value.data() + value.size(), parsed);
  return read.ec == std::errc() ? parsed : 0.0;
}

std::vector<CellValue> cellValues(std::span<const std::string> lines, std::span<const std::size_t> selectedColumns,
                                  std::size_t rowCount, std::size_t columnCount) {
  std::vector<CellValue> cells;
  for (std::size_t row = 0; row < lines.size() && row < rowCount; ++row) {
    const std::vector<std::string> parts = fields(lines[row]);
    for (std::size_t at = 0; at < selectedColumns.size() && at < parts.size(); ++at) {
      // Stopping is enough because the selected columns ascend. With columns 1 and 3 selected, the
      // line "a\tb\tc" fills column 1 with "a" and column 3 with "b", and "c" is dropped.
      if (selectedColumns[at] >= columnCount) break;
      cells.push_back({row, selectedColumns[at], value(parts[at])});
    }
  }
  return cells;
}

}  // namespace tessivane::GroupPasteRules
