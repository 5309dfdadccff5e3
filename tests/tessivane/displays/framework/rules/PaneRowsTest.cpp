// Tests of the pane rows of a collection: locations both ways, removal without empty rows, and the
// placement of new panes with and without a position, unusable positions included.
#include "tessivane/displays/framework/rules/PaneRows.h"

#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace tessivane {
namespace {

using Rows = std::vector<std::vector<char>>;
constexpr double nowhere = PaneRows<char>::nowhere;

// Row 0 holds a and b, row 1 holds c, and h, i and j are hidden. The tests use z for an item that
// is in neither place.
PaneRows<char> twoRowsAndTwoHidden() { return PaneRows<char>(Rows{{'a', 'b'}, {'c'}}, {'h', 'i', 'j'}); }

TEST(PaneRows, LocationsFollowTheConventionBothWays) {
  const PaneRows<char> panes = twoRowsAndTwoHidden();
  struct Case {
    char item;
    Point location;
  };
  // In a location x is the column and y the row. A hidden item has x = -1 and its index among the
  // hidden ones as y, so j is at (-1, 2). An absent item gets nowhere in both coordinates, and
  // at() finds nothing there.
  for (const Case& c : {Case{'a', {0, 0}}, Case{'b', {1, 0}}, Case{'c', {0, 1}}, Case{'j', {-1, 2}}, Case{'z', {nowhere, nowhere}}}) {
    EXPECT_EQ(panes.location(c.item), c.location) << c.item;
    EXPECT_EQ(panes.at(c.location), c.item == 'z' ? std::nullopt : std::optional(c.item)) << c.item;
  }
  EXPECT_EQ(nowhere, 9223372036854775808.0);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // These lie past the end of a row, of the rows or of the hidden items, below -1, or are NaN. The
  // point (-0.5, 0) matters most: plain truncation would turn it into column 0 and find a.
  for (Point nothing : {Point{2, 0}, Point{0, 2}, Point{-1, 3}, Point{-2, 0}, Point{nan, 0}, Point{0, nan},
                        Point{-1, nan}, Point{-0.5, 0}, Point{0, -1}})
    EXPECT_EQ(panes.at(nothing), std::nullopt) << nothing.x << ", " << nothing.y;
  EXPECT_EQ(panes.at(Point{1.9, 0.7}), 'b');  // truncated
}

TEST(PaneRows, RemovalLeavesNoEmptyRowAndTwiceChangesNothing) {
  PaneRows<char> panes = twoRowsAndTwoHidden();
  // c is alone in its row, so the row has to go with it. The result tells which of the two places
  // the item came from and converts to false when it was in neither, as the second removal shows.
  auto removal = panes.remove('c');
  EXPECT_TRUE(removal.fromRows);
  EXPECT_EQ(panes.rows(), (Rows{{'a', 'b'}}));
  EXPECT_FALSE(panes.remove('c'));
  EXPECT_TRUE(panes.remove('i').fromHidden);
  EXPECT_EQ(panes.hidden(), (std::vector<char>{'h', 'j'}));
  // The removed items come back in order, those from the rows before the hidden ones.
  EXPECT_EQ(panes.removeIf([](char item) { return item == 'a' || item == 'h'; }), (std::vector<char>{'a', 'h'}));
  EXPECT_EQ(panes.rows(), (Rows{{'b'}}));
  // The constructor drops empty rows as well, so the rule holds from the start and not just after
  // a removal.
  EXPECT_EQ(PaneRows<char>(Rows{{}, {'x'}, {}}, {}).rows(), (Rows{{'x'}}));
}

TEST(PaneRows, PlacementWithAndWithoutAPosition) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double infinity = std::numeric_limits<double>::infinity();
  struct Case {
    const char* what;
    Rows before;
    std::optional<Point> position;
    Rows after;
    Placement placement;
  };
  // Without a position the last row is filled up to the limit of 4. An unusable position still
  // places the pane, but in a new last row even where the old one has room. The nowhere point is
  // finite, so it counts as a row past the end. A column of 1e300 fits no integer type and has to
  // be limited before any conversion.
  const Case cases[] = {
      {"the first pane makes the first row", {}, std::nullopt, {{'n'}}, Placement::asAsked},
      {"joins a last row of three", {{'a', 'b', 'c'}}, std::nullopt, {{'a', 'b', 'c', 'n'}}, Placement::asAsked},
      {"the fifth pane starts a second row", {{'a', 'b', 'c', 'd'}}, std::nullopt, {{'a', 'b', 'c', 'd'}, {'n'}}, Placement::asAsked},
      {"inserted at its column", {{'a', 'b'}}, Point{1, 0}, {{'a', 'n', 'b'}}, Placement::asAsked},
      {"fractions are truncated", {{'a', 'b'}, {'c'}}, Point{0.9, 1.7}, {{'a', 'b'}, {'n', 'c'}}, Placement::asAsked},
      {"past the row's end: appended", {{'a', 'b'}}, Point{10, 0}, {{'a', 'b', 'n'}}, Placement::asAsked},
      {"a row past the end: a new last row", {{'a'}, {'b'}}, Point{0, 5}, {{'a'}, {'b'}, {'n'}}, Placement::asNewLastRow},
      {"the row just past the end", {{'a'}}, Point{0, 1}, {{'a'}, {'n'}}, Placement::asNewLastRow},
      {"a huge column", {{'a'}}, Point{1e300, 0}, {{'a', 'n'}}, Placement::asAsked},
      {"NaN", {{'a'}}, Point{nan, 0}, {{'a'}, {'n'}}, Placement::positionUnusable},
      {"infinite", {{'a'}}, Point{0, infinity}, {{'a'}, {'n'}}, Placement::positionUnusable},
      {"negative", {{'a'}}, Point{-1, 0}, {{'a'}, {'n'}}, Placement::positionUnusable},
      {"the nowhere point", {{'a'}}, Point{nowhere, nowhere}, {{'a'}, {'n'}}, Placement::asNewLastRow},
  };
  for (const Case& c : cases) {
    PaneRows<char> panes(c.before, {});
    EXPECT_EQ(panes.place('n', c.position, 4), c.placement) << c.what;
    EXPECT_EQ(panes.rows(), c.after) << c.what;
  }
}

// The order is kept while the rows are filled, so seven items give 3, 3 and 1. No items give no
// rows, not one empty row.
TEST(PaneRows, PackingMakesRowsOfThreeWithAShorterLastRow) {
  EXPECT_EQ(PaneRows<char>::packed({'a', 'b', 'c', 'd', 'e', 'f', 'g'}, 3), (Rows{{'a', 'b', 'c'}, {'d', 'e', 'f'}, {'g'}}));
  EXPECT_EQ(PaneRows<char>::packed({'a', 'b'}, 3), (Rows{{'a', 'b'}}));
  EXPECT_EQ(PaneRows<char>::packed({}, 3), Rows{});
}

}  // namespace
}  // namespace tessivane
