// ChromatogramCentroidedTraces - the trace over time of one centroided m/z: the centroids that fall on it, summed
// per spectrum, and the new chromatogram trace holding them.
#include "stored/quantification/ChromatogramCentroidedTraces.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "foundations/ErrorDomains.h"
#include "foundations/ErrorSupport.h"
#include "platform/core/Log.h"
#include "platform/core/ResultIntent.h"
#include "platform/settings/UserDefaults.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/Chromatogram.h"
#include "stored/ChromatogramSpectrum.h"
#include "stored/ErrorCodes.h"
#include "stored/LogCategory.h"
#include "stored/Spectrum.h"
#include "stored/extraction/ChromatogramExtraction.h"
#include "stored/extraction/ChromatogramWindowQueries.h"
#include "stored/runs/ChromatogramDerivedTraces.h"
#include "stored/runs/ChromatogramTimeLookups.h"
#include "stored/runs/DerivedSpectrumPath.h"
#include "stored/spectra/CentroidingWorkObjects.h"
#include "stored/spectra/SpectrumCentroiding.h"
#include "stored/spectra/SpectrumSinglePeaks.h"

namespace tessivane {
namespace {

// Builds the trace over time of one m/z in a run by centroiding a window around it in the spectra
// near a time. The first public function measures the peak width there, moves the m/z to the
// strongest nearby centroid of a temporary summed spectrum, then sums the centroids within one
// peak width in each spectrum. The second stores those points as a new derived trace and answers
// the null chromatogram when there is nothing to store or a step fails. One set of work objects
// serves the centroiding of a whole call, and the output arguments carry the moved m/z and its
// interval between the two functions.
constexpr std::int32_t desiredCentroidsPerSpectrum = 10;
constexpr double smallestMzWindow = 6.0;
constexpr double mzWindowInPeakWidths = 12.0;
constexpr double correctionSpanInTimeSteps = 5.1;
constexpr double correctionReachInPeakWidths = 1.5;
constexpr std::int64_t traceErrorCode = StoredErrorCodes::code("chromatogramNotGenerated");

Error invalidTraceRequest(std::string message) {
  return customErrorWithDomainCodeErrorMessage(std::string(tessivaneErrorDomain), traceErrorCode, std::move(message));
}

// The most intense centroid with lo <= m/z < hi; the lower m/z of equally intense ones.
std::optional<double> mostIntenseCentroidMZ(const std::vector<XYPoint>& centroids, double lo, double hi) {
  std::optional<XYPoint> best;
  for (const XYPoint& centroid : centroids) {
    // The negated comparison also drops a NaN m/z, which would pass a plain centroid.x >= hi test.
    if (centroid.x < lo || !(centroid.x < hi)) continue;
    if (!best || centroid.y > best->y || (centroid.y == best->y && centroid.x < best->x)) best = centroid;
  }
  if (!best) return std::nullopt;
  return best->x;
}

// Both ends count here, unlike the half-open search above. Without a centroid in the range the sum
// is 0, which still makes a point of the trace.
double summedIntensityWithin(const std::vector<XYPoint>& centroids, double lo, double hi) {
  double sum = 0.0;
  for (const XYPoint& centroid : centroids)
    if (centroid.x >= lo && centroid.x <= hi) sum += centroid.y;
  return sum;
}

// The temporary spectrum of a correction, deleted from its context however the correction ends;
// the store's deletion hooks remove its data points file.
class TemporarySpectrum {
public:
  // Takes over the duty to delete the spectrum; null is accepted and makes the guard do nothing.
  explicit TemporarySpectrum(Spectrum* spectrum) : spectrum_(spectrum) {}
  // A copy would delete the same spectrum a second time.
  TemporarySpectrum(const TemporarySpectrum&) = delete;
  TemporarySpectrum& operator=(const TemporarySpectrum&) = delete;
  ~TemporarySpectrum() {
    if (spectrum_ == nullptr) return;
    ManagedObjectContext* context = spectrum_->managedObjectContext();
    if (context == nullptr) return;
    // A destructor has no way to return the error, so it is logged.
    if (Expected<void> deleted = context->deleteObject(spectrum_); !deleted)
      logError(storedLogCategory,
               fmt::format("A temporary spectrum could not be deleted. Reason: {}", deleted.error().description()));
  }
  Spectrum* get() const { return spectrum_; }

private:
  Spectrum* spectrum_;
};

}  // namespace

Expected<std::vector<XYPoint>> chromatogramDataPointsForCentroidedXNearXAtX2WithX2WidthCentroidedXIntegrationInterval(
    Chromatogram& run, double mz, double time, double width, double* centroidedX, Interval* integrationInterval) {
  double centroidMZ = mz;
  Interval interval{mz, 0.0};
  // Called twice: at once, so that an early return leaves the requested m/z and an interval of
  // length 0 in the outputs, and again when the correction is done. Either pointer may be null.
  const auto answerOut = [&] {
    if (centroidedX != nullptr) *centroidedX = centroidMZ;
    if (integrationInterval != nullptr) *integrationInterval = interval;
  };
  answerOut();
  // Written as a negation so that NaN fails too; infinity needs the second test.
  if (!(mz > 0.0) || !std::isfinite(mz))
    return unexpected(invalidTraceRequest(fmt::format("The m/z {} is not a positive number.", mz)));
  if (!(width >= 0.0) || !std::isfinite(width) || !std::isfinite(time))
    return unexpected(invalidTraceRequest(fmt::format("The time window {} ± {} / 2 is not valid.", time, width)));

  Spectrum* first = firstSpectrum(run);
  Spectrum* last = spectrumAtTimePoint(run, std::numeric_limits<double>::max());
  // A run without spectra is an empty answer, not an error.
  if (first == nullptr || last == nullptr) return std::vector<XYPoint>();
  // std::clamp is undefined when its upper bound lies below the lower one. With a first start of
  // 0.5 and no end time on the last spectrum, the bound would be 0.0; the max raises it to 0.5.
  const double clampedTime = std::clamp(time, first->startX2().value_or(0.0),
                                        std::max(first->startX2().value_or(0.0), last->endX2().value_or(0.0)));
  Spectrum* spectrumAtTime = spectrumAtTimePoint(run, clampedTime);
  const std::optional<Interval> extension =
      spectrumAtTime != nullptr ? spectrumAtTime->peakExtensionWithMaximumAtX(mz) : std::nullopt;
  // The peak width scales the window, the reach and the interval below, so a missing or zero
  // extension ends the call here.
  if (!extension || !(extension->length > 0.0))
    return unexpected(invalidTraceRequest(fmt::format("No peak extension at m/z {:.4f}.", mz)));
  const double peakWidth = extension->length;

  CentroidingConditions conditions;
  conditions.desiredNumberOfPoints = desiredCentroidsPerSpectrum;
  // Read from the user defaults on each call, so a changed threshold applies to the next trace.
  conditions.intensityThreshold = UserDefaults::standard().floatForKey(centroidedPeakIntensityThresholdForMSKey);
  CentroidingWorkObjects workObjects;
  Expected<PeakFittingWorkObjects> fitting = PeakFittingWorkObjects::allocate();
  if (!fitting) return unexpected(fitting.error());
  workObjects.peakFittingWorkObjects = std::move(*fitting);

  // A peak width of 0.02 gives 0.24, below the minimum, so 3 on each side; a width of 0.6 gives
  // 7.2, so 3.6 on each side.
  const double halfWindow = std::max(smallestMzWindow, mzWindowInPeakWidths * peakWidth) / 2.0;
  const double windowStart = mz - halfWindow;
  const double windowEnd = mz + halfWindow;

  {
    // The m/z moves to the most intense centroid near it in the spectra just after the time.
    const double timeStep = run.deltaTimeMin().value_or(0.0);
    // The braces end the temporary spectrum before the spectra of the trace are gathered, and the
    // early return below deletes it as well. A time step of 0.02 sums up to 0.102 after the time;
    // without a known step the span is 0.
    TemporarySpectrum summed(newSpectrumFromTimeToTimeBetweenXAndX(
        run, clampedTime, clampedTime + correctionSpanInTimeSteps * timeStep, windowStart, windowEnd));
    if (summed.get() != nullptr) {
      Expected<std::optional<std::vector<XYPoint>>> centroids =
          centroidedDataPointsFromXToX(*summed.get(), windowStart, windowEnd, conditions, workObjects);
      // A centroiding error ends the call here, whereas in the loop over the spectra it costs just
      // that spectrum's point.
      if (!centroids) return unexpected(centroids.error());
      if (*centroids) {
        const double reach = correctionReachInPeakWidths * peakWidth;
        // At m/z 500 with a peak width of 0.02 the search covers 499.97 up to 500.03. Without a
        // centroid there the requested m/z stays.
        centroidMZ = mostIntenseCentroidMZ(**centroids, mz - reach, mz + reach).value_or(mz);
      }
    }
  }

  std::vector<XYPoint> points;
  // The window is centred on the clamped time: a request at 100 with width 2 in a run ending at 60
  // asks for 59 to 61.
  const std::vector<Spectrum*> spectra =
      spectrumWindowFromTimeToTime(run, clampedTime - width / 2.0, clampedTime + width / 2.0);
  // Start and length, not start and end: 500.01 with a peak width of 0.02 becomes 499.99 with
  // length 0.04, ending at 500.03.
  interval = Interval{centroidMZ - peakWidth, 2.0 * peakWidth};
  answerOut();
  for (Spectrum* spectrum : spectra) {
    Expected<std::optional<std::vector<XYPoint>>> centroids =
        centroidedDataPointsFromXToX(*spectrum, windowStart, windowEnd, conditions, workObjects);
    // A spectrum that fails or has no centroids leaves a gap in the trace; one with centroids
    // outside the interval adds a point of intensity 0.
    if (!centroids || !*centroids || (*centroids)->empty()) continue;
    points.push_back(XYPoint{spectrum->startX2().value_or(0.0),
                             summedIntensityWithin(**centroids, interval.location, interval.end())});
  }
  // A delete rule that refuses fails the next save as well, where it is reported.
  ignoreResult(run.managedObjectContext()->processPendingChanges(), "a delete rule that refuses fails the next save, where it is reported");
  return points;
}

ChromatogramSpectrum* newChromatogramForCentroidedXNearXAtX2WithX2Width(Chromatogram& run, double mz, double time,
                                                                        double width) {
  double centroidMZ = mz;
  Interval interval{mz, 0.0};
  Expected<std::vector<XYPoint>> points =
      chromatogramDataPointsForCentroidedXNearXAtX2WithX2WidthCentroidedXIntegrationInterval(run, mz, time, width,
                                                                                             &centroidMZ, &interval);
  if (!points) {
    // Wraps the cause in a general message, so the log shows both levels.
    const Error error = customErrorWithDomainCodeErrorMessage(points.error(), std::string(tessivaneErrorDomain),
                                                              traceErrorCode, "Error when generating a chromatogram.");
    logError(storedLogCategory, error.description());
    return nullChromatogram(run);
  }
  // No points is no failure, so nothing is logged.
  if (points->empty()) return nullChromatogram(run);

  // Inserted before the path is made, because the path is derived for this object. From here on
  // each failure has to remove the trace again.
  Expected<ChromatogramSpectrum*> inserted =
      run.managedObjectContext()->insertNewObject<ChromatogramSpectrum>("ChromatogramSpectrum");
  if (!inserted) {
    logError(storedLogCategory,
             fmt::format("A mass chromatogram could not be made. Reason: {}", inserted.error().description()));
    return nullChromatogram(run);
  }
  ChromatogramSpectrum* trace = *inserted;
  auto dropTrace = [&] {
    ignoreResult(run.managedObjectContext()->deleteObject(trace), "the trace was inserted in this context; why it goes is reported already");
    ignoreResult(run.managedObjectContext()->processPendingChanges(), "a delete rule that refuses fails the next save, where it is reported");
  };
  // The m/z enters the name in hundredths, rounded: 500.256 gives massChromatogram-50026.
  Expected<std::string> path = derivedDataFileRelativePath(
      run, fmt::format("massChromatogram-{}", std::lround(centroidMZ * 100.0)), *trace);
  if (!path) {
    logError(storedLogCategory, fmt::format("No file for a mass chromatogram. Reason: {}", path.error().description()));
    dropTrace();
    return nullChromatogram(run);
  }
  trace->setChromatogramDerived(&run);
  trace->setPolarity(run.spectrumPolarity());
  // The centre is the moved m/z and the half width one peak width, as in 500.01±0.02.
  trace->setSelectionInfo(
      fmt::format("{:.2f}±{:.2f}", interval.location + interval.length / 2.0, interval.length / 2.0));
  // The points of the trace run over time, so its X2 bounds hold the m/z interval.
  trace->setStartX2(interval.location);
  trace->setEndX2(interval.end());
  Expected<bool> written = trace->importDataPointsDataToRelativeFilePath(*points, *path);
  if (!written) {
    // Nothing half-made stays behind: the trace goes with the failed file.
    logError(storedLogCategory,
             fmt::format("Failure to store a mass chromatogram. Reason: {}", written.error().description()));
    dropTrace();
    return nullChromatogram(run);
  }
  ignoreResult(run.managedObjectContext()->processPendingChanges(), "a delete rule that refuses fails the next save, where it is reported");
  return trace;
}

}  // namespace tessivane
