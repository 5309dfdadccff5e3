/*
 * Finds the ions of one spectrum whose chromatographic peaks match a fragment trace. The
 * fragment's peak is measured first, because it fixes both the range of points compared and the
 * time window of the candidate traces. The centroids in the selection window then get their traces
 * in one call, and each trace passes an intensity, a peak top and a profile check in turn. Peak
 * model and trace extraction come from a small run record, so the search itself never touches the
 * stored run.
 */
#include "operations/correlation/PrecursorCandidateSearch.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "numerics/Interpolation.h"
#include "numerics/peaks/ChromatogramPeakModel.h"
#include "numerics/spectrum/SpectrumAccess.h"
#include "numerics/spectrum/SpectrumModel.h"
#include "stored/Chromatogram.h"
#include "stored/PrecursorSelection.h"
#include "stored/runs/ChromatogramSerialSpectra.h"
#include "stored/spectra/CentroidingWorkObjects.h"
#include "stored/spectra/SpectrumCentroiding.h"
#include "operations/correlation/TracePeak.h"

namespace tessivane {
namespace {

// A candidate 2.0 minutes wide gets a tolerance of 0.4; one 0.5 wide would get 0.1 and is lifted
// to the lower limit of 0.166.
constexpr double candidatePeakTolerancePerWidth = 0.2;

// Mean absolute difference, in percent, of the two profiles normalised to unit area; nullopt when
// either has no intensity.
struct ProfileComparison {
  // Both the span and the buffer belong to the caller and must outlive this record.
  std::span<const XYPoint> fragment;
  FragmentComparisonRange range;
  std::vector<double>& candidateValues;  // range.size() values, reused for every candidate
};

// Each profile is divided by its own sum before the comparison, so only the shape counts. Fragment
// values 1, 1 against candidate values 1, 3 become 0.5, 0.5 and 0.25, 0.75; the differences add up
// to 0.5, and over two points the result is 25.
std::optional<double> curveDistanceOf(const ProfileComparison& comparison, std::span<const XYPoint> candidateTrace) {
  // The buffer still holds the previous candidate's values. Points without an interpolated value
  // are skipped below, so they must start at 0 here.
  std::fill(comparison.candidateValues.begin(), comparison.candidateValues.end(), 0.0);
  double fragmentSum = 0.0;
  double candidateSum = 0.0;
  std::size_t hint = static_cast<std::size_t>(comparison.range.lower);
  for (std::int64_t i = comparison.range.lower; i < comparison.range.upper; ++i) {
    const XYPoint& point = comparison.fragment[static_cast<std::size_t>(i)];
    fragmentSum += point.y;
    // The candidate is interpolated at the fragment's own x values, since the two traces need not
    // share their points.
    const InterpolatedValue value = interpolatedYValueFromData(candidateTrace, point.x, hint);
    // The point stays at 0 for the candidate but still counts in the difference and in the
    // divisor.
    if (value.foundIndex == notFound) continue;
    comparison.candidateValues[static_cast<std::size_t>(i - comparison.range.lower)] = value.y;
    candidateSum += value.y;
    hint = value.foundIndex + 1;
  }
  // Must come before the divisions by both sums below.
  if (fragmentSum == 0.0 || candidateSum == 0.0) return std::nullopt;
  double difference = 0.0;
  for (std::int64_t i = comparison.range.lower; i < comparison.range.upper; ++i)
    difference +=
        std::fabs(comparison.fragment[static_cast<std::size_t>(i)].y / fragmentSum -
                  comparison.candidateValues[static_cast<std::size_t>(i - comparison.range.lower)] / candidateSum);
  return 100.0 * difference / static_cast<double>(comparison.range.size());
}

// The tolerance follows the candidate's width, not the fragment's, so swapping the two arguments
// can change the answer.
bool peakTopsCoincide(const TracePeak& fragment, const TracePeak& candidate) {
  // A centroid that is no number matches nothing.
  return std::fabs(candidate.centroid - fragment.centroid) <= peakCentroidTolerance(candidate.end - candidate.start);
}

}  // namespace

double peakCentroidTolerance(double candidatePeakWidth) {
  return std::max(candidatePeakWidth * candidatePeakTolerancePerWidth, smallestPeakCentroidTolerance);
}

// With start 10, maximum 16 and end 24 the rise is 6, and the range becomes 7 to 21. With start 1
// and maximum 7 the lower end would be -2 and is held at 0. The clamping keeps every index of a
// non-empty range inside the fragment trace.
FragmentComparisonRange fragmentComparisonRange(const TracePeak& fragmentPeak, std::size_t numberOfPoints) {
  const std::int64_t rise = fragmentPeak.positionIndex - fragmentPeak.startIndex;
  return FragmentComparisonRange{
      std::max<std::int64_t>(0, fragmentPeak.startIndex - rise / 2),
      std::min<std::int64_t>(static_cast<std::int64_t>(numberOfPoints), fragmentPeak.endIndex - rise / 2)};
}

PrecursorSelectionWindow selectionWindowOf(const PrecursorSelection& selection) {
  return PrecursorSelectionWindow{selection.mz(), selection.selectionLowerOffset(), selection.selectionUpperOffset()};
}

PrecursorCandidateRun precursorCandidateRunOf(Chromatogram& run) {
  PrecursorCandidateRun answer;
  // A run that does not say how it was recorded counts as not parallel, so the search gives no
  // candidates for it.
  answer.parallelFragmentation = run.parallelFragmentation().value_or(false);
  answer.peakModel = run.chromatographicPeakModel();
  // The function holds a reference to the run, not a copy, while the peak model above is shared by
  // pointer.
  answer.trace = [&run](std::span<const XBounds> mzRanges, double time1, double time2) {
    return chromatogramTracesOfXRangesBetweenTimeAndTime(run, mzRanges, time1, time2);
  };
  return answer;
}

Expected<std::vector<PrecursorCandidate>> precursorCandidatesInSelectionWindow(
    const SpectrumAccess& spectrum, const PrecursorCandidateRun& run, std::span<const XYPoint> fragmentTrace,
    const PrecursorSelectionWindow& selection, std::optional<double> intensityThreshold) {
  std::vector<PrecursorCandidate> candidates;
  // The empty trace has to be turned away before its maximum is used as an index below.
  if (fragmentTrace.empty() || !run.parallelFragmentation) return candidates;
  const ChromatogramPeakModel* peakModel = run.peakModel.get();

  const TracePeak fragmentPeak =
      measureTracePeak(fragmentTrace, fragmentTrace[indexOfFirstIntensityMaximum(fragmentTrace)].x, peakModel);
  const FragmentComparisonRange range = fragmentComparisonRange(fragmentPeak, fragmentTrace.size());
  // A peak placed behind its own range leaves nothing to compare.
  if (range.size() <= 0) return candidates;

  const SpectrumCentroiding centroiding(spectrum, SpectrumCentroiding::fitIntensityThresholdFromDefaults(false));
  CentroidingWorkObjects workObjects;
  Expected<std::optional<std::vector<XYPoint>>> centroids = centroiding.centroidedDataPointsFromXToX(
      selection.lowerBound(), selection.upperBound(), CentroidingConditions{}, workObjects);
  if (!centroids) return unexpected(centroids.error());
  // No centroid data is an ordinary empty result, unlike the error above.
  if (!*centroids) return candidates;

  // The traces of all centroids are read in one walk over the spectra.
  const std::shared_ptr<const SpectrumModel> spectrumModel = spectrum.spectrumModel();
  std::vector<XYPoint> tracedCentroids;
  std::vector<XBounds> extensions;
  for (const XYPoint& centroid : **centroids) {
    const std::optional<Interval> extension =
        spectrumModel ? spectrumModel->peakExtensionWithCentroidAtX(centroid.x) : std::nullopt;
    // Both vectors grow together, so index k means the same centroid in each and in the traces.
    // Without a spectrum model no centroid gets this far.
    if (!extension) continue;
    tracedCentroids.push_back(centroid);
    extensions.push_back({extension->location, extension->end()});
  }
  // Calling an empty std::function would throw, so a run without an extraction function ends here.
  if (extensions.empty() || !run.trace) return candidates;
  // A fragment peak from 10.0 to 10.5 gives a reach of 1.5, so traces are read from 8.5 to 12.0.
  const double reach = (fragmentPeak.end - fragmentPeak.start) * traceWindowPeakWidths;
  const std::vector<std::vector<XYPoint>> traces =
      run.trace(extensions, fragmentPeak.start - reach, fragmentPeak.end + reach);

  std::vector<double> candidateValues(static_cast<std::size_t>(range.size()));
  const ProfileComparison comparison{fragmentTrace, range, candidateValues};
  for (std::size_t k = 0; k < tracedCentroids.size() && k < traces.size(); ++k) {
    const std::vector<XYPoint>& trace = traces[k];
    if (trace.empty()) continue;
    const XYPoint& traceMaximum = trace[indexOfFirstIntensityMaximum(trace)];
    // A maximum equal to the threshold passes, as does an equal peak intensity in the check below.
    if (intensityThreshold && *intensityThreshold > traceMaximum.y) continue;
    const TracePeak candidatePeak = measureTracePeak(trace, traceMaximum.x, peakModel);
    if (fragmentPeak.intensity > candidatePeak.intensity) continue;
    if (!peakTopsCoincide(fragmentPeak, candidatePeak)) continue;
    const std::optional<double> distance = curveDistanceOf(comparison, trace);
    if (!distance) continue;
    // The intensity given is the centroid's in the spectrum, not the maximum of its trace.
    candidates.push_back(PrecursorCandidate{tracedCentroids[k].x, tracedCentroids[k].y, *distance});
  }
  return candidates;
}

}  // namespace tessivane
