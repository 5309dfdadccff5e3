// Tests of the drawn-point reduction: the three modes on small spectra whose curves are known point
// by point, the gap rule, the flat curve, the step bound by the device width (and one interval
// without a screen), shifts, a range narrower than the uncertainty, and bad input (points and ends
// that are not finite).
#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "tessivane/displays/spectrum/rules/DrawnPointReduction.h"
#include "tessivane/displays/spectrum/rules/PointSource.h"

namespace tessivane::testing {
namespace {

std::vector<XYPoint> profile(double from, double to, double spacing, double height) {
  std::vector<XYPoint> points;
  for (double x = from; x <= to + 1e-9; x += spacing) points.push_back({x, height * (1.0 + std::sin(x))});
  return points;
}

DrawnPointRequest request(double from, double to, CurveMode mode, double deviceWidth = 1000.0) {
  return DrawnPointRequest{.fromX = from, .toX = to, .mode = mode, .deviceWidth = deviceWidth};
}

bool holds(const std::vector<XYPoint>& points, XYPoint wanted) {
  for (const XYPoint& point : points)
    if (std::fabs(point.x - wanted.x) < 1e-9 && std::fabs(point.y - wanted.y) < 1e-9) return true;
  return false;
}

bool sortedByX(const std::vector<XYPoint>& points) {
  for (std::size_t i = 1; i < points.size(); ++i)
    if (points[i].x < points[i - 1].x) return false;
  return true;
}

TEST(DrawnPointReduction, ModesFollowTheSpectrumKind) {
  struct Case {
    bool centroided, modelSpectrum, trace;
    CurveMode mode;
  };
  for (const Case& c : {Case{true, false, false, CurveMode::stick}, Case{true, true, false, CurveMode::profile},
                        Case{false, false, true, CurveMode::trace}, Case{true, false, true, CurveMode::stick},
                        Case{false, true, false, CurveMode::profile}})
    EXPECT_EQ(curveModeFor(c.centroided, c.modelSpectrum, c.trace), c.mode);
}

TEST(DrawnPointReduction, SticksRiseFromTheBaselineAndFallBack) {
  const MemoryPointSource sticks({{100.0, 5.0}, {200.0, 7.0}, {300.0, 9.0}});
  const std::vector<XYPoint> drawn = generateDrawnPoints(sticks, request(40.0, 350.0, CurveMode::stick));
  const std::vector<XYPoint> expected{{40, 0},  {100, 0}, {100, 5}, {100, 0}, {200, 0}, {200, 7},
                                      {200, 0}, {300, 0}, {300, 9}, {300, 0}, {350, 0}};
  EXPECT_EQ(drawn, expected);
}

TEST(DrawnPointReduction, AProfileGoesDownToTheBaselineAcrossAGapAndATraceDoesNot) {
  std::vector<XYPoint> points = profile(0.0, 10.0, 0.1, 5.0);
  for (const XYPoint& point : profile(20.0, 30.0, 0.1, 5.0)) points.push_back(point);
  const MemoryPointSource source(points);
  const XYPoint lastBefore = points[100];
  const XYPoint firstAfter = points[101];

  const std::vector<XYPoint> drawnProfile = generateDrawnPoints(source, request(0.0, 30.0, CurveMode::profile));
  EXPECT_TRUE(holds(drawnProfile, {lastBefore.x, 0.0}));
  EXPECT_TRUE(holds(drawnProfile, {firstAfter.x, 0.0}));
  EXPECT_TRUE(sortedByX(drawnProfile));

  const std::vector<XYPoint> drawnTrace = generateDrawnPoints(source, request(0.0, 30.0, CurveMode::trace));
  for (const XYPoint& point : drawnTrace) EXPECT_NE(point.y, 0.0) << point.x;
  EXPECT_EQ(drawnTrace.front(), points.front());  // the trace starts at its first point
}

// A trace sampled every 0.05 min drawn in steps of 0.06 (1.2 times its uncertainty): every fifth
// point, the apex at 3.0 among them, lies on the edge between two steps and is in both. It is drawn
// once, so that the apex is no plateau of two equal points (which no peak label would find).
TEST(DrawnPointReduction, APointOnTheEdgeBetweenTwoStepsIsDrawnOnce) {
  std::vector<XYPoint> points;
  for (int i = 0; i <= 80; ++i) {
    const double t = 0.05 * i;
    points.push_back({t, 25000.0 * std::exp(-(t - 3.0) * (t - 3.0) / 0.32)});
  }
  const MemoryPointSource trace(points, 0.05);
  const std::vector<XYPoint> drawn = generateDrawnPoints(trace, request(0.0, 4.0, CurveMode::trace));
  for (std::size_t i = 1; i < drawn.size(); ++i) EXPECT_NE(drawn[i], drawn[i - 1]) << "at " << drawn[i].x;
  EXPECT_TRUE(holds(drawn, points[60]));
}

TEST(DrawnPointReduction, TheCurveIsBoundByTheDeviceWidthNotByThePoints) {
  const MemoryPointSource dense(profile(400.0, 1450.0, 0.01, 100.0), 0.0001);
  for (double width : {800.0, 1920.0}) {
    const std::vector<XYPoint> drawn = generateDrawnPoints(dense, request(400.0, 1450.0, CurveMode::profile, width));
    EXPECT_LE(drawn.size(), static_cast<std::size_t>(2 * width + 4)) << width;
    EXPECT_GE(drawn.size(), static_cast<std::size_t>(width)) << width;
    EXPECT_TRUE(sortedByX(drawn));
  }
}

TEST(DrawnPointReduction, WithoutAScreenTheWholeRangeIsOneInterval) {
  const MemoryPointSource source({{1.0, 3.0}, {2.0, 9.0}, {3.0, 1.0}, {4.0, 4.0}});
  const std::vector<XYPoint> drawn = generateDrawnPoints(source, request(1.0, 4.0, CurveMode::trace, 0.0));
  // Start, the lowest and highest of the one interval in x order, end.
  const std::vector<XYPoint> expected{{1, 3}, {2, 9}, {3, 1}, {4, 4}};
  EXPECT_EQ(drawn, expected);
}

TEST(DrawnPointReduction, AFlatCurveBeginsWithTwoPointsAboveAndBelow) {
  const MemoryPointSource flat({{10.0, 5.0}, {11.0, 5.0}, {12.0, 5.0}});
  const std::vector<XYPoint> drawn = generateDrawnPoints(flat, request(10.0, 12.0, CurveMode::trace));
  ASSERT_GE(drawn.size(), 3u);
  EXPECT_EQ(drawn[0], (XYPoint{10.0, 6.0}));
  EXPECT_EQ(drawn[1], (XYPoint{10.0, 4.0}));
  EXPECT_EQ(drawn[2], (XYPoint{10.0, 5.0}));
}

TEST(DrawnPointReduction, ShiftsMoveTheCurveAndTheBaseline) {
  const MemoryPointSource sticks({{100.0, 5.0}});
  DrawnPointRequest shifted = request(51.0, 150.0, CurveMode::stick);
  shifted.xShift = 10.0;
  shifted.yShift = 2.0;
  const std::vector<XYPoint> drawn = generateDrawnPoints(sticks, shifted);
  const std::vector<XYPoint> expected{{51, 2}, {110, 2}, {110, 7}, {110, 2}, {150, 2}};
  EXPECT_EQ(drawn, expected);
}

TEST(DrawnPointReduction, ARangeNarrowerThanTheUncertaintyIsWidenedToIt) {
  const Rect narrow = requestedDrawingBounds(500.02, 500.0, 30.0, 10.0, 0.05);
  EXPECT_DOUBLE_EQ(narrow.x, 500.0);
  EXPECT_NEAR(narrow.width, 0.05, 1e-9);
  EXPECT_DOUBLE_EQ(narrow.y, 10.0);
  EXPECT_DOUBLE_EQ(narrow.height, 20.0);
  const Rect wide = requestedDrawingBounds(400.0, 500.0, 0.0, 0.0, 0.05);
  EXPECT_EQ(wide, (Rect{400.0, 0.0, 100.0, 0.0}));
}

// A source that answers points which are not finite, as damaged stored points might.
class DamagedSource : public PointSource {
public:
  bool hasPoints() const override { return true; }
  XYPoint closestPoint(double) const override { return {std::nan(""), 1.0}; }
  std::optional<YExtrema> yExtremaBetween(double a, double) const override {
    if (a < 5.0) return YExtrema{{a, std::numeric_limits<double>::infinity()}, {a, 2.0}};
    return YExtrema{{a, 1.0}, {a + 0.01, 3.0}};
  }
  double xUncertaintyAt(double) const override { return std::nan(""); }
};

TEST(DrawnPointReduction, PointsAndEndsThatAreNotFiniteAreSkipped) {
  const std::vector<XYPoint> drawn = generateDrawnPoints(DamagedSource(), request(0.0, 10.0, CurveMode::profile, 10.0));
  ASSERT_FALSE(drawn.empty());
  for (const XYPoint& point : drawn) {
    EXPECT_TRUE(std::isfinite(point.x));
    EXPECT_TRUE(std::isfinite(point.y));
  }
  EXPECT_TRUE(generateDrawnPoints(DamagedSource(), request(0.0, std::nan(""), CurveMode::profile)).empty());
  EXPECT_TRUE(generateDrawnPoints(DamagedSource(), request(-INFINITY, 3.0, CurveMode::profile)).empty());

  const MemoryPointSource withNaN({{1.0, 2.0}, {std::nan(""), 5.0}, {2.0, std::nan("")}, {3.0, 4.0}});
  EXPECT_EQ(withNaN.points().size(), 2u);
}

}  // namespace
}  // namespace tessivane::testing
