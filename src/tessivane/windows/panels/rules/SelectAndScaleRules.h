// SelectAndScaleRules - the arithmetic of the select-and-scale sheet: the m/z range as entered put
// in order, the magnifier of that range, the amplification slider's upper limit, and the m/z zoom
// slider (1: the whole spectrum, 100: one m/z unit wide) with its start value.
#pragma once

#include <optional>
#include <span>

#include "tessivane/drawing/rules/Rects.h"

namespace tessivane {

inline constexpr double zoomSliderMinimum = 1.0;
inline constexpr double zoomSliderMaximum = 100.0;
// The start value for a spectrum narrower than one m/z unit, which the slider shows at its minimum.
inline constexpr double zoomSliderValueOfNarrowSpectrum = 0.5;

struct OrderedRange {
  double lo = 0.0;
  double hi = 0.0;
  bool swapped = false;  // the bounds were entered high first
  friend bool operator==(const OrderedRange&, const OrderedRange&) = default;
};

// The range between two entered bounds; none when they are equal or either is not finite.
std::optional<OrderedRange> orderedSelectionRange(double bound1, double bound2);

// Whether factor is an amplification the sheet applies: finite and above 0.
bool isUsableAmplification(double factor);

// The magnifier of range with factor above base; none for a factor of 1 or one not usable.
std::optional<Rect> selectionMagnifier(const OrderedRange& range, double factor, double base);

// A magnifier's highest drawn intensity and its base.
struct MagnifiedPeak {
  double peak = 0.0;
  double base = 0.0;
};

// Three times the factor that lifts the mean peak to top; none without peaks or when the mean peak
// is not above the mean base.
std::optional<double> amplificationMaximum(double top, std::span<const MagnifiedPeak> peaks);

// The slider value that shows shownWidth of a spectrum span wide, clamped to the slider; a span of
// exactly one m/z unit starts at 1, a narrower one at zoomSliderValueOfNarrowSpectrum.
double zoomSliderStartValue(double span, double shownWidth);

// The m/z width the slider value shows of a spectrum span wide.
double zoomWidth(double span, double sliderValue);

}  // namespace tessivane
