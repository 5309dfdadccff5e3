// CurveRuns - how a curve's drawn points are split into paths of about 40 points, so that each
// path's bounds and redraw stay small: n points up to 40 make one run; more make runs of
// c = ceil(n / ceil(n / 40)) points from the start (the last takes what is left), each run after
// the first beginning with the last point of the run before it, so that the paths join.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "numerics/XYPoint.h"
#include "tessivane/drawing/rules/Rects.h"

namespace tessivane {

inline constexpr std::size_t pointsPerCurveRun = 40;

struct CurveRun {
  std::size_t first = 0;  // index of the run's first point
  std::size_t count = 0;
  friend bool operator==(const CurveRun&, const CurveRun&) = default;
};

// None for no points.
std::vector<CurveRun> curveRuns(std::size_t pointCount);

// The bounds of the points of each run, joined; with more than one run, a run whose bounds have no
// height or no width counts with 1.0 in its place.
Rect boundsOfCurveRuns(std::span<const XYPoint> points, std::span<const CurveRun> runs);

}  // namespace tessivane
