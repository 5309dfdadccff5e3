// DataSeriesPoints - the point arithmetic of a graph's data series: keeping points in ascending x
// (sorting x and y together only when some pair descends), their bounds, the hit test around a
// mouse point, the lowest and highest point of an x interval, the reduction of a series denser than
// the pixels to what each pixel column shows. Points are (x, y) pairs of doubles.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "numerics/XYPoint.h"
#include "platform/core/Error.h"
#include "tessivane/drawing/rules/Rects.h"

namespace tessivane {

// True when some point has a greater x than the next one (equal x values do not count).
bool pointsDescendSomewhere(std::span<const XYPoint> points);

// The points sorted by ascending x, y values moving with their x (points of equal x keep no
// particular order), with the separated x and y values the sort made.
struct SortedPoints {
  std::vector<XYPoint> points;
  std::vector<double> xValues;
  std::vector<double> yValues;
};
[[nodiscard]] Expected<SortedPoints> sortPointsByX(std::span<const XYPoint> points);

// No points: the zero rectangle; one point: that point with size 0 x 0; otherwise x from the first
// to the last point and y from the smallest to the largest value.
Rect boundsOfSeriesPoints(std::span<const XYPoint> points);

// Whether some point lies within four view points of point: (dx² + dy²) < 16 w² + 16 h², where
// (w, h) is one view point in data units.
bool seriesPointsHit(std::span<const XYPoint> points, Point point, double unitWidth, double unitHeight);

// The lowest and then the highest point with x in [x1, x2] (first in x order among equal values);
// one point in range is answered twice; none gives an empty list.
std::vector<XYPoint> yExtremaBetween(std::span<const XYPoint> points, double x1, double x2);

// What a line through points shows of itself in pixel columns: per column (floor(xScale * x +
// xOffset)) of each run of consecutive points, the first, the lowest, the highest and the last point,
// in their original order. A line through these covers the same pixels as one through all of them.
std::vector<XYPoint> columnEnvelopeOfPoints(std::span<const XYPoint> points, double xScale, double xOffset);

}  // namespace tessivane
