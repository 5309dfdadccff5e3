// Hidden panes shown again: the last row takes them while the first row leaves room, then rows of
// three filled from the right, the incomplete one on top; what may not be shown is skipped. And the
// pane that becomes active when the active one is hidden.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tessivane/windows/collection/rules/PaneUnhiding.h"

namespace tessivane {
namespace {

using UnhideRows = std::vector<std::vector<std::string>>;
using UnhideItems = std::vector<std::string>;

TEST(PaneUnhiding, PanesJoinTheLastRowWhileTheFirstLeavesRoomThenFormRowsOfThreeFromTheRight) {
  struct Case {
    const char* name;
    UnhideRows rows;
    UnhideItems wanted;
    UnhideRows expected;
  };
  const Case cases[] = {
      {"a short first row lets one join the last row", {{"a", "b"}, {"c", "d", "e", "f"}}, {"h1"}, {{"a", "b"}, {"c", "d", "e", "f", "h1"}}},
      {"the count starts at the first row's length", {{"a"}, {"b"}}, {"h1", "h2", "h3"}, {{"h3"}, {"a"}, {"b", "h1", "h2"}}},
      {"a full first row: a new row on top", {{"a", "b", "c"}}, {"h1", "h2"}, {{"h2", "h1"}, {"a", "b", "c"}}},
      {"an empty grid: rows of three right to left, completed ones below",
       {},
       {"h1", "h2", "h3", "h4", "h5", "h6", "h7"},
       {{"h7"}, {"h3", "h2", "h1"}, {"h6", "h5", "h4"}}},
      {"a long first row", {{"a", "b", "c", "d"}, {"e"}}, {"h1", "h2", "h3", "h4"}, {{"h4"}, {"a", "b", "c", "d"}, {"e"}, {"h3", "h2", "h1"}}},
  };
  for (const Case& c : cases) {
    UnhideItems hidden = c.wanted;
    hidden.push_back("still hidden");
    const auto result = PaneUnhiding::unhide<std::string>(c.rows, hidden, c.wanted);
    EXPECT_EQ(result.rows, c.expected) << c.name;
    EXPECT_EQ(result.hidden, UnhideItems{"still hidden"}) << c.name;
  }
}

TEST(PaneUnhiding, PanesThatAreVisibleNotHiddenOrGivenTwiceAreSkipped) {
  const UnhideRows rows{{"a", "b", "c"}};
  const UnhideItems hidden{"h1", "h2"};
  const auto result = PaneUnhiding::unhide<std::string>(rows, hidden, UnhideItems{"a", "elsewhere", "h2", "h2", "h1"});
  EXPECT_EQ(result.rows, (UnhideRows{{"h1", "h2"}, {"a", "b", "c"}}));
  EXPECT_TRUE(result.hidden.empty());
  EXPECT_EQ(result.shown, (UnhideItems{"h1", "h2"}));

  const auto nothing = PaneUnhiding::unhide<std::string>(rows, hidden, UnhideItems{});
  EXPECT_EQ(nothing.rows, rows);
  EXPECT_EQ(nothing.hidden, hidden);
  EXPECT_TRUE(nothing.shown.empty());
}

TEST(PaneUnhiding, TheActivePaneAfterHidingStaysInItsRowElseGoesToTheRowAbove) {
  struct Case {
    std::vector<std::size_t> lengthsBefore;
    Point hidden;
    std::optional<Point> expected;
  };
  const Case cases[] = {
      {{3}, {1, 0}, Point{1, 0}},
      {{3}, {2, 0}, Point{1, 0}},        // the row's last
      {{1, 2}, {0, 0}, Point{0, 0}},     // its row went: the row below moved up into row 0
      {{2, 1, 3}, {0, 1}, Point{0, 0}},  // the row above
      {{1}, {0, 0}, std::nullopt},       // the only pane: the active pane stays
      {{2}, {-1, 0}, std::nullopt},      // not in a row
      {{2}, {0, 4}, std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(PaneUnhiding::activeLocationAfterHiding(c.lengthsBefore, c.hidden), c.expected) << c.hidden.x << ", " << c.hidden.y;
}

}  // namespace
}  // namespace tessivane
