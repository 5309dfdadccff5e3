// TableFilterTest - the test a table filter puts to one cell value: a number strictly between the
// thresholds given (one bound alone, or both; lower above upper keeps nothing), or text that
// contains the filter text. Thresholds are compared as the exact doubles entered, so 1e-7 stays
// 1e-7. Text is compared through a folding given by the caller: case and diacritics for columns
// read by key, case alone for computed columns; the filter text is literal (no wildcards).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "tessivane/ui/rules/CellValue.h"

namespace tessivane {

struct TableFilterCriteria {
  std::string text{};
  std::optional<double> lower{};
  std::optional<double> upper{};
};

// Folds text for comparison (lower case, and without diacritics where asked).
using TextFolding = std::function<std::string(std::string_view text)>;
using CellValueTest = std::function<bool(const CellValue& value)>;

// The test of a column of numbers or of text; none when the criteria ask for nothing (no threshold,
// an empty text): the filter is then removed. Values of another kind, and nil, fail.
std::optional<CellValueTest> tableFilterTest(bool isNumber, const TableFilterCriteria& criteria, TextFolding fold);

}  // namespace tessivane
