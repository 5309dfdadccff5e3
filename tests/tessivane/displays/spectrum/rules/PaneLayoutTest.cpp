// Tests of where a spectrum pane's layers sit and of how it changes what it shows: axis sizes from
// their largest labels, the frames of an 800 x 400 pane, the collapse rule, when an axis is laid out
// anew, the overlay controls, the placeholder test, the kept range, the focus of a finished sum and
// the name of smoothed points.
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "tessivane/displays/spectrum/rules/ShownSpectrumRules.h"
#include "tessivane/displays/spectrum/rules/SpectrumPaneLayout.h"

namespace tessivane::testing {
namespace {

namespace Layout = SpectrumPaneLayout;
// NaN serves only as input in these tests; as an expected value it would never compare equal.
const double nan = std::numeric_limits<double>::quiet_NaN();

// The y axis width is 1.2 * label width + label height + 22, so 48 + 10 + 22 = 80. The x axis
// heights fit 2.2 * label height + 14, rounded to a whole number: 22 + 14 = 36.
TEST(SpectrumPaneLayout, AxisSizesFollowTheirLargestLabels) {
  EXPECT_DOUBLE_EQ(Layout::yAxisWidth({40.0, 10.0}), 80.0);
  EXPECT_DOUBLE_EQ(Layout::yAxisWidth({35.0, 14.0}), 78.0);  // 1.2 * 35 + 14 + 22, not rounded
  EXPECT_DOUBLE_EQ(Layout::yAxisWidth({41.0, 10.0}), 81.2);
  EXPECT_DOUBLE_EQ(Layout::xAxisHeight(10.0), 36.0);
  EXPECT_DOUBLE_EQ(Layout::xAxisHeight(12.5), 42.0);  // 41.5, halves away from zero
  EXPECT_DOUBLE_EQ(Layout::xAxisHeight(12.4), 41.0);  // 41.28
  // The width of 35 is the same in both checks, so it does not mark an undrawn axis by itself; the
  // height has to match too.
  EXPECT_TRUE(Layout::isUndrawnAxisLabelSize({35.0, 14.0}));
  EXPECT_FALSE(Layout::isUndrawnAxisLabelSize({35.0, 10.0}));
}

// The origin is at the bottom left, so the title line at 378 is near the top. The curve is 800 -
// 80 - 40 = 680 wide and 378 - 15 - 36 = 327 high; the info layer shares its corner and width but
// is 20 higher.
TEST(SpectrumPaneLayout, FramesOfAPane) {
  const Layout::Frames frames = Layout::framesForPane({800.0, 400.0}, 80.0, 36.0);
  EXPECT_EQ(frames.yAxis, (Rect{0.0, 25.0, 80.0, 375.0}));
  EXPECT_EQ(frames.xAxis, (Rect{0.0, 0.0, 800.0, 36.0}));
  EXPECT_EQ(frames.titleLine, (Rect{85.0, 378.0, 0.0, 12.0}));
  // Right of the y axis, 40 short of the right edge, on the x axis, 15 below the title line.
  EXPECT_EQ(frames.curve, (Rect{80.0, 36.0, 680.0, 327.0}));
  EXPECT_EQ(frames.infoLayer, (Rect{80.0, 36.0, 680.0, 347.0}));
  EXPECT_EQ(frames.frontLayer, (Rect{0.0, 0.0, 800.0, 400.0}));

  // A pane smaller than its margins gets an empty curve, never a negative one.
  const Layout::Frames tiny = Layout::framesForPane({60.0, 40.0}, 80.0, 36.0);
  // Unlimited, the width would be 60 - 80 - 40 = -60 and the height -33. Both are held at zero,
  // which also makes the curve count as collapsed.
  EXPECT_EQ(tiny.curve.width, 0.0);
  EXPECT_EQ(tiny.curve.height, 0.0);
  EXPECT_TRUE(Layout::isCollapsed(tiny.curve));
}

// One side below 5 is enough, and exactly 5 is still drawn. NaN has to count as collapsed, which a
// plain test for less than 5 would miss.
TEST(SpectrumPaneLayout, CurvesBelowFivePointsAreCollapsed) {
  struct Case {
    Rect curve;
    bool collapsed;
  };
  const Case cases[] = {
      {{0, 0, 5, 5}, false}, {{0, 0, 680, 4}, true}, {{0, 0, 4.9, 300}, true}, {{0, 0, nan, 300}, true}, {{}, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Layout::isCollapsed(c.curve), c.collapsed) << c.curve.width << " x " << c.curve.height;
}

// The room is the number of labels that fit, cut to a whole number: 11.33 becomes 11. NaN gives 0,
// since converting NaN to int is undefined in C++.
TEST(SpectrumPaneLayout, AnAxisIsLaidOutAnewOnlyOutsideItsBand) {
  EXPECT_EQ(Layout::xAxisLabelRoom(680.0, 35.0), 11);  // 680 / 60
  EXPECT_EQ(Layout::yAxisLabelRoom(327.0), 8);
  EXPECT_EQ(Layout::xAxisLabelRoom(nan, 35.0), 0);
  struct Case {
    int room;
    int laidOut;
    bool anew;
  };
  // An axis laid out for 10 labels is kept while the room is 8 to 15, so small changes of size do
  // not cause a new layout. One laid out for none is renewed as soon as there is room for one.
  const Case cases[] = {
      {10, 10, false}, {15, 10, false}, {16, 10, true}, {8, 10, false}, {7, 10, true}, {0, 0, false}, {1, 0, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Layout::axisNeedsLayout(c.room, c.laidOut), c.anew) << c.room << " for " << c.laidOut;
}

// The pop-up ends 40 short of the right edge. The slider ends at 770 for either width, as its left
// edge gives way, and it is never narrower than 50. The hover area adds 5 percent of the frame on
// each side: 5 across and 1 up and down.
TEST(SpectrumPaneLayout, OverlayControlsSitAtTheRightEdge) {
  EXPECT_EQ(Layout::overlayPopUpFrame({800.0, 400.0}), (Rect{660.0, 382.0, 100.0, 18.0}));
  EXPECT_EQ(Layout::overlaySliderFrame({800.0, 400.0}, 120.0), (Rect{650.0, 0.0, 120.0, 32.0}));
  EXPECT_EQ(Layout::overlaySliderFrame({800.0, 400.0}, 20.0), (Rect{720.0, 0.0, 50.0, 32.0}));
  EXPECT_FALSE(Layout::showsOverlayPopUp({0, 0, 100, 50}));
  EXPECT_TRUE(Layout::showsOverlayPopUp({0, 0, 101, 50}));
  const Rect hover = Layout::overlayPopUpHoverArea({100.0, 200.0, 100.0, 20.0});
  EXPECT_NEAR(hover.x, 95.0, 1e-9);
  EXPECT_NEAR(hover.y, 199.0, 1e-9);
  EXPECT_NEAR(hover.width, 110.0, 1e-9);
  EXPECT_NEAR(hover.height, 22.0, 1e-9);
}

// There must be exactly four points, and the deviations of their intensities are added up. One of
// 0.0009 passes, while two of 0.0006 make 0.0012 and fail although each alone is smaller than the
// one that passed.
TEST(ShownSpectrumRules, ThePlaceholderIsFourPointsOfKnownIntensities) {
  struct Case {
    const char* what;
    std::vector<XYPoint> points;
    bool placeholder;
  };
  const Case cases[] = {
      {"the placeholder", {{100, 1.0}, {110, 0.001}, {1990, 0.001}, {2000, 1.0}}, true},
      {"just inside the tolerance", {{100, 1.0009}, {110, 0.001}, {1990, 0.001}, {2000, 1.0}}, true},
      {"past the tolerance in sum", {{100, 1.0006}, {110, 0.001}, {1990, 0.001}, {2000, 1.0006}}, false},
      {"four other points", {{100, 5.0}, {110, 0.001}, {1990, 0.001}, {2000, 1.0}}, false},
      {"five points", {{100, 1.0}, {110, 0.001}, {1000, 0.001}, {1990, 0.001}, {2000, 1.0}}, false},
      {"a NaN intensity", {{100, nan}, {110, 0.001}, {1990, 0.001}, {2000, 1.0}}, false},
      {"none", {}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(isPlaceholderSpectrum(c.points), c.placeholder) << c.what;
}

// Both ends count as covered when they are equal: the shown range ends at 500 + 100 = 600, so a
// spectrum to 600 keeps it and one to 599 does not. A NaN limit covers nothing.
TEST(ShownSpectrumRules, TheShownRangeIsKeptWhenTheNewSpectrumCoversIt) {
  const Rect shown{500.0, 0.0, 100.0, 1000.0};
  EXPECT_TRUE(coversShownRange(400.0, 2000.0, shown));
  EXPECT_TRUE(coversShownRange(500.0, 600.0, shown));
  EXPECT_FALSE(coversShownRange(550.0, 2000.0, shown));
  EXPECT_FALSE(coversShownRange(400.0, 599.0, shown));
  EXPECT_FALSE(coversShownRange(nan, 2000.0, shown));
}

// A width below one, negative ones included, becomes one: 820.4 with -3 gives 820.4 to 821.4. A
// start or width that is not finite gives no range at all, so the caller has to handle an empty
// result.
TEST(ShownSpectrumRules, AFinishedSumFocusesOnAtLeastOneUnit) {
  struct Case {
    double start;
    double width;
    std::optional<FocusRange> range;
  };
  const double inf = std::numeric_limits<double>::infinity();
  const Case cases[] = {
      {820.4, 0.5, FocusRange{820.4, 821.4}}, {820.4, 5.0, FocusRange{820.4, 825.4}},
      {820.4, -3.0, FocusRange{820.4, 821.4}}, {nan, 1.0, std::nullopt},
      {820.4, nan, std::nullopt},             {820.4, inf, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(focusRange(c.start, c.width), c.range) << c.start << " + " << c.width;
}

// Marks already at the end of the name are removed, however many, before one is added, so
// smoothing again leaves the name unchanged.
TEST(ShownSpectrumRules, SmoothedPointsKeepOneMarkInTheirName) {
  struct Case {
    const char* file;
    const char* smoothed;
  };
  // The mark goes before the last dot, so a.b.dat becomes a.b_smoothed.dat. A dot at the very
  // start begins no extension: .dat counts as a whole name and gets the mark at its end.
  const Case cases[] = {
      {"s12.dat", "s12_smoothed.dat"},
      {"s12_smoothed.dat", "s12_smoothed.dat"},
      {"s12_smoothed_smoothed.dat", "s12_smoothed.dat"},
      {"spectrum-1125-0.dat", "spectrum-1125-0_smoothed.dat"},
      {"s12", "s12_smoothed"},
      {"a.b.dat", "a.b_smoothed.dat"},
      {".dat", ".dat_smoothed"},
      {"", "_smoothed"},
  };
  for (const Case& c : cases) EXPECT_EQ(smoothedDataFileName(c.file), c.smoothed) << c.file;
}

}  // namespace
}  // namespace tessivane::testing
