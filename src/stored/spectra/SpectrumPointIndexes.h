// SpectrumPointIndexes - the index searches of spectrum centroiding over point data sorted by x:
// the point closest to an m/z and the points of an m/z range, found by bisection.
#pragma once

#include <cstddef>
#include <span>

#include "foundations/Interval.h"
#include "numerics/IndexRange.h"
#include "numerics/XYPoint.h"

namespace tessivane {

// The index of the point closest in x; the lower index on a tie; notFound without points.
std::size_t closestPointIndexToX(double x, std::span<const XYPoint> data);

// From the last point at or below the range's start to just before the last point at or below its
// end, never shorter than one point; callers that want that last point add one. A hint in
// 1 ... n-1 narrows the search to the points on the start's side of it. (notFound, notFound)
// without points.
IndexRange pointIndexRangeForXRange(Interval xRange, std::span<const XYPoint> data, std::size_t indexHint);

}  // namespace tessivane
