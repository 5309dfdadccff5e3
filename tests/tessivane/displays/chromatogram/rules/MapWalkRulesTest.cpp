// Tests of walking a run by keys from its map: the m/z window of a held or tapped arrow (with the
// clock given by the test), the scrolling of Option and Control arrows against the data limits, the
// line of an Option-Command drag, the focus of a spectrum opened from a trace and the row of a new
// pane below another.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

#include "tessivane/displays/chromatogram/rules/MapWalkRules.h"
#include "tessivane/displays/chromatogram/rules/MzWindowWalk.h"
#include "tessivane/displays/framework/rules/HoldToStep.h"

namespace tessivane::testing {
namespace {

using Direction = MzWindowWalk::Direction;

// The key repeats of a press at 0 released at releaseTime, every 0.05 s from 0.5 s on: the
// windows the marker showed and the window committed at the release.
struct HeldWalk {
  // Holds only the steps the walk allowed; a step refused at the edge of the range leaves no
  // entry.
  std::vector<Interval> markers;
  std::optional<Interval> committed;
};
// The walk is taken by value, so the run works on its own copy. Times are computed from a whole
// tick number to avoid adding up the rounding of 0.05. The last event gets releaseTime itself,
// even when the release falls between two repeats, and the window is committed only after that
// event.
HeldWalk holdArrow(MzWindowWalk walk, double releaseTime) {
  HoldToStep hold(0.0);
  HeldWalk result;
  for (int tick = 10;; ++tick) {
    const double time = tick * 0.05;
    const bool released = time >= releaseTime;
    // A stride of 0 means that no step is due yet at this time; otherwise it is the number of
    // steps to walk at once.
    if (const int stride = hold.keyEvent(released ? releaseTime : time); stride > 0)
      if (std::optional<Interval> marker = walk.step(stride)) result.markers.push_back(*marker);
    if (released) break;
  }
  result.committed = walk.committedWindow();
  return result;
}

TEST(MapWalkRules, HoldingRightStepsAfterTheDelayWithStridesOfPointTwoToOnePointSix) {
  const HeldWalk held = holdArrow(MzWindowWalk(500.0, 500.2, 400.0, 2000.0, Direction::higher), 4.9);
  // Fatal, because the lines below read the first and last marker and the differences between
  // neighbours.
  ASSERT_GT(held.markers.size(), 4U);
  // No movement in the first 0.66 s: the first marker is one step past the window's end.
  EXPECT_NEAR(held.markers.front().location, 500.4, 1e-9);
  std::vector<double> strides;
  for (std::size_t i = 1; i < held.markers.size(); ++i) {
    const double stride = held.markers[i].location - held.markers[i - 1].location;
    // A stride is recorded only when it differs from the one before. Exactly four entries
    // therefore show that the speed rises through 1, 2, 4 and 8 steps of 0.2 without falling back.
    if (strides.empty() || std::abs(strides.back() - stride) > 1e-6) strides.push_back(stride);
  }
  ASSERT_EQ(strides.size(), 4U);
  const double expected[] = {0.2, 0.4, 0.8, 1.6};
  for (std::size_t i = 0; i < 4; ++i) EXPECT_NEAR(strides[i], expected[i], 1e-6) << "stride " << i;
  for (const Interval& marker : held.markers) EXPECT_NEAR(marker.length, 0.2, 1e-9);
  ASSERT_TRUE(held.committed);
  // After a held walk the release commits the window last shown; it does not add another step as a
  // tap would.
  EXPECT_NEAR(held.committed->location, held.markers.back().location, 1e-9);
  EXPECT_NEAR(held.committed->length, 0.2, 1e-9);
}

// No step is called before the commit, which is what makes it a tap. The step is the window's
// width up to 0.5, or 0.2 for an empty window. Left on 500-501 moves by the full width to 499 and
// then keeps only 0.5, giving 499 to 499.5. An empty window has no width to move by, so both
// directions stay at 500.
TEST(MapWalkRules, ATapMovesTheWindowByItsWidthAndNarrowsItToTheStep) {
  struct Case {
    const char* what;
    double start, end;
    Direction direction;
    double committedFrom, committedTo;
  };
  const Case cases[] = {
      {"Left on 500-501", 500.0, 501.0, Direction::lower, 499.0, 499.5},
      {"Right on 500-501", 500.0, 501.0, Direction::higher, 501.0, 501.5},
      {"Right on 500-500.3", 500.0, 500.3, Direction::higher, 500.3, 500.6},
      {"Right on an empty window", 500.0, 500.0, Direction::higher, 500.0, 500.2},
      {"Left on an empty window", 500.0, 500.0, Direction::lower, 500.0, 500.2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const MzWindowWalk walk(c.start, c.end, 400.0, 2000.0, c.direction);
    const std::optional<Interval> committed = walk.committedWindow();
    ASSERT_TRUE(committed);
    EXPECT_NEAR(committed->location, c.committedFrom, 1e-9);
    EXPECT_NEAR(committed->end(), c.committedTo, 1e-9);
  }
}

// Stepping and committing use different limits: a step must stay strictly inside the range, while
// a committed window may end exactly on its edge, as 1999.75 + 0.25 = 2000 does.
TEST(MapWalkRules, AWalkBeyondTheMapsRangeNeitherStepsNorCommits) {
  MzWindowWalk right(1999.5, 1999.75, 400.0, 2000.0, Direction::higher);
  EXPECT_FALSE(right.step(1)) << "1999.75 is not below 2000 - 0.25";
  EXPECT_TRUE(right.committedWindow()) << "1999.75 + 0.25 still ends inside";
  MzWindowWalk farRight(1999.0, 1999.8, 400.0, 2000.0, Direction::higher);
  EXPECT_FALSE(farRight.committedWindow()) << "1999.8 + 0.5 lies beyond 2000";

  MzWindowWalk left(400.5, 401.0, 400.0, 2000.0, Direction::lower);
  // One step down, 400.5 - 0.5, lands exactly on 400 and is refused, yet the tap from 400 to 400.5
  // is still committed.
  EXPECT_FALSE(left.step(1));
  EXPECT_TRUE(left.committedWindow());
  MzWindowWalk walkedOff(400.5, 400.75, 400.0, 2000.0, Direction::lower);
  // The step is allowed because the check does not take in the whole stride: 8 * 0.25 = 2 carries
  // the window below 400. The commit then catches this and returns nothing.
  ASSERT_TRUE(walkedOff.step(8));
  EXPECT_FALSE(walkedOff.committedWindow());

  // Without the map's range (empty at 0) Right never steps nor commits; Left steps only above 0.
  MzWindowWalk noRange(500.0, 501.0, 0.0, 0.0, Direction::higher);
  EXPECT_FALSE(noRange.step(1));
  EXPECT_FALSE(noRange.committedWindow());
}

TEST(MapWalkRules, OptionAndControlArrowsScrollWithinTheDataLimits) {
  const MapScrollLimits limits{.mzLow = 300.0, .mzHigh = 2000.0, .timeLow = 0.5, .timeHigh = 60.0};
  const Rect shown{1000.0, 10.0, 100.0, 20.0};
  struct Case {
    const char* what;
    Rect shown;
    MapScrollDirection direction;
    double fraction;
    MapScrollLimits limits;
    double x, y;
  };
  // A copy with the first spectrum close to 0. Scrolling down then stops at 0 and not at 0.02,
  // whereas the start at 0.5 is kept as the limit.
  MapScrollLimits earlyStart = limits;
  earlyStart.timeLow = 0.02;
  // A slide moves by 3 percent of the shown range and a shift by 90 percent: 1000 - 3 = 997 and
  // 1000 + 90 = 1090. The result is then held at the limit in the direction of travel: 1899 + 3 =
  // 1902 becomes 2000 - 100 = 1900. Moving right on a range of 2500 gives 2000 - 2500 = -500, so
  // the lower limit of 300 is not enforced there.
  const Case cases[] = {
      {"Option-Left", shown, MapScrollDirection::left, mapSlideFraction, limits, 997.0, 10.0},
      {"Control-Right", shown, MapScrollDirection::right, mapShiftFraction, limits, 1090.0, 10.0},
      {"Option-Up", shown, MapScrollDirection::up, mapSlideFraction, limits, 1000.0, 10.6},
      {"Control-Down", shown, MapScrollDirection::down, mapShiftFraction, limits, 1000.0, 0.5},
      {"Option-Right at the upper m/z limit", Rect{1899.0, 10.0, 100.0, 20.0}, MapScrollDirection::right,
       mapSlideFraction, limits, 1900.0, 10.0},
      {"Option-Right on a range wider than the data", Rect{0.0, 10.0, 2500.0, 20.0}, MapScrollDirection::right,
       mapSlideFraction, limits, -500.0, 10.0},
      {"Control-Left at the lower m/z limit", Rect{310.0, 10.0, 100.0, 20.0}, MapScrollDirection::left,
       mapShiftFraction, limits, 300.0, 10.0},
      {"Control-Up at the end of the run", Rect{1000.0, 39.0, 100.0, 20.0}, MapScrollDirection::up,
       mapShiftFraction, limits, 1000.0, 40.0},
      {"Option-Down with a first spectrum at 0.02", Rect{1000.0, 0.3, 100.0, 20.0}, MapScrollDirection::down,
       mapSlideFraction, earlyStart, 1000.0, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Rect moved = scrolledMapBounds(c.shown, c.direction, c.fraction, c.limits);
    EXPECT_NEAR(moved.x, c.x, 1e-9);
    EXPECT_NEAR(moved.y, c.y, 1e-9);
    // Scrolling must not zoom, so the size stays the same even where a limit cuts the movement
    // short.
    EXPECT_DOUBLE_EQ(moved.width, c.shown.width);
    EXPECT_DOUBLE_EQ(moved.height, c.shown.height);
  }
}

// The end takes the pointer's coordinate along the chosen line and the press's coordinate across
// it: 60 sideways against 20 upwards gives a horizontal line that ends at 160, 100. Distances are
// compared without sign, so 30 right and 30 down is a tie, as is a click without movement.
TEST(MapWalkRules, ADragChoosesItsLineByTheLongerDistanceAndEqualIsVertical) {
  struct Case {
    const char* what;
    Point pointer;
    bool horizontal;
    Point end;
  };
  const Point press{100.0, 100.0};
  const Case cases[] = {
      {"sideways", {160.0, 120.0}, true, {160.0, 100.0}},
      {"sideways to the left", {40.0, 90.0}, true, {40.0, 100.0}},
      {"upwards", {110.0, 150.0}, false, {100.0, 150.0}},
      {"diagonal", {130.0, 70.0}, false, {100.0, 70.0}},
      {"a click", {100.0, 100.0}, false, {100.0, 100.0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const RangeLine line = rangeLineFromTo(press, c.pointer);
    EXPECT_EQ(line.horizontal, c.horizontal);
    EXPECT_DOUBLE_EQ(line.end.x, c.end.x);
    EXPECT_DOUBLE_EQ(line.end.y, c.end.y);
  }
}

// The focus reaches 3 to either side of the window's start, 497 to 503, and is not centred on the
// window's middle at 501.25. Windows of 4.0 or more get no focus, nor does 0 to 0, although its
// width is below the limit.
TEST(MapWalkRules, ASpectrumFromANarrowTraceFocusesAroundTheWindowsStart) {
  const std::optional<Interval> narrow = spectrumFocusForTraceWindow(500.0, 502.5);
  ASSERT_TRUE(narrow);
  EXPECT_DOUBLE_EQ(narrow->location, 497.0);
  EXPECT_DOUBLE_EQ(narrow->end(), 503.0);
  EXPECT_FALSE(spectrumFocusForTraceWindow(500.0, 504.0)) << "a window of exactly 4.0";
  EXPECT_FALSE(spectrumFocusForTraceWindow(0.0, 0.0)) << "a total ion trace";
}

// The y of the location is the row, and the new pane takes the next one. The marker for a pane
// that was not found is handled apart, as adding 1 to it would not give a usable row.
TEST(MapWalkRules, ANewPaneGoesBelowItsPaneOrToRowOne) {
  EXPECT_EQ(rowBelowPane(Point{0.0, 2.0}), 3U);
  EXPECT_EQ(rowBelowPane(Point{1.0, 0.0}), 1U);
  EXPECT_EQ(rowBelowPane(Point{PaneGeometry::notFoundLocation, PaneGeometry::notFoundLocation}), 1U);
}

}  // namespace
}  // namespace tessivane::testing
