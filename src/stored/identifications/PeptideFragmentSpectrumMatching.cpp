// PeptideFragmentSpectrumMatching - which of several candidate fragment spectra a peptide
// identification was made from, judged by the fragment ions the search engine matched.
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include "foundations/ErrorDomains.h"
#include "foundations/ErrorSupport.h"
#include "foundations/Sorting.h"
#include "numerics/Sorting.h"
#include "numerics/spectrum/SpectrumModel.h"
#include "platform/core/Log.h"
#include "stored/ErrorCodes.h"
#include "stored/FragmentSpectrum.h"
#include "stored/LogCategory.h"
#include "stored/PeptideID.h"
#include "stored/identifications/FragmentIonData.h"
#include "stored/spectra/SpectrumCentroiding.h"
#include "stored/spectra/SpectrumSinglePeaks.h"

namespace tessivane {
namespace {

// Picks the spectrum behind an identification in three ways: by a score from integrated signal, by
// mean distance between ions and centroids, and by counting ions that meet a centroid. Each way
// starts from the ions decoded from the identification's ion data and gives null when there are
// none, except that the distance matcher returns a lone candidate unexamined. The distance and
// counting matchers centroid each candidate through the caller's work objects and pass over one
// whose centroiding gives nothing. Both walk ions and centroids forward together, so both lists
// must ascend in m/z.
constexpr std::int64_t fragmentCentroidingErrorCode = StoredErrorCodes::code("spectrumNotCentroided");
// The relative height at which the score matcher takes a model peak's extension.
constexpr double scoreMatchingPeakThreshold = 0.2;
// The counting matcher compares at most this many of the most intense fragment ions.
constexpr std::size_t countingMatcherIonLimit = 50;

std::vector<FragmentIonPeak> fragmentIonsOf(const PeptideID& identification) {
  std::optional<Data> data = identification.ionData();
  if (!data) return {};
  return fragmentIonsFromIonData(*data);
}

// The centroids of the whole spectrum; nullopt (logged when the centroiding failed) for a
// candidate to leave out.
std::optional<std::vector<XYPoint>> centroidsForFragmentMatching(const FragmentSpectrum& candidate,
                                                                 const CentroidingConditions& conditions,
                                                                 CentroidingWorkObjects& workObjects) {
  // A missing start or end is passed as 0. Success can still carry nullopt, which reaches the
  // caller without a log entry; only a real failure is logged below.
  Expected<std::optional<std::vector<XYPoint>>> centroids = centroidedDataPointsFromXToX(
      candidate, candidate.startX().value_or(0.0), candidate.endX().value_or(0.0), conditions, workObjects);
  if (!centroids) {
    const Error error = customErrorWithDomainCodeErrorMessage(centroids.error(), std::string(tessivaneErrorDomain),
                                                              fragmentCentroidingErrorCode,
                                                              "Error when centroiding a fragment spectrum.");
    logError(storedLogCategory, error.description());
    return std::nullopt;
  }
  return std::move(*centroids);
}

float fragmentCentroidingThreshold() {
  return SpectrumCentroiding::fitIntensityThresholdFromDefaults(true);
}

// One candidate's result in the distance matcher. The index refers to the candidate list, because
// skipped candidates leave no record and positions in the two lists can differ.
struct FragmentDistanceRecord {
  double mzDistance = 0.0;
  double intensityDistance = 0.0;
  std::size_t candidateIndex = 0;
};

// The mean m/z and intensity distances of the ions to the centroids, walking both in ascending
// m/z with a carried peak index. Requires: peaks not empty.
FragmentDistanceRecord fragmentDistances(const std::vector<FragmentIonPeak>& ions, const std::vector<XYPoint>& peaks,
                                         double tolerance) {
  const std::size_t last = peaks.size() - 1;
  // The index is never reset between ions, so an ion below its predecessor would start too far
  // along the peaks.
  std::size_t k = 0;
  double mzSum = 0.0;
  double intensitySum = 0.0;
  for (const FragmentIonPeak& ion : ions) {
    while (peaks[k].x < ion.mz - tolerance && k < last) ++k;
    // Inside the tolerance window, intensity decides rather than m/z. With tolerance 0.5, an ion
    // at 500.0 of intensity 80 and peaks at 499.8 (20), 500.3 (75) and 501.0, the second peak wins
    // and adds 0.3 and 5 to the sums. On equal intensity differences the lower m/z stays.
    if (peaks[k].x <= ion.mz + tolerance && k < last) {
      std::size_t windowEnd = k;
      while (windowEnd < last && peaks[windowEnd + 1].x <= ion.mz + tolerance) ++windowEnd;
      if (windowEnd > k) {
        std::size_t closest = k;
        for (std::size_t j = k + 1; j <= windowEnd; ++j)
          if (std::abs(peaks[j].y - ion.intensity) < std::abs(peaks[closest].y - ion.intensity)) closest = j;
        k = closest;
      }
    } else if (k > 0 && std::abs(peaks[k - 1].x - ion.mz) <= std::abs(peaks[k].x - ion.mz)) {
      // With no window to search, or at the last peak, the nearer neighbour is taken by m/z alone.
      // Its distance counts in full even beyond the tolerance, so an unmatched ion raises the
      // mean.
      --k;
    }
    mzSum += std::abs(peaks[k].x - ion.mz);
    intensitySum += std::abs(peaks[k].y - ion.intensity);
  }
  // The caller must pass at least one ion, otherwise this divides zero by zero.
  const auto n = static_cast<double>(ions.size());
  return {mzSum / n, intensitySum / n, 0};
}

// The m/z values the counting matcher compares: all ions in their order, or the most intense
// ones in ascending m/z.
std::vector<double> ionMZsForCounting(const std::vector<FragmentIonPeak>& ions) {
  std::vector<double> mzs;
  std::vector<double> intensities;
  for (const FragmentIonPeak& ion : ions) {
    mzs.push_back(ion.mz);
    intensities.push_back(ion.intensity);
  }
  if (ions.size() <= countingMatcherIonLimit) return mzs;
  // Sorting by intensity carries the m/z values along, which puts those of the most intense ions
  // at the end. A failed sort gives an empty list, and the counting matcher then returns null.
  if (!sort2CGFloatArray(intensities, mzs)) return {};
  std::vector<double> kept(mzs.end() - static_cast<std::ptrdiff_t>(countingMatcherIonLimit), mzs.end());
  // Back to ascending m/z, since countMatchedIons only moves forward through the peaks.
  std::ranges::sort(kept);
  return kept;
}

// The peaks more intense than the (count - limit)-th smallest intensity, in their order; all
// peaks when there are no more than limit.
std::vector<XYPoint> mostIntensePeaks(const std::vector<XYPoint>& peaks, std::size_t limit) {
  if (peaks.size() <= limit) return peaks;
  std::vector<double> intensities;
  intensities.reserve(peaks.size());
  for (const XYPoint& peak : peaks) intensities.push_back(peak.y);
  // The selection works on a copy of the intensities, so the peaks keep their m/z order. If it
  // fails, all peaks are used. Peaks equal to the cut are dropped, so ties can leave fewer than
  // the limit.
  Expected<double> cut = selectIndexSmallestElementFromFloatArray(intensities, peaks.size() - limit);
  if (!cut) return peaks;
  std::vector<XYPoint> kept;
  for (const XYPoint& peak : peaks)
    if (peak.y > *cut) kept.push_back(peak);
  return kept;
}

std::size_t countMatchedIons(const FragmentSpectrum& candidate, const std::vector<double>& ionMZs,
                             const std::vector<XYPoint>& peaks) {
  std::size_t p = 0;
  std::size_t matches = 0;
  for (double x : ionMZs) {
    std::optional<Interval> extension = candidate.peakExtensionWithMaximumAtX(x);
    if (!extension) continue;
    // The window is centred on the ion and uses only the extension's length: at 500.0 a length of
    // 0.4 accepts 499.8 to 500.2.
    const double halfWidth = extension->length / 2.0;
    while (p < peaks.size() && peaks[p].x < x - halfWidth) ++p;
    // The peak index stays on the matched peak, so two close ions may both count the same peak.
    if (p < peaks.size() && peaks[p].x <= x + halfWidth) ++matches;
  }
  return matches;
}

}  // namespace

// Scores a candidate by the geometric mean of integral times m/z over the ions. The reported score
// is 0 when nothing could be compared and 1 when no candidate rose above that starting value. The
// score pointer may be null.
FragmentSpectrum* PeptideID::bestMatchingFragmentSpectrumFrom(const std::vector<FragmentSpectrum*>& candidates,
                                                              double* score) const {
  double best = 0.0;
  FragmentSpectrum* bestCandidate = nullptr;
  const std::vector<FragmentIonPeak> ions = fragmentIonsOf(*this);
  if (!candidates.empty() && !ions.empty() && candidates.front() != nullptr) {
    // The first candidate's model supplies the peak widths for all candidates, so their integrals
    // cover the same ranges.
    const std::shared_ptr<const SpectrumModel> model = candidates.front()->spectrumModel();
    best = 1.0;
    const auto n = static_cast<double>(ions.size());
    for (FragmentSpectrum* candidate : candidates) {
      if (candidate == nullptr || !model) continue;
      double logSum = 0.0;
      for (const FragmentIonPeak& ion : ions) {
        if (ion.mz == 0.0) continue;
        std::optional<Interval> extension = model->peakExtensionWithMaximumAtX(ion.mz, scoreMatchingPeakThreshold);
        if (!extension) continue;
        const double a = extension->location;
        const double b = extension->length;
        // The range spans three extension lengths: location 499.9 and length 0.2 integrate from
        // 499.7 to 500.3.
        const double integral = integrateBetweenXAndX(*candidate, a - b, a + 2.0 * b);
        // A zero integral is skipped because its logarithm would be minus infinity.
        if (integral != 0.0) logSum += std::log(integral) + std::log(ion.mz);
      }
      if (logSum > 0.0) {
        // Skipped ions still count in n and act as a factor of 1. With two ions, one skipped and
        // one giving 0.2 times 500, the score is the square root of 100, which is 10.
        const double candidateScore = std::exp(logSum / n);
        if (candidateScore > best) {
          best = candidateScore;
          bestCandidate = candidate;
        }
      }
    }
  }
  if (score != nullptr) *score = best;
  return bestCandidate;
}

FragmentSpectrum* PeptideID::bestMatchingFragmentSpectrumFrom(const std::vector<FragmentSpectrum*>& candidates,
                                                              CentroidingWorkObjects& workObjects) const {
  if (candidates.empty()) return nullptr;
  if (candidates.size() == 1) return candidates.front();
  const std::vector<FragmentIonPeak> ions = fragmentIonsOf(*this);
  if (ions.empty()) return nullptr;

  const CentroidingConditions conditions{.intensityThreshold = fragmentCentroidingThreshold(),
                                         .desiredNumberOfPoints = std::nullopt};
  std::optional<double> tolerance;  // from the first candidate that reports a peak extension
  std::vector<FragmentDistanceRecord> records;
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    FragmentSpectrum* candidate = candidates[i];
    if (candidate == nullptr) continue;
    if (!tolerance) {
      std::optional<Interval> extension = candidate->peakExtensionWithMaximumAtX(ions.back().mz);
      if (!extension) continue;
      // Set once and then shared, so that the distances of later candidates are comparable.
      // Candidates met before any extension is found are left out for good.
      tolerance = 2.0 * extension->length;
    }
    std::optional<std::vector<XYPoint>> peaks = centroidsForFragmentMatching(*candidate, conditions, workObjects);
    if (!peaks) continue;
    FragmentDistanceRecord record;
    if (peaks->empty()) {
      // A candidate without centroids loses to one with measured distances, yet can still be
      // returned if no other has any. This branch also keeps the empty list away from
      // fragmentDistances.
      record.mzDistance = std::numeric_limits<double>::max();
      record.intensityDistance = std::numeric_limits<double>::max();
    } else {
      record = fragmentDistances(ions, *peaks, *tolerance);
    }
    record.candidateIndex = i;
    records.push_back(record);
  }
  if (records.empty()) return nullptr;
  // Intensity decides only when the m/z distances are exactly equal; on a full tie the earlier
  // candidate wins.
  const auto closest =
      std::ranges::min_element(records, [](const FragmentDistanceRecord& a, const FragmentDistanceRecord& b) {
        if (a.mzDistance != b.mzDistance) return a.mzDistance < b.mzDistance;
        return a.intensityDistance < b.intensityDistance;
      });
  return candidates[closest->candidateIndex];
}

