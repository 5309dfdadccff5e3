// Where progress windows appear: first at (560, 880), each next one a step right and down, clamped
// to the visible frame of the screen (y up); a moved window moves the point for the next.
#include <gtest/gtest.h>

#include "tessivane/windows/progress/rules/ProgressWindowPlacement.h"

namespace tessivane {
namespace {

// Follows one stored top-left point through placing, moving and limiting. Placing a window hands
// out the stored point and then advances it, while moving a window replaces it with a point
// derived from the window's new position. The tests read storedPoint() to see that state directly,
// because topLeftPoint() limits the point and writes the result back.
constexpr Rect largeScreen{0, 0, 1920, 1080};
constexpr Rect smallScreen{0, 40, 800, 560};  // a panel of 40 at the bottom: maxY 600

TEST(ProgressWindowPlacement, WindowsCascadeFromTheFirstPoint) {
  ProgressWindowPlacement placement;
  EXPECT_EQ(placement.placeNewWindow(largeScreen), (Point{560, 880}));
  EXPECT_EQ(placement.placeNewWindow(largeScreen), (Point{580, 860}));
  // Placing the second window has already advanced the point for a third one: 580 + 20 and 860 -
  // 20.
  EXPECT_EQ(placement.storedPoint(), (Point{600, 840}));
}

TEST(ProgressWindowPlacement, ReadingLimitsAStoredPointBeyondTheRightOrTopEdge) {
  ProgressWindowPlacement placement(Point{5000, 5000});
  // The right limit stays 20 short of the edge, 800 - 20 = 780, while the top limit is the edge
  // itself, 40 + 560 = 600.
  EXPECT_EQ(placement.topLeftPoint(smallScreen), (Point{780, 600}));
  EXPECT_EQ(placement.storedPoint(), (Point{780, 600})) << "the getter stores what it limited";
  ProgressWindowPlacement inside(Point{-50, 5});
  EXPECT_EQ(inside.topLeftPoint(smallScreen), (Point{-50, 5})) << "the getter limits from above only";
  ProgressWindowPlacement first;
  // Only y is cut here: 880 lies above 600, but 560 is still below 780.
  EXPECT_EQ(first.placeNewWindow(smallScreen), (Point{560, 600}));
}

TEST(ProgressWindowPlacement, StoringLimitsBothWays) {
  ProgressWindowPlacement placement;
  placement.setTopLeftPoint(Point{-50, 5}, smallScreen);
  // The lower limit for y is 20 although this frame starts at 40; the large screen, which starts
  // at 0, gives the same 20 below.
  EXPECT_EQ(placement.storedPoint(), (Point{0, 20}));
  placement.setTopLeftPoint(Point{900, 700}, smallScreen);
  EXPECT_EQ(placement.storedPoint(), (Point{780, 600}));
}

TEST(ProgressWindowPlacement, WithoutAScreenThePointStaysAsItIs) {
  ProgressWindowPlacement placement(Point{5000, -5});
  // An empty frame switches the limits off. Used as a normal frame it would pull x down to 0 - 20.
  EXPECT_EQ(placement.topLeftPoint(zeroRect), (Point{5000, -5}));
  placement.setTopLeftPoint(Point{-7, 3}, zeroRect);
  EXPECT_EQ(placement.storedPoint(), (Point{-7, 3}));
}

TEST(ProgressWindowPlacement, AMovedWindowMovesTheNextPoint) {
  ProgressWindowPlacement placement;
  placement.placeNewWindow(largeScreen);
  placement.windowMoved(Point{100, 500}, largeScreen);
  EXPECT_EQ(placement.storedPoint(), (Point{120, 480}));
  placement.windowMoved(Point{1950, 10}, largeScreen);
  // The step is added before the limits apply: (1950 + 20, 10 - 20) is (1970, -10), which becomes
  // (1920 - 20, 20).
  EXPECT_EQ(placement.storedPoint(), (Point{1900, 20})) << "stored clamped";
}

TEST(ProgressWindowPlacement, ConvertsToAndFromWindowSystemCoordinates) {
  EXPECT_EQ(ProgressWindowPlacement::toWidgetPosition(Point{560, 880}, 1080), (Point{560, 200}));
  EXPECT_EQ(ProgressWindowPlacement::fromWidgetPosition(Point{560, 200}, 1080), (Point{560, 880}));
  // A rectangle also loses its height in the flip, since its origin changes from the top edge to
  // the bottom one: 600 - (0 + 560) = 40. A point needs just 1080 - 880 = 200.
  EXPECT_EQ(ProgressWindowPlacement::fromWidgetRect(Rect{0, 0, 800, 560}, 600), (Rect{0, 40, 800, 560}))
      << "a frame below a top panel";
}

}  // namespace
}  // namespace tessivane
