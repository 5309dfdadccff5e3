/*
 * Builds one averaged elution profile from the fragment peaks of a correlation time point. The
 * entry function first fetches the precursor run's peak model from the store, then finds the index
 * range that the peaks span together and fills a buffer of that size. Peaks are summed into the
 * buffer one by one, divided by their number and, where a model exists, overwritten by its fit.
 * Index j of the buffer means axis index rangeStart + j throughout, so every peak is shifted by
 * rangeStart before it is added.
 */
#include "operations/correlation/FragmentPeakShapeCurve.h"

#include <algorithm>
#include <limits>
#include <memory>

#include "numerics/peaks/ChromatogramPeakModel.h"
#include "platform/core/ResultIntent.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/Chromatogram.h"
#include "stored/PrecursorSelection.h"
#include "stored/markers/ExistingObjectLookups.h"
#include "operations/correlation/CorrelationTimePoint.h"
#include "operations/correlation/TracePeak.h"

namespace tessivane {
namespace {

// The stored objects are touched only inside the block that runs on the context; just the shared
// pointer leaves it. It stays null when the selection or its run is missing, and the curve then
// keeps the plain average.
std::shared_ptr<ChromatogramPeakModel> peakModelOfPrecursorRun(ManagedObjectContext& context,
                                                               const ManagedObjectID& precursorID) {
  std::shared_ptr<ChromatogramPeakModel> model;
  mustSucceed(context.performAndWait([&] {
    PrecursorSelection* selection = existingPrecursorSelection(context, precursorID);
    Chromatogram* run = selection != nullptr ? selection->chromatogram() : nullptr;
    if (run != nullptr) model = run->chromatographicPeakModel();
  }));
  return model;
}

void replaceByModelledPeak(std::span<XYPoint> curve, double apexTime, const ChromatogramPeakModel& peakModel) {
  std::vector<double> times(curve.size());
  std::vector<double> intensities(curve.size());
  for (std::size_t j = 0; j < curve.size(); ++j) {
    times[j] = curve[j].x;
    intensities[j] = curve[j].y;
  }
  const ChromPeakModelParameters parameters =
      peakModel.measurePeakShapeParametersWithXDataYDataAt(times, intensities, apexTime);
  for (XYPoint& point : curve)
    point.y = ChromatogramPeakModel::peakShapeValueForXAndCurveParameters(point.x, parameters);
}

}  // namespace

// With an apex of 2000 and noise of 200, a point of 500 exceeds 300 and adds 25, while a point of
// 300 adds nothing.
void addFragmentPeakToCurve(const FragmentCharacteristics& fragment, std::size_t apexIndex, IndexRange peakRange,
                            std::size_t offset, std::span<XYPoint> curve) {
  const std::size_t chromatogramPoints = fragment.numberOfPoints();
  if (apexIndex >= chromatogramPoints) return;
  const double apex = fragment.intensityAt(apexIndex);
  if (apex == 0.0) return;
  const std::optional<NoiseLevel>& noise = fragment.fragChromNoiseLevel;
  for (std::size_t k = 0; k < peakRange.length; ++k) {
    const std::size_t index = peakRange.location + k;
    // Both indexes grow with k, so once one is out of bounds no later point can fit.
    if (index >= chromatogramPoints || offset + k >= curve.size()) break;
    const double intensity = fragment.intensityAt(index);
    const double noiseIntensity = noise ? noise->intensityAtTime(fragment.timeAt(index)) : 0.0;
    if (intensity > fragmentCurveNoiseFactor * noiseIntensity)
      curve[offset + k].y += intensity * fragmentCurveApexHeight / apex;
  }
}

std::size_t fillFragmentPeakShapeCurve(std::span<XYPoint> curve, double startX, double deltaX, std::size_t rangeStart,
                                       std::span<const ChromatographicFragmentPeak> peaks,
                                       const ChromatogramPeakModel* peakModel, double& apexTime) {
  for (std::size_t j = 0; j < curve.size(); ++j) curve[j].x = startX + deltaX * static_cast<double>(rangeStart + j);
  for (const ChromatographicFragmentPeak& peak : peaks) {
    // Offsets and indexes are unsigned: a peak starting before rangeStart would wrap to a huge
    // offset, and a negative maximum to a huge index.
    if (peak.peakIndexRange.location < rangeStart || peak.maxIndexInChromatogram < 0) continue;
    addFragmentPeakToCurve(peak.fragmentCharacteristics, static_cast<std::size_t>(peak.maxIndexInChromatogram),
                           peak.peakIndexRange, peak.peakIndexRange.location - rangeStart, curve);
  }
  // Every peak counts, also one that added nothing.
  const auto numberOfPeaks = static_cast<double>(peaks.size());
  // Needs at least one peak, since 0 / 0 is not a number; fragmentPeakShapeCurve returns early on
  // an empty list.
  for (XYPoint& point : curve) point.y /= numberOfPeaks;

  // Taken before the model overwrites the intensities, because the fit needs this time; index and
  // time therefore describe the average, even if the fitted curve peaks elsewhere.
  const std::size_t apexIndex = indexOfFirstIntensityMaximum(curve);
  apexTime = curve.empty() ? startX : curve[apexIndex].x;
  if (peakModel != nullptr && !curve.empty()) replaceByModelledPeak(curve, apexTime, *peakModel);
  return apexIndex;
}

std::optional<FragmentPeakShapeCurve> fragmentPeakShapeCurve(ManagedObjectContext* context,
                                                             CorrelationTimePoint& timePoint, double startX,
                                                             double /*endX*/, double deltaX) {
  const std::vector<ChromatographicFragmentPeak>& peaks = timePoint.correlatedFragmentPeaks;
  if (peaks.empty() || context == nullptr) return std::nullopt;
  const FragmentCharacteristics& first = peaks.front().fragmentCharacteristics;
  // The first peak's precursor decides the model for all of them; the others are not compared.
  const std::shared_ptr<ChromatogramPeakModel> peakModel = peakModelOfPrecursorRun(*context, first.precursorID);

  std::size_t rangeStart = std::numeric_limits<std::size_t>::max();
  std::size_t rangeEnd = 0;
  // The curve covers no more than the longest chromatogram, whatever range a damaged peak names.
  std::size_t longestChromatogram = 0;
  for (const ChromatographicFragmentPeak& peak : peaks) {
    rangeStart = std::min(rangeStart, peak.peakIndexRange.location);
    rangeEnd = std::max(rangeEnd, peak.peakIndexRange.end());
    longestChromatogram = std::max(longestChromatogram, peak.fragmentCharacteristics.numberOfPoints());
  }
  // Peaks over 10 to 19 and 14 to 25 give the range 10 to 26, end excluded; if the longest
  // chromatogram has 24 points, 14 curve points remain.
  rangeEnd = std::min(rangeEnd, longestChromatogram);
  // Also keeps the unsigned difference below from wrapping.
  if (rangeStart >= rangeEnd) return std::nullopt;

  FragmentPeakShapeCurve curve;
  curve.points.assign(rangeEnd - rangeStart, XYPoint{0.0, 0.0});
  curve.apexIndex =
      fillFragmentPeakShapeCurve(curve.points, startX, deltaX, rangeStart, peaks, peakModel.get(), curve.apexTime);
  timePoint.timePoint = curve.apexTime;
  return curve;
}

}  // namespace tessivane