FragmentSpectrum* PeptideID::matchingFragmentSpectrumFrom(const std::vector<FragmentSpectrum*>& candidates,
                                                          CentroidingWorkObjects& workObjects) const {
  if (candidates.empty()) return nullptr;
  const std::vector<FragmentIonPeak> ions = fragmentIonsOf(*this);
  if (ions.empty()) return nullptr;
  const std::vector<double> ionMZs = ionMZsForCounting(ions);
  if (ionMZs.empty()) return nullptr;
  const std::size_t compared = ionMZs.size();
  const CentroidingConditions conditions{.intensityThreshold = fragmentCentroidingThreshold(),
                                         .desiredNumberOfPoints = static_cast<std::int32_t>(2 * compared)};

  std::size_t bestCount = 0;
  std::size_t bestPeakCount = 0;
  FragmentSpectrum* bestCandidate = nullptr;
  for (FragmentSpectrum* candidate : candidates) {
    if (candidate == nullptr) continue;
    std::optional<std::vector<XYPoint>> peaks = centroidsForFragmentMatching(*candidate, conditions, workObjects);
    if (!peaks) continue;
    // Trimmed again to twice the number of compared ions, at most 100, in case the centroiding
    // returns more points than desired.
    const std::vector<XYPoint> kept = mostIntensePeaks(*peaks, 2 * compared);
    const std::size_t count = countMatchedIons(*candidate, ionMZs, kept);
    if (count > bestCount) {
      bestCount = count;
      bestCandidate = candidate;
      // Counted before trimming, as the acceptance limit below depends on all centroids.
      bestPeakCount = peaks->size();
    }
  }
  if (bestCandidate == nullptr) return nullptr;
  // The best count must exceed half the ions, or three quarters of the centroids when these are no
  // more numerous than the ions. For 40 ions, 60 centroids require 21 matches and 12 centroids
  // require 10.
  const double limit =
      compared < bestPeakCount ? static_cast<double>(compared) * 0.5 : static_cast<double>(bestPeakCount) * 0.75;
  return static_cast<double>(bestCount) > limit ? bestCandidate : nullptr;
}

std::vector<FragmentSpectrum*> PeptideID::fragmentSpectraFromChromatogram(const Chromatogram* chromatogram) const {
  std::vector<FragmentSpectrum*> spectra;
  for (FragmentSpectrum* spectrum : fragmentSpectrum())
    if (spectrum != nullptr && chromatogram != nullptr && spectrum->precursorChromatogram() == chromatogram)
      spectra.push_back(spectrum);
  // Ordering by object ID makes the result independent of the order in which the spectra are
  // stored.
  std::ranges::sort(spectra, [](const FragmentSpectrum* a, const FragmentSpectrum* b) {
    return compareObjectID(*a, *b) == std::strong_ordering::less;
  });
  return spectra;
}

}  // namespace tessivane
