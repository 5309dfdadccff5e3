// Tests of the text form of a table: the exact bytes of small tables, with strings, numbers,
// attributed text, non-ASCII names, separators inside values and the closing rules of lines.
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "tessivane/displays/tables/rules/TableText.h"

namespace tessivane {
namespace {

using Column = std::vector<CellValue>;

// Builds small tables from rowsOf and columnOf and compares the whole string tableText returns, so
// a stray tab or line end fails a test. The controller handle supplies only the number of rows,
// and each column's rowValue supplies the cells. Columns of one table share a handle in most
// tests, and leaving it null makes a column that must borrow its row count from another.
std::shared_ptr<ArrayControllerHandle> rowsOf(std::size_t count) {
  return std::make_shared<ArrayControllerHandle>(ArrayControllerHandle{.arrangedCount = [count] { return count; }, .clearFilterPredicate = {}});
}

// values.at throws past the end, so reading more rows than a column has fails the test. isNumber
// stays false even for columns of numbers, so the expected decimals depend on the kind of each
// value and not on this flag.
ColumnDescription columnOf(std::size_t index, std::string title, Column values, std::shared_ptr<ArrayControllerHandle> rows) {
  return ColumnDescription{.columnIndex = index,
                           .tableHeader = std::move(title),
                           .arrayController = std::move(rows),
                           .objectValueKeyPath = "key",
                           .rowValue = [values = std::move(values)](std::size_t row) { return values.at(row); },
                           .isNumber = false};
}

TEST(TableText, WritesHeaderAndRowsWithTabsAndCarriageReturns) {
  auto rows = rowsOf(3);
  const std::string text = tableText({
      // Given out of order: the text follows the column index.
      columnOf(2, "Intensity", {CellValue::ofNumber(1234.5), CellValue::ofNumber(3), CellValue::ofNumber(-0.25)}, rows),
      columnOf(0, "Name", {CellValue::ofText("Run µ1"), CellValue::ofText("Pépin"), CellValue::ofText("∆ mass")}, rows),
      columnOf(1, "Label", {CellValue::ofAttributedText("bold"), CellValue::nil(), CellValue::ofOtherKind()}, rows),
  });
  // Nil and values of another kind leave their field empty but keep its tab. The literal is split
  // before "1" because a hex escape takes every hex digit that follows. The last row ends without
  // a line break.
  EXPECT_EQ(text,
            "Name\tLabel\tIntensity\n"
            "Run \xC2\xB5" "1\tbold\t1234.500000\n"
            "P\xC3\xA9pin\t\t3.000000\n"
            "\xE2\x88\x86 mass\t\t-0.250000");
}

TEST(TableText, EdgeCasesOfValuesAndLines) {
  struct Case {
    const char* name;
    std::vector<Column> columns;
    std::vector<std::string> titles;
    std::string expected;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // A field's tab is dropped at the end of a line, so "v" stands alone, but a single empty field
  // keeps it and gives "\t". The double nearest 0.1234565 lies just below it and rounds down to
  // 0.123456, while 2/3 rounds up to 0.666667.
  const std::vector<Case> cases = {
      {"separators inside values become blanks", {{CellValue::ofText("a\tb\rc\nd")}, {CellValue::ofText("x")}}, {"T\t1", "U"},
       "T 1\tU\na b c d\tx"},
      {"one empty field keeps its tab", {{CellValue::ofText("")}}, {""}, "\t\n\t"},
      {"a single field loses its tab", {{CellValue::ofText("v")}}, {"H"}, "H\nv"},
      {"true is one", {{CellValue::ofNumber(1.0)}}, {"Flag"}, "Flag\n1.000000"},
      {"NaN leaves the field empty", {{CellValue::ofNumber(nan)}, {CellValue::ofText("x")}}, {"A", "B"}, "A\tB\n\tx"},
      {"a large number in fixed notation", {{CellValue::ofNumber(1e20)}}, {"N"}, "N\n100000000000000000000.000000"},
      {"rounded to six decimals", {{CellValue::ofNumber(0.1234565)}, {CellValue::ofNumber(2.0 / 3.0)}}, {"A", "B"},
       "A\tB\n0.123456\t0.666667"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    auto rows = rowsOf(1);
    std::vector<ColumnDescription> descriptions;
    for (std::size_t index = 0; index < test.columns.size(); ++index)
      descriptions.push_back(columnOf(index, test.titles[index], test.columns[index], rows));
    EXPECT_EQ(tableText(std::move(descriptions)), test.expected);
  }
}

// Without a controller there is no row count, and even the header is left out. A controller with
// zero rows still gives the header and its line break.
TEST(TableText, EmptyWithoutAnArrayControllerAndHeaderOnlyWithoutRows) {
  ColumnDescription dataSourceColumn = columnOf(0, "A", {CellValue::ofText("x")}, nullptr);
  EXPECT_EQ(tableText({dataSourceColumn}), "");
  EXPECT_EQ(tableText({}), "");
  EXPECT_EQ(tableText({columnOf(0, "A", {}, rowsOf(0)), columnOf(1, "B", {}, rowsOf(0))}), "A\tB\n");
}

TEST(TableText, AColumnWithoutControllerIsReadByTheRowsOfTheFirstController) {
  auto rows = rowsOf(2);
  ColumnDescription computed = columnOf(1, "Index", {CellValue::ofNumber(0), CellValue::ofNumber(1)}, nullptr);
  // With neither controller nor key path this is a computed column. The 2 rows of the "Name"
  // column's controller set how far it is read.
  computed.objectValueKeyPath.clear();
  EXPECT_EQ(tableText({columnOf(0, "Name", {CellValue::ofText("a"), CellValue::ofText("b")}, rows), computed}),
            "Name\tIndex\na\t0.000000\nb\t1.000000");
}

TEST(TableText, AHundredThousandCharacterRowIsWrittenWhole) {
  // Longer than a typical fixed line buffer, so a cut anywhere would show in the comparison.
  const std::string longValue(100'000, 'q');
  EXPECT_EQ(tableText({columnOf(0, "Q", {CellValue::ofText(longValue)}, rowsOf(1))}), "Q\n" + longValue);
}

}  // namespace
}  // namespace tessivane
