// The spectrum slider's settings: sliding the displayed centre between the half widths, zooming
// between ten uncertainties and the spectrum's width, following the active pane while idle, and
// input that gives no setting.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

#include "tessivane/windows/collection/rules/SpectrumSliderSetting.h"

namespace tessivane {
namespace {

using namespace SpectrumSliderSetting;

constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
constexpr double infinite = std::numeric_limits<double>::infinity();

SpectrumExtent extent(Rect shown, double startX, double endX, double uncertainty) {
  return SpectrumExtent{.displayedDataBounds = shown, .startX = startX, .endX = endX, .xUncertaintyAtEndX = uncertainty};
}

TEST(SpectrumSliderSetting, SlidingRunsTheCentreBetweenTheHalfWidths) {
  struct Case {
    SpectrumExtent extent;
    std::optional<Setting> expected;
  };
  const Case cases[] = {
      {extent(Rect{400, 0, 200, 10}, 300, 1300, 0.01), Setting{400, 1200, 500}},
      // The whole spectrum shown: one point to slide, widened by the uncertainty at endX.
      {extent(Rect{300, 0, 1000, 10}, 300, 1300, 0.25), Setting{799.75, 800.25, 800}},
      // The centre as the slider holds it, in single precision.
      {extent(Rect{400, 0, 0.2, 1}, 300, 1300, 0.01), Setting{300 + 0.1, 1300 - 0.1, static_cast<double>(static_cast<float>(400 + 0.1))}},
      {extent(Rect{300, 0, 1000, 10}, 300, 1300, 0.0), std::nullopt},  // nothing to widen by
      {extent(Rect{300, 0, 1000, 10}, 300, 1300, notANumber), std::nullopt},
      {extent(Rect{400, 0, 200, 10}, 800, 800, 0.01), std::nullopt},  // a spectrum without width
      {extent(Rect{notANumber, 0, 200, 10}, 300, 1300, 0.01), std::nullopt},
      {extent(Rect{400, 0, infinite, 10}, 300, 1300, 0.01), std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(forSliding(c.extent), c.expected) << c.extent.displayedDataBounds.x;
}

TEST(SpectrumSliderSetting, ZoomingRunsOppositeToTheDisplayedWidth) {
  struct Case {
    SpectrumExtent extent;
    std::optional<Setting> expected;
  };
  const Case cases[] = {
      // range 1000, ten uncertainties 1: from 1 to 1000, at 1 + 1000 - 200.
      {extent(Rect{400, 0, 200, 10}, 300, 1300, 0.1), Setting{1, 1000, 801}},
      // A spectrum narrower than ten uncertainties starts at 0.
      {extent(Rect{300, 0, 5, 10}, 300, 305, 1.0), Setting{0, 5, 0}},
      {extent(Rect{400, 0, 200.3, 10}, 300, 1300, 0.1), Setting{1, 1000, static_cast<double>(static_cast<float>(1.0 + 1000.0 - 200.3))}},
      {extent(Rect{400, 0, 200, 10}, 300, 1300, 0.0), std::nullopt},
      {extent(Rect{400, 0, 200, 10}, 300, 1300, notANumber), std::nullopt},
      {extent(Rect{400, 0, 200, 10}, 1300, 1300, 0.1), std::nullopt},
      {extent(Rect{400, 0, 200, notANumber}, 300, 1300, 0.1), std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(forZooming(c.extent), c.expected) << c.extent.displayedDataBounds.width;
}

TEST(SpectrumSliderSetting, TheIdleSliderFollowsThePaneOrRestsWhenThereIsNothingToSlide) {
  struct Case {
    SpectrumExtent extent;
    double drawingWidth;
    Setting expected;
  };
  const Case cases[] = {
      {extent(Rect{400, 0, 200, 10}, 300, 1300, 0.1), 500, Setting{400, 1200, 500}},
      // Two points of a 400 point drawing are 1 m/z: a slidable range of 1 rests, 1.5 does not.
      {extent(Rect{300, 0, 200, 10}, 300, 501, 0.1), 400, resting},
      {extent(Rect{300, 0, 200, 10}, 300, 501.5, 0.1), 400, Setting{400, 401.5, 400}},
      {extent(Rect{300, 0, 1000, 10}, 300, 1300, 0.1), 500, resting},  // everything shown
      {extent(Rect{400, 0, 200, 10}, 300, 1300, 0.1), 0, resting},     // no drawing
      {extent(Rect{400, 0, 200, 10}, 300, 300, 0.1), 500, resting},
      {extent(Rect{notANumber, 0, 200, 10}, 300, 1300, 0.1), 500, resting},
      {extent(Rect{400, 0, 200, 10}, 300, 1300, 0.1), notANumber, resting},
  };
  for (const Case& c : cases) EXPECT_EQ(following(c.extent, c.drawingWidth), c.expected) << c.extent.endX << " over " << c.drawingWidth;
  EXPECT_EQ(resting, (Setting{0, 1, 0.5}));
}

}  // namespace
}  // namespace tessivane
