// ChromatographicPeakMatch - the distances of peak traces to a reference trace and their ranking.
#include "stored/quantification/ChromatographicPeakMatch.h"

#include <cmath>
#include <string>

#include "foundations/ErrorDomains.h"
#include "foundations/ErrorSupport.h"
#include "numerics/Interpolation.h"
#include "numerics/Search.h"
#include "numerics/Sorting.h"
#include "stored/SpectrumSingle.h"
#include "stored/spectra/CentroidingWorkObjects.h"
#include "stored/spectra/SpectrumSinglePeaks.h"

namespace tessivane {
namespace {

// The positions of the reference compared with trace: the trace's span cut to the reference's.
IndexRange comparedStretch(std::span<const XYPoint> reference, std::span<const XYPoint> trace) {
  // The reference must hold a point, since n - 1 would wrap for an empty one;
  // curveDistanceOfTraceToReference returns before calling with none.
  const std::size_t n = reference.size();
  std::size_t first = 0;
  std::size_t last = n - 1;
  if (!trace.empty()) {
    if (trace.front().x > reference.front().x) first = bisectioningNSPointData(reference, trace.front().x, {0, n});
    if (trace.back().x < reference.back().x) last = bisectioningNSPointData(reference, trace.back().x, {0, n});
  }
  // An inverted pair becomes an empty stretch, because the unsigned last - first + 1 could
  // otherwise wrap to a huge length.
  if (first > last) return {first, 0};
  return {first, last - first + 1};
}

}  // namespace

Error missingParallelFragmentationError() {
  return customErrorWithDomainCodeErrorMessage(std::string(tessivaneErrorDomain), missingParallelFragmentationErrorCode,
                                               "The chromatogram does not hold \"All Fragmentation\" data");
}

// Compares shapes, not heights: the trace is read at the reference's x positions, scaled to the
// reference's sum over the stretch, and the absolute differences are added up. Reference heights
// 2, 4, 2 against trace values 2, 1, 1 give sums 8 and 4, scale 2 and distance 2 + 2 + 0 = 4;
// trace values 1, 2, 1 give 0.
double curveDistanceOfTraceToReference(std::span<const XYPoint> reference, std::span<const XYPoint> trace) {
  if (reference.empty()) return 0.0;
  const IndexRange stretch = comparedStretch(reference, trace);
  std::vector<double> traceValues;
  traceValues.reserve(stretch.length);
  double referenceSum = 0.0;
  double traceSum = 0.0;
  std::size_t hint = 0;
  for (std::size_t k = stretch.location; k < stretch.end(); ++k) {
    referenceSum += reference[k].y;
    const InterpolatedValue value = interpolatedYValueFromData(trace, reference[k].x, hint);
    if (value.foundIndex != notFound) {
      traceSum += value.y;
      hint = value.foundIndex + 1;
    }
    // A position without a trace value still gets an entry, 0, so that traceValues[i] stays paired
    // with reference[stretch.location + i] below.
    traceValues.push_back(value.foundIndex != notFound ? value.y : 0.0);
  }
  // A trace sum not above 0 cannot be scaled, so its values are compared as they are.
  const double scale = traceSum > 0.0 ? referenceSum / traceSum : 1.0;
  double distance = 0.0;
  for (std::size_t i = 0; i < traceValues.size(); ++i)
    distance += std::fabs(reference[stretch.location + i].y - traceValues[i] * scale);
  return distance;
}

// Distances 4, 1, 2 for x 500, 600, 700 become 0.25, 0.5, 1 for 600, 700, 500: the best match
// comes first and the worst has 1.
Expected<ChromatographicPeakMatch> rankedPeakMatch(std::vector<double> distances, std::vector<double> xValues) {
  if (Expected<void> sorted = sort2CGFloatArray(distances, xValues); !sorted) return unexpected(sorted.error());
  // When the largest distance is 0 there is nothing to divide by, and the distances stay 0.
  if (!distances.empty() && distances.back() > 0.0) {
    const double largest = distances.back();
    for (double& distance : distances) distance /= largest;
  }
  return ChromatographicPeakMatch{std::move(distances), std::move(xValues)};
}

// The reference must not be empty, as its first and last points set the time span of every trace.
Expected<ChromatographicPeakMatch> chromatographicPeakMatchOfSpectrum(const SpectrumSingle& spectrum,
                                                                      std::span<const XYPoint> reference,
                                                                      const PeakTraceSource& source) {
  CentroidingWorkObjects workObjects;
  const Expected<std::optional<std::vector<XYPoint>>> centroids = centroidedDataPointsFromXToX(
      spectrum, spectrum.startX().value_or(0.0), spectrum.endX().value_or(0.0), CentroidingConditions{}, workObjects);
  if (!centroids) return unexpected(centroids.error());
  const double startTime = reference.front().x;
  const double endTime = reference.back().x;
  std::vector<double> distances;
  std::vector<double> xValues;
  // A result without centroids counts as an empty list and leads to an empty match, not an error.
  for (const XYPoint& centroid : centroids->value_or(std::vector<XYPoint>{})) {
    const std::optional<Interval> window = source.peakExtensionAtX(centroid.x);
    // Skipped before either push, so distances and xValues keep equal lengths and matching order.
    if (!window) continue;
    const std::vector<XYPoint> trace =
        source.traceFromXToXBetweenTimeAndTime(window->location, window->end(), startTime, endTime);
    distances.push_back(curveDistanceOfTraceToReference(reference, trace));
    xValues.push_back(centroid.x);
  }
  return rankedPeakMatch(std::move(distances), std::move(xValues));
}

}  // namespace tessivane
