/*
 * Holds the range arithmetic as free functions without state: each result depends on the arguments
 * and the header's constants alone. A pinch goes through three of them: pinchScale limits the
 * scale that pinchBounds applies to the pane, and pinchedRange maps those bounds back to data
 * coordinates. The limit it takes as lowerLimit is the kind of value pinchLowerLimit computes.
 */
#include "tessivane/displays/spectrum/rules/SpectrumZoomSteps.h"

#include <algorithm>

namespace tessivane::SpectrumZoomSteps {

XRange zoomedIn(double x, double width, double uncertaintyAtEnd) {
  const double lower = x + zoomInMargin * width;
  double upper = x + width - zoomInMargin * width;
  // With x 100, width 10 and uncertainty 5 the margins leave 101.5 to 108.5, less than 10 wide, so
  // upper moves to 111.5 while lower stays.
  if (upper - lower < 2.0 * uncertaintyAtEnd) upper = lower + 2.0 * uncertaintyAtEnd;
  return XRange{lower, upper};
}

XRange zoomedOut(double x, double width, double startX, std::optional<double> endX) {
  const double end = endX.value_or(x + width);
  return XRange{std::max(startX, x - zoomOutMargin * width), std::min(end, x + width + zoomOutMargin * width)};
}

SliderSetting scrollSlider(double x, double width, double startX, double endX, double uncertaintyAtEnd) {
  SliderSetting setting{startX, endX, static_cast<float>(x + 0.5 * width)};
  if (startX == endX) {
    setting.minimum = startX - uncertaintyAtEnd;
    setting.maximum = endX + uncertaintyAtEnd;
  }
  return setting;
}

double pinchScale(double magnification) { return std::clamp(1.0 + magnification, smallestPinchScale, largestPinchScale); }

Rect pinchBounds(double width, double height, double x0, double magnification) {
  const double scale = pinchScale(magnification);
  // At scale 2, width 400 and x0 100 this gives x 50 and width 200, so x0 still lies a quarter of
  // the way across.
  return Rect{x0 * (1.0 - 1.0 / scale), 0.0, width / scale, height};
}

double pinchLowerLimit(double startX, double uncertaintyAtStart) {
  return startX < lowerLimitUncertainties * uncertaintyAtStart ? 0.0 : startX;
}

XRange pinchedRange(const Rect& bounds, double paneWidth, const Rect& shown, double lowerLimit, double endX) {
  if (paneWidth <= 0.0) return XRange{shown.x, shown.maxX()};
  // Bounds of x 50 and width 200 over a pane of 400 showing 100 to 500 give 150 to 350.
  const double lower = std::max(lowerLimit, shown.x + bounds.x / paneWidth * shown.width);
  double width = bounds.width / paneWidth * shown.width;
  if (lower + width > endX) width = endX - lower;
  return XRange{lower, lower + width};
}

}  // namespace tessivane::SpectrumZoomSteps
