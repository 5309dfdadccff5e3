// Tests of the map pane's zoom steps: in about the centre down to the smallest window, out within
// the map's extent.
#include <gtest/gtest.h>

#include "tessivane/displays/chromatogram/rules/MapZoomSteps.h"

namespace tessivane::testing {
namespace {

// Checks both zoom steps against windows worked out by hand. A step takes the shown rectangle as
// origin and size but returns a window as four edges, so chained steps must subtract edges to get
// the next rectangle.
void expectWindow(const MapZoomSteps::Window& got, const MapZoomSteps::Window& expected) {
  EXPECT_NEAR(got.fromX, expected.fromX, 1e-9);
  EXPECT_NEAR(got.toX, expected.toX, 1e-9);
  EXPECT_NEAR(got.fromY, expected.fromY, 1e-9);
  EXPECT_NEAR(got.toY, expected.toY, 1e-9);
}

TEST(MapZoomSteps, ZoomInKeepsSeventyPercentAboutTheCentre) {
  struct Case {
    const char* what;
    Rect shown;
    MapZoomSteps::SmallestWindow smallest;
    MapZoomSteps::Window expected;
  };
  // The second row would shrink 0.02 to 0.014, below the smallest width 0.015, so 0.015 is kept
  // about the centre 400.01. A window already below the limit comes back unchanged instead of
  // growing to it.
  const Case cases[] = {
      {"wide", {400.0, 10.0, 100.0, 20.0}, {0.01, 0.05}, {415.0, 485.0, 13.0, 27.0}},
      {"stops at the smallest", {400.0, 10.0, 0.02, 0.1}, {0.015, 0.08}, {400.0025, 400.0175, 10.01, 10.09}},
      {"already below the smallest", {400.0, 10.0, 0.01, 0.05}, {0.02, 0.1}, {400.0, 400.01, 10.0, 10.05}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    expectWindow(MapZoomSteps::zoomedIn(c.shown, c.smallest), c.expected);
  }
}

TEST(MapZoomSteps, RepeatedZoomInNeverReachesNothing) {
  Rect shown{400.0, 10.0, 100.0, 20.0};
  // The width meets its limit after 26 steps and the height after 17. The remaining steps show
  // that the limit holds and the centre does not drift.
  for (int step = 0; step < 200; ++step) {
    const MapZoomSteps::Window next = MapZoomSteps::zoomedIn(shown, {0.01, 0.05});
    shown = Rect{next.fromX, next.fromY, next.toX - next.fromX, next.toY - next.fromY};
  }
  EXPECT_NEAR(shown.width, 0.01, 1e-9);
  EXPECT_NEAR(shown.height, 0.05, 1e-9);
  EXPECT_NEAR(shown.x + shown.width / 2.0, 450.0, 1e-9);
}

TEST(MapZoomSteps, ZoomOutStaysWithinTheMap) {
  // An interval is a start and a length, so the map's m/z range ends at 2000.
  const Interval mz{300.0, 1700.0};
  const Interval time{0.0, 60.0};
  struct Case {
    const char* what;
    Rect shown;
    MapZoomSteps::Window expected;
  };
  // Each edge moves out by 0.2143 of the extent and is cut at the map's bound without shifting the
  // other edge: 300 to 400 becomes 300 to 421.43.
  const Case cases[] = {
      {"the whole map", {300.0, 0.0, 1700.0, 60.0}, {300.0, 2000.0, 0.0, 60.0}},
      {"at the lower m/z bound", {300.0, 10.0, 100.0, 20.0}, {300.0, 421.43, 5.714, 34.286}},
      {"inside", {1000.0, 20.0, 100.0, 10.0}, {978.57, 1121.43, 17.857, 32.143}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    expectWindow(MapZoomSteps::zoomedOut(c.shown, mz, time), c.expected);
  }
  // A step out undoes a step in to within 0.002 % of each extent.
  const MapZoomSteps::Window in = MapZoomSteps::zoomedIn({1000.0, 20.0, 100.0, 10.0}, {});
  // The step in leaves 70 by 7, and growing that by 1.4286 gives 100.002 by 10.0002, hence the
  // wider tolerances.
  const MapZoomSteps::Window out =
      MapZoomSteps::zoomedOut({in.fromX, in.fromY, in.toX - in.fromX, in.toY - in.fromY}, mz, time);
  EXPECT_NEAR(out.toX - out.fromX, 100.0, 0.0025);
  EXPECT_NEAR(out.toY - out.fromY, 10.0, 0.00025);
}

}  // namespace
}  // namespace tessivane::testing
