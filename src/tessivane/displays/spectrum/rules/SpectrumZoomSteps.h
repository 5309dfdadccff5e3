// SpectrumZoomSteps - the arithmetic of the spectrum pane's zoom steps, its pinch and the scroll
// slider of its strip, in data coordinates (m/z, or minutes in a chromatogram pane). A zoom in keeps
// the middle 70 % of the shown range but no less than twice the x uncertainty; a zoom out widens
// each side by 0.2143 of the width (undoing a zoom in to within 0.01 %) and stays within the
// spectrum. A pinch scales the pane's bounds in x about the fingers while it lasts; its end turns
// the scaled bounds into the new x range.
#pragma once

#include <optional>

#include "tessivane/drawing/rules/Rects.h"

namespace tessivane::SpectrumZoomSteps {

inline constexpr double zoomInMargin = 0.15;
inline constexpr double zoomOutMargin = 0.2143;
// A pinch that ends within this many x uncertainties of zero may go down to zero.
inline constexpr double lowerLimitUncertainties = 5.0;
inline constexpr double defaultEndX = 1.0;
// Outside these a pinch's scale would leave bounds of no size or of negative size.
inline constexpr double smallestPinchScale = 0.05;
inline constexpr double largestPinchScale = 20.0;

struct XRange {
  double from = 0.0;
  double to = 0.0;
  friend bool operator==(const XRange&, const XRange&) = default;
};

// One step into the shown range (x, width): 0.15 of the width off each side, widened upwards to
// twice uncertaintyAtEnd (the x uncertainty at the spectrum's end) when narrower.
XRange zoomedIn(double x, double width, double uncertaintyAtEnd);
// One step out of the shown range: 0.2143 of the width added on each side, clamped to startX and
// endX. A spectrum without an end keeps the shown range's end as its bound.
XRange zoomedOut(double x, double width, double startX, std::optional<double> endX);

struct SliderSetting {
  double minimum = 0.0;
  double maximum = 0.0;
  float value = 0.0F;
  friend bool operator==(const SliderSetting&, const SliderSetting&) = default;
};
// The scroll slider: from the spectrum's start to its end (widened by the uncertainty at the end
// on both sides for a spectrum of one x), its value the middle of the shown range.
SliderSetting scrollSlider(double x, double width, double startX, double endX, double uncertaintyAtEnd);

// The scale of a pinch of magnification (0 for unchanged), kept within the bounds above.
double pinchScale(double magnification);
// The pane's bounds during a pinch: only x scaled, the point x0 (in the pane, from its left edge)
// staying under the fingers.
Rect pinchBounds(double width, double height, double x0, double magnification);
// The lowest x a pinch may reach: zero for a spectrum that starts within five uncertainties of it,
// else its start.
double pinchLowerLimit(double startX, double uncertaintyAtStart);
// The x range the pane shows after a pinch that left bounds over a pane of the given width, which
// showed shown: no lower than lowerLimit, ending at endX at most.
XRange pinchedRange(const Rect& bounds, double paneWidth, const Rect& shown, double lowerLimit, double endX);

}  // namespace tessivane::SpectrumZoomSteps
