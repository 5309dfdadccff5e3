/*
 * Does the calculations behind the chromatogram pane's traces as free functions without shared
 * state. Input that is missing or not finite is mostly replaced by a fallback, such as the run's
 * time span or the start of the m/z grid, instead of being reported as an error.
 */
#include "tessivane/displays/chromatogram/rules/ChromatogramTraceRules.h"

#include <algorithm>
#include <cmath>

#include "platform/text/NumberFormatting.h"
#include "platform/text/NumberParsing.h"

namespace tessivane {

Interval reconstructionTimeRange(std::optional<double> timePoint, double widthOfChromatogram, Interval timeSpan,
                                 bool widenOpenSpan) {
  if (!timePoint || !std::isfinite(*timePoint)) {
    // timeSpan is passed by value, so only the answer is widened, not the caller's span.
    if (widenOpenSpan) timeSpan.length += openTimeSpanMargin;
    return timeSpan;
  }
  // The negated comparison also catches a width that is not a number.
  if (!(widthOfChromatogram > 0.0) || !std::isfinite(widthOfChromatogram)) return timeSpan;
  const double half = widthOfChromatogram / 2.0;
  // With a width of 4, time 10 gives 8 to 12. Time 1 gives 0 to 4: the start is held at 0 but the
  // full width is kept.
  return Interval{half <= *timePoint ? *timePoint - half : 0.0, widthOfChromatogram};
}

std::vector<Interval> sortedMzWindows(std::vector<Interval> windows) {
  std::stable_sort(windows.begin(), windows.end(),
                   [](const Interval& a, const Interval& b) { return a.location < b.location; });
  return windows;
}

std::string selectionInfoOfWindows(std::span<const Interval> windows) {
  std::string info;
  for (const Interval& window : windows) {
    if (!info.empty()) info += "; ";
    // A window from 500 with length 0.5 reads 500.25±0.25.
    const double half = window.length / 2.0;
    info += formatFixed(window.location + half, 2) + "\u00b1" + formatFixed(half, 2);
  }
  return info;
}

double panelFieldValue(std::string_view text) {
  const double value = leadingDouble(text);
  return std::isfinite(value) ? value : 0.0;
}

MzRange panelMzRangeFromFields(const PanelFields& fields, double gridStart, std::optional<Interval> extensionOfPeak) {
  // A usable peak extension overrides both typed limits. One that starts at 0 counts as none, and
  // the fields are read instead.
  if (extensionOfPeak && extensionOfPeak->location != 0.0 && std::isfinite(extensionOfPeak->location) &&
      std::isfinite(extensionOfPeak->length))
    return MzRange{extensionOfPeak->location, extensionOfPeak->location + extensionOfPeak->length};
  double lower = panelFieldValue(fields.lowerMz);
  if (lower == 0.0 && fields.lowerMz.empty()) lower = gridStart;
  lower = std::max(gridStart, lower);
  double upper = panelFieldValue(fields.upperMz);
  if (upper == 0.0 && fields.upperMz.empty()) upper = lower + panelMinimumWidth;
  upper = std::max(gridStart, upper);
  // Limits that are equal or reversed give the minimum width above the lower one: with a grid from
  // 100, 500 and 400 become 500 to 500.1.
  if (lower >= upper) upper = lower + panelMinimumWidth;
  return MzRange{lower, upper};
}

std::vector<XYPoint> emptyPanelTracePoints(std::optional<double> firstTime, std::optional<double> lastTime) {
  double start = 0.0;
  double end = 1.0;
  if (firstTime && lastTime && std::isfinite(*firstTime) && std::isfinite(*lastTime)) {
    start = std::min(*firstTime, *lastTime);
    end = std::max(*firstTime, *lastTime);
    if (end == start) end = start + 1.0;
  }
  // For a run from 0 to 60 the inset is 0.6, so the inner points lie at 0.6 and 59.4.
  const double inset = 0.01 * (end - start);
  return {{start, 1.0}, {start + inset, 0.001}, {end - inset, 0.001}, {end, 1.0}};
}

Rect linkBandRect(double start, double width, const Rect& shown, double minimumWidth) {
  const double end = start + width;
  // Start 10, width 1 and minimum 3 have their middle at 10.5, so the band runs from 9 to 12.
  const double x = minimumWidth > width ? 0.5 * start + 0.5 * end - 0.5 * minimumWidth : start;
  return Rect{x, shown.y, std::max(minimumWidth, width), shown.height};
}

Rect timeBandRect(double start, double end, const Rect& shown, double minimumWidth) {
  return linkBandRect(start, std::max(end, start) - start, shown, minimumWidth);
}

}  // namespace tessivane
