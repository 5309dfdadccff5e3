// FragmentCharacteristics - the characterisation of one fragment in one fragmentation window.
#include <vector>

#include "foundations/ErrorDomains.h"
#include "foundations/ErrorSupport.h"
#include "numerics/Interpolation.h"
#include "numerics/peaks/ChromatogramNoiseFilter.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/Chromatogram.h"
#include "stored/MarkerFragmentGroup.h"
#include "stored/PrecursorSelection.h"
#include "stored/markers/ExistingObjectLookups.h"
#include "stored/quantification/PrecursorSelectionFragmentTraces.h"
#include "operations/correlation/FragmentCharacteristics.h"
#include "operations/markers/MarkerExtractionRules.h"

namespace tessivane {
namespace {

// Turns one fragment and one fragmentation window into a filtered chromatogram with its noise
// level. The stored objects are looked up first, then a trace is extracted, resampled onto an even
// grid, filtered and measured, each step feeding the next. The trace source is passed in, so the
// stage can answer from traces read for many fragments at once while the rest of the path stays
// the same.
Error characterisationError(std::string_view message) {
  return customErrorWithDomainCodeErrorMessage(std::string(tessivaneErrorDomain),
                                               FragmentCharacteristics::characterisationErrorCode, std::string(message));
}

}  // namespace

Expected<void> FragmentCharacteristics::characterise(ManagedObjectContext* context, Chromatogram& chromatogram,
                                                     const SpectrumModel* model, double startX, double endValue,
                                                     double deltaX) {
  return characterise(context, chromatogram, model, startX, endValue, deltaX, &FragmentCharacteristics::extractedTrace);
}

Expected<void> FragmentCharacteristics::characterise(ManagedObjectContext* context, Chromatogram& chromatogram,
                                                     const SpectrumModel* model, double startX, double endValue,
                                                     double deltaX, const TraceExtraction& extraction) {
  // All four lookups come before the first write to a member, so an error return leaves the value
  // as it was.
  if (context == nullptr) return unexpected(characterisationError(noStoreAccessMessage));
  const MarkerFragmentGroup* group = existingMarkerFragmentGroup(*context, fragmentGroupID);
  if (group == nullptr) return unexpected(characterisationError(missingFragmentGroupMessage));
  PrecursorSelection* window = existingPrecursorSelection(*context, precursorID);
  if (window == nullptr) return unexpected(characterisationError(missingPrecursorMessage));
  const std::optional<double> fragmentMz = group->markerFragmentMzValueWith(fragmentID);
  if (!fragmentMz) return unexpected(characterisationError(missingFragmentMessage));

  const ExtractedTrace extracted = extraction(*window, mzWindowOfFragment(model, *fragmentMz), chromatogram.timeSpan());
  // Success, not an error: the members stay untouched, and on a fresh value the stage then sees
  // fewer than two points and drops the pair.
  if (extracted.points.empty() || !extracted.maxIndex) return {};

  // Set before the resampling, so it is kept even when the step gives no grid and the chromatogram
  // ends up empty.
  fragmentSpectrumIDWithMaxIntensity = extracted.maxSpectrumID;
  // A step that makes no grid (the axis refuses such steps) leaves no points, which the caller drops.
  const std::vector<XYPoint> resampled = interpolatedRegularSpacedPointData(extracted.points, startX, startX + endValue,
                                                                            deltaX)
                                             .value_or(std::vector<XYPoint>{});
  Data filtered = noiseFilteredChromatogram(pointDataBytes(resampled));
  NoiseLevel noise;
  // Measured on the filtered points, not the resampled ones, and before the buffer is moved into
  // the member below.
  noise.estimateFrom(filtered);
  fragChromNoiseLevel = std::move(noise);
  noiseFilteredFragChromData = std::move(filtered);
  return {};
}

FragmentCharacteristics::ExtractedTrace FragmentCharacteristics::extractedTrace(PrecursorSelection& window,
                                                                                const Interval& mzWindow,
                                                                                const Interval& timeSpan) {
  ExtractedTrace trace;
  // The call fills the position and spectrum of the maximum through the two pointers; both stay
  // empty unless it sets them.
  trace.points = fragmentChromatogramPointsFromXToXBetweenTimeAndTimeWithSamplingSteps(
      window, mzWindow.location, mzWindow.end(), timeSpan.location, timeSpan.end(), 1, &trace.maxIndex,
      &trace.maxSpectrumID);
  return trace;
}

// The stage also calls this to prepare its shared traces, so both uses must keep giving the same
// window for the same model and m/z.
Interval FragmentCharacteristics::mzWindowOfFragment(const SpectrumModel* model, double mz) {
  return mzRangeAroundCentroid(model, mz, fallbackMzHalfWidth);
}

Data FragmentCharacteristics::noiseFilteredChromatogram(const Data& points) {
  // Two points take 32 bytes; a single point of 16 bytes has no spacing to filter by, and the
  // empty buffer of a refused grid also leaves here.
  if (points.size() < 2 * bytesPerPoint) return points;
  return pointDataBytes(noiseFilteredPoints(pointsOfPointDataBytes(points)));
}

}  // namespace tessivane
