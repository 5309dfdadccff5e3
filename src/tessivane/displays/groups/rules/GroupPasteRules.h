// GroupPasteRules - how text pasted into a protein group's peptide table is read: lines end at CR,
// LF or CRLF (a line end at the very end opens no further line), fields are separated by tabs, and
// with columns selected line i fills row i, its fields going to the selected columns from the left.
// A pasted value loses the blanks and quotes around it but keeps its sign. Qt-free.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tessivane::GroupPasteRules {

std::vector<std::string> lines(std::string_view text);
std::vector<std::string> fields(std::string_view line);

// The value of a field: from its first letter, digit or the sign (and point) right before it, up to
// the blanks and quotes at its end; the empty text for a field without letter or digit.
std::string value(std::string_view field);
// The leading number of a value, 0 when it starts with none.
double number(std::string_view value);

struct CellValue {
  std::size_t row = 0;
  std::size_t column = 0;  // a column index among the table's columns
  std::string value{};
};
// The cells the lines fill: selectedColumns ascending, columns beyond columnCount and lines beyond
// rowCount left out; a short line leaves the remaining columns of its row alone.
std::vector<CellValue> cellValues(std::span<const std::string> lines, std::span<const std::size_t> selectedColumns,
                                  std::size_t rowCount, std::size_t columnCount);

}  // namespace tessivane::GroupPasteRules
