// MarkerFragmentCorrelation - the coincidence of a marker's chromatographic peaks with the peaks of
// its fragments.
#include "operations/markers/MarkerFragmentCorrelation.h"

#include <algorithm>
#include <cmath>

#include "numerics/Interpolation.h"
#include "numerics/Search.h"
#include "numerics/peaks/ChromatogramPeakModel.h"

namespace tessivane {

// Walks the marker trace once and asks every fragment trace for its interpolated intensity at each
// marker time, so the traces need not share time points.
std::vector<double> MarkerFragmentCorrelation::coincidenceProfile(std::span<const XYPoint> marker,
                                                                  std::span<const MarkerFragmentTrace> fragments) {
  std::vector<double> profile(marker.size());
  // Each fragment is interpolated upwards in time: its last bracket is the next hint.
  std::vector<std::size_t> hints(fragments.size(), 0);
  for (std::size_t i = 0; i < marker.size(); ++i) {
    // The value kept here is 0 or negative, so such a point stays below every level from 1 up and
    // cannot start a candidate peak.
    if (marker[i].y <= 0) {
      profile[i] = marker[i].y;
      continue;
    }
    std::size_t count = 0;
    for (std::size_t f = 0; f < fragments.size(); ++f) {
      const InterpolatedValue value = interpolatedYValueFromData(fragments[f].points, marker[i].x, hints[f]);
      // A failed lookup leaves the previous hint in place, so notFound is not handed on as a
      // position.
      if (value.foundIndex != notFound) hints[f] = value.foundIndex;
      if (value.y > fragmentPresenceIntensity) ++count;
    }
    profile[i] = static_cast<double>(count);
  }
  return profile;
}

// For {0, 3, 1, 2, 2, 0}, level 3 finds no pair and lowers the 3 to 2. Level 2 lowers it again to
// 1, finds the pair at positions 3 and 4, and also lowers position 4, whose successor is 0. The
// result is level 2 with {0, 1, 1, 2, 1, 0}. markerPeakCandidates() reads this changed profile, so
// lowered points no longer start a search.
std::size_t MarkerFragmentCorrelation::coincidenceLevel(std::vector<double>& profile) {
  double highest = 0;
  // Starting from 0 keeps negative entries out of the maximum, so the conversion to an unsigned
  // level is well defined.
  for (double count : profile) highest = std::max(highest, std::floor(count));
  auto level = static_cast<std::size_t>(highest);
  const std::size_t n = profile.size();
  while (level > 0) {
    const auto atLevel = static_cast<double>(level);
    bool pairFound = false;
    for (std::size_t i = 0; i + 1 < n; ++i) {
      if (profile[i] < atLevel) continue;
      if (profile[i + 1] >= atLevel) {
        pairFound = true;
      } else {
        profile[i] -= 1.0;
        // The next point is already known to lie below the level, so it is skipped.
        ++i;
      }
    }
    // The pass is finished even after a pair is found, so points further along are lowered too.
    if (pairFound) break;
    --level;
  }
  return level;
}

std::optional<MarkerFragmentCorrelationResult> MarkerFragmentCorrelation::bestFragmentCorrelation(
    std::span<const XYPoint> marker, std::span<const MarkerFragmentTrace> fragments,
    const MS1Confirmation& confirmation) {
  if (marker.empty() || fragments.empty() || peakModel_ == nullptr) return std::nullopt;
  // Not const, because coincidenceLevel() lowers entries in place and acceptedMarkerPeaks() must
  // see the profile after that step.
  std::vector<double> profile = coincidenceProfile(marker, fragments);
  const std::size_t level = coincidenceLevel(profile);
  if (level == 0) return std::nullopt;
  std::vector<AcceptedMarkerPeak> accepted = acceptedMarkerPeaks(marker, fragments, profile, level);
  if (accepted.empty()) return std::nullopt;

  // A single accepted peak is taken without asking for confirmation. If no peak is confirmed, all
  // accepted ones stay in the contest.
  if (accepted.size() > 1 && confirmation) {
    std::vector<AcceptedMarkerPeak> confirmed;
    for (const AcceptedMarkerPeak& peak : accepted)
      if (peak.markerPeakMaxIndex < marker.size() && confirmation(marker[peak.markerPeakMaxIndex].x))
        confirmed.push_back(peak);
    if (!confirmed.empty()) accepted = std::move(confirmed);
  }
  AcceptedMarkerPeak chosen = accepted.front();
  if (accepted.size() > 1) {
    // Sums of 0 still beat -1, so the first peak is chosen when no fragment has intensity. The
    // index into marker is within range because acceptance needs at least one pass of
    // fragmentPeakIndex(), which rejects a maximum outside the trace.
    double largest = -1;
    for (const AcceptedMarkerPeak& peak : accepted) {
      const double sum = summedFragmentIntensity(fragments, marker[peak.markerPeakMaxIndex].x);
      if (sum > largest) {
        largest = sum;
        chosen = peak;
      }
    }
  }

  MarkerFragmentCorrelationResult result;
  result.markerTime = marker[chosen.markerPeakMaxIndex].x;
  result.peak = chosen;
  for (const MarkerFragmentTrace& fragment : fragments) {
    // acceptedMarkerPeaks() keeps only the number of passing fragments, so the test runs again for
    // the chosen peak to obtain their times. Fragments that fail it are left out of the result.
    const std::size_t j =
        fragmentPeakIndex(fragment.points, marker, chosen.markerPeakMaxIndex, chosen.markerPeakIndexRange);
    if (j < fragment.points.size()) result.fragmentTimes.emplace_back(fragment.fragmentID, fragment.points[j].x);
  }
  return result;
}

std::vector<MarkerFragmentCorrelation::MarkerPeakCandidate> MarkerFragmentCorrelation::markerPeakCandidates(
    std::span<const XYPoint> marker, std::span<const double> profile, std::size_t level) const {
  std::vector<MarkerPeakCandidate> candidates;
  const auto atLevel = static_cast<double>(level);
  std::size_t i = 0;
  while (i < marker.size()) {
    if (profile[i] < atLevel) {
      ++i;
      continue;
    }
    IndexRange range;
    const std::size_t k = peakModel_->localizePeakInChromatogramCloseToIndexUsingPeakMatchingWorkObjectsPeakIndexRange(
        marker, i, true, nullptr, range);
    if (k != notFound && (!useEnvironmentChecks_ ||
                          ChromatogramPeakModel::isPeakBasedOnEnvironmentChecksInChromatogramPeakMaxIndexPeakIndexRange(
                              marker, k, range)))
      candidates.push_back({{k, range}, i});
    // Past the peak just localised (or past the start when nothing was found).
    i = std::max(i, range.end() + 1) + 1;
  }
  return candidates;
}

// Candidates that all fail end the search with an empty result; only a level without candidates
// leads to the next lower one. The number of fragments required falls along with the level.
std::vector<AcceptedMarkerPeak> MarkerFragmentCorrelation::acceptedMarkerPeaks(
    std::span<const XYPoint> marker, std::span<const MarkerFragmentTrace> fragments, std::vector<double>& profile,
    std::size_t level) {
  std::vector<AcceptedMarkerPeak> accepted;
  // Lower levels are tried only while no candidate peak is found at all.
  while (level >= 1) {
    const std::vector<MarkerPeakCandidate> candidates = markerPeakCandidates(marker, profile, level);
    for (const MarkerPeakCandidate& candidate : candidates) {
      std::size_t passing = 0;
      for (const MarkerFragmentTrace& fragment : fragments)
        if (fragmentPeakIndex(fragment.points, marker, candidate.peak.markerPeakMaxIndex,
                              candidate.peak.markerPeakIndexRange) != notFound)
          ++passing;
      if (passing >= level) accepted.push_back(candidate.peak);
    }
    if (accepted.empty()) --level;
    if (!candidates.empty()) break;
  }
  return accepted;
}

std::size_t MarkerFragmentCorrelation::fragmentPeakIndex(std::span<const XYPoint> fragment,
                                                         std::span<const XYPoint> marker, std::size_t k,
                                                         IndexRange markerPeakRange) {
  const std::size_t n = marker.size();
  const std::size_t a = markerPeakRange.location;
  const std::size_t b = markerPeakRange.length;
  // The order of these tests matters. Once the trace is known to have points and a to lie within
  // it, n - 1 - a cannot wrap, and marker[a + b] below is valid. With n = 10 and a = 7, b may be
  // at most 2. A maximum at position 0 is refused.
  if (marker.empty() || fragment.empty() || peakModel_ == nullptr || k < 1 || b == 0 || k < a || k >= n || a > n - 1 ||
      b > n - 1 - a || k > a + b)
    return notFound;
  // The fragment must reach the minimum at the time of the marker's maximum; exactly 2.0 passes.
  // This comes before the costlier peak localisation.
  if (interpolatedYValueFromData(fragment, marker[k].x, k).y < fragmentMinimumIntensity) return notFound;

  const double tMax = marker[k].x;
  const double tLo = marker[a].x;
  const double tHi = marker[a + b].x;
  const double peakWidth = peakModel_->peakWidthEstimationAtTime(tMax);
  const std::size_t j0 = bisectioningNSPointData(fragment, tMax, IndexRange{0, fragment.size()});
  if (j0 == notFound || j0 >= fragment.size()) return notFound;
  IndexRange range;
  const std::size_t j = peakModel_->localizePeakInChromatogramCloseToIndexUsingPeakMatchingWorkObjectsPeakIndexRange(
      fragment, j0, false, &workObjects_, range);
  if (j == notFound || j >= fragment.size()) return notFound;

  // With a peak width of 4 and a marker peak from 100 to 110, d is 12, so the fragment's maximum
  // may lie from 88 to 124. Both bounds are measured from the start of the marker peak; as d is at
  // least its length, the upper one still reaches d or more past its end.
  const double d = std::max(3.0 * peakWidth, tHi - tLo);
  const double tj = fragment[j].x;
  if (tj < tLo - d || tj > tLo + 2.0 * d) return notFound;
  // A range reaching past the trace ends at its last point.
  const std::size_t last = fragment.size() - 1;
  const std::size_t from = std::min(range.location, last);
  const std::size_t to = std::min(range.end(), last);
  // In the same example the fragment peak may span at most 36.
  if (fragment[to].x - fragment[from].x > 3.0 * d) return notFound;
  // A fragment peak higher than the marker's maximum cannot support it; equal heights pass.
  if (fragment[j].y > marker[k].y) return notFound;
  if (useEnvironmentChecks_ &&
      !ChromatogramPeakModel::isPeakBasedOnEnvironmentChecksInChromatogramPeakMaxIndexPeakIndexRange(fragment, j,
                                                                                                     range))
    return notFound;
  return j;
}

// Adds the stored point the search returns for each trace, without interpolation. All fragments
// with points take part, including those that failed the peak test.
double MarkerFragmentCorrelation::summedFragmentIntensity(std::span<const MarkerFragmentTrace> fragments, double time) {
  double sum = 0;
  for (const MarkerFragmentTrace& fragment : fragments) {
    if (fragment.points.empty()) continue;
    const std::size_t index = bisectioningNSPointData(fragment.points, time, IndexRange{0, fragment.points.size()});
    if (index < fragment.points.size()) sum += fragment.points[index].y;
  }
  return sum;
}

}  // namespace tessivane
