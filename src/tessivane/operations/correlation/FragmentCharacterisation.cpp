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
#include "tessivane/operations/correlation/FragmentCharacteristics.h"
#include "tessivane/operations/markers/MarkerExtractionRules.h"

namespace tessivane {
namespace {

// Fills one fragment's record for one window: it looks up the stored objects, extracts the
// fragment's trace over the run, resamples it on a regular grid, filters it and estimates the
// noise. A missing store object ends the work with an error that carries the characterisation
// code, while a trace without a signal is a success that sets nothing. The results go into the
// record's own fields, and the stored form is left to other methods.
Error characterisationError(std::string_view message) {
  return customErrorWithDomainCodeErrorMessage(std::string(tessivaneErrorDomain),
                                               FragmentCharacteristics::characterisationErrorCode, std::string(message));
}

}  // namespace

Expected<void> FragmentCharacteristics::characterise(Chromatogram& chromatogram, const SpectrumModel* model,
                                                     double startX, double endValue, double deltaX) {
  ManagedObjectContext* context = objectContextEnvironment->managedObjectContext();
  if (context == nullptr) return unexpected(characterisationError(noStoreAccessMessage));
  const MarkerFragmentGroup* group = existingMarkerFragmentGroup(*context, fragmentGroupID);
  if (group == nullptr) return unexpected(characterisationError(missingFragmentGroupMessage));
  PrecursorSelection* window = existingPrecursorSelection(*context, precursorID);
  if (window == nullptr) return unexpected(characterisationError(missingPrecursorMessage));
  // The fragment is looked up within its group, so an ID that belongs to another group counts as
  // missing.
  const std::shared_ptr<MarkerFragment> fragment = group->markerFragmentWith(fragmentID);
  if (!fragment) return unexpected(characterisationError(missingFragmentMessage));

  const Interval mzWindow = mzRangeAroundCentroid(model, fragment->mzValue(), fallbackMzHalfWidth);
  const Interval run = chromatogram.timeSpan();
  std::optional<std::size_t> maxIndex;
  std::optional<ManagedObjectID> maxSpectrumID;
  const std::vector<XYPoint> extracted = fragmentChromatogramPointsFromXToXBetweenTimeAndTimeWithSamplingSteps(
      *window, mzWindow.location, mzWindow.end(), run.location, run.end(), 1, &maxIndex, &maxSpectrumID);
  // Without points or without a maximum the three result fields keep what they held before the
  // call, so success alone does not mean that a chromatogram is present.
  if (extracted.empty() || !maxIndex) return {};

  // The spectrum comes from the extracted points, before resampling and filtering can shift the
  // maximum.
  fragmentSpectrumIDWithMaxIntensity = maxSpectrumID;
  // A step that makes no grid (the axis refuses such steps) leaves no points, which the caller drops.
  const std::vector<XYPoint> resampled =
      interpolatedRegularSpacedPointData(extracted, startX, startX + endValue, deltaX).value_or(std::vector<XYPoint>{});
  Data filtered = noiseFilteredChromatogram(pointDataBytes(resampled));
  NoiseLevel noise;
  // The noise is measured on the filtered trace, the same bytes that are kept, and must be
  // estimated before the buffer is moved away below.
  noise.estimateFrom(filtered);
  fragChromNoiseLevel = std::move(noise);
  noiseFilteredFragChromData = std::move(filtered);
  return {};
}

Data FragmentCharacteristics::noiseFilteredChromatogram(const Data& points) {
  // Fewer than two points, that is under 32 bytes, come back unchanged.
  if (points.size() < 2 * bytesPerPoint) return points;
  return pointDataBytes(noiseFilteredPoints(pointsOfPointDataBytes(points)));
}

}  // namespace tessivane
