// TimePointCandidateSelection - the candidate time points of a chromatogram's window correlations.
#include "operations/correlation/TimePointCandidateSelection.h"

#include <algorithm>
#include <cstring>

#include "numerics/XYPoint.h"
#include "operations/correlation/CorrelationSortOrder.h"

namespace tessivane {
namespace {

XYPoint correlationFieldPoint(const Data& field, std::size_t index) {
  XYPoint point;
  // Copied bytewise because the field's buffer guarantees no alignment for XYPoint; index has to
  // stay below the number of whole points in the field.
  std::memcpy(&point, field.data() + index * sizeof(XYPoint), sizeof(XYPoint));
  return point;
}

}  // namespace

std::int64_t lowestCandidateCount(std::int64_t top) {
  // A top of 10 gives 6 and a top of 5 gives 2; a top of 1 also gives 2, which lies above it, so
  // the loop in selectTimePointCandidates then does not run.
  return std::max<std::int64_t>(top - 4, 2);
}

std::vector<CorrelationTimePointCandidate> selectTimePointCandidates(
    std::vector<FragmentWindowCorrelation> correlations) {
  std::vector<CorrelationTimePointCandidate> candidates;
  if (correlations.empty()) return candidates;
  stableSortByKey(correlations, &FragmentWindowCorrelation::maxCorrelationCount, SortDirection::descending);
  const std::int64_t top = correlations.front().maxCorrelationCount;
  for (std::int64_t count = top; count >= lowestCandidateCount(top); --count) {
    const auto wanted = static_cast<double>(count);
    for (const FragmentWindowCorrelation& window : correlations) {
      // The windows are sorted by falling largest count, so no later one can reach count either:
      // with largest counts 7 and 4, the second window joins from count 4 downwards.
      if (window.maxCorrelationCount < count) break;
      const std::size_t points = window.correlationField.size() / sizeof(XYPoint);
      for (std::size_t i = 0; i < points; ++i)
        if (const XYPoint point = correlationFieldPoint(window.correlationField, i); point.y == wanted)
          candidates.push_back({point.x, count, window.precursorID});
    }
  }
  return candidates;
}

}  // namespace tessivane
