// The dividers of a collection window's split view: where opening and closing the assistant and
// the hidden views pane puts them, which divider moves, and when a pane counts as open.
#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <vector>

#include "tessivane/windows/collection/rules/CollectionSplitRules.h"

namespace tessivane {
namespace {

using namespace CollectionSplitRules;

TEST(CollectionSplitRules, OpeningThePanesTakesTheSmallerOfTheCapAndTheShareOfTheBox) {
  struct Case {
    Rect box;
    Rect utility;
    double assistant;
    double hiddenViews;
  };
  const Case cases[] = {
      {Rect{0, 0, 1000, 500}, Rect{}, 700, 800},          // 300 < 330; 200 = 200
      {Rect{0, 0, 600, 500}, Rect{}, 402, 480},           // 198 < 300
      {Rect{0, 0, 600, 500}, Rect{601, 0, 250, 500}, 402, 730},  // 120 < 200
      {Rect{200, 0, 600, 500}, Rect{801, 0, 100, 500}, 602, 780},  // the library's box right of its source list
      {Rect{0, 0, 0, 0}, Rect{}, 0, 0},
  };
  for (const Case& test : cases) {
    EXPECT_DOUBLE_EQ(openedAssistantPosition(test.box), test.assistant) << test.box.width;
    EXPECT_DOUBLE_EQ(openedHiddenViewsPosition(test.box, test.utility), test.hiddenViews) << test.box.width;
  }
}

TEST(CollectionSplitRules, ClosingMovesTheDividerPastThePane) {
  const Rect box{0, 0, 600, 500};
  const Rect utility{601, 0, 250, 500};
  const Rect hidden{852, 0, 120, 500};
  EXPECT_DOUBLE_EQ(closedAssistantPosition(box, utility), 850);
  EXPECT_DOUBLE_EQ(closedHiddenViewsPosition(box, utility, hidden), 970);
  EXPECT_DOUBLE_EQ(closedHiddenViewsPosition(box, Rect{}, Rect{}), 600);
}

TEST(CollectionSplitRules, TheDividersFollowTheSourceListAndAreNoneBelowThreeSubviews) {
  struct Case {
    std::size_t subviews;
    std::optional<std::size_t> utility;
    std::optional<std::size_t> hiddenViews;
  };
  const Case cases[] = {{0, std::nullopt, std::nullopt}, {2, std::nullopt, std::nullopt}, {3, 0, 1}, {4, 1, 2}};
  for (const Case& test : cases) {
    EXPECT_EQ(dividerBeforeUtilityPane(test.subviews), test.utility) << test.subviews;
    EXPECT_EQ(dividerBeforeHiddenViewsPane(test.subviews), test.hiddenViews) << test.subviews;
  }
}

TEST(CollectionSplitRules, AUtilityPaneIsOpenAboveZeroAndHiddenViewsAboveFive) {
  EXPECT_FALSE(isUtilityPaneOpen(0));
  EXPECT_TRUE(isUtilityPaneOpen(0.5));
  EXPECT_FALSE(isHiddenViewsPaneOpen(5.0));
  EXPECT_TRUE(isHiddenViewsPaneOpen(5.5));
}

TEST(CollectionSplitRules, MovingADividerResizesTheTwoSubviewsBesideIt) {
  struct Case {
    std::vector<int> sizes;
    std::size_t divider;
    double position;
    std::vector<int> expected;
  };
  // Handles 1 wide.
  const Case cases[] = {
      {{600, 250, 0}, 0, 402, {402, 448, 0}},
      {{600, 250, 0}, 1, 730, {600, 129, 121}},
      {{600, 250, 0}, 0, 851, {850, 0, 0}},       // past the utility pane: it collapses, no further
      {{600, 250, 0}, 0, -40, {0, 850, 0}},       // before the box: the box collapses
      {{200, 600, 250, 0}, 1, 602, {200, 401, 449, 0}},
      {{850, 0, 0}, 1, 680, {679, 0, 171}},       // a collapsed utility pane: the box gives the room
      {{600, 100, 0}, 1, 500, {499, 0, 201}},
      {{200, 600, 0, 0}, 2, -50, {0, 0, 0, 800}},  // the source list gives what the box lacks
      {{600, 250, 0}, 2, 700, {600, 250, 0}},     // no such divider
      {{600, 250, 0}, 0, std::numeric_limits<double>::quiet_NaN(), {600, 250, 0}},
  };
  for (const Case& test : cases)
    EXPECT_EQ(sizesWithDividerAt(test.sizes, 1, test.divider, test.position), test.expected) << test.divider << " " << test.position;
}

}  // namespace
}  // namespace tessivane
