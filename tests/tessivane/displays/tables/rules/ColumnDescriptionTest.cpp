// Tests of the column descriptions: which columns are described and how, the controller's filter
// cleared, and the list the filter panel is given.
#include <gtest/gtest.h>

#include "tessivane/displays/tables/rules/ColumnDescription.h"

namespace tessivane {
namespace {

// Feeds hand-made cell values and row counts to describeArrangedObjectsColumn,
// describeDataSourceColumn, columnTitle and filterableColumns, and checks the descriptions that
// come back. Controller supplies the row count and records how often its filter is cleared, while
// valuesOf supplies the cells. The closures in a handle point back to their Controller, so it must
// outlive any call made through the handle.
struct Controller {
  std::size_t count = 0;
  int filterClears = 0;
  std::shared_ptr<ArrayControllerHandle> handle() {
    return std::make_shared<ArrayControllerHandle>(ArrayControllerHandle{
        .arrangedCount = [this] { return count; }, .clearFilterPredicate = [this] { ++filterClears; }});
  }
};

// The closure owns the moved-in values, so it stays valid after the caller's vector is gone. A row
// past the end reads as nil, not out of bounds.
ColumnDescription::RowValue valuesOf(std::vector<CellValue> values) {
  return [values = std::move(values)](std::size_t row) { return row < values.size() ? values[row] : CellValue::nil(); };
}

TEST(ColumnDescription, ArrangedColumnsAreDescribedByTheKindOfTheirFirstValue) {
  struct Case {
    const char* name;
    std::vector<CellValue> values;
    bool described;
    bool isNumber;
  };
  // The first value that is not nil decides. In {nil, 2} row 0 is skipped and row 1 makes a number
  // column, while {"a", 1} is text whatever follows. A value of another kind ends the search, so
  // the number in row 2 of the last case is never reached.
  const std::vector<Case> cases = {
      {"number after nils", {CellValue::nil(), CellValue::ofNumber(2)}, true, true},
      {"text", {CellValue::ofText("a"), CellValue::ofNumber(1)}, true, false},
      {"attributed text", {CellValue::ofAttributedText("a")}, true, false},
      {"all nil", {CellValue::nil(), CellValue::nil()}, false, false},
      {"a date or an image first", {CellValue::nil(), CellValue::ofOtherKind(), CellValue::ofNumber(1)}, false, false},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    // A new controller for each case starts filterClears at zero, so the expected count of 1
    // belongs to this call alone.
    Controller controller{.count = test.values.size()};
    std::optional<ColumnDescription> description =
        describeArrangedObjectsColumn(4, "Title", controller.handle(), "mass", valuesOf(test.values));
    EXPECT_EQ(controller.filterClears, 1);  // cleared whether or not the column is described
    ASSERT_EQ(description.has_value(), test.described);
    if (!description) continue;
    EXPECT_EQ(description->columnIndex, 4u);
    EXPECT_EQ(description->tableHeader, "Title");
    EXPECT_EQ(description->objectValueKeyPath, "mass");
    EXPECT_EQ(description->isNumber, test.isNumber);
    EXPECT_NE(description->arrayController, nullptr);
  }
}

// Each call has text ready in row 0, so nothing but the missing rows or the null controller can
// explain the empty result.
TEST(ColumnDescription, NoRowsOrNoControllerDescribeNothing) {
  Controller empty{.count = 0};
  EXPECT_FALSE(describeArrangedObjectsColumn(0, "A", empty.handle(), "a", valuesOf({CellValue::ofText("x")})));
  EXPECT_FALSE(describeArrangedObjectsColumn(0, "A", nullptr, "a", valuesOf({CellValue::ofText("x")})));
  EXPECT_FALSE(describeDataSourceColumn(0, "A", 0, valuesOf({CellValue::ofText("x")}), nullptr));
}

TEST(ColumnDescription, DataSourceColumnsCountTheControllersRowsWhenGivenOne) {
  // The only value stands in row 2: found with three rows, not with the controller's two.
  const auto values = valuesOf({CellValue::nil(), CellValue::nil(), CellValue::ofNumber(7)});
  std::optional<ColumnDescription> alone = describeDataSourceColumn(1, "A", 3, values, nullptr);
  ASSERT_TRUE(alone);
  EXPECT_TRUE(alone->isNumber);
  EXPECT_EQ(alone->arrayController, nullptr);
  EXPECT_TRUE(alone->objectValueKeyPath.empty());
  Controller two{.count = 2};
  // The controller's count of 2 wins over the 3 passed in, so only the nils in rows 0 and 1 are
  // looked at.
  EXPECT_FALSE(describeDataSourceColumn(1, "A", 3, values, two.handle()));
  // Unlike an arranged objects column, this one leaves the controller's filter alone.
  EXPECT_EQ(two.filterClears, 0);
}

TEST(ColumnDescription, TitlesOfHeadersWithoutText) {
  // A missing header is numbered from one, so index 0 gives "Column 1". An empty header is still a
  // header and stays empty.
  EXPECT_EQ(columnTitle(std::nullopt, 0), "Column 1");
  EXPECT_EQ(columnTitle(std::string(), 0), "");
  EXPECT_EQ(columnTitle(std::string("m/z"), 6), "m/z");
}

TEST(ColumnDescription, TheFilterListCarriesTheFirstControllerUnderNoFilter) {
  Controller controller{.count = 1};
  auto handle = controller.handle();
  auto own = Controller{.count = 1}.handle();
  std::vector<ColumnDescription> descriptions(3);
  // The indexes 5, 2, 0 come back as 0, 2, 5. The list's controller is the first in the order
  // given, not in the sorted order, where "own" would come first.
  descriptions[0] = {.columnIndex = 5, .tableHeader = "computed"};
  descriptions[1] = {.columnIndex = 2, .tableHeader = "first", .arrayController = handle};
  descriptions[2] = {.columnIndex = 0, .tableHeader = "own", .arrayController = own};
  FilterableColumns list = filterableColumns(descriptions);
  EXPECT_EQ(list.headTitle, "No Filter");
  EXPECT_EQ(list.arrayController, handle);
  ASSERT_EQ(list.columns.size(), 3u);
  EXPECT_EQ(list.columns[0].tableHeader, "own");
  EXPECT_EQ(list.columns[0].arrayController, own);  // its own controller stays
  EXPECT_EQ(list.columns[1].tableHeader, "first");
  EXPECT_EQ(list.columns[2].tableHeader, "computed");
  EXPECT_EQ(list.columns[2].arrayController, handle);

  // With no controller among the columns there is nothing to filter, so the head title stays
  // empty, just as for an empty list.
  FilterableColumns withoutController = filterableColumns({{.columnIndex = 0, .tableHeader = "a"}});
  EXPECT_EQ(withoutController.headTitle, "");
  EXPECT_EQ(withoutController.arrayController, nullptr);
  EXPECT_EQ(filterableColumns({}).headTitle, "");
}

}  // namespace
}  // namespace tessivane
