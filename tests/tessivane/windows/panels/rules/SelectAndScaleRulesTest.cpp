// The select-and-scale sheet's arithmetic: bounds put in order, the magnifier of the range, the
// amplification slider's limit, and the zoom slider's start value and widths.
#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <vector>

#include "tessivane/windows/panels/rules/SelectAndScaleRules.h"

namespace tessivane {
namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();

TEST(SelectAndScaleRules, BoundsAreOrderedAndEqualOrUnusableBoundsGiveNoRange) {
  EXPECT_EQ(orderedSelectionRange(820.5, 810.0), (OrderedRange{810.0, 820.5, true}));
  EXPECT_EQ(orderedSelectionRange(810.0, 820.5), (OrderedRange{810.0, 820.5, false}));
  for (auto [a, b] : {std::pair{500.0, 500.0}, {nan, 500.0}, {500.0, nan}, {infinity, 500.0}}) {
    EXPECT_EQ(orderedSelectionRange(a, b), std::nullopt) << a << " " << b;
  }
}

TEST(SelectAndScaleRules, TheMagnifierSpansTheRangeAboveItsBase) {
  const OrderedRange range{810.0, 820.5, true};
  EXPECT_EQ(selectionMagnifier(range, 4.0, 120.0), (Rect{810.0, 120.0, 10.5, 4.0}));
  EXPECT_EQ(selectionMagnifier(range, 0.5, 0.0), (Rect{810.0, 0.0, 10.5, 0.5}));
  // A factor of 1 magnifies nothing; 0, negative and not-a-number factors are refused.
  for (double factor : {1.0, 0.0, -2.0, nan, infinity}) {
    EXPECT_EQ(selectionMagnifier(range, factor, 120.0), std::nullopt) << factor;
  }
}

TEST(SelectAndScaleRules, TheAmplificationLimitIsThreeTimesTheFactorReachingTheTop) {
  // Mean peak 300, mean base 100, top 1100: the peak touches the top at factor 5.
  const std::vector<MagnifiedPeak> peaks{{200.0, 50.0}, {400.0, 150.0}};
  EXPECT_DOUBLE_EQ(*amplificationMaximum(1100.0, peaks), 15.0);
  EXPECT_EQ(amplificationMaximum(1100.0, {}), std::nullopt);
  const std::vector<MagnifiedPeak> flat{{100.0, 100.0}};
  EXPECT_EQ(amplificationMaximum(1100.0, flat), std::nullopt);
}

TEST(SelectAndScaleRules, TheZoomSliderStartsAtTheShownWidthWithinItsRange) {
  struct Case {
    const char* name;
    double span;
    double shown;
    double expected;
  };
  const Case cases[] = {
      {"whole spectrum shown", 100.0, 100.0, 1.0},
      {"half shown", 100.0, 50.0, 51.0},
      {"one unit shown", 100.0, 1.0, 100.0},
      {"narrower than one unit: clamped", 100.0, 0.2, 100.0},
      {"wider than the spectrum: clamped", 100.0, 150.0, 1.0},
      {"span of exactly one unit", 1.0, 0.5, 1.0},
      {"span below one unit", 0.5, 0.5, 0.5},
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(zoomSliderStartValue(c.span, c.shown), c.expected) << c.name;
  }
}

TEST(SelectAndScaleRules, TheZoomSliderRunsFromTheWholeSpectrumToOneUnit) {
  EXPECT_DOUBLE_EQ(zoomWidth(100.0, 1.0), 100.0);
  EXPECT_DOUBLE_EQ(zoomWidth(100.0, 51.0), 50.0);
  EXPECT_DOUBLE_EQ(zoomWidth(100.0, 100.0), 1.0);
  // The start value reproduces the shown width.
  EXPECT_DOUBLE_EQ(zoomWidth(250.0, zoomSliderStartValue(250.0, 40.0)), 40.0);
}

}  // namespace
}  // namespace tessivane
