// PeakScan - the peaks of a drawn curve that get automatic labels.
#include "tessivane/displays/graph/rules/PeakScan.h"

#include <algorithm>
#include <cmath>

namespace tessivane {
namespace {

// The last index of the window that starts at start: the points before windowEnd, short of last.
std::size_t windowLastIndex(std::span<const XYPoint> points, std::size_t start, std::size_t last, double windowEnd) {
  std::size_t end = start;
  if (!(windowEnd > points[start].x)) return end;
  while (end + 1 < last && points[end + 1].x < windowEnd) ++end;
  return end;
}

std::size_t highestIn(std::span<const XYPoint> points, std::size_t first, std::size_t lastIncluded) {
  std::size_t highest = first;
  for (std::size_t i = first + 1; i <= lastIncluded; ++i)
    if (points[i].y > points[highest].y) highest = i;
  return highest;
}

}  // namespace

std::vector<std::size_t> labelledPeaks(std::span<const XYPoint> points, double labelWidth) {
  std::vector<std::size_t> peaks;
  if (points.size() < 2) return peaks;
  const std::size_t last = points.size() - 1;
  const double xEnd = points[last].x;
  std::size_t i = 1;
  while (i < last && points[0].x > points[i].x) ++i;
  while (i < last) {
    if (points[i].x >= xEnd) break;
    const double reach = points[i].x + labelWidth;
    const double windowEnd = std::isnan(reach) ? xEnd : std::min(xEnd, reach);
    const std::size_t windowLast = windowLastIndex(points, i, last, windowEnd);
    const std::size_t candidate = highestIn(points, i, windowLast);
    if (points[candidate].y > points[candidate - 1].y && points[candidate].y > points[candidate + 1].y)
      peaks.push_back(candidate);
    // On at the next point: a window that began one further on would pass over a peak that stands
    // right after this window.
    i = windowLast + 1;
  }
  return peaks;
}

std::optional<std::string> peakLabelText(const std::optional<std::string>& xText,
                                         const std::optional<std::string>& yText) {
  if (xText && yText) return "(" + *xText + "; " + *yText + ")";
  if (xText) return xText;
  return yText;
}

}  // namespace tessivane
