// Tests of the map pane's rules: the layout around the map, the ranges of linked maps, the object
// under a click, the markers of linked displays, the composite image size and wheel panning.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "tessivane/displays/chromatogram/rules/ChromatographicObjectLookup.h"
#include "tessivane/displays/chromatogram/rules/LinkedMapBounds.h"
#include "tessivane/displays/chromatogram/rules/MapCompositeSize.h"
#include "tessivane/displays/chromatogram/rules/MapMarkerGeometry.h"
#include "tessivane/displays/chromatogram/rules/MapMouseDispatch.h"
#include "tessivane/displays/chromatogram/rules/MapPaneLayout.h"
#include "tessivane/displays/chromatogram/rules/OverlayControlsLayout.h"
#include "tessivane/displays/framework/rules/WheelPan.h"
#include "tessivane/displays/framework/rules/WheelPanAccumulator.h"

namespace tessivane::testing {
namespace {

constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();

// Compares the four fields with a tolerance of 1e-9, because many expected values, such as 19.9 or
// 399.4, are decimals that double arithmetic does not reach exactly. The checks are non-fatal, so
// a failure reports each field that differs, and the trace adds the text of the case to the
// report.
void expectRect(const Rect& actual, const Rect& expected, const char* what) {
  SCOPED_TRACE(what);
  EXPECT_NEAR(actual.x, expected.x, 1e-9);
  EXPECT_NEAR(actual.y, expected.y, 1e-9);
  EXPECT_NEAR(actual.width, expected.width, 1e-9);
  EXPECT_NEAR(actual.height, expected.height, 1e-9);
}

// The results are compared exactly: the x axis height is rounded to whole points, so 44.8 has to
// come back as 45 and not merely close to it.
TEST(MapPaneLayout, AxesAreSizedForTheirLabels) {
  EXPECT_EQ(yAxisWidthForLabels({60.0, 14.0}), 108.0);
  EXPECT_EQ(xAxisHeightForLabels({60.0, 14.0}), 45.0);  // 44.8 rounded
  EXPECT_EQ(xAxisHeightForLabels({35.0, 10.0}), 36.0);
}

TEST(MapPaneLayout, FramesSurroundTheMapWithAxesTitleAndMargins) {
  // The numbers depend on each other: the map ends 40 short of the right edge, 800 - 108 - 40 =
  // 652, and stops where the x axis begins, 455 - 37 = 418. The title strip starts at 108 + 5 =
  // 113 and takes the remaining 687. Here y grows downwards, so the x axis at the bottom has the
  // large y of 455.
  const MapPaneFrames frames = mapPaneFrames(800.0, 500.0, 108.0, 45.0);
  expectRect(frames.yAxis, {0, 0, 108, 475}, "y axis down to 25 above the bottom");
  expectRect(frames.xAxis, {0, 455, 800, 45}, "x axis along the bottom");
  expectRect(frames.titleStrip, {113, 10, 687, 12}, "title strip 10 below the top, 5 right of the y axis");
  expectRect(frames.map, {108, 37, 652, 418}, "map right of the y axis, above the x axis, 40 free right");

  // A pane smaller than its axes would give negative sizes: 100 - 108 - 40 = -48 for the map's
  // width, 40 - 45 - 37 = -42 for its height and 100 - 113 = -13 for the title strip. They are
  // held at 0, and the x axis, which would start at 40 - 45 = -5, stays inside the pane.
  const MapPaneFrames tiny = mapPaneFrames(100.0, 40.0, 108.0, 45.0);
  EXPECT_EQ(tiny.map.width, 0.0);
  EXPECT_EQ(tiny.map.height, 0.0);
  EXPECT_EQ(tiny.titleStrip.width, 0.0);
  EXPECT_GE(tiny.xAxis.y, 0.0);
}

// An axis keeps its current label maximum while that lies near the number that fits, so a small
// resize causes no redraw. With 10 fitting, the maxima 7 and 12 are still kept, while 6 and 13 are
// the nearest values that ask for a redraw.
TEST(MapPaneLayout, AxesKeepTheirLabelsWithinTheBandOfTheirMaximum) {
  const int fitting = fittingLabelCount(800.0, xLabelSpacing({55.0, 14.0}));
  EXPECT_EQ(fitting, 10);
  struct Case {
    int maximum;
    bool redraw;
  };
  const Case cases[] = {{10, false}, {7, false}, {12, false}, {6, true}, {13, true}, {1, true}};
  for (const Case& c : cases) {
    EXPECT_EQ(axisLabelsNeedRedraw(fitting, c.maximum), c.redraw) << "maximum " << c.maximum;
  }
  EXPECT_EQ(fittingLabelCount(419.0, yLabelSpacing), 10);
  // No length and no spacing both give a count of 0; the second case matters because the count
  // would otherwise divide by zero.
  EXPECT_EQ(fittingLabelCount(0.0, yLabelSpacing), 0);
  EXPECT_EQ(fittingLabelCount(100.0, 0.0), 0);
}

// Either condition alone hides the strip. The text needs 45 points of the pane beside itself: 355
// + 45 = 400 still fits, while 355.5 + 45 = 400.5 does not. A map height of exactly 1 counts as
// collapsed, 1.5 no longer does.
TEST(MapPaneLayout, TheTitleStripHidesWhenItDoesNotFitOrTheMapIsCollapsed) {
  struct Case {
    double mapHeight;
    double textWidth;
    double paneWidth;
    bool hidden;
  };
  const Case cases[] = {
      {300.0, 355.0, 400.0, false},  // exactly fits with its margins
      {300.0, 355.5, 400.0, true},
      {1.0, 10.0, 400.0, true},  // a map one point high
      {1.5, 10.0, 400.0, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(titleStripHidden(c.mapHeight, c.textWidth, c.paneWidth), c.hidden)
        << c.mapHeight << " " << c.textWidth << " " << c.paneWidth;
  }
}

// The shift is the source's position minus the target's, so a target follows at 400 - 2 = 398 and
// 10 - 1.5 = 8.5. The function returns a range only if the other map has to move. That empty
// answer is what ends the exchange; without it two linked maps would keep redrawing each other.
TEST(LinkedMapBounds, ShiftedLinkedMapsFollowEachOtherUntilTheyAgree) {
  const Point shift{2.0, 1.5};
  const Rect sourceMoved{400.0, 10.0, 50.0, 5.0};
  const std::optional<Rect> target =
      linkedMapRedrawBounds(sourceMoved, {.changedMapIsTarget = false, .shift = shift, .otherBounds = {0, 0, 50, 5}});
  ASSERT_TRUE(target);
  expectRect(*target, {398.0, 8.5, 50.0, 5.0}, "target moved by minus the shift");

  // The target, drawn there, reports back: the source already shows that range.
  EXPECT_FALSE(
      linkedMapRedrawBounds(*target, {.changedMapIsTarget = true, .shift = shift, .otherBounds = sourceMoved}));
  // Within the 0.01 tolerance counts as the same range; beyond it does not.
  EXPECT_FALSE(linkedMapRedrawBounds({400.005, 10.0, 50.0, 5.0},
                                     {.changedMapIsTarget = false, .shift = {}, .otherBounds = sourceMoved}));
  // The offset of 0.02 is above the tolerance while 0.005 in the case before is below it, so the
  // pair brackets the limit from both sides.
  EXPECT_TRUE(linkedMapRedrawBounds({400.02, 10.0, 50.0, 5.0},
                                    {.changedMapIsTarget = false, .shift = {}, .otherBounds = sourceMoved}));
}

// In the last two cases both maps already show identical ranges, yet a redraw is still returned:
// equality does not suppress it once a range is this small. A zero rectangle as the other map's
// bounds is how a map without a controller is passed in.
TEST(LinkedMapBounds, MapsTooSmallForTheToleranceOrWithoutControllerAreAlwaysRedrawn) {
  struct Case {
    const char* what;
    Rect newBounds;
    Rect otherBounds;
  };
  const Case cases[] = {
      {"other map has no controller", {1, 1, 10, 10}, zeroRect},
      {"both ranges narrower than the tolerance", {1, 1, 0.015, 10}, {1, 1, 0.015, 10}},
      {"empty range", {1, 1, 0, 0}, {1, 1, 0, 0}},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(
        linkedMapRedrawBounds(c.newBounds, {.changedMapIsTarget = false, .shift = {}, .otherBounds = c.otherBounds}))
        << c.what;
  }
}

// The shift is taken whole or not at all. A NaN in m/z also discards the valid time shift of 1.0,
// and an infinite time shift discards the valid m/z part, so a non-finite number never reaches the
// bounds computed from it.
TEST(LinkedMapBounds, AMissingOrUnusableShiftCountsAsNone) {
  struct Case {
    const char* what;
    std::optional<Point> stored;
    Point used;
  };
  const Case cases[] = {
      {"no shift stored", std::nullopt, {0, 0}},
      {"a shift", Point{2.0, -1.5}, {2.0, -1.5}},
      {"NaN m/z shift", Point{notANumber, 1.0}, {0, 0}},
      {"infinite time shift", Point{1.0, std::numeric_limits<double>::infinity()}, {0, 0}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(usableCoordinateShift(c.stored), c.used) << c.what;
  }
}

// The sign depends on the role of the map that asks: a target subtracts the shift from the linked
// map's range, a source adds it. For m/z this gives 400 - 2 = 398 and 400 + 2 = 402. Width and
// height pass through unchanged.
TEST(LinkedMapBounds, DesiredBoundsFollowTheLinkedMapsRangeMovedByTheShift) {
  const Point shift{2.0, 1.5};
  const Rect linkedBounds{100.0, 5.0, 20.0, 3.0};
  const Rect range{400.0, 10.0, 50.0, 5.0};
  expectRect(desiredBoundsFollowingLinkedMap(range, linkedBounds, shift, true), {398.0, 8.5, 50.0, 5.0},
             "this map is the target");
  expectRect(desiredBoundsFollowingLinkedMap(range, linkedBounds, shift, false), {402.0, 11.5, 50.0, 5.0},
             "this map is the source");
  // With a zero range the current bounds of the linked map step in before the shift is applied:
  // 100 - 2 = 98 and 5 - 1.5 = 3.5, with the linked size of 20 by 3.
  expectRect(desiredBoundsFollowingLinkedMap(zeroRect, linkedBounds, shift, true), {98.0, 3.5, 20.0, 3.0},
             "the zero range stands for the linked map's bounds");
}

TEST(ChromatographicObjectLookup, FindsTheFirstPointInTimeOrderInsideTheRectangle) {
  // The points are in ascending time, which the lookup relies on to stop early. Points of equal
  // time need no order in m/z: 600 stands before 450 at time 2. The result is an index into this
  // vector, so reordering it changes the expected numbers.
  const std::vector<Point> points = {{500.0, 1.0}, {600.0, 2.0}, {450.0, 2.0}, {510.0, 3.0}, {700.0, 4.0}};
  struct Case {
    const char* what;
    Rect rect;
    std::optional<std::size_t> found;
  };
  // The four edges belong to the rectangle, even when its height is 0. Among several hits the
  // first in the vector wins, not the nearest or the lowest m/z: the window 440 to 640 around time
  // 2 holds both index 1 and index 2, and 1 is returned.
  const Case cases[] = {
      {"a point inside", {495, 0.5, 10, 1}, 0},
      {"later points in time at the same m/z window", {505, 1.5, 10, 2}, 3},
      {"first matching m/z among equal times", {440, 1.9, 200, 0.2}, 1},
      {"on the left m/z edge", {510, 2.5, 5, 1}, 3},
      {"on the right m/z edge", {505, 2.5, 5, 1}, 3},
      {"on the bottom and top time edges", {695, 4.0, 10, 0}, 4},
      {"below all points", {400, -2, 500, 1}, std::nullopt},
      {"above all points", {400, 5, 500, 1}, std::nullopt},
      {"time window without a matching m/z", {800, 0, 10, 10}, std::nullopt},
      {"a point above the top edge ends the walk", {695, 0.5, 10, 2}, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(firstPointWithinDataRect(points, c.rect), c.found) << c.what;
  }
}

// Short lists exercise the ends of the search: an empty list finds nothing, and the single or last
// point is still examined. In the last check on two points both times lie in the window, so m/z
// alone decides for index 0.
TEST(ChromatographicObjectLookup, FewCandidatesAndObjectsAtTimeZero) {
  EXPECT_EQ(firstPointWithinDataRect({}, {0, 0, 1000, 100}), std::nullopt);
  const std::vector<Point> one = {{500.0, 2.0}};
  EXPECT_EQ(firstPointWithinDataRect(one, {495, 1.5, 10, 1}), 0u);
  EXPECT_EQ(firstPointWithinDataRect(one, {495, 2.5, 10, 1}), std::nullopt);
  const std::vector<Point> two = {{500.0, 1.0}, {600.0, 2.0}};
  EXPECT_EQ(firstPointWithinDataRect(two, {595, 1.5, 10, 1}), 1u);
  EXPECT_EQ(firstPointWithinDataRect(two, {495, 0.5, 10, 2}), 0u);
  // Molecular markers without a time in the chromatogram sort first at time 0.
  const std::vector<Point> markers = {{300.0, 0.0}, {400.0, 0.0}, {500.0, 3.0}};
  // The rectangle begins at -0.5, below time 0, and several points share that time, so the search
  // has to pass the first marker at 300 and go on to the one at 400.
  EXPECT_EQ(firstPointWithinDataRect(markers, {395, -0.5, 10, 1}), 1u);
}

TEST(MapMarkerGeometry, BandsSpanTheLinkedRangeAndAreAtLeastThreePointsThick) {
  const Rect displayed{400.0, 10.0, 600.0, 50.0};
  // The size of three screen points in data units, 0.9 m/z by 0.3 minutes. It is the smallest
  // thickness of a band, so the minimum depends on the zoom and not on a fixed data value.
  const DataExtent threePoints{0.9, 0.3};
  struct Case {
    const char* what;
    LinkedTraceKind kind;
    double start;
    double end;
    Rect band;
  };
  // A spectrum gives a horizontal band over the whole m/z range, a chromatogram a vertical one
  // over the whole time range. A band that is too thin grows around its middle: 20.0 to 20.1 has
  // its middle at 20.05, and 20.05 - 0.15 = 19.9. With an end before the start the middle is the
  // start itself, so the band begins at 19.85.
  const Case cases[] = {
      {"spectrum time range", LinkedTraceKind::ms1Spectrum, 20.0, 21.0, {400, 20, 600, 1}},
      {"narrow spectrum: 3 points around the middle", LinkedTraceKind::ms1Spectrum, 20.0, 20.1, {400, 19.9, 600, 0.3}},
      {"end before start counts as the start", LinkedTraceKind::ms1Spectrum, 20.0, 19.0, {400, 19.85, 600, 0.3}},
      {"chromatogram m/z window", LinkedTraceKind::chromatogramTrace, 500.0, 502.0, {500, 10, 2, 50}},
      {"zero-width window: 3 points around it",
       LinkedTraceKind::chromatogramTrace,
       500.0,
       500.0,
       {499.55, 10, 0.9, 50}},
      {"nothing shown", LinkedTraceKind::none, 500.0, 502.0, zeroRect},
  };
  for (const Case& c : cases) {
    expectRect(linkBandRect(c.kind, c.start, c.end, displayed, threePoints), c.band, c.what);
  }
  expectRect(mzWindowBandRect(600.0, 0.0, displayed, threePoints), {599.55, 10, 0.9, 50}, "window of width 0");
  // The band from 0 to 2 lies wholly below the displayed times, which begin at 10, and is returned
  // unclipped.
  expectRect(linkBandRect(LinkedTraceKind::ms1Spectrum, notANumber, 2.0, displayed, threePoints), {400, 0, 600, 2},
             "a missing start counts as 0");
}

// The oval's corner is the point minus half the size: 500 - 0.55 = 499.45 and 20 - 0.11 = 19.89.
TEST(MapMarkerGeometry, OvalsAreCentredAndOnlyTimedPointsInsideTheRangeAreMarked) {
  expectRect(ovalRect({500.0, 20.0}, {1.1, 0.22}), {499.45, 19.89, 1.1, 0.22}, "centred oval");
  const Rect displayed{400.0, 0.0, 600.0, 50.0};
  struct Case {
    const char* what;
    Point point;
    bool marked;
  };
  // The m/z range includes its lower edge and excludes its upper one. Time 0 is refused although
  // the displayed range begins there, since a point at 0 has no time in the run; the case at 0.5
  // shows that any small positive time is enough.
  const Case cases[] = {
      {"inside", {500, 20}, true},
      {"time exactly 0", {500, 0}, false},
      {"on the lower edges", {400, 0.5}, true},
      {"on the upper m/z edge", {1000, 20}, false},
      {"outside", {300, 20}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(isMarkedMapPoint(c.point, displayed), c.marked) << c.what;
  }
  EXPECT_FALSE(isMarkedMapPoint({500, 20}, zeroRect));
}

// With no precursor or with two there is no single m/z to place the spectrum at, so no point is
// returned.
TEST(MapMarkerGeometry, OnlyFragmentSpectraWithOnePrecursorSelectionHaveAMapPoint) {
  const std::vector<double> none;
  const std::vector<double> one = {512.2718};
  const std::vector<double> two = {512.27, 620.1};
  EXPECT_FALSE(fragmentSpectrumMapPoint(none, 12.5));
  EXPECT_FALSE(fragmentSpectrumMapPoint(two, 12.5));
  const std::optional<Point> point = fragmentSpectrumMapPoint(one, 12.3456789);
  ASSERT_TRUE(point);
  // Both coordinates pass through single precision, and the comparison is exact. A result kept in
  // double precision would differ in the later digits and fail here.
  EXPECT_EQ(point->x, static_cast<double>(static_cast<float>(512.2718)));
  EXPECT_EQ(point->y, static_cast<double>(static_cast<float>(12.3456789)));
}

TEST(MapCompositeSize, NineTenthsOfTheBaseBitmapOr200Square) {
  EXPECT_EQ(mapCompositeSize(PixelSize{1000, 500}), (PixelSize{900, 450}));
  EXPECT_EQ(mapCompositeSize(PixelSize{1001, 333}), (PixelSize{901, 300}));
  EXPECT_EQ(mapCompositeSize(std::nullopt), (PixelSize{200, 200}));
}

TEST(WheelPanAccumulator, SmallMovementsGatherUntilTheyExceedTwoPoints) {
  WheelPanAccumulator wheel;
  EXPECT_FALSE(wheel.add(1.0, 1.0, false));
  EXPECT_FALSE(wheel.add(1.0, 1.0, false));  // exactly 2 on both axes: still nothing
  // One axis above 2 is enough to release the step, and it carries what the other axis gathered
  // too: x reaches 2.5 while y, still exactly 2, goes along.
  const std::optional<Point> step = wheel.add(0.5, 0.0, false);
  ASSERT_TRUE(step);
  EXPECT_EQ(*step, (Point{2.5, 2.0}));
  EXPECT_FALSE(wheel.add(-1.0, 0.0, false));  // gathering starts anew
  // The limit applies to the magnitude, so -2.5 releases the step, and the -1 kept from the call
  // before comes with it.
  EXPECT_EQ(wheel.add(0.0, -2.5, false), (Point{-1.0, -2.5}));
  // A delta that is not a number yields no step, even though the other delta of 5 alone would
  // exceed the limit.
  EXPECT_FALSE(wheel.add(notANumber, 5.0, false));
}

// Shift turns the delta of larger magnitude, with its sign, into a sideways step and drops the
// other one. Each case uses a fresh accumulator so that nothing gathered earlier can leak into its
// step.
TEST(WheelPanAccumulator, WithShiftTheLargerDeltaPansSideways) {
  struct Case {
    const char* what;
    double deltaX;
    double deltaY;
    Point step;
  };
  const Case cases[] = {
      {"vertical wheel moves horizontally", 0.0, 3.0, {3.0, 0.0}},
      {"horizontal wheel stays horizontal", -3.0, 1.0, {-3.0, 0.0}},
      {"equal magnitudes take the vertical delta", 3.0, -3.0, {-3.0, 0.0}},
  };
  for (const Case& c : cases) {
    WheelPanAccumulator wheel;
    EXPECT_EQ(wheel.add(c.deltaX, c.deltaY, true), c.step) << c.what;
  }
}

TEST(MapWheelPan, TheImageSlidesWhileTheWheelTurnsAndTheRangeFollowsOnceItRests) {
  // 100 m/z over 500 points, 10 minutes over 200 points: 0.2 m/z and 0.05 minutes per point.
  WheelPan pan({400.0, 10.0, 100.0, 10.0}, 500.0, 200.0, 0.0);
  EXPECT_EQ(pan.wheel(1.5, 0.0, false), std::nullopt);
  // The wheel call returns the image's total offset since the pan began and not the latest step,
  // which is why the later call gives 3 and 4 together.
  EXPECT_EQ(pan.wheel(1.5, 0.0, false), (Point{3.0, 0.0}));
  EXPECT_EQ(pan.tick(), std::nullopt);  // the wheel turned since the pan began
  EXPECT_EQ(pan.wheel(0.0, 4.0, false), (Point{3.0, 4.0}));
  EXPECT_EQ(pan.tick(), std::nullopt);
  // A tick yields the new range only if no wheel movement came since the tick before, so it takes
  // two ticks after the last turn. The offset of 3 and 4 points becomes 3 * 0.2 = 0.6 m/z,
  // subtracted, and 4 * 0.05 = 0.2 minutes, added.
  const std::optional<Rect> rested = pan.tick();
  ASSERT_TRUE(rested);
  expectRect(*rested, {399.4, 10.2, 100.0, 10.0}, "slid right and down: lower m/z, later times");
}

TEST(MapWheelPan, AViewWithoutExtentKeepsItsRange) {
  struct Case {
    const char* what;
    double width;
    double height;
    Rect rested;
  };
  // With a height of 1 a point is worth 10 minutes, so 2 points move the time from 10 to 30. If
  // either side is 0 there is no scale, and the range stays as it was on both axes, even along the
  // side that has an extent.
  const Case cases[] = {
      {"one point high: a point spans the whole time range", 500.0, 1.0, {399.4, 30.0, 100.0, 10.0}},
      {"no height", 500.0, 0.0, {400.0, 10.0, 100.0, 10.0}},
      {"no width", 0.0, 200.0, {400.0, 10.0, 100.0, 10.0}},
  };
  for (const Case& c : cases) {
    WheelPan pan({400.0, 10.0, 100.0, 10.0}, c.width, c.height, 0.0);
    EXPECT_TRUE(pan.wheel(3.0, 2.0, false)) << c.what;
    EXPECT_FALSE(pan.tick());
    const std::optional<Rect> rested = pan.tick();
    ASSERT_TRUE(rested) << c.what;
    expectRect(*rested, c.rested, c.what);
  }
}

// The order of the rules matters because the key sets overlap. Two or more clicks win over any
// keys and markers, then Option with Shift, Option with Command, Option alone, and Command.
// Command is ignored beside Option and Shift, and Shift is ignored beside Command alone. Only then
// do the markers decide between waiting for a click and selecting an area.
TEST(MapMouseDispatch, TheFirstMatchingRuleChoosesTheAction) {
  struct Case {
    const char* what;
    int clicks;
    MapPressKeys keys;
    bool markers;
    MapMouseAction action;
  };
  const Case cases[] = {
      {"double click with any keys",
       2,
       {.option = true, .command = true, .shift = true},
       true,
       MapMouseAction::restoreFormerView},
      {"triple click", 3, {}, false, MapMouseAction::restoreFormerView},
      {"option shift, command too",
       1,
       {.option = true, .command = true, .shift = true},
       false,
       MapMouseAction::zoomKeepingProportions},
      {"option command", 1, {.option = true, .command = true}, false, MapMouseAction::chromatogramOrSpectrum},
      {"option", 1, {.option = true}, false, MapMouseAction::zoom},
      {"command with shift", 1, {.command = true, .shift = true}, false, MapMouseAction::measure},
      {"plain without markers", 1, {}, false, MapMouseAction::selectArea},
      {"shift without markers", 1, {.shift = true}, false, MapMouseAction::selectArea},
      {"plain with markers", 1, {}, true, MapMouseAction::awaitMarkerClick},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(chooseMapMouseAction(c.clicks, c.keys, c.markers), c.action) << c.what;
  }
}

TEST(OverlayControlsLayout, TheControlsLineTheRightEdgeOfTheMapView) {
  // Here y grows upwards, unlike in the pane layout. The slider spans 14 to 286, leaving 14 points
  // at each end for a field of 12. The slider and both fields share the centre line x = 478.
  const OverlayControlFrames frames = overlayControlFrames(500, 300);
  EXPECT_EQ(frames.stainingSlider, (Rect{462, 14, 32, 272}));
  EXPECT_EQ(frames.upperField, (Rect{460, 286, 36, 12})) << "directly above the slider, centred on it";
  EXPECT_EQ(frames.lowerField, (Rect{460, 2, 36, 12})) << "directly below it";
  EXPECT_EQ(frames.transparencySlider, (Rect{420, 0, 50, 32}));
  EXPECT_EQ(frames.menuButton, (Rect{300, 282, 160, 18}));
  // A view 40 high would leave only 40 - 28 = 12 points for the slider, so the minimum applies.
  EXPECT_EQ(overlayControlFrames(500, 40).stainingSlider.height, 33.0) << "never lower than 33 points";
}

TEST(OverlayControlsLayout, TheControlsNeedAViewWiderThan230AndShowOverTheRightStrip) {
  EXPECT_FALSE(overlayControlsFit(230.0));
  EXPECT_TRUE(overlayControlsFit(231.0));
  // The strip is five slider widths wide and ends at the right edge: 5 * 32 = 160 starts at 340,
  // while 5 * 32.1 = 160.5 becomes 161 and starts at 339.
  EXPECT_EQ(overlayControlStrip(500, 300, 32), (Rect{340, 0, 160, 300}));
  EXPECT_EQ(overlayControlStrip(500, 300, 32.1), (Rect{339, 0, 161, 300})) << "five slider widths, rounded up";
}

// Taking a colour changes the vector: the order c, b, a, c is that of a last element which goes
// back to the front once taken, so the stack never runs out. Callers have to test the returned
// pointer, which is null for an empty stack.
TEST(OverlayControlsLayout, OverlayColoursCycleFromTheEndOfTheStack) {
  std::vector<char> stack{'a', 'b', 'c'};
  std::string taken;
  for (int i = 0; i < 4; ++i) taken += *takeColourFromStack(stack);
  EXPECT_EQ(taken, "cbac");
  // Thirty overlays: the stack goes round again and again, in the same order.
  std::vector<char> eight{'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'};
  std::string thirty;
  for (int i = 0; i < 30; ++i) thirty += *takeColourFromStack(eight);
  // Thirty takes from eight colours are three full rounds of 8 and the first 6 of a fourth.
  EXPECT_EQ(thirty, "hgfedcbahgfedcbahgfedcbahgfedc");
  std::vector<char> empty;
  EXPECT_EQ(takeColourFromStack(empty), nullptr);
}

}  // namespace
}  // namespace tessivane::testing
