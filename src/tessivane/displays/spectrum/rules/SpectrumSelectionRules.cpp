/*
 * Turns drag points, intensities and slider values into rectangles and ranges, each function
 * working from its arguments alone. For a selection band, bandHalfHeight supplies the height that
 * bandRect takes. The axis bands stay in view points and boundsFromZero in data coordinates, so
 * their results must not be mixed.
 */
#include "tessivane/displays/spectrum/rules/SpectrumSelectionRules.h"

#include <algorithm>
#include <cmath>

namespace tessivane::SpectrumSelectionRules {

namespace {

constexpr double axisBandInset = 2.0;

double magnitudeOrZero(double value) { return std::isfinite(value) ? std::abs(value) : 0.0; }

}  // namespace

double bandHalfHeight(double yMin, double yMaxForDrawing) {
  // The floor of 1 keeps a band visible in a flat or empty spectrum. Intensities from -20 to 500
  // give 500, which bandRect stretches to -1000 to 1000.
  return std::max({1.0, magnitudeOrZero(yMin), magnitudeOrZero(yMaxForDrawing)});
}

Rect bandRect(double x1, double x2, double halfHeight) {
  const double lower = std::min(x1, x2);
  return Rect{lower, -2.0 * halfHeight, std::max(x1, x2) - lower, 4.0 * halfHeight};
}

Rect rectSpanning(Point a, Point b) {
  return Rect{std::min(a.x, b.x), std::min(a.y, b.y), std::abs(a.x - b.x), std::abs(a.y - b.y)};
}

Rect xAxisBand(double anchorX, double currentX, const Rect& xAxisRegion) {
  const double bottom = xAxisRegion.y + 0.5 * xAxisRegion.height;
  return Rect{std::min(anchorX, currentX), bottom, std::abs(anchorX - currentX),
              xAxisRegion.maxY() - axisBandInset - bottom};
}

Rect yAxisBand(double anchorY, double currentY, const Rect& yAxisRegion) {
  const double left = yAxisRegion.x + 0.5 * yAxisRegion.width;
  return Rect{left, std::min(anchorY, currentY), yAxisRegion.maxX() - axisBandInset - left, std::abs(anchorY - currentY)};
}

Rect boundsFromZero(const Rect& fitted) {
  const double top = fitted.maxY();
  // A range from -30 to 10 has height 40 and becomes -40 to 10.
  if (std::abs(fitted.y) > std::abs(top)) return Rect{fitted.x, -fitted.height, fitted.width, top + fitted.height};
  return Rect{fitted.x, 0.0, fitted.width, top};
}

std::optional<XRange> scaledXRange(double width, double centre) {
  // The negated comparison also catches a width that is not a number.
  if (!(width > 0.0) || !std::isfinite(width) || !std::isfinite(centre)) return std::nullopt;
  return XRange{centre - width / 2.0, centre + width / 2.0};
}

XRange shiftedXRange(double sliderValue, double width) { return XRange{sliderValue - width / 2.0, sliderValue + width / 2.0}; }

}  // namespace tessivane::SpectrumSelectionRules
