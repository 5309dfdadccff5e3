/*
 * Converts between a map's intensities and its staining controls, and lays those controls out.
 * Intensities pass through log1p to become slider limits, and a slider value returns through expm1
 * as a staining interval, so the two functions must stay inverse to each other. Typed field values
 * skip the logarithm and are only limited and ordered. The remaining functions are plain geometry
 * on the sizes they are given.
 */
#include "tessivane/displays/chromatogram/rules/StainingControls.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace tessivane {
namespace {

constexpr double fullStainingExponent = 0.8;
constexpr double smallestStainingGap = 1.0;
constexpr double largestDecimalLowerValue = 9999.0;
constexpr double shownAboveHeight = 60.0;
constexpr double shownAfterResizeAboveHeight = 50.0;

constexpr double sliderX = 6.0;
constexpr double sliderWidth = 32.0;
constexpr double sliderMargin = 14.0;
constexpr double smallestSliderHeight = 33.0;
constexpr double fieldWidth = 38.0;
constexpr double fieldHeight = 12.0;

double atLeastOne(std::optional<double> intensity) { return std::max(1.0, intensity.value_or(0.0)); }

}  // namespace

SliderLimits stainingSliderLimits(std::optional<double> intensityMin, std::optional<double> intensityMax) {
  // A negative minimum counts as 0, since log1p has no finite value at -1 or below.
  const double minimum = std::log1p(std::max(0.0, intensityMin.value_or(0.0)));
  const double maximum = std::log1p(atLeastOne(intensityMax));
  // A minimum above the maximum is lowered to it, so the limits are never inverted.
  return SliderLimits{std::min(minimum, maximum), maximum};
}

double startingFullStaining(std::optional<double> intensityMax) {
  return std::pow(atLeastOne(intensityMax), fullStainingExponent);
}

double startingOverlayFullStaining(std::optional<double> intensityMax) {
  // The added 1 shows most at small maxima: with no intensity an overlay starts at 2^0.8, about
  // 1.74, where startingFullStaining gives 1.
  return std::pow(atLeastOne(intensityMax) + 1.0, fullStainingExponent);
}

Interval stainingIntervalOfSlider(double value, SliderLimits limits, bool option) {
  const double low = option ? value : limits.minimum;
  const double high = option ? limits.maximum : value;
  // expm1 undoes the log1p of the limits. With limits 0 to ln(101) and value ln(11), the interval
  // starts at 0 and is 10 wide; with Option it starts at 10 and is 90 wide.
  const double lower = std::expm1(low);
  return Interval{lower, std::max(1.0, std::expm1(high) - lower)};
}

StainingFieldValues clampedStainingFields(StainingFieldValues typed, double intensityMin, double intensityMax) {
  // NaN has to be replaced first: comparisons with it are false, so it would pass through the
  // limits and the swap below.
  double upper = std::isnan(typed.upper) ? intensityMax : typed.upper;
  double lower = std::isnan(typed.lower) ? intensityMin : typed.lower;
  if (upper > intensityMax) upper = intensityMax;
  if (lower < intensityMin) lower = intensityMin;
  if (lower > upper) std::swap(lower, upper);
  // Comes after the swap, so that the smaller value stays put and the larger gives way: 5 and 5.4
  // become 5 and 6.
  if (lower + smallestStainingGap > upper) upper = lower + smallestStainingGap;
  return StainingFieldValues{upper, lower};
}

bool lowerStainingFieldIsScientific(double lower) { return lower > largestDecimalLowerValue; }

double correctedSliderHeight(double width, double height) { return height < width ? width + 2.0 : height; }

std::optional<Rect> sliderValueLabelFrame(const SliderLabelPlacement& placement) {
  const Rect& bounds = placement.sliderBounds;
  // Equal limits would make the division below one by zero; raising the maximum by 1 puts a value
  // at the minimum at the bottom of the travel.
  const double maximum = placement.maximum == placement.minimum ? placement.maximum + 1.0 : placement.maximum;
  const double knob = placement.knobThickness;
  const double value = static_cast<float>(placement.value);
  // The knob travels the height less its own thickness: with height 100, knob 20 and the value
  // halfway, the position is 40 above bounds.y.
  const double position = (value - placement.minimum) / (maximum - placement.minimum) * (bounds.height - knob) + bounds.y;
  // Continuing that example with bounds.y 0 and a label 12 high, the label's y is 40 + 6 - 10 - 13
  // = 23 with Option and 40 + 18 + 10 + 2 = 70 without.
  const double y = placement.option ? position + 0.5 * placement.labelHeight - 0.5 * knob - 13.0
                                    : position + 1.5 * placement.labelHeight + 0.5 * knob + 2.0;
  const double x = std::round(std::max(0.0, 0.5 * bounds.width - 0.5 * placement.labelWidth));
  const Rect frame{x, std::round(y), placement.labelWidth, placement.labelHeight};
  if (!rectContainsRect(bounds, frame)) return std::nullopt;
  return frame;
}

MapViewControlFrames mapViewControlFrames(double viewHeight) {
  const double sliderHeight = std::max(smallestSliderHeight, viewHeight - 2.0 * sliderMargin);
  const Rect slider{sliderX, sliderMargin, sliderWidth, sliderHeight};
  // The field is wider than the slider, so centring puts it at 6 + 16 - 19 = 3.
  const double fieldX = slider.x + 0.5 * slider.width - 0.5 * fieldWidth;
  return MapViewControlFrames{.slider = slider,
                              .upperField = Rect{fieldX, slider.maxY(), fieldWidth, fieldHeight},
                              .lowerField = Rect{fieldX, slider.y - fieldHeight, fieldWidth, fieldHeight},
                              .shown = viewHeight > shownAboveHeight};
}

// Has its own threshold, lower than that of mapViewControlFrames: at a height of 55 this is true
// while shown is false.
bool stainingControlsShowAfterLiveResize(double viewHeight) { return viewHeight > shownAfterResizeAboveHeight; }

DataToViewMap dataToViewMap(const Rect& dataBounds, const Rect& viewBounds) {
  const auto axis = [](double dataOrigin, double dataExtent, double viewOrigin, double viewExtent) {
    const double scale = dataExtent > 0.0 ? viewExtent / dataExtent : 1.0;
    // The offset makes the data origin land on the view origin: data 400 to 800 on a view 0 to 200
    // gives scale 0.5 and offset -200, so 600 falls on 100.
    return AxisMap{scale, viewOrigin - scale * dataOrigin};
  };
  return DataToViewMap{axis(dataBounds.x, dataBounds.width, viewBounds.x, viewBounds.width),
                       axis(dataBounds.y, dataBounds.height, viewBounds.y, viewBounds.height)};
}

}  // namespace tessivane
