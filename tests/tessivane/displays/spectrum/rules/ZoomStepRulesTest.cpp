// Tests of the spectrum pane's zoom steps, pinch and scroll slider arithmetic, and of the m/z
// ranges a multiple-ion chromatogram is made of.
#include <cmath>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "tessivane/displays/spectrum/rules/IonChromatogramRanges.h"
#include "tessivane/displays/spectrum/rules/SpectrumZoomSteps.h"

namespace tessivane::testing {
namespace {

namespace Zoom = SpectrumZoomSteps;

void expectRange(const Zoom::XRange& got, double from, double to) {
  EXPECT_NEAR(got.from, from, 1e-9);
  EXPECT_NEAR(got.to, to, 1e-9);
}

TEST(SpectrumZoomSteps, ZoomInKeepsTheMiddleButNoLessThanTwoUncertainties) {
  struct Case {
    double x, width, uncertainty, from, to;
  };
  const Case cases[] = {
      {400.0, 100.0, 0.0, 415.0, 485.0},
      {400.0, 100.0, 40.0, 415.0, 495.0},  // 70 < 2 x 40: widened upwards
      {400.0, 100.0, 35.0, 415.0, 485.0},  // exactly two uncertainties
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.uncertainty);
    expectRange(Zoom::zoomedIn(c.x, c.width, c.uncertainty), c.from, c.to);
  }
}

TEST(SpectrumZoomSteps, ZoomOutWidensEachSideWithinTheSpectrum) {
  struct Case {
    double x, width, start;
    std::optional<double> end;
    double from, to;
  };
  const Case cases[] = {
      {415.0, 70.0, 300.0, 2000.0, 399.999, 500.001},
      {305.0, 100.0, 300.0, 2000.0, 300.0, 426.43},  // the start clamps the lower side
      {300.0, 1700.0, 300.0, 2000.0, 300.0, 2000.0},  // the whole spectrum stays as it is
      {415.0, 70.0, 300.0, std::nullopt, 399.999, 485.0},  // no end: the shown end is the bound
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    expectRange(Zoom::zoomedOut(c.x, c.width, c.start, c.end), c.from, c.to);
  }
  // A step out undoes a step in to within 0.01 % of the width.
  const Zoom::XRange in = Zoom::zoomedIn(400.0, 100.0, 0.0);
  const Zoom::XRange back = Zoom::zoomedOut(in.from, in.to - in.from, 0.0, 5000.0);
  EXPECT_NEAR(back.to - back.from, 100.0, 0.01);
}

TEST(SpectrumZoomSteps, ScrollSliderSpansTheSpectrumAndSitsAtTheMiddle) {
  EXPECT_EQ(Zoom::scrollSlider(400.0, 100.0, 300.0, 2000.0, 0.5), (Zoom::SliderSetting{300.0, 2000.0, 450.0F}));
  // A spectrum of one x: the uncertainty on both sides.
  EXPECT_EQ(Zoom::scrollSlider(499.0, 2.0, 500.0, 500.0, 0.25), (Zoom::SliderSetting{499.75, 500.25, 500.0F}));
}

TEST(SpectrumZoomSteps, PinchLowerLimitIsZeroNearZero) {
  EXPECT_EQ(Zoom::pinchLowerLimit(100.0, 25.0), 0.0);  // 5 x 25 = 125 > 100
  EXPECT_EQ(Zoom::pinchLowerLimit(300.0, 25.0), 300.0);
  EXPECT_EQ(Zoom::pinchLowerLimit(125.0, 25.0), 125.0);
}

TEST(SpectrumZoomSteps, PinchBoundsScaleXAboutTheFingers) {
  const Rect doubled = Zoom::pinchBounds(700.0, 300.0, 350.0, 1.0);
  EXPECT_EQ(doubled, (Rect{175.0, 0.0, 350.0, 300.0}));
  EXPECT_EQ(Zoom::pinchBounds(700.0, 300.0, 350.0, 0.0), (Rect{0.0, 0.0, 700.0, 300.0}));
  // At -1 and below the scale stops at 0.05: finite bounds of positive width.
  for (const double magnification : {-1.0, -3.0}) {
    const Rect bounds = Zoom::pinchBounds(700.0, 300.0, 350.0, magnification);
    EXPECT_TRUE(std::isfinite(bounds.x)) << magnification;
    EXPECT_DOUBLE_EQ(bounds.width, 700.0 / Zoom::smallestPinchScale) << magnification;
  }
  EXPECT_DOUBLE_EQ(Zoom::pinchBounds(700.0, 300.0, 0.0, 100.0).width, 700.0 / Zoom::largestPinchScale);
}

TEST(SpectrumZoomSteps, PinchedRangeFollowsTheBoundsWithinTheSpectrum) {
  const Rect shown{400.0, 0.0, 100.0, 50.0};
  struct Case {
    const char* what;
    double magnification, lowerLimit, end, from, to;
  };
  const Case cases[] = {
      {"in about the middle", 1.0, 300.0, 2000.0, 425.0, 475.0},
      {"out beyond the lower limit", -0.9, 300.0, 2000.0, 300.0, 1300.0},
      {"out beyond the end", -0.9, 0.0, 800.0, 0.0, 800.0},
      {"out from zero", -0.5, 0.0, 2000.0, 350.0, 550.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Rect bounds = Zoom::pinchBounds(700.0, 300.0, 350.0, c.magnification);
    expectRange(Zoom::pinchedRange(bounds, 700.0, shown, c.lowerLimit, c.end), c.from, c.to);
  }
}

TEST(IonChromatogramRanges, RangesOfPathRegionsInOrder) {
  using IonChromatogramRanges::SelectedRegion;
  const SelectedRegion first{true, Rect{400.0, -2.0, 2.0, 4.0}};
  const SelectedRegion second{true, Rect{500.0, -2.0, 3.0, 4.0}};
  const SelectedRegion text{true, std::nullopt};
  EXPECT_EQ(IonChromatogramRanges::rangesOfRegions({first, second}), (std::vector<Interval>{{400.0, 2.0}, {500.0, 3.0}}));
  EXPECT_EQ(IonChromatogramRanges::rangesOfRegions({second, text, first}),
            (std::vector<Interval>{{500.0, 3.0}, {400.0, 2.0}}));
  EXPECT_EQ(IonChromatogramRanges::rangesOfRegions({text}), std::vector<Interval>{});
  EXPECT_EQ(IonChromatogramRanges::rangesOfRegions({first, SelectedRegion{false, std::nullopt}}), std::nullopt);
}

}  // namespace
}  // namespace tessivane::testing
