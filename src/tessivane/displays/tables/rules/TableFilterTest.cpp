// TableFilterTest - the test of one cell value by a table filter.
#include "tessivane/displays/tables/rules/TableFilterTest.h"

namespace tessivane {

// Builds a test for single cell values from the criteria, or none when they ask for nothing. The
// bounds or the folded filter text are captured by value, so the test outlives the criteria; the
// filter text is folded once, each cell's text when tested.
std::optional<CellValueTest> tableFilterTest(bool isNumber, const TableFilterCriteria& criteria, TextFolding fold) {
  if (isNumber) {
    if (!criteria.lower && !criteria.upper) return std::nullopt;
    return [lower = criteria.lower, upper = criteria.upper](const CellValue& value) {
      if (value.kind != CellValue::Kind::number) return false;
      // Written as a negated comparison so that NaN fails too; a value equal to the bound also
      // fails.
      if (lower && !(value.number > *lower)) return false;
      if (upper && !(value.number < *upper)) return false;
      return true;
    };
  }
  if (criteria.text.empty()) return std::nullopt;
  std::string wanted = fold ? fold(criteria.text) : criteria.text;
  return [wanted = std::move(wanted), fold = std::move(fold)](const CellValue& value) {
    if (!value.isText()) return false;
    const std::string folded = fold ? fold(value.text) : value.text;
    return folded.find(wanted) != std::string::npos;
  };
}

}  // namespace tessivane
