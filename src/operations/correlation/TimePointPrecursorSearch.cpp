/*
 * Turns the fragment peaks of one correlation time point into a limited list of precursor values.
 * searchPrecursors copies the IDs it needs, then does its lookups and the search in one block of
 * the context. The steps there depend on each other: the shape curve supplies the apex time, that
 * time selects the spectrum, and the spectrum, summed with its neighbours where possible, is
 * searched for candidates. The result leaves the block through a captured variable that starts as
 * an empty list, so a step that finds nothing yields an empty list, while a failing candidate
 * search yields an error.
 */
#include "operations/correlation/TimePointPrecursorSearch.h"

#include <cmath>
#include <optional>
#include <set>
#include <string>

#include "foundations/ErrorDomains.h"
#include "foundations/ErrorSupport.h"
#include "operations/LogCategory.h"
#include "platform/core/Log.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/Chromatogram.h"
#include "stored/PrecursorSelection.h"
#include "stored/Spectrum.h"
#include "stored/markers/ExistingObjectLookups.h"
#include "stored/runs/ChromatogramTimeLookups.h"
#include "operations/correlation/CorrelationSortOrder.h"
#include "operations/correlation/CorrelationTimePoint.h"
#include "operations/correlation/FragmentPeakShapeCurve.h"
#include "operations/correlation/TransientSummedSpectrum.h"

