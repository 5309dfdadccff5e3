/*
 * Cuts a sequence of points into overlapping index runs and joins the bounding boxes of those
 * runs. The run list depends on the point count alone, so boundsOfCurveRuns needs runs made for
 * the same points: a list made for more would take subspan past the end.
 */
#include "tessivane/displays/spectrum/rules/CurveRuns.h"

#include <algorithm>

namespace tessivane {
namespace {

// Needs at least one point, as front() on an empty span is undefined; curveRuns meets this by
// making no run with a count of 0.
Rect boundsOfPoints(std::span<const XYPoint> points) {
  double minX = points.front().x, maxX = points.front().x, minY = points.front().y, maxY = points.front().y;
  for (const XYPoint& point : points) {
    minX = std::min(minX, point.x);
    maxX = std::max(maxX, point.x);
    minY = std::min(minY, point.y);
    maxY = std::max(maxY, point.y);
  }
  return Rect{minX, minY, maxX - minX, maxY - minY};
}

}  // namespace

std::vector<CurveRun> curveRuns(std::size_t pointCount) {
  if (pointCount == 0) return {};
  if (pointCount <= pointsPerCurveRun) return {CurveRun{0, pointCount}};
  const std::size_t runCount = (pointCount + pointsPerCurveRun - 1) / pointsPerCurveRun;
  // Both divisions round up: 100 points give 3 runs and a length of 34, hence the runs {0, 34},
  // {33, 35} and {67, 33}.
  const std::size_t length = (pointCount + runCount - 1) / runCount;
  std::vector<CurveRun> runs;
  for (std::size_t start = 0; start < pointCount; start += length) {
    const std::size_t first = start == 0 ? 0 : start - 1;
    const std::size_t end = std::min(start + length, pointCount);
    runs.push_back(CurveRun{first, end - first});
  }
  return runs;
}

Rect boundsOfCurveRuns(std::span<const XYPoint> points, std::span<const CurveRun> runs) {
  if (runs.empty()) return zeroRect;
  if (runs.size() == 1) return boundsOfPoints(points.subspan(runs.front().first, runs.front().count));
  Rect joined = zeroRect;
  for (const CurveRun& run : runs) {
    Rect bounds = boundsOfPoints(points.subspan(run.first, run.count));
    if (bounds.width == 0.0) bounds.width = 1.0;
    if (bounds.height == 0.0) bounds.height = 1.0;
    joined = unionRect(joined, bounds);
  }
  return joined;
}

}  // namespace tessivane
