// AlignmentFits - the axis transformation of a retention-time alignment fitted to its anchors:
// piecewise straight lines over 20-minute windows of norm time, or natural cubic splines through
// the medians of 2-minute bins.
#pragma once

#include <vector>

#include "platform/core/Error.h"
#include "stored/ErrorCodes.h"
#include "stored/groups/ChromatogramAxisTransformation.h"

namespace tessivane {

// The anchors as (norm time, aligned eigen time) pairs, in any order.
struct AnchorSeries {
  std::vector<double> normTimes;
  std::vector<double> alignedTimes;
};

inline constexpr std::int64_t tooFewAnchorPointsErrorCode = StoredErrorCodes::code("tooFewAnchorPoints");
Error tooFewAnchorPointsError();

// Norm-to-eigen segments over windows ending on the grid first norm time + 20, + 40, ...; each
// segment's inverse (when its slope is not 0) maps eigen time back. A window whose line cannot be
// fitted (all its anchors at one norm time) is widened like a window of fewer than two anchors; the
// last such window joins the segment before it. Fewer than three anchors, or no fittable window,
// is error 2. Anchors whose times are not finite are left out.
[[nodiscard]] Expected<ChromatogramAxisTransformation> linearAxisTransformation(AnchorSeries series);

// Spline tables both ways through the mean time and median partner time of each 2-minute bin.
// Fewer than two anchors, or a direction with fewer than two bins, is error 2; an error of the spline
// check of the norm-to-eigen direction is answered as it is.
[[nodiscard]] Expected<ChromatogramAxisTransformation> splineAxisTransformation(AnchorSeries series);

}  // namespace tessivane
