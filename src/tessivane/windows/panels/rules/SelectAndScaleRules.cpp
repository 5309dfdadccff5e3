/*
 * Computes the selection range, magnifier, amplification limit and zoom values from plain numbers,
 * keeping no state. Input that allows no range, magnifier or limit yields an empty optional, while
 * the zoom start falls back on a slider value. zoomSliderStartValue and zoomWidth are the two
 * directions of one linear map, so a change to one needs the matching change to the other.
 */
#include "tessivane/windows/panels/rules/SelectAndScaleRules.h"

#include <algorithm>
#include <cmath>

#include "tessivane/displays/spectrum/rules/Magnifiers.h"

namespace tessivane {
namespace {

// Slider steps between the whole spectrum and one m/z unit.
constexpr double zoomSliderSteps = zoomSliderMaximum - zoomSliderMinimum;

}  // namespace

std::optional<OrderedRange> orderedSelectionRange(double bound1, double bound2) {
  if (!std::isfinite(bound1) || !std::isfinite(bound2) || bound1 == bound2) return std::nullopt;
  if (bound1 > bound2) return OrderedRange{bound2, bound1, true};
  return OrderedRange{bound1, bound2, false};
}

bool isUsableAmplification(double factor) {
  return std::isfinite(factor) && factor > 0.0;
}

std::optional<Rect> selectionMagnifier(const OrderedRange& range, double factor, double base) {
  if (!isUsableAmplification(factor) || factor == 1.0) return std::nullopt;
  return makeMagnifier(range.lo, range.hi, std::isfinite(base) ? base : 0.0, factor);
}

std::optional<double> amplificationMaximum(double top, std::span<const MagnifiedPeak> peaks) {
  if (peaks.empty()) return std::nullopt;
  double peakSum = 0.0;
  double baseSum = 0.0;
  for (const MagnifiedPeak& peak : peaks) {
    peakSum += peak.peak;
    baseSum += peak.base;
  }
  const double count = static_cast<double>(peaks.size());
  const double meanPeak = peakSum / count;
  const double meanBase = baseSum / count;
  // Written as a negation so that NaN means are refused too; it also keeps the divisor below
  // positive.
  if (!(meanPeak > meanBase)) return std::nullopt;
  // Top 100, mean peak 30 and mean base 10 give 90 * 3 / 20 = 13.5.
  const double maximum = (top - meanBase) * 3.0 / (meanPeak - meanBase);
  if (!std::isfinite(maximum)) return std::nullopt;
  return maximum;
}

double zoomSliderStartValue(double span, double shownWidth) {
  if (!std::isfinite(span) || !std::isfinite(shownWidth)) return zoomSliderMinimum;
  if (span < 1.0) return zoomSliderValueOfNarrowSpectrum;
  if (span == 1.0) return zoomSliderMinimum;
  // The cases above leave span - 1 positive. For a span of 100, showing 100 gives 1 and showing 1
  // gives 100.
  const double value = zoomSliderMinimum + zoomSliderSteps * (span - shownWidth) / (span - 1.0);
  return std::clamp(value, zoomSliderMinimum, zoomSliderMaximum);
}

double zoomWidth(double span, double sliderValue) {
  // Span 100 at slider value 50 shows 100 - 49 * 99 / 99 = 51.
  return span - (sliderValue - zoomSliderMinimum) * (span - 1.0) / zoomSliderSteps;
}

}  // namespace tessivane
