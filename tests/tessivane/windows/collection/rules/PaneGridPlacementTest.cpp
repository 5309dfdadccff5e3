// Where the pane grid puts new panes, how it moves them, which panes location records name, and
// which pane becomes active after a removal. Panes are letters; a row is written as a string.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "tessivane/windows/collection/rules/PaneGridPlacement.h"

namespace tessivane {
namespace {

using namespace PaneGridPlacement;
using Rows = std::vector<std::vector<char>>;

constexpr double NF = notFoundLocation;
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

Rows rowsOf(const std::vector<std::string>& text) {
  Rows rows;
  for (const std::string& row : text) rows.emplace_back(row.begin(), row.end());
  return rows;
}

std::vector<std::string> textOf(const Rows& rows) {
  std::vector<std::string> text;
  for (const auto& row : rows) text.emplace_back(row.begin(), row.end());
  return text;
}

TEST(PaneGridPlacement, PanesWithoutALocationFillTheFirstRowUpToThreeThenOpenANewFirstRow) {
  const std::vector<std::vector<std::string>> expected{{"A"}, {"BA"}, {"CBA"}, {"D", "CBA"}, {"ED", "CBA"}, {"FED", "CBA"}, {"G", "FED", "CBA"}};
  Rows rows;
  for (std::size_t index = 0; index < expected.size(); ++index) {
    const char pane = static_cast<char>('A' + index);
    placeAt(rows, pane, slotForNewPane(rowLengths(rows), std::nullopt));
    EXPECT_EQ(textOf(rows), expected[index]) << "after pane " << pane;
  }
}

TEST(PaneGridPlacement, ANewPaneAtALocation) {
  struct Case {
    Point position;
    GridSlot slot;
  };
  const std::vector<std::size_t> lengths{2, 3};
  const Case cases[] = {
      {{1, 0}, {.newRow = false, .row = 0, .column = 1}},
      {{5, 1}, {.newRow = false, .row = 1, .column = 3}},      // past the row's end: appended
      {{0.9, 1.7}, {.newRow = false, .row = 1, .column = 0}},  // truncated
      {{-1, 1}, {.newRow = true, .row = 1}},                   // a negative column: a new row before the row
      {{0, 2}, {.newRow = true, .row = 0}},                    // a row at the end: a new first row, not a last one
      {{0, 1e300}, {.newRow = true, .row = 0}},
      {{0, -1}, {.newRow = true, .row = 0}},
      {{NF, NF}, {.newRow = true, .row = 0}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(slotForNewPane(lengths, c.position), c.slot) << "at (" << c.position.x << ", " << c.position.y << ")";
}

TEST(PaneGridPlacement, OnlyFiniteLocationsNameAPlace) {
  EXPECT_TRUE(isUsableLocation(Point{-1, 1e300}));
  EXPECT_TRUE(isUsableLocation(Point{NF, NF}));
  for (const Point bad : {Point{nan, 0}, Point{0, nan}, Point{inf, 0}, Point{0, -inf}})
    EXPECT_FALSE(isUsableLocation(bad)) << bad.x << ", " << bad.y;
}

TEST(PaneGridPlacement, ANewRowBeforeARowIsClampedToTheRows) {
  struct Case {
    std::size_t rowCount;
    std::int64_t row;
    std::size_t expected;
  };
  const Case cases[] = {{2, 1, 1}, {2, notFoundIndex, 2}, {2, 5, 2}, {2, -3, 0}, {0, 0, 0}, {0, notFoundIndex, 0}};
  for (const Case& c : cases)
    EXPECT_EQ(slotForRowBeforeRow(c.rowCount, c.row), (GridSlot{.newRow = true, .row = c.expected})) << c.rowCount << " rows, row " << c.row;
}

TEST(PaneGridPlacement, APaneBeforeAColumnOfARow) {
  struct Case {
    std::vector<std::size_t> lengths;
    std::int64_t column;
    std::int64_t row;
    GridSlot slot;
  };
  const Case cases[] = {
      {{3, 2}, 1, notFoundIndex, {.newRow = false, .row = 1, .column = 1}},  // the last row while it has room
      {{3, 2}, notFoundIndex, notFoundIndex, {.newRow = false, .row = 1, .column = 2}},
      {{3, 3}, 0, notFoundIndex, {.newRow = true, .row = 2}},  // a full last row: a new last row
      {{}, 0, notFoundIndex, {.newRow = true, .row = 0}},
      {{3, 2}, 9, 0, {.newRow = false, .row = 0, .column = 3}},   // past the end appends
      {{3, 2}, -2, 0, {.newRow = false, .row = 0, .column = 0}},  // a negative column goes to the front
      {{3, 2}, 0, -1, {.newRow = true, .row = 0}},
      {{3, 2}, 0, 7, {.newRow = true, .row = 2}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(slotForColumnInRow(c.lengths, c.column, c.row), c.slot) << "column " << c.column << ", row " << c.row;
}

TEST(PaneGridPlacement, MovingAPane) {
  struct Case {
    std::vector<std::string> rows;
    Point from;
    Point to;
    bool asNewRow;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {{"ABC"}, {0, 0}, {2, 0}, false, {"BCA"}},  // taken out before it is inserted
      {{"ABC"}, {2, 0}, {0, 0}, false, {"CAB"}},
      {{"ABC"}, {1, 0}, {0, NF}, false, {"B", "AC"}},        // no row: a new first row
      {{"AB", "C"}, {0, 0}, {0, 9}, false, {"B", "C", "A"}},  // past the rows: a new last row
      {{"AB", "C"}, {1, 0}, {0, 1}, true, {"A", "B", "C"}},   // a new row before row 1
      {{"A", "BC"}, {0, 0}, {5, 1}, false, {"BCA"}},          // its emptied row goes
      {{"A", "BC"}, {0, 0}, {1, 1}, false, {"BAC"}},
      {{"AB", "C"}, {0, 1}, {0, 1}, true, {"AB", "C"}},  // a row's only pane into a new row there
  };
  for (const Case& c : cases) {
    Rows rows = rowsOf(c.rows);
    EXPECT_TRUE(move(rows, c.from, c.to, c.asNewRow));
    EXPECT_EQ(textOf(rows), c.expected) << "from (" << c.from.x << ", " << c.from.y << ") to (" << c.to.x << ", " << c.to.y << ")";
  }
}

TEST(PaneGridPlacement, AMoveFromOrToNoPlaceChangesNothing) {
  const Point refused[][2] = {
      {{3, 0}, {0, 0}},  {{0, 5}, {0, 0}},  {{-1, 0}, {0, 0}}, {{nan, 0}, {0, 0}}, {{0, inf}, {0, 0}},
      {{0, 0}, {nan, 1}}, {{0, 0}, {0, -1}}, {{0, 0}, {0, nan}}, {{0, 0}, {-1, 1}},
  };
  for (const auto& [from, to] : refused) {
    Rows rows = rowsOf({"AB", "C"});
    EXPECT_FALSE(move(rows, from, to, false)) << "from (" << from.x << ", " << from.y << ") to (" << to.x << ", " << to.y << ")";
    EXPECT_EQ(textOf(rows), (std::vector<std::string>{"AB", "C"}));
  }
}

TEST(PaneGridPlacement, LocationRecordsAreSixteenBytesEach) {
  const std::vector<Point> locations{{1, 0}, {NF, NF}, {-1, 2.5}};
  const std::vector<std::uint8_t> data = encodeLocationRecords(locations);
  ASSERT_EQ(data.size(), 48u);
  EXPECT_EQ(decodeLocationRecords(data), locations);
  for (const std::size_t size : {0, 15, 17, 33}) {
    const std::vector<std::uint8_t> bad(size, 0);
    EXPECT_FALSE(decodeLocationRecords(bad)) << size << " bytes";
  }
}

TEST(PaneGridPlacement, RecordsNamingNoColumnOfARowOfTheGridAreSkipped) {
  const std::vector<Point> records{{0, 0}, {2, 0},  {0, 0},   {NF, 0}, {1, NF}, {-1, 1},  // a hidden pane's location
                                   {0, 5}, {0, -1}, {nan, 1}, {inf, 1}, {1, 1}, {7, 1}};
  EXPECT_EQ(columnsPerRow(std::vector<std::size_t>{3, 2}, records), (std::vector<std::vector<std::size_t>>{{0, 2}, {1, 7}}));
}

TEST(PaneGridPlacement, TakingOutColumns) {
  struct Case {
    std::vector<std::string> rows;
    std::vector<std::vector<std::size_t>> columns;
    std::string taken;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {{"ABC", "DE"}, {{0, 2}, {1}}, "ACE", {"B", "D"}},
      {{"ABC", "DE"}, {{1}, {}}, "B", {"AC", "DE"}},          // only the first row has a match
      {{"ABC", "DE"}, {{0}, {0, 4}}, "A", {"BC", "DE"}},      // a column past the row's end keeps that row whole
      {{"A", "BC"}, {{0}, {0, 1}}, "ABC", {}},                // emptied rows go
      {{"AB"}, {{0}, {0}}, "A", {"B"}},                       // sets for rows the grid lacks are ignored
  };
  for (const Case& c : cases) {
    Rows rows = rowsOf(c.rows);
    const std::vector<char> taken = takeOutColumns(rows, c.columns);
    EXPECT_EQ(std::string(taken.begin(), taken.end()), c.taken);
    EXPECT_EQ(textOf(rows), c.expected);
  }
}

TEST(PaneGridPlacement, TheActivePaneAfterARemoval) {
  struct Case {
    std::vector<std::size_t> lengthsAfter;
    std::size_t column;
    std::size_t row;
    std::optional<Point> expected;
  };
  const Case cases[] = {
      {{2}, 2, 0, Point{1, 0}},     // the last pane of its row left: the new last
      {{3}, 1, 0, Point{1, 0}},     // the pane that moved into its column
      {{2, 1}, 0, 2, Point{0, 1}},  // its row went: the first pane of the row above
      {{2}, 0, 1, Point{0, 0}},
      {{2}, 0, 0, Point{0, 0}},  // row 0 went: the new row 0
      {{}, 0, 0, std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(activeLocationAfterRemoval(c.lengthsAfter, c.column, c.row), c.expected) << "removed (" << c.column << ", " << c.row << ")";
}

}  // namespace
}  // namespace tessivane
