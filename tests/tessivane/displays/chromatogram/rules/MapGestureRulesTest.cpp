// Tests of the rules of the mouse actions in a map: the rectangles a drag and a proportional zoom
// span, where a measurement's labels stand, and when a measurement sums its rectangle (with the
// clock given by the test).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include "tessivane/displays/chromatogram/rules/IntensitySumSchedule.h"
#include "tessivane/displays/chromatogram/rules/MapGestureGeometry.h"

namespace tessivane::testing {
namespace {

// Checks the geometry of drags, zooms and measurements on plain points and rectangles, then the
// timing of intensity sums by playing scripted steps to a schedule. Clock times are passed in as
// numbers, so nothing waits and a run gives the same result again. The repaint tests sample points
// around the rectangles and ask whether the returned areas cover what changed, which leaves the
// way the areas are cut open. In the schedule tests the order of steps matters: sums are numbered
// as they start, and a result counts only while its number is the current one.
void expectSameRect(const Rect& actual, const Rect& expected, const char* what) {
  SCOPED_TRACE(what);
  EXPECT_NEAR(actual.x, expected.x, 1e-9);
  EXPECT_NEAR(actual.y, expected.y, 1e-9);
  EXPECT_NEAR(actual.width, expected.width, 1e-9);
  EXPECT_NEAR(actual.height, expected.height, 1e-9);
}

TEST(MapGestureGeometryTest, ADragSpansTheRectangleOfItsTwoPointsInEveryDirection) {
  struct Case {
    const char* what;
    Point press;
    Point pointer;
    Rect expected;
  };
  const Case cases[] = {
      {"towards larger x and y", {10, 20}, {40, 60}, {10, 20, 30, 40}},
      {"towards smaller x and y", {40, 60}, {10, 20}, {10, 20, 30, 40}},
      {"up and left", {40, 20}, {10, 60}, {10, 20, 30, 40}},
      {"no move", {5, 5}, {5, 5}, {5, 5, 0, 0}},
  };
  // The smaller x and y become the origin, so the size is not negative whichever way the pointer
  // went.
  for (const Case& c : cases) expectSameRect(rectSpannedBy(c.press, c.pointer), c.expected, c.what);
}

TEST(MapGestureGeometryTest, AProportionalZoomKeepsTheRatioHasACornerAtThePressAndFitsTheDraggedBox) {
  const double notANumber = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* what;
    Point press;
    Point pointer;
    double ratio;
    Rect expected;
  };
  // The ratio is width over height. In the third case dx is 100 and dy 20, so the height limits
  // and the width is 20 * 2 = 40; the press is then the upper right corner, which puts the origin
  // at 60, 80. A ratio that is no number leaves an empty rectangle at the press.
  const Case cases[] = {
      // dx 100 > dy 20 * 2: the height limits, width dy * r.
      {"wide drag, right and up", {100, 100}, {200, 120}, 2.0, {100, 100, 40, 20}},
      // dx 30 <= dy 50 * 2: the width limits, height dx / r.
      {"tall drag, right and up", {100, 100}, {130, 150}, 2.0, {100, 100, 30, 15}},
      {"wide drag, left and down", {100, 100}, {0, 80}, 2.0, {60, 80, 40, 20}},
      {"tall drag, left and down", {100, 100}, {70, 50}, 2.0, {70, 85, 30, 15}},
      {"a drag along the ratio", {0, 0}, {40, 20}, 2.0, {0, 0, 40, 20}},
      {"a click", {7, 9}, {7, 9}, 2.0, {7, 9, 0, 0}},
      {"a region without height", {7, 9}, {50, 50}, notANumber, {7, 9, 0, 0}},
  };
  for (const Case& c : cases) {
    const Rect zoomed = proportionalRectSpannedBy(c.press, c.pointer, c.ratio);
    expectSameRect(zoomed, c.expected, c.what);
    // A click or an unusable ratio gives height 0, and dividing by it would say nothing about the
    // ratio.
    if (zoomed.height > 0.0) {
      EXPECT_NEAR(zoomed.width / zoomed.height, c.ratio, 1e-9) << c.what;
    }
    if (zoomed.width > 0.0) {
      // A negative inset grows the dragged box by 1e-9, so that rounding in the zoomed corner does
      // not count as leaving it.
      EXPECT_TRUE(rectContainsRect(insetRect(rectSpannedBy(c.press, c.pointer), -1e-9, -1e-9), zoomed)) << c.what;
    }
  }
}

TEST(MapGestureGeometryTest, TheMeasuringLabelsStandOnTheirLegsAndTheSumOneLineAboveTheMzLabel) {
  const Size deltaX{60, 12};
  const Size deltaY{50, 12};
  const Size sum{80, 14};
  struct Case {
    const char* what;
    Point press;
    Point pointer;
  };
  // Both drags run between the same corners, so the middles stay at x = 200 and y = 150 while
  // press and pointer change places. This shows which labels follow the pointer and which the
  // press.
  const Case cases[] = {{"right and up", {100, 100}, {300, 200}}, {"left and down", {300, 200}, {100, 100}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const MeasuringLabelOrigins origins = measuringLabelOrigins(c.press, c.pointer, deltaX, deltaY, sum);
    // m/z: centred between the two x values, a quarter of its height above the pointer's y.
    EXPECT_DOUBLE_EQ(origins.deltaX.x + deltaX.width / 2.0, 200.0);
    EXPECT_DOUBLE_EQ(origins.deltaX.y, c.pointer.y + 3.0);
    // time: centred on the press's x, halfway between the two y values.
    EXPECT_DOUBLE_EQ(origins.deltaY.x, c.press.x - 25.0);
    EXPECT_DOUBLE_EQ(origins.deltaY.y + deltaY.height / 2.0, 150.0);
    // the sum: centred on the pointer, 1.2 of its lines above the m/z label's baseline row.
    EXPECT_DOUBLE_EQ(origins.sum.x, c.pointer.x - 40.0);
    // 3 is a quarter of the m/z label's height of 12, and 1.2 * 14 = 16.8 uses the sum's own line
    // height. Adding moves the label up, so y grows upwards here.
    EXPECT_DOUBLE_EQ(origins.sum.y, c.pointer.y + 3.0 + 1.2 * 14.0);
  }
  // The background reaches 2 beyond the text on its four sides, so the size grows by 4.
  expectSameRect(labelBackgroundRect({10, 20}, {30, 12}), {8, 18, 34, 16}, "background");
  // The old text runs from 100 to 180 with its centre at 140; a width of 120 around that centre
  // starts at 80.
  const Point moved = recentredTextOrigin({100, 50}, 80, 120);
  EXPECT_EQ(moved, (Point{80, 50})) << "the wider sum keeps the centre of \"calculating\"";
}

bool inAnyOf(const std::vector<Rect>& areas, Point point) {
  // An empty list covers no point.
  return std::any_of(areas.begin(), areas.end(), [point](const Rect& area) { return rectContainsPoint(area, point); });
}

// Whether a point lies within edge of a side of rect (where fill and outline are antialiased).
bool nearASide(const Rect& rect, Point point, double edge) {
  // The points inside the rectangle grown by edge but outside the one shrunk by it form a frame
  // along the sides.
  return rectContainsPoint(insetRect(rect, -edge, -edge), point) && !rectContainsPoint(insetRect(rect, edge, edge), point);
}

TEST(MapGestureGeometryTest, AMovedFrameRepaintsWhatChangesAndLittleElse) {
  constexpr double edge = 2.0;
  struct Case {
    const char* what;
    std::optional<Rect> before;
    std::optional<Rect> after;
    double mostRepainted;  // of the box around both widened by edge (areas may overlap)
  };
  // The limits keep an answer that simply repaints the whole box from passing for small moves:
  // growing by 15 and 8 may cost 15 % of it. Limits above 1 leave room for areas that overlap.
  const Case cases[] = {
      {"grown a little up and right", Rect{100, 100, 600, 300}, Rect{100, 100, 615, 308}, 0.15},
      {"shrunk a little", Rect{100, 100, 615, 308}, Rect{100, 100, 600, 300}, 0.15},
      {"grown left and down past the press", Rect{400, 300, 200, 100}, Rect{380, 290, 220, 110}, 0.4},
      {"jumped apart", Rect{0, 0, 50, 50}, Rect{300, 300, 40, 40}, 1.0},
      {"first shown", std::nullopt, Rect{10, 10, 100, 50}, 1.2},
      {"taken away", Rect{10, 10, 100, 50}, std::nullopt, 1.2},
      {"a click: no extent", Rect{50, 50, 0, 0}, Rect{50, 50, 30, 0}, 1.2},
      {"nothing before or after", std::nullopt, std::nullopt, 1.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<Rect> areas = changedAreasOfMovedRect(c.before, c.after, edge);
    // The zero rectangle means "none yet", so the first rectangle present replaces it instead of
    // being joined with the origin.
    Rect box = zeroRect;
    for (const std::optional<Rect>& rect : {c.before, c.after})
      if (rect) box = isZeroRect(box) ? insetRect(*rect, -edge, -edge) : unionRect(box, insetRect(*rect, -edge, -edge));
    double repainted = 0.0;
    for (const Rect& area : areas) {
      EXPECT_TRUE(rectContainsRect(insetRect(box, -1e-9, -1e-9), area)) << "an area outside both rectangles";
      repainted += area.width * area.height;
    }
    EXPECT_LE(repainted, c.mostRepainted * box.width * box.height + 1e-9);
    // Every pixel whose fill or outline changes is repainted: near a side of either rectangle, or
    // inside one of them only.
    for (double x = box.x - 3.25; x <= box.maxX() + 3.0; x += 1.0) {
      for (double y = box.y - 3.25; y <= box.maxY() + 3.0; y += 1.0) {
        const Point point{x, y};
        const bool inBefore = c.before && rectContainsPoint(*c.before, point);
        const bool inAfter = c.after && rectContainsPoint(*c.after, point);
        // The frame that must be covered is half a unit narrower than the one repainted, so
        // samples at its rim do not decide the test.
        const bool changes = inBefore != inAfter || (c.before && nearASide(*c.before, point, edge - 0.5)) ||
                             (c.after && nearASide(*c.after, point, edge - 0.5));
        if (changes) {
          // Asserting ends the test at the first uncovered point instead of reporting thousands of
          // neighbours.
          ASSERT_TRUE(inAnyOf(areas, point)) << "(" << x << ", " << y << ") changes but is not repainted";
        }
      }
    }
  }
}

TEST(MapGestureGeometryTest, TheMeasuringLineRepaintsAlongItsTwoLegsOnly) {
  // The line turns at (100, 300), below or above the press and level with the pointer. The first
  // leg runs from y 100 to 300 at x = 100 and the second from x 100 to 400 at y = 300; grown by 2
  // on each side, both include the corner.
  const std::vector<Rect> areas = measuringLineAreas({100, 100}, {400, 300}, 2.0);
  ASSERT_EQ(areas.size(), 2u);
  expectSameRect(areas[0], {98, 98, 4, 204}, "the leg through the press");
  expectSameRect(areas[1], {98, 298, 304, 4}, "the leg to the pointer");
  EXPECT_FALSE(inAnyOf(areas, {250, 200})) << "the middle of the rectangle";
}

// One step of a scripted measurement and what the schedule must answer.
struct Step {
  enum Kind { move, check, arrive, release } kind;
  double time = 0.0;
  IntensitySumSchedule::SumNumber number = 0;  // arrive: the sum that arrives
  // What the step answers: a sum started (check, arrive), cancelled (move, release), or whether an
  // arriving sum is shown.
  std::optional<IntensitySumSchedule::SumNumber> started{};
  std::optional<IntensitySumSchedule::SumNumber> cancelled{};
  bool shown = false;
};

void runSteps(const char* what, const std::vector<Step>& steps, bool canSum = true) {
  SCOPED_TRACE(what);
  // The measurement begins at time 0. The times of arrive and release steps are not passed on;
  // they show where the step belongs in the script.
  IntensitySumSchedule schedule(0.0);
  double x = 400.0;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const Step& step = steps[i];
    SCOPED_TRACE("step " + std::to_string(i));
    switch (step.kind) {
      case Step::move:
        // Moving x makes the rectangle differ from the one before, so a move is a real change and
        // not a repeat.
        x += 1.0;
        EXPECT_EQ(schedule.moved(step.time, MapRect{400.0, 10.0, x - 400.0, 2.0}), step.cancelled);
        break;
      case Step::check: {
        // A script may check late but not early, as a timer set to nextCheckTime would. After the
        // check the next time must lie ahead, or such a timer would fire again at once.
        EXPECT_LE(schedule.nextCheckTime(), step.time) << "checked before its time";
        EXPECT_EQ(schedule.check(step.time, canSum), step.started);
        EXPECT_GT(schedule.nextCheckTime(), step.time);
        break;
      }
      case Step::arrive:
        // Acceptance is asked before finished, because finished ends this sum and may already
        // start the next one.
        EXPECT_EQ(schedule.accepts(step.number), step.shown);
        EXPECT_EQ(schedule.finished(step.number), step.started);
        break;
      case Step::release:
        EXPECT_EQ(schedule.released(), step.cancelled);
        break;
    }
  }
}

TEST(IntensitySumScheduleTest, TheFirstCheckComesAfterASecondThenEveryHalfSecond) {
  IntensitySumSchedule schedule(10.0);
  EXPECT_DOUBLE_EQ(schedule.nextCheckTime(), 11.0);
  schedule.check(11.0, true);
  EXPECT_DOUBLE_EQ(schedule.nextCheckTime(), 11.5);
  // The beats after 11 come at 11.5, 12, 12.5 and 13, so the next after 12.7 is 13.0; adding half
  // a second to the late check would give 13.2.
  schedule.check(12.7, true);  // a late timer: the next one keeps the period's beat
  EXPECT_DOUBLE_EQ(schedule.nextCheckTime(), 13.0);
}

TEST(IntensitySumScheduleTest, ASumStartsAfterRestOnceForTheSameRectangleAndStaleSumsAreNeverShown) {
  using S = Step;
  // The checks at 1.5 and 2.0 find the sum running, and the one at 2.5 finds the same rectangle
  // already summed.
  runSteps("a click held for seconds sums the empty rectangle once",
           {{S::check, 1.0, 0, 1}, {S::check, 1.5}, {S::check, 2.0}, {S::arrive, 2.2, 1, {}, {}, true}, {S::check, 2.5}});
  // The rests are 0.2 and 0.3 seconds at the first two checks and 0.8 at the third, which is more
  // than the half second needed.
  runSteps("moves keep the sum from starting until the pointer rests",
           {{S::move, 0.8}, {S::check, 1.0}, {S::move, 1.2}, {S::check, 1.5}, {S::check, 2.0, 0, 1}});
  runSteps("a rest of exactly half a second is not enough", {{S::move, 0.5}, {S::check, 1.0}, {S::check, 1.5, 0, 1}});
  runSteps("a move while a sum runs cancels it; its late result is refused, and the rest starts the next",
           {{S::move, 0.2},
            {S::check, 1.0, 0, 1},
            {S::move, 1.1, 0, {}, 1},
            {S::check, 1.5},
            {S::arrive, 1.6, 1, {}, {}, false},
            {S::check, 2.0, 0, 2},
            {S::arrive, 2.9, 2, {}, {}, true}});
  // At 2.0 the pointer has rested 0.9 seconds, but sum 1 still runs although cancelled. The start
  // is remembered, and finished hands out number 2 at 2.7 without waiting for a check.
  runSteps("a sum due while the cancelled one still runs starts the moment that one has ended, never beside it",
           {{S::check, 1.0, 0, 1},
            {S::move, 1.1, 0, {}, 1},
            {S::check, 2.0},
            {S::check, 2.5},
            {S::arrive, 2.7, 1, 2, {}, false},
            {S::check, 3.0},
            {S::arrive, 3.2, 2, {}, {}, true}});
  // The check at 2.0 again leaves a sum waiting, but the move at 2.4 withdraws it, so the arrival
  // at 3.0 starts nothing. The check at that same time sees 0.6 seconds of rest and starts sum 2.
  // That move reports no cancellation, since sum 1 was cancelled at 1.3.
  runSteps("a sum two seconds long while the pointer keeps moving: each move makes it stale, cancelled once",
           {{S::check, 1.0, 0, 1},
            {S::move, 1.3, 0, {}, 1},
            {S::check, 1.5},
            {S::check, 2.0},
            {S::move, 2.4},
            {S::arrive, 3.0, 1, {}, {}, false},
            {S::check, 3.0, 0, 2},
            {S::arrive, 4.0, 2, {}, {}, true},
            {S::check, 4.5}});
  runSteps("a move after the sum was shown starts a new one once the pointer rests",
           {{S::check, 1.0, 0, 1}, {S::arrive, 1.2, 1, {}, {}, true}, {S::move, 1.3}, {S::check, 2.0, 0, 2}});
  // After the release the arrival must neither be shown nor start another sum.
  runSteps("a sum finishing after the release is not shown",
           {{S::check, 1.0, 0, 1}, {S::release, 1.2, 0, {}, 1}, {S::arrive, 1.4, 1, {}, {}, false}});
  runSteps("a release after the sum ended cancels nothing",
           {{S::check, 1.0, 0, 1}, {S::arrive, 1.2, 1, {}, {}, true}, {S::release, 1.4}});
}

TEST(IntensitySumScheduleTest, WithoutAMapNoSumStarts) {
  // The rest is long enough at both checks, so the false passed for canSum is what holds the sum
  // back, and the release then has nothing to cancel.
  runSteps("nothing to sum", {{Step::check, 1.0}, {Step::check, 1.5}, {Step::release, 2.0}}, false);
}

}  // namespace
}  // namespace tessivane::testing
