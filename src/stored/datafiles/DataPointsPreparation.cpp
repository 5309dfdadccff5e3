// DataPointsPreparation - the points the data points writer stores for given x and y values.
#include "stored/datafiles/DataPointsPreparation.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

namespace tessivane {
namespace {

bool isFinitePoint(const XYPoint& point) {
  return std::isfinite(point.x) && std::isfinite(point.y);
}

// Pairs the values by position and ignores the tail of the longer array. Removing NaN here also
// matters for sortByX, whose comparison gives no valid order with NaN among the x values.
std::vector<XYPoint> finitePoints(std::span<const double> xValues, std::span<const double> yValues) {
  const std::size_t count = std::min(xValues.size(), yValues.size());
  std::vector<XYPoint> points;
  points.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    const XYPoint point{xValues[i], yValues[i]};
    if (isFinitePoint(point)) points.push_back(point);
  }
  return points;
}

void sortByX(std::vector<XYPoint>& points) {
  auto byX = [](const XYPoint& a, const XYPoint& b) { return a.x < b.x; };
  // Input already in order costs one pass and no sort. The sort may reorder points of equal x,
  // which is harmless because the merge keeps only their largest intensity.
  if (!std::ranges::is_sorted(points, byX)) std::ranges::sort(points, byX);
}

// Keeps the last point of each run of equal x, carrying the run's largest intensity; drops
// exact zeros (after the merge) unless they are kept.
void mergeEqualXAndDropZeros(std::vector<XYPoint>& points, ZeroIntensityPoints zeroIntensityPoints) {
  const bool dropZeros = zeroIntensityPoints == ZeroIntensityPoints::dropped;
  std::size_t kept = 0;
  for (std::size_t i = 0; i < points.size(); ++i) {
    const bool lastOfRun = i + 1 == points.size() || points[i].x != points[i + 1].x;
    if (!lastOfRun) {
      // The largest intensity so far is handed on to the next point of the run: intensities 3, 9,
      // 4 at one x become 9 at the second point, then 9 at the last, which is the one kept.
      points[i + 1].y = std::max(points[i].y, points[i + 1].y);
      continue;
    }
    // Tested only at the end of a run, so a zero sharing its x with an intensity of 2 does not
    // remove that point.
    if (dropZeros && points[i].y == 0.0) continue;
    // kept never exceeds i, so writing in place overwrites only points already dealt with.
    points[kept++] = points[i];
  }
  points.resize(kept);
}

std::vector<XYPoint> cleaned(std::vector<XYPoint> points, ZeroIntensityPoints zeroIntensityPoints) {
  sortByX(points);
  mergeEqualXAndDropZeros(points, zeroIntensityPoints);
  return points;
}

}  // namespace

double lonePointCompanionIntensity() {
  return std::bit_cast<double>(std::uint64_t{0x3824000014000014});
}

std::vector<XYPoint> preparedDataPoints(std::span<const double> xValues, std::span<const double> yValues,
                                        ZeroIntensityPoints zeroIntensityPoints,
                                        std::span<const XYPoint> placeholderPoints) {
  // The placeholder is copied only if the other overload asks for it, which happens before this
  // call returns, so the captured span is still valid.
  return preparedDataPoints(xValues, yValues, zeroIntensityPoints, [placeholderPoints] {
    return std::vector<XYPoint>(placeholderPoints.begin(), placeholderPoints.end());
  });
}

std::vector<XYPoint> preparedDataPoints(std::span<const double> xValues, std::span<const double> yValues,
                                        ZeroIntensityPoints zeroIntensityPoints,
                                        const std::function<std::vector<XYPoint>()>& placeholderPoints) {
  std::vector<XYPoint> points = finitePoints(xValues, yValues);
  // Placeholder points taken here still go through cleaning and can lose their zeros; those taken
  // after it are stored with zeros intact.
  if (points.empty()) points = placeholderPoints();
  points = cleaned(std::move(points), zeroIntensityPoints);
  if (points.empty()) points = placeholderPoints();
  if (points.size() == 1) points.push_back({points.front().x + 1.0, lonePointCompanionIntensity()});
  return points;
}

std::vector<XYPoint> nullSpectrumDataPoints(std::optional<double> firstGridX, std::optional<double> endX) {
  double x0 = 500.0;
  double x1 = 600.0;
  if (firstGridX) {
    x0 = *firstGridX;
    const double e = endX.value_or(0.0);
    // An absent endX counts as 0: with firstGridX 200 it lies below x0, so x1 becomes 700.
    x1 = e < x0 ? x0 + 500.0 : e;
  }
  const double width = x1 - x0;
  // For the default 500 to 600 the x values are 500, 501, 599.9 and 600, in ascending order.
  return {{x0, 1.0}, {x0 + 0.01 * width, 0.001}, {x1 - 0.001 * width, 0.001}, {x1, 1.0}};
}

}  // namespace tessivane