namespace tessivane {
namespace {

// The objects of the store that the search reads, found in the thread's context.
struct TimePointSearchObjects {
  // Both pointers are looked up inside the context block, tested for null before use, and do not
  // leave the block.
  PrecursorSelection* selection = nullptr;
  Chromatogram* run = nullptr;
};

}  // namespace

std::optional<TransientSummedSpectrum> spectrumSummedWithNeighbours(Chromatogram& run, const Spectrum& apexSpectrum) {
  const Spectrum* former = apexSpectrum.formerSpectrum();
  const Spectrum* next = apexSpectrum.nextSpectrum();
  // The null tests come first because the times are read through these pointers; both times and
  // both ends of the m/z range are dereferenced in the call below.
  if (former == nullptr || next == nullptr || !former->startX2() || !next->startX2()) return std::nullopt;
  if (!apexSpectrum.startX() || !apexSpectrum.endX()) return std::nullopt;
  // The neighbours' times bound the sum and the apex spectrum's own ends bound the m/z range:
  // neighbours at 10.00 and 10.04 give the time window 10.00 to 10.04. An unset centroided flag
  // counts as false.
  Expected<TransientSummedSpectrum> summed =
      TransientSummedSpectrum::fromRun(run, *former->startX2(), *next->startX2(), *apexSpectrum.startX(),
                                       *apexSpectrum.endX(), apexSpectrum.centroided().value_or(false));
  if (!summed) {
    logError(operationsLogCategory,
             "The spectra around a correlation time point could not be summed; the spectrum at its apex is "
             "searched alone. Reason: " +
                 summed.error().description());
    // A failed sum ends here as a log entry; the caller sees the same nullopt as for a missing
    // neighbour and goes on with the apex spectrum.
    return std::nullopt;
  }
  return std::move(*summed);
}

namespace {

CorrelatedPrecursorArray correlatedPrecursorsOf(const std::vector<PrecursorCandidate>& kept,
                                                const std::set<Uuid>& fragmentIDs,
                                                const ManagedObjectID& precursorSelectionID,
                                                ManagedObjectContext* context) {
  CorrelatedPrecursorArray precursors;
  precursors.reserve(kept.size());
  for (const PrecursorCandidate& candidate : kept) {
    auto precursor = std::make_shared<CorrelatedPrecursor>(candidate.xValue, candidate.curveDistance,
                                                           precursorSelectionID, std::nullopt, context);
    precursor->setRequiresIntensitiesUpdate(false);
    // Each precursor gets the whole set of the time point's fragments, since the candidates are
    // matched to the combined curve and not to single fragments.
    precursor->addCorrelatedFragmentIDs(fragmentIDs);
    precursors.push_back(std::move(precursor));
  }
  return precursors;
}

}  // namespace

Error precursorSearchError(const Error& reason) {
  return customErrorWithDomainCodeErrorMessage(std::string(tessivaneErrorDomain), precursorSearchErrorCode,
                                               std::string(precursorSearchErrorMessage) + reason.message());
}

std::vector<PrecursorCandidate> keptPrecursorCandidates(std::vector<PrecursorCandidate> candidates,
                                                        std::int64_t maxNumOfPrecursors) {
  // A negative maximum becomes 0 before the cast, which would otherwise turn it into a huge
  // unsigned limit. With limit 0 and some candidates, nearest is 0 and the loop below stops at
  // once, so the answer is empty.
  const auto limit = static_cast<std::size_t>(std::max<std::int64_t>(0, maxNumOfPrecursors));
  if (candidates.size() <= limit) return candidates;
  // Rounds up, so an odd limit favours shape over intensity: a limit of 5 gives 3 places by
  // distance and leaves 2 for intensity.
  const std::size_t nearest = (limit + 1) / 2;
  stableSortByKey(candidates, &PrecursorCandidate::curveDistance, SortDirection::ascending);
  // There is a first element here, because the early return has handled each list that is no
  // longer than the limit, the empty one included.
  const double smallestDistance = candidates.front().curveDistance;

  std::vector<PrecursorCandidate> kept(candidates.begin(), candidates.begin() + static_cast<std::ptrdiff_t>(nearest));
  std::vector<PrecursorCandidate> others(candidates.begin() + static_cast<std::ptrdiff_t>(nearest), candidates.end());
  stableSortByKey(others, &PrecursorCandidate::yValue, SortDirection::descending);
  for (const PrecursorCandidate& candidate : others) {
    if (kept.size() >= limit) break;
    // With limit 4 and distances 0.10, 0.15, 0.18, 0.19 and 0.30, the first two are kept already
    // and the bound is 0.20, so 0.30 stays out however intense it is. Fewer than limit may
    // therefore be kept, and a smallest distance of 0 admits none of the others.
    if (candidate.curveDistance < 2.0 * smallestDistance) kept.push_back(candidate);
  }
  return kept;
}

Expected<CorrelatedPrecursorArray> searchPrecursors(ManagedObjectContext* context, CorrelationTimePoint& timePoint,
                                                    const ManagedObjectID& chromatogramID,
                                                    std::int64_t maxNumOfPrecursors, double startX, double endX,
                                                    double deltaX, double noiseIntensity) {
  if (timePoint.correlatedFragmentPeaks.empty()) return CorrelatedPrecursorArray{};
  if (context == nullptr) return CorrelatedPrecursorArray{};
  // The first peak's precursor and fragment group stand for all peaks of the time point; the empty
  // check above has to precede this front().
  const FragmentCharacteristics& first = timePoint.correlatedFragmentPeaks.front().fragmentCharacteristics;

  // A set, so a fragment with several peaks at this time point is named once.
  std::set<Uuid> fragmentIDs;
  for (const ChromatographicFragmentPeak& peak : timePoint.correlatedFragmentPeaks)
    fragmentIDs.insert(peak.fragmentCharacteristics.fragmentID);
  const ManagedObjectID precursorID = first.precursorID;
  const ManagedObjectID fragmentGroupID = first.fragmentGroupID;

  // Starts as an empty list, which is what each bare return inside the block leaves as the answer.
  Expected<CorrelatedPrecursorArray> answer = CorrelatedPrecursorArray{};
  const Expected<void> performed = context->performAndWait([&] {
    TimePointSearchObjects objects{existingPrecursorSelection(*context, precursorID),
                                   existingChromatogram(*context, chromatogramID)};
    // The fragment group is only checked for existence; nothing below reads it.
    if (objects.selection == nullptr || objects.run == nullptr ||
        existingMarkerFragmentGroup(*context, fragmentGroupID) == nullptr)
      return;

    const std::optional<FragmentPeakShapeCurve> curve =
        fragmentPeakShapeCurve(context, timePoint, startX, endX, deltaX);
    if (!curve) return;
    Spectrum* apexSpectrum = spectrumAtTimePoint(*objects.run, curve->apexTime);
    if (apexSpectrum == nullptr) return;
    const std::optional<TransientSummedSpectrum> summed = spectrumSummedWithNeighbours(*objects.run, *apexSpectrum);
    // The cast gives both arms of the conditional a common type. The reference may point into
    // summed, which therefore has to live until the candidate search is done.
    const SpectrumAccess& searched =
        summed ? static_cast<const SpectrumAccess&>(*summed) : apexSpectrum->spectrumAccess();

    Expected<std::vector<PrecursorCandidate>> candidates =
        precursorCandidatesInSelectionWindow(searched, precursorCandidateRunOf(*objects.run), curve->points,
                                             selectionWindowOf(*objects.selection), noiseIntensity);
    if (!candidates) {
      answer = unexpected(precursorSearchError(candidates.error()));
      return;
    }
    answer = correlatedPrecursorsOf(keptPrecursorCandidates(std::move(*candidates), maxNumOfPrecursors), fragmentIDs,
                                    precursorID, context);
  });
  // Tests whether the block itself was carried out; an error of the candidate search travels in
  // answer instead.
  if (!performed) return unexpected(performed.error());
  return answer;
}

}  // namespace tessivane
