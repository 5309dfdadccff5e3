// PrecursorListConsolidation - grouping of close time points, combining and cutting of candidates.
#include "operations/correlation/PrecursorListConsolidation.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "numerics/peaks/ChromatogramPeakModel.h"
#include "numerics/spectrum/SpectrumModel.h"
#include "stored/Chromatogram.h"
#include "operations/correlation/CorrelationSortOrder.h"

namespace tessivane {
namespace {

using Consolidation = PrecursorListConsolidation;

// value as an integer when it is finite and fits well inside one.
std::optional<std::int64_t> consolidationIntegerOf(double value) {
  // Just below the int64 maximum of about 9.22e18. Casting a double outside the integer's range is
  // undefined behaviour, so the check has to precede the cast.
  constexpr double limit = 9.0e18;
  if (!std::isfinite(value) || value <= -limit || value >= limit) return std::nullopt;
  return static_cast<std::int64_t>(value);
}

double timeOfList(const CorrelatedPrecursorList& list) { return list.correlationTimePoint.timePoint; }

}  // namespace

// A width of 0.5 with a step of 0.2 gives 2.5, rounded up to 3. A step of 0 gives infinity or NaN,
// which ends as 0; grouping with 0 then joins nothing, since no distance is below 0.
std::int64_t PrecursorListConsolidation::widthPoints(double peakWidth, double deltaX) {
  return std::max<std::int64_t>(consolidationIntegerOf(std::ceil(peakWidth / deltaX)).value_or(0), 0);
}

std::int64_t PrecursorListConsolidation::peakWidthPoints(Chromatogram& chromatogram, double deltaX) {
  const std::shared_ptr<ChromatogramPeakModel> model = chromatogram.chromatographicPeakModel();
  if (!model) return 0;
  const Interval span = chromatogram.timeSpan();
  return widthPoints(model->peakWidthEstimationAtTime(span.location + 0.5 * span.length), deltaX);
}

// With startX 10 and deltaX 0.5, time 11.2 lies 2.4 steps in and gets index 3. Times before startX
// give zero or negative indices, which are valid here.
std::optional<std::int64_t> PrecursorListConsolidation::axisIndex(double time, double startX, double deltaX) {
  return consolidationIntegerOf(std::ceil((time - startX) / deltaX));
}

// Distances are measured to the anchor, not to the previous list, so a chain of close time points
// cannot stretch a group. With widthPoints 3 and indices 10, 12, 13 and 15, 12 joins 10, 13 is
// exactly 3 steps away and becomes the next anchor, and 15 joins 13.
std::vector<CorrelatedPrecursorList> PrecursorListConsolidation::groupedByPeakWidth(
    std::vector<CorrelatedPrecursorList> lists, std::int64_t widthPoints, double startX, double deltaX) {
  // Sorting first makes the earliest list of each group its anchor and lets one pass compare with
  // the latest anchor alone.
  stableSortByKey(lists, timeOfList, SortDirection::ascending);
  std::vector<CorrelatedPrecursorList> anchors;
  std::optional<std::int64_t> anchorIndex;
  for (CorrelatedPrecursorList& list : lists) {
    const std::optional<std::int64_t> index = axisIndex(timeOfList(list), startX, deltaX);
    // The subtraction is done in doubles because two indices near opposite limits would overflow
    // an int64.
    const bool joins = !anchors.empty() && index && anchorIndex &&
                       std::abs(static_cast<double>(*index) - static_cast<double>(*anchorIndex)) <
                           static_cast<double>(widthPoints);
    if (joins) {
      anchors.back().addPrecursors(list.correlatedPrecursors);
    } else {
      // This may store no index at all; the next list then cannot join and starts a group too.
      anchorIndex = index;
      anchors.push_back(std::move(list));
    }
  }
  return anchors;
}

std::optional<double> PrecursorListConsolidation::combiningTolerance(const SpectrumModel* spectrumModel) {
  if (spectrumModel == nullptr) return std::nullopt;
  return spectrumModel->peakWidthAtX(combiningMZ);
}

// With counts 9, 7, 6 and 5 the least count kept is 6, so only the last candidate goes. With a
// best count of 3 or less the limit is 0 or below.
void PrecursorListConsolidation::cutCandidates(CorrelatedPrecursorList& list) {
  CorrelatedPrecursorArray& candidates = list.correlatedPrecursors;
  stableSortByKey(candidates, &CorrelatedPrecursor::numberOfCorrelatedFragments, SortDirection::descending);
  // Relies on the descending sort above, which puts the best count in front.
  list.maxNumOfPrecFragCorrelations = candidates.empty() ? 0 : candidates.front()->numberOfCorrelatedFragments();
  const std::int64_t least = list.maxNumOfPrecFragCorrelations - candidateCountReach;
  std::erase_if(candidates, [least](const std::shared_ptr<CorrelatedPrecursor>& candidate) {
    return candidate->numberOfCorrelatedFragments() < least;
  });
}

// Reads the maximum that cutCandidates stores, so every list must have been cut before.
std::vector<CorrelatedPrecursorList> PrecursorListConsolidation::keptLists(std::vector<CorrelatedPrecursorList> lists) {
  stableSortByKey(lists, &CorrelatedPrecursorList::maxNumOfPrecFragCorrelations, SortDirection::descending);
  if (lists.empty()) return lists;
  // A best count of 7 keeps lists from 3 upwards. A best count of 3 would give -1; the lower limit
  // of 1 still drops lists that have no correlation.
  const std::int64_t threshold = std::max<std::int64_t>(lists.front().maxNumOfPrecFragCorrelations - listCountReach, 1);
  std::erase_if(lists, [threshold](const CorrelatedPrecursorList& list) {
    return list.maxNumOfPrecFragCorrelations < threshold;
  });
  return lists;
}

// The candidate sort changes order only: the stored maximum stays valid, but the first candidate
// need no longer be the best.
std::vector<CorrelatedPrecursorList> PrecursorListConsolidation::sortedByTimeAndMZ(
    std::vector<CorrelatedPrecursorList> lists) {
  stableSortByKey(lists, timeOfList, SortDirection::ascending);
  for (CorrelatedPrecursorList& list : lists)
    stableSortByKey(list.correlatedPrecursors, &CorrelatedPrecursor::precursorMZ, SortDirection::ascending);
  return lists;
}

// The order of steps matters: grouping brings together the candidates that combining works on,
// cutting ranks the combined ones, and keptLists compares the maxima that cutting has set. The
// result is therefore ordered by correlation count, not by time.
std::vector<CorrelatedPrecursorList> PrecursorListConsolidation::consolidated(
    ManagedObjectContext* context, std::vector<CorrelatedPrecursorList> lists, std::int64_t widthPoints, double startX,
    double deltaX, std::optional<double> mzTolerance) {
  lists = groupedByPeakWidth(std::move(lists), widthPoints, startX, deltaX);
  for (CorrelatedPrecursorList& list : lists) {
    if (mzTolerance) list.combinePrecursors(context, *mzTolerance);
    cutCandidates(list);
  }
  return keptLists(std::move(lists));
}

}  // namespace tessivane
