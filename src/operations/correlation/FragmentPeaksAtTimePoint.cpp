// FragmentPeaksAtTimePoint - the fragment peaks located and m/z-verified at a correlation time point.
#include "operations/correlation/FragmentPeaksAtTimePoint.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

#include "numerics/Interpolation.h"
#include "numerics/spectrum/SpectrumModel.h"
#include "platform/core/ResultIntent.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/Chromatogram.h"
#include "stored/FragmentSpectrum.h"
#include "stored/MarkerFragmentGroup.h"
#include "stored/markers/ExistingObjectLookups.h"
#include "stored/spectra/SpectrumSinglePointQueries.h"
#include "operations/correlation/CorrelationDiagnostics.h"
#include "operations/correlation/CorrelationSortOrder.h"

namespace tessivane {
namespace {

// The range widened by a quarter of its length before it and to one and a half times its length,
// cut to pointCount points.
IndexRange widenedFragmentPeakRange(IndexRange range, std::size_t pointCount) {
  const auto length = static_cast<double>(range.length);
  // With length 5, ceil gives 2 points before and a widened length of 8, so one point is added
  // behind; rounding up lets even a one-point range gain a point in front.
  const auto before = static_cast<std::size_t>(std::ceil(0.25 * length));
  // The subtraction is unsigned, so it must not pass below 0. A range at 1 with length 8 starts at
  // 0 and still takes 12 points, which moves the part cut off in front to the end.
  const std::size_t location = range.location > before ? range.location - before : 0;
  const auto widened = static_cast<std::size_t>(std::ceil(1.5 * length));
  // A start at or beyond the last point leaves no room, and the length becomes 0 instead of
  // wrapping around.
  const std::size_t room = pointCount > location ? pointCount - location : 0;
  return IndexRange{location, std::min(widened, room)};
}

// Whether a peak's centroid is too far from the median one to count: its chromatogram has fewer
// than two points, or the distance exceeds fragmentPeakMedianSteps of its first sampling step.
bool isAwayFromMedianCentroid(const ChromatographicFragmentPeak& peak, double medianTime) {
  const FragmentCharacteristics& fragment = peak.fragmentCharacteristics;
  // This test has to come first, because the step below reads the times at 0 and 1.
  if (fragment.numberOfPoints() < 2) return true;
  const double step = fragment.timeAt(1) - fragment.timeAt(0);
  // With a step of 0.15 the limit is 0.3; a centroid exactly at the limit stays.
  return std::abs(medianTime - peak.centroidedPeak.x) > fragmentPeakMedianSteps * step;
}

// fragmentPeaksNearIndex for the fragments pointed to, so that a selection needs no copies.
std::vector<ChromatographicFragmentPeak> locateFragmentPeaksNearIndex(
    std::size_t index, std::span<const FragmentCharacteristics* const> fragments, const CoincidencePeakModel& peakModel) {
  std::vector<ChromatographicFragmentPeak> peaks;
  for (const FragmentCharacteristics* fragment : fragments) {
    const std::vector<XYPoint> points = fragment->chromatogramPoints();
    // The peak model fills in the range, which holds nothing usable until a peak has been found.
    IndexRange range{index, 0};
    const std::size_t maximum = peakModel.localizePeak(points, index, range);
    if (maximum == notFound) continue;
    const XYPoint centroid = intensityWeightedCentroid(points, range);
    // An exact comparison is enough, since intensityWeightedCentroid returns this very value when
    // the sum is 0.
    if (centroid == XYPoint{0.0, 0.0}) continue;
    // The centroid was taken over the narrow range; the widened one is only stored with the peak
    // and does not shift it.
    peaks.push_back(ChromatographicFragmentPeak{*fragment, static_cast<std::int64_t>(maximum),
                                                widenedFragmentPeakRange(range, points.size()), centroid});
  }
  // The median below is picked by position, so the peaks must be in centroid order first.
  stableSortByKey(
      peaks, [](const ChromatographicFragmentPeak& peak) { return peak.centroidedPeak.x; }, SortDirection::ascending);
  if (peaks.empty()) return peaks;
  // For an even count this is the upper of the two middle peaks: centroids 10.0, 10.1, 10.2 and
  // 14.0 give 10.2, and steps of 0.15 then drop only 14.0. The time is copied out because erasing
  // moves the elements. A lone peak is its own median.
  const double medianTime = peaks[peaks.size() / 2].centroidedPeak.x;
  std::erase_if(peaks, [medianTime](const ChromatographicFragmentPeak& peak) {
    return isAwayFromMedianCentroid(peak, medianTime);
  });
  return peaks;
}

// The m/z of the peak's marker fragment, read in context; none when there is no context, group or
// fragment.
std::optional<double> verifiedFragmentMz(ManagedObjectContext* context, const FragmentCharacteristics& fragment) {
  if (context == nullptr) return std::nullopt;
  // The value leaves the block through this variable; a return inside the lambda ends only the
  // block, leaving it empty.
  std::optional<double> mz;
  mustSucceed(context->performAndWait([&] {
    const MarkerFragmentGroup* group = existingMarkerFragmentGroup(*context, fragment.fragmentGroupID);
    if (group == nullptr) return;
    if (const std::shared_ptr<MarkerFragment> marker = group->markerFragmentWith(fragment.fragmentID))
      mz = marker->mzValue();
  }));
  return mz;
}

// Whether the fragment spectrum of the peak shows mz within w; writes the line of a failed check.
bool isFragmentMzConfirmed(const FragmentCharacteristics& fragment, double mz, double w,
                           ManagedObjectContext& chromatogramContext) {
  if (!fragment.fragmentSpectrumIDWithMaxIntensity) {
    writeCorrelationDiagnostic(noFragmentSpectrumIDDiagnostic);
    return false;
  }
  // It refers to the constant diagnostic texts, so it stays valid after the block; empty means
  // that the check passed.
  std::string_view failure;
  mustSucceed(chromatogramContext.performAndWait([&] {
    const FragmentSpectrum* spectrum =
        existingFragmentSpectrum(chromatogramContext, fragment.fragmentSpectrumIDWithMaxIntensity);
    if (spectrum == nullptr) {
      failure = noFragmentSpectrumDiagnostic;
      return;
    }
    const std::vector<XYPoint> extrema = yExtremaBetweenXAndX(*spectrum, mz - w, mz + w);
    // Fewer than two entries means there is no point in the window, and entry 1 may not be read.
    // The comparison after it is negated so that a NaN distance counts as a failure as well.
    if (extrema.size() < 2)
      failure = noFragmentSpectrumPeaksDiagnostic;
    else if (!(std::abs(extrema[1].x - mz) <= w))
      failure = fragmentMzBeyondToleranceDiagnostic;
  }));
  if (!failure.empty()) writeCorrelationDiagnostic(failure);
  return failure.empty();
}

}  // namespace

XYPoint intensityWeightedCentroid(std::span<const XYPoint> points, IndexRange range) {
  // A range that starts behind the cut end runs neither loop, and the sum stays 0.
  const std::size_t end = std::min(range.end(), points.size());
  double sum = 0.0;
  for (std::size_t i = range.location; i < end; ++i) sum += points[i].y;
  if (sum == 0.0) return XYPoint{0.0, 0.0};
  double time = 0.0;
  // Each time is weighted by its share of the sum, which the check above keeps from being 0: (1.0,
  // 10) and (2.0, 30) give 0.25 * 1.0 + 0.75 * 2.0 = 1.75, with 40 as y.
  for (std::size_t i = range.location; i < end; ++i) time += points[i].y / sum * points[i].x;
  return XYPoint{time, sum};
}

std::optional<std::size_t> correlationAxisIndexNearTime(
    double time, const FraChroCorrelationOperation::ChromatogramAxisParameters& axis) {
  // The negated test also rejects a NaN step. An infinite step would put every finite time at
  // index 0.
  if (!(axis.deltaX > 0.0) || !std::isfinite(axis.deltaX)) return std::nullopt;
  // With startX 2.0 and deltaX 0.5, time 3.3 gives 2.6 and so index 3; time 1.8 gives -0.4, which
  // still rounds to index 0, while 1.7 rounds to -1 and is refused below.
  const double index = std::round((time - axis.startX) / axis.deltaX);
  // The bounds are tested while the index is still a double, because converting a negative, NaN or
  // too large value to an integer is undefined. The negated form catches NaN.
  if (!(index >= 0.0) || !(index < static_cast<double>(maximumResamplingPoints))) return std::nullopt;
  return static_cast<std::size_t>(index);
}

std::vector<ChromatographicFragmentPeak> fragmentPeaksNearIndex(std::size_t index,
                                                                std::span<const FragmentCharacteristics> characteristics,
                                                                const CoincidencePeakModel& peakModel) {
  std::vector<const FragmentCharacteristics*> fragments;
  // The loop variable is a reference, so the pointers lead to the caller's elements, which must
  // stay in place until the search returns.
  for (const FragmentCharacteristics& fragment : characteristics) fragments.push_back(&fragment);
  return locateFragmentPeaksNearIndex(index, fragments, peakModel);
}

std::vector<ChromatographicFragmentPeak> fragmentPeaksAtTime(
    ManagedObjectContext* context, double time, std::span<const FragmentCharacteristics> characteristics,
    const CoincidencePeakModel& peakModel, const FraChroCorrelationOperation::ChromatogramAxisParameters& axis) {
  // The empty case must end here, since the block below reads the first element.
  if (characteristics.empty() || context == nullptr) return {};
  bool groupFound = false;
  std::vector<const FragmentCharacteristics*> inGroup;
  // Only the membership test needs the context; the peaks are located after the block, so its
  // queue is not held for the numerical work.
  mustSucceed(context->performAndWait([&] {
    // The first element decides the group for all: the others are looked up in it by fragment ID,
    // whatever group ID they carry themselves.
    const MarkerFragmentGroup* group = existingMarkerFragmentGroup(*context, characteristics.front().fragmentGroupID);
    if (group == nullptr) return;
    groupFound = true;
    for (const FragmentCharacteristics& fragment : characteristics)
      if (group->markerFragmentWith(fragment.fragmentID) != nullptr) inGroup.push_back(&fragment);
  }));
  if (!groupFound) return {};
  const std::optional<std::size_t> index = correlationAxisIndexNearTime(time, axis);
  if (!index) return {};
  return locateFragmentPeaksNearIndex(*index, inGroup, peakModel);
}

std::vector<ChromatographicFragmentPeak> verifiedFragmentPeaks(ManagedObjectContext* context,
                                                               std::vector<ChromatographicFragmentPeak> peaks,
                                                               const Chromatogram& chromatogram,
                                                               const SpectrumModel& spectrumModel) {
  ManagedObjectContext* chromatogramContext = chromatogram.managedObjectContext();
  if (chromatogramContext == nullptr) return {};
  std::vector<ChromatographicFragmentPeak> confirmed;
  for (ChromatographicFragmentPeak& peak : peaks) {
    // This reference points into the peak, which is moved from only after the last check has used
    // it.
    const FragmentCharacteristics& fragment = peak.fragmentCharacteristics;
    // The m/z comes back as a plain number, so no stored object crosses from this context to the
    // chromatogram's, and the first block has ended before the second begins.
    const std::optional<double> mz = verifiedFragmentMz(context, fragment);
    if (!mz) continue;
    // The tolerance is computed anew for each fragment, as the peak width depends on the m/z.
    const double w = spectrumModel.peakWidthAtX(*mz);
    if (isFragmentMzConfirmed(fragment, *mz, w, *chromatogramContext)) confirmed.push_back(std::move(peak));
  }
  return confirmed;
}

}  // namespace tessivane
