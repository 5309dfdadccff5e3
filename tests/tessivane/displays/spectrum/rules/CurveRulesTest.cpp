// Tests of the rules applied to a curve once its points are drawn: the runs of about 40 points and
// their bounds, the magnifier rule and list, the dynamic scaling of overlays and the queries on
// drawn points, on the examples that describe them.
#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "tessivane/displays/spectrum/rules/CurveRuns.h"
#include "tessivane/displays/spectrum/rules/DrawnPointQueries.h"
#include "tessivane/displays/spectrum/rules/DynamicScaling.h"
#include "tessivane/displays/spectrum/rules/Magnifiers.h"

namespace tessivane::testing {
namespace {

// A run is its first index and its number of points, and neighbours share one point so that the
// drawn line has no gap. For 100 points the runs cover 0 to 33, 33 to 67 and 67 to 99, so their
// counts add up to 102, two more than the points.
TEST(CurveRuns, FortyPointsMakeOnePathAndMoreMakeJoinedRuns) {
  struct Case {
    std::size_t points;
    std::vector<CurveRun> runs;
  };
  const Case cases[] = {
      {0, {}},
      {1, {{0, 1}}},
      {40, {{0, 40}}},
      {41, {{0, 21}, {20, 21}}},
      {100, {{0, 34}, {33, 35}, {67, 33}}},
  };
  for (const Case& c : cases) EXPECT_EQ(curveRuns(c.points), c.runs) << c.points;
}

TEST(CurveRuns, BoundsJoinTheRunsAndGiveFlatRunsAHeightOfOne) {
  std::vector<XYPoint> points;
  // Point 20 still lies at 5 and belongs to both runs, which is why the second run starts at 5
  // although its next point is already at 26.
  for (int i = 0; i < 41; ++i) points.push_back({static_cast<double>(i), i < 21 ? 5.0 : 5.0 + i});
  const std::vector<CurveRun> runs = curveRuns(points.size());
  // The first run is flat at 5 and counts as 5 to 6; the second rises from 5 to 45.
  EXPECT_EQ(boundsOfCurveRuns(points, runs), (Rect{0.0, 5.0, 40.0, 40.0}));

  // With all 41 points in one place both runs have no extent, and the width becomes 1 as well as
  // the height.
  const std::vector<XYPoint> flat(41, XYPoint{3.0, 7.0});
  EXPECT_EQ(boundsOfCurveRuns(flat, curveRuns(flat.size())), (Rect{3.0, 7.0, 1.0, 1.0}));
  // Up to 40 points make a single run, whose bounds stay exact: the height here remains 0.
  const std::vector<XYPoint> single{{1.0, 2.0}, {4.0, 2.0}};
  EXPECT_EQ(boundsOfCurveRuns(single, curveRuns(single.size())), (Rect{1.0, 2.0, 3.0, 0.0}));
}

// A magnifier is kept in a Rect: x and width give its range, y the reference value and height the
// factor. At x 12 the value 4 becomes 2 + (4 - 2) * 3 = 8.
TEST(Magnifiers, TheRuleAmplifiesRightOfTheStartUpToAndIncludingTheEnd) {
  const std::vector<Rect> magnifier{Rect{10.0, 2.0, 5.0, 3.0}};
  struct Case {
    XYPoint point;
    double y;
    std::size_t next;
  };
  // The start at 10 is left alone and the end at 15 is amplified. Only a point beyond the end,
  // 15.5, moves the returned index on to the next magnifier.
  for (const Case& c : {Case{{9.0, 4.0}, 4.0, 0}, Case{{10.0, 4.0}, 4.0, 0}, Case{{12.0, 4.0}, 8.0, 0},
                        Case{{15.0, 4.0}, 8.0, 0}, Case{{15.5, 4.0}, 4.0, 1}}) {
    XYPoint point = c.point;
    EXPECT_EQ(applyMagnifierToPoint(point, magnifier, 0), c.next) << c.point.x;
    EXPECT_DOUBLE_EQ(point.y, c.y) << c.point.x;
  }
  XYPoint untouched{12.0, 4.0};
  // A factor this close to 1 is not applied; it would have given 4.08.
  const std::vector<Rect> weak{Rect{10.0, 2.0, 5.0, 1.04}};
  applyMagnifierToPoint(untouched, weak, 0);
  EXPECT_DOUBLE_EQ(untouched.y, 4.0);
}

// The point at 18 lies past the first magnifier and before the second, so it keeps its value while
// the index moves on. At 22 the second applies: 1 + (3 - 1) * 2 = 5.
TEST(Magnifiers, AWalkCarriesTheIndexAcrossMagnifiers) {
  std::vector<XYPoint> points{{5, 1}, {12, 4}, {18, 4}, {22, 3}, {40, 3}};
  const std::vector<Rect> magnifiers{Rect{10, 2, 5, 3}, Rect{20, 1, 5, 2}};
  applyMagnifiers(points, magnifiers);
  const std::vector<XYPoint> expected{{5, 1}, {12, 8}, {18, 4}, {22, 5}, {40, 3}};
  EXPECT_EQ(points, expected);
  // A factor of 1 would change nothing, so no magnifier is made.
  EXPECT_EQ(makeMagnifier(10.0, 20.0, 2.0, 1.0), std::nullopt);
  EXPECT_EQ(makeMagnifier(10.0, 20.0, 2.0, 4.0), (Rect{10.0, 2.0, 10.0, 4.0}));
}

TEST(Magnifiers, TheListIsSortedDeduplicatedAndFreeOfOverlaps) {
  std::vector<std::pair<double, double>> asked;
  // Records each range asked for, over all the cases below, and answers 7, a reference that none
  // of the given magnifiers has.
  const LowestIntensityBetween lowest = [&](double from, double to) {
    asked.emplace_back(from, to);
    return 7.0;
  };
  struct Case {
    const char* what;
    std::vector<Rect> given;
    std::vector<Rect> kept;
  };
  const double nan = std::nan("");
  const Case cases[] = {
      {"overlap", {{15, 1, 15, 4}, {10, 2, 10, 3}}, {{10, 2, 10, 3}, {20, 7, 10, 4}}},
      {"inside", {{10, 2, 10, 3}, {12, 1, 3, 5}}, {{10, 2, 10, 3}}},
      {"same start: the widest", {{10, 2, 5, 3}, {10, 1, 8, 2}, {10, 0, 8, 9}}, {{10, 1, 8, 2}}},
      {"touching", {{10, 2, 5, 3}, {15, 1, 5, 2}}, {{10, 2, 5, 3}, {15, 1, 5, 2}}},
      {"not finite or negative", {{nan, 2, 5, 3}, {10, 2, 5, nan}, {10, 2, -5, 3}, {30, 1, 5, 2}}, {{30, 1, 5, 2}}},
      {"one", {{10, 2, 5, 3}}, {{10, 2, 5, 3}}},
  };
  for (const Case& c : cases) EXPECT_EQ(normalizedMagnifiers(c.given, lowest), c.kept) << c.what;
  ASSERT_EQ(asked.size(), 1u);  // only the overlap asked for a new reference
  EXPECT_EQ(asked.front(), (std::pair{20.0, 30.0}));
}

TEST(DynamicScaling, AnOverlayIsStretchedOverTheCurveBeneath) {
  const std::vector<XYPoint> overlay{{0, 30}, {10, 10}, {20, 60}, {30, 35}, {50, 1000}};
  const Rect intended{5.0, 0.0, 30.0, 100.0};  // x 5 to 35: the values 10 to 60
  // The overlay spans 50 within the range and the curve beneath 1100 - 100 = 1000, so the factor
  // is 0.5 * 1000 / 50 = 10. It multiplies every value from zero, also those outside the range.
  const std::vector<XYPoint> scaled = dynamicallyScaledPoints(overlay, intended, 0.5, CurveSpan{1100.0, 100.0});
  const std::vector<XYPoint> expected{{0, 300}, {10, 100}, {20, 600}, {30, 350}, {50, 10000}};
  EXPECT_EQ(scaled, expected);

  struct Case {
    const char* what;
    double scale;
    CurveSpan beneath;
  };
  // The second case gives 1.0 * 51 / 50 = 1.02, too close to 1 to rescale.
  for (const Case& c : {Case{"off", 0.0, {1100, 100}}, Case{"factor within 5 %", 1.0, {51.0, 0.0}},
                        Case{"not finite", std::nan(""), {1100, 100}}})
    EXPECT_EQ(dynamicallyScaledPoints(overlay, intended, c.scale, c.beneath), overlay) << c.what;
  // A level overlay has a span of 0, which gives no factor to divide out, so its points come back
  // unchanged.
  const std::vector<XYPoint> level{{10, 5}, {20, 5}};
  EXPECT_EQ(dynamicallyScaledPoints(level, intended, 0.5, CurveSpan{1100, 100}), level);
}

TEST(DrawnPointQueries, TheClosestPointTiesToTheRight) {
  const std::vector<XYPoint> drawn{{1, 10}, {3, 30}, {5, 50}};
  struct Case {
    double x;
    std::size_t index;
  };
  // 2.0 and 4.0 lie midway between two points and take the right one; positions outside the curve
  // take its first or last point.
  for (const Case& c : {Case{0.0, 0}, Case{1.0, 0}, Case{1.9, 0}, Case{2.0, 1}, Case{4.0, 2}, Case{3.5, 1}, Case{9.0, 2}}) {
    const ClosestDrawnPoint closest = closestDrawnPoint(drawn, c.x);
    ASSERT_TRUE(closest.index.has_value());
    EXPECT_EQ(*closest.index, c.index) << c.x;
    EXPECT_EQ(closest.point, drawn[c.index]) << c.x;
  }
  const ClosestDrawnPoint none = closestDrawnPoint({}, 3.0);
  EXPECT_FALSE(none.index.has_value());
  EXPECT_EQ(none.point, XYPoint{});
}

TEST(DrawnPointQueries, RangesFindTheirExtremaOrTheLineThroughTheirSegment) {
  const std::vector<XYPoint> drawn{{0, 0}, {2, 8}, {4, 2}, {6, 6}, {8, 1}};
  // From the last point at or left of 1 (index 0) to the one before the last at or left of 7.
  EXPECT_EQ(maxDrawnPointsBetween(drawn, 7.0, 1.0), (std::pair{XYPoint{2, 8}, XYPoint{0, 0}}));
  // Both ends after point 1: the line through points 0 and 1 at both ends, the higher first.
  EXPECT_EQ(maxDrawnPointsBetween(drawn, 2.5, 3.0), (std::pair{XYPoint{3.0, 12.0}, XYPoint{2.5, 10.0}}));
  EXPECT_EQ(maxDrawnPointsBetween(drawn, -3.0, -1.0), (std::pair{XYPoint{}, XYPoint{}}));
  EXPECT_EQ(maxDrawnPointsBetween({}, 1.0, 2.0), (std::pair{XYPoint{}, XYPoint{}}));

  // Where drawn points lie in the range the highest of them is returned. The next two ranges hold
  // none, so the segment around them is interpolated: 8 - 0.5 * 3 = 6.5 at 2.5, and 2 + 1 * 2 = 4
  // at 5.
  EXPECT_EQ(highestDrawnPointBetween(drawn, 1.0, 7.0), (XYPoint{2, 8}));
  EXPECT_EQ(highestDrawnPointBetween(drawn, 2.5, 3.0), (XYPoint{2.5, 6.5}));  // falling: at lo
  EXPECT_EQ(highestDrawnPointBetween(drawn, 4.5, 5.0), (XYPoint{5.0, 4.0}));  // rising: at hi
  EXPECT_EQ(highestDrawnPointBetween(drawn, 9.0, 10.0), XYPoint{});
  EXPECT_EQ(highestDrawnPointBetween({}, 1.0, 2.0), XYPoint{});
}

TEST(DrawnPointQueries, InterpolationFollowsTheSegmentAroundTheNearestPoint) {
  const std::vector<XYPoint> drawn{{0, 0}, {2, 8}, {4, 2}, {4, 6}};
  struct Case {
    double x, y;
  };
  // At 3.0 the segment from (2, 8) to (4, 2) gives 5. Two points share x 4, and the later one's 6
  // counts there; beyond either end the end point's value is held.
  for (const Case& c : {Case{1.0, 4.0}, Case{1.5, 6.0}, Case{3.0, 5.0}, Case{-1.0, 0.0}, Case{4.0, 6.0}, Case{5.0, 6.0}})
    EXPECT_EQ(interpolatedDrawnPointAt(drawn, c.x), (XYPoint{c.x, c.y})) << c.x;
  EXPECT_EQ(interpolatedDrawnPointAt({}, 1.0), XYPoint{});
}

}  // namespace
}  // namespace tessivane::testing
