// Tests of the test a table filter puts to cell values: strict bounds compared as exact doubles,
// literal text through the given folding, nothing asked removing the filter.
#include <cctype>
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "tessivane/displays/tables/rules/TableFilter.h"
#include "tessivane/displays/tables/rules/TableFilterTest.h"

namespace tessivane {
namespace {

// Checks the filter at two levels: tableFilterTest builds a predicate for single cell values, and
// applyTableFilter puts such a predicate to the rows of a chosen column through its controller.
// The folding is passed in as a function, which lets the same text match or miss depending on the
// kind of column. FilteredRows plays the controller and records the outcome in kept and clears.
std::string lowerCase(std::string_view text) {
  std::string folded(text);
  // std::tolower is undefined for negative values other than EOF, and char may be signed, so bytes
  // of non-ASCII text have to pass through unsigned char first.
  for (char& character : folded) character = static_cast<char>(std::tolower(static_cast<unsigned char>(character)));
  return folded;
}

// Lower case and "é" read as "e": what the widget layer's folding does for key columns.
std::string lowerCaseWithoutAccents(std::string_view text) {
  std::string folded = lowerCase(text);
  // Two bytes become one, so the search runs again after each replacement. It ends because every
  // round removes one "é" and adds none.
  for (std::size_t at = folded.find("\xC3\xA9"); at != std::string::npos; at = folded.find("\xC3\xA9")) folded.replace(at, 2, "e");
  return folded;
}

TEST(TableFilterTest, NumbersPassStrictlyBetweenTheBoundsGiven) {
  struct Case {
    const char* name;
    TableFilterCriteria criteria;
    double value;
    bool passes;
  };
  // A bound that is not given does not restrict. With lower 2 and upper 1, the value 1.5 fails
  // both comparisons. The tiny cases need the doubles themselves: 5e-8 and 1e-7 would look nearly
  // alike once rounded to a few decimals. NaN fails because every ordered comparison with it is
  // false.
  const Case cases[] = {
      {"above the lower bound", {.lower = 10}, 10.5, true},
      {"at the lower bound", {.lower = 10}, 10, false},
      {"below the lower bound", {.lower = 10}, 9, false},
      {"below the upper bound", {.upper = 5}, 4.999, true},
      {"at the upper bound", {.upper = 5}, 5, false},
      {"between both", {.lower = 1, .upper = 2}, 1.5, true},
      {"lower above upper keeps nothing", {.lower = 2, .upper = 1}, 1.5, false},
      {"a tiny threshold is exact", {.lower = 1e-7}, 5e-8, false},
      {"above a tiny threshold", {.lower = 1e-7}, 2e-7, true},
      {"NaN passes no bound", {.lower = 0}, std::numeric_limits<double>::quiet_NaN(), false},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    std::optional<CellValueTest> passes = tableFilterTest(true, test.criteria, lowerCase);
    ASSERT_TRUE(passes);
    EXPECT_EQ((*passes)(CellValue::ofNumber(test.value)), test.passes);
  }
  std::optional<CellValueTest> above = tableFilterTest(true, {.lower = 0}, lowerCase);
  EXPECT_FALSE((*above)(CellValue::ofText("12")));  // a computed value that is no number fails
  EXPECT_FALSE((*above)(CellValue::nil()));
  // A number column looks at the bounds alone, so filter text without a bound yields no test at
  // all, which differs from a test that rejects everything.
  EXPECT_FALSE(tableFilterTest(true, {.text = "12"}, lowerCase));  // no threshold: no filter
}

TEST(TableFilterTest, TextContainsTheLiteralFilterTextAsFolded) {
  struct Case {
    const char* name;
    TextFolding fold;
    std::string filter;
    CellValue value;
    bool passes;
  };
  // Filter and value are both folded before the search, so "RUN" becomes "run" and is found in
  // "first run 7". Plain lower case keeps the two bytes of "é", so "pepin" is not found in "pépin"
  // until the accent folding turns that into "pepin" as well.
  const Case cases[] = {
      {"inside, any case", lowerCase, "RUN", CellValue::ofText("first run 7"), true},
      {"attributed text by its plain text", lowerCase, "bold", CellValue::ofAttributedText("Bold"), true},
      {"an accent counts for computed columns", lowerCase, "pepin", CellValue::ofText("P\xC3\xA9pin"), false},
      {"an accent matches the plain letter for key columns", lowerCaseWithoutAccents, "pepin", CellValue::ofText("P\xC3\xA9pin"), true},
      {"wildcards are literal", lowerCase, "r*n", CellValue::ofText("run"), false},
      {"a literal star", lowerCase, "r*n", CellValue::ofText("r*n 2"), true},
      {"a bracket is literal", lowerCase, "[a-z]", CellValue::ofText("b"), false},
      {"a number is no text", lowerCase, "1", CellValue::ofNumber(1), false},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    std::optional<CellValueTest> passes = tableFilterTest(false, {.text = test.filter}, test.fold);
    ASSERT_TRUE(passes);
    EXPECT_EQ((*passes)(test.value), test.passes);
  }
  // The reverse of the number case: a bound means nothing to a text column.
  EXPECT_FALSE(tableFilterTest(false, {.text = "", .lower = 1}, lowerCase));  // empty text: no filter
}

// A controller of rows "Pépin", "pepin", "Run": what the filter keeps, and how often it is cleared.
struct FilteredRows {
  std::vector<std::string> names{"P\xC3\xA9pin", "pepin", "Run"};
  // Empty means no filter is set, while a vector of false values means a filter that keeps no row.
  std::optional<std::vector<bool>> kept;
  int clears = 0;
  std::shared_ptr<ArrayControllerHandle> handle() {
    return std::make_shared<ArrayControllerHandle>(ArrayControllerHandle{
        .arrangedCount = [this] { return names.size(); },
        .clearFilterPredicate = [this] { ++clears; kept.reset(); },
        .filterRows = [this](const std::function<bool(std::size_t)>& test) {
          // Starts a new vector, so the results replace those of an earlier filter and do not pile
          // up behind them.
          kept.emplace();
          for (std::size_t row = 0; row < names.size(); ++row) kept->push_back(test(row));
        }});
  }
  // The key path alone tells the two kinds of column apart: with one the column is folded as a key
  // column, without one as a computed column. The cell values are the same in both.
  FilterableColumns list(bool byKey) {
    auto controller = handle();
    ColumnDescription name{.columnIndex = 0, .tableHeader = "Name", .arrayController = controller,
                           .objectValueKeyPath = byKey ? "name" : "",
                           .rowValue = [this](std::size_t row) { return CellValue::ofText(names[row]); }};
    return FilterableColumns{.headTitle = "No Filter", .arrayController = controller, .columns = {name}};
  }
};

TEST(TableFilter, TheChosenColumnFiltersTheRowsWithItsFolding) {
  const TextFoldings foldings{.keyColumns = lowerCaseWithoutAccents, .computedColumns = lowerCase};
  FilteredRows rows;
  // Choice 0 is the "No Filter" entry, so choice 1 is the first column. "PEPIN" folds to "pepin",
  // which matches rows 0 and 1 here but only row 1 under the computed folding below.
  applyTableFilter(rows.list(true), 1, {.text = "PEPIN"}, foldings);
  EXPECT_EQ(rows.kept, (std::vector<bool>{true, true, false}));
  applyTableFilter(rows.list(false), 1, {.text = "PEPIN"}, foldings);
  EXPECT_EQ(rows.kept, (std::vector<bool>{false, true, false}));
  // The filter from the call above is still set, so the first round shows that choice 0 removes
  // it. The second shows that a choice past the list sets none.
  for (std::size_t choice : {std::size_t{0}, std::size_t{5}}) {  // "No Filter", and a choice past the list
    applyTableFilter(rows.list(true), choice, {.text = "PEPIN"}, foldings);
    EXPECT_FALSE(rows.kept);
  }
  applyTableFilter(rows.list(true), 1, {.text = "run"}, foldings);
  // Earlier calls may have cleared the filter too, so only the difference is compared.
  const int clearsBefore = rows.clears;
  applyTableFilter(rows.list(true), 1, {}, foldings);  // nothing asked: the filter goes
  EXPECT_FALSE(rows.kept);
  EXPECT_EQ(rows.clears, clearsBefore + 1);
}

}  // namespace
}  // namespace tessivane
