// Tests of the staining controls' arithmetic: the slider's logarithmic scale, the typed bounds kept
// sound, the value label at the knob, the controls' frames and the data-to-view map.
#include <cmath>
#include <limits>
#include <optional>

#include <gtest/gtest.h>

#include "tessivane/displays/chromatogram/rules/StainingControls.h"

namespace tessivane::testing {
namespace {

// Checks the arithmetic behind the staining controls. Intensities become slider values through the
// logarithm of one plus the intensity, and the slider's position is turned back into a staining
// interval of start and length. Typed bounds take another path, in which they are clamped, ordered
// and spread before use. The remaining tests cover geometry: slider height, value label, control
// frames and the scaling of data onto the view. The constant stands for a field that holds no
// number.
constexpr double untyped = std::numeric_limits<double>::quiet_NaN();

// Without intensities the range runs from 0 to log 2, as if they went from 0 to 1, so the slider
// never gets an empty range.
TEST(StainingControls, TheSliderWorksOnTheLogarithmOfOnePlusTheIntensityFromTheStart) {
  const SliderLimits limits = stainingSliderLimits(10.0, 1000.0);
  EXPECT_DOUBLE_EQ(limits.minimum, std::log(11.0));
  EXPECT_DOUBLE_EQ(limits.maximum, std::log(1001.0));
  const SliderLimits none = stainingSliderLimits(std::nullopt, std::nullopt);
  EXPECT_DOUBLE_EQ(none.minimum, 0.0);
  EXPECT_DOUBLE_EQ(none.maximum, std::log(2.0));

  // Full staining starts at the maximum to the power 0.8, but not below 1: 0.5 would give about
  // 0.57 and is raised. The overlay adds one to the maximum first.
  EXPECT_DOUBLE_EQ(startingFullStaining(1000.0), std::pow(1000.0, 0.8));
  EXPECT_DOUBLE_EQ(startingFullStaining(0.5), 1.0);
  EXPECT_DOUBLE_EQ(startingOverlayFullStaining(1000.0), std::pow(1001.0, 0.8));
}

TEST(StainingControls, DraggingMovesFullStainingAndOptionDraggingTheWhiteBound) {
  // These are the limits that intensities from 10 to 1000 give, so the expected intervals can be
  // read in intensities.
  const SliderLimits limits{std::log(11.0), std::log(1001.0)};
  struct Case {
    const char* what;
    double value;
    bool option;
    Interval interval;
  };
  // Without option the start stays at 10 and the knob sets the end, 500 - 10 = 490. With option
  // the knob sets the start and the end stays at 1000. At the minimum the length would be 0 and is
  // raised to 1.
  const Case cases[] = {
      {"full staining at 500", std::log(501.0), false, {10, 490}},
      {"option: white up to 100, full staining at the maximum", std::log(101.0), true, {100, 900}},
      {"knob at the minimum: width at least 1", std::log(11.0), false, {10, 1}},
  };
  for (const Case& c : cases) {
    const Interval interval = stainingIntervalOfSlider(c.value, limits, c.option);
    EXPECT_NEAR(interval.location, c.interval.location, 1e-9) << c.what;
    EXPECT_NEAR(interval.length, c.interval.length, 1e-9) << c.what;
  }
}

// Values are listed upper first. The gap is applied after clamping, which is why two bounds of
// 1000 end as 1001 and 1000.
TEST(StainingControls, TypedBoundsAreClampedOrderedAndKeptApart) {
  struct Case {
    const char* what;
    StainingFieldValues typed;
    StainingFieldValues kept;
  };
  // The map's intensities run from 10 to 1000.
  const Case cases[] = {
      {"upper above the maximum", {5000, 100}, {1000, 100}},
      {"lower below the minimum", {800, 2}, {800, 10}},
      {"lower above upper: exchanged", {200, 700}, {700, 200}},
      {"less than 1 apart", {500.5, 500}, {501, 500}},
      {"the gap may lift the upper bound above the maximum", {1000, 1000}, {1001, 1000}},
      {"not a number takes the map's bound", {untyped, untyped}, {1000, 10}},
  };
  for (const Case& c : cases) {
    // NaN compares false with everything, so a plain minimum and maximum could let it through; it
    // has to be replaced by the map's bound explicitly.
    const StainingFieldValues kept = clampedStainingFields(c.typed, 10, 1000);
    EXPECT_DOUBLE_EQ(kept.upper, c.kept.upper) << c.what;
    EXPECT_DOUBLE_EQ(kept.lower, c.kept.lower) << c.what;
  }
  EXPECT_TRUE(lowerStainingFieldIsScientific(10000));
  EXPECT_FALSE(lowerStainingFieldIsScientific(9999));
}

TEST(StainingControls, TheSliderIsTallerThanWideAndItsLabelFollowsTheKnobInsideItsBounds) {
  struct SizeCase {
    double width, height, corrected;
  };
  // A height below the width becomes the width plus 2, so 49 under a width of 50 gives 52. An
  // equal height is kept.
  for (const SizeCase& c : {SizeCase{40, 20, 42}, SizeCase{50, 49, 52}, SizeCase{32, 200, 200}, SizeCase{30, 30, 30}})
    EXPECT_EQ(correctedSliderHeight(c.width, c.height), c.corrected) << c.width << " x " << c.height;

  struct LabelCase {
    const char* what;
    SliderLabelPlacement placement;
    std::optional<Rect> frame;
  };
  const Rect tall{0, 0, 32, 200};
  // The knob travels 200 - 20 = 180 points, so at one half it spans 90 to 110. The label starts 10
  // above it at 120, or with option ends 5 below it at 85. On the short slider the label would
  // start at 50, above the top at 40, and is dropped.
  const LabelCase cases[] = {
      {"above the knob", {.sliderBounds = tall, .knobThickness = 20, .value = 0.5, .minimum = 0, .maximum = 1},
       Rect{1, 120, 30, 12}},
      {"with option below the knob",
       {.sliderBounds = tall, .knobThickness = 20, .value = 0.5, .minimum = 0, .maximum = 1, .option = true},
       Rect{1, 73, 30, 12}},
      {"knob at the top of a short slider: hidden",
       {.sliderBounds = {0, 0, 32, 40}, .knobThickness = 20, .value = 1, .minimum = 0, .maximum = 1},
       std::nullopt},
      {"minimum equal to maximum: as if one higher",
       {.sliderBounds = tall, .knobThickness = 20, .value = 5, .minimum = 5, .maximum = 5}, Rect{1, 30, 30, 12}},
  };
  for (const LabelCase& c : cases) EXPECT_EQ(sliderValueLabelFrame(c.placement), c.frame) << c.what;
}

// The two limits differ: controls appear above 60 points, but after a live resize above 50 is
// enough.
TEST(StainingControls, ControlsShowAboveSixtyPointsAndSitAlongTheLeftEdge) {
  struct Case {
    double height;
    bool shown;
    bool shownAfterResize;
  };
  for (const Case& c : {Case{50, false, false}, Case{51, false, true}, Case{60, false, true}, Case{61, true, true}}) {
    EXPECT_EQ(mapViewControlFrames(c.height).shown, c.shown) << c.height;
    EXPECT_EQ(stainingControlsShowAfterLiveResize(c.height), c.shownAfterResize) << c.height;
  }
  const MapViewControlFrames frames = mapViewControlFrames(300);
  // The slider leaves 14 points at each end for a field: 14 + 272 = 286, where the upper field
  // begins.
  EXPECT_EQ(frames.slider, (Rect{6, 14, 32, 272}));
  EXPECT_EQ(frames.upperField, (Rect{3, 286, 38, 12}));
  EXPECT_EQ(frames.lowerField, (Rect{3, 2, 38, 12}));
  EXPECT_EQ(mapViewControlFrames(40).slider.height, 33) << "never below 33 points";
}

TEST(StainingControls, TheDataToViewMapPutsTheDataRectangleOntoTheBounds) {
  // A view coordinate is data times scale plus offset: 400 * 4 - 1600 = 0 and 600 * 4 - 1600 =
  // 800. Without a width the scale would be a division by zero.
  const DataToViewMap map = dataToViewMap(Rect{400, 10, 200, 50}, Rect{0, 0, 800, 100});
  EXPECT_DOUBLE_EQ(map.x.scale, 4.0);
  EXPECT_DOUBLE_EQ(map.x.offset, -1600.0);
  EXPECT_DOUBLE_EQ(map.y.scale, 2.0);
  EXPECT_DOUBLE_EQ(map.y.offset, -20.0);
  const DataToViewMap flat = dataToViewMap(Rect{400, 10, 0, 50}, Rect{0, 0, 800, 100});
  EXPECT_DOUBLE_EQ(flat.x.scale, 1.0) << "no data width keeps the scale 1";
}

}  // namespace
}  // namespace tessivane::testing
