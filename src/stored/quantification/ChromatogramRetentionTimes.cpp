// ChromatogramRetentionTimes - where an ion elutes: the retention time of a peptide or an m/z near a time or over
// the whole run, and the precise m/z of a peak, from the maxima of extracted chromatograms over
// windows measured in chromatographic peak widths. Nothing is stored and nothing is reported: data
// that is missing leads to the stated fall-back (the expected time, the given m/z, 0 or nullopt).
#include "stored/quantification/ChromatogramRetentionTimes.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "numerics/Binning.h"
#include "numerics/Search.h"
#include "numerics/Smoothing.h"
#include "numerics/chemistry/PeptideModel.h"
#include "numerics/peaks/ChromatogramPeakModel.h"
#include "numerics/spectrum/SpectrumModel.h"
#include "stored/Chromatogram.h"
#include "stored/Spectrum.h"
#include "stored/extraction/ChromatogramExtraction.h"
#include "stored/extraction/ChromatogramWindowQueries.h"
#include "stored/extraction/ChromatographicDataPoints.h"
#include "stored/quantification/BoundedPeakWidth.h"
#include "stored/quantification/TraceSmoothing.h"
#include "stored/runs/ChromatogramSerialSpectra.h"
#include "stored/runs/ChromatogramTimeLookups.h"
#include "stored/spectra/SpectrumCentroiding.h"
#include "stored/spectra/SpectrumSinglePeaks.h"

namespace tessivane {
namespace {

// Peak width estimates at or below this are taken for a failed estimate by the bounded searches.
constexpr double deltaTimeMinFallback = 0.1;
constexpr std::int64_t maxPeakSearchPeakWidths = 6;

bool isUsableMZ(double mz) {
  return std::isfinite(mz) && mz > 0.0;
}

// The run's chromatographic peak width at time. A run outside any context has no peak model: its
// width 0 leaves the precise searches at the time itself and the bounded ones at their fall-back.
double peakWidthInTime(Chromatogram& run, double time) {
  const std::shared_ptr<ChromatogramPeakModel> model = run.chromatographicPeakModel();
  return model != nullptr ? model->peakWidthEstimationAtTime(time) : 0.0;
}

// The m/z peak width of the run's spectrum model at mz; 0 without a model.
double peakWidthInMZ(const Chromatogram& run, double mz) {
  const std::shared_ptr<const SpectrumModel> model = run.spectrumModel();
  return model != nullptr ? model->peakWidthAtX(mz) : 0.0;
}

double minimalTimeStep(const Chromatogram& run) {
  const double step = run.deltaTimeMin().value_or(0.0);
  return step == 0.0 ? deltaTimeMinFallback : step;
}

std::int64_t atLeastOnePeakWidth(std::int64_t peakWidths) {
  return peakWidths < 1 ? 1 : peakWidths;
}

// The first of the most intense points; nullopt for none.
std::optional<XYPoint> mostIntensePoint(std::span<const XYPoint> points) {
  const std::size_t index = maxIndexOfYOfPointArray(points);
  if (index >= points.size()) return std::nullopt;
  return points[index];
}

// The m/z of the most intense point of the run's spectra summed over the time and m/z window;
// nullopt when the window holds no point.
std::optional<double> mostIntenseMZOfSummedSpectra(Chromatogram& run, double t1, double t2, double x1, double x2) {
  const Expected<std::vector<XYPoint>> data = spectrumDataFromTimeFromTimeToTimeBetweenXAndX(run, t1, t2, x1, x2);
  if (!data) return std::nullopt;
  const std::optional<XYPoint> point = mostIntensePoint(*data);
  return point ? std::optional<double>(point->x) : std::nullopt;
}

// The time of the first greatest of values within range; nullopt for none.
std::optional<double> timeOfMaximum(std::span<const double> times, std::span<const double> values, IndexRange range) {
  const std::size_t index = maxIndexOfCGFloatArray(values, range);
  if (index >= times.size()) return std::nullopt;
  return times[index];
}

std::optional<double> timeOfMaximum(std::span<const double> times, std::span<const double> values) {
  return timeOfMaximum(times, values, IndexRange{0, values.size()});
}

// Where the first isotope's own maximum is looked for around a time: from the last point at or
// below time - before (searched within lowerSearch) up to, not including, the last point at or below
// time + after (searched from upperSearchFrom on, else from the lower end).
struct FirstIsotopeWindow {
  double before = 0.0;
  double after = 0.0;
  IndexRange lowerSearch;
  std::optional<std::size_t> upperSearchFrom;
};

// The time of the largest first-isotope intensity in the window; nullopt for an empty window.
std::optional<double> timeOfFirstIsotopeMaximum(const ChromatographicDataPoints& data, double time,
                                                const FirstIsotopeWindow& window) {
  const std::span<const double> times = data.xValues;
  const std::size_t lo = bisectioningFloatData(times, time - window.before, window.lowerSearch);
  const std::size_t from = window.upperSearchFrom.value_or(lo);
  const std::size_t hi = bisectioningFloatData(times, time + window.after, IndexRange{from, times.size() - from});
  if (hi <= lo) return std::nullopt;
  return timeOfMaximum(times, data.firstIsotopeYValues(), IndexRange{lo, hi - lo});
}

bool hasTimePoints(const std::optional<ChromatographicDataPoints>& data) {
  return data && !data->xValues.empty() && data->xValues.size() == data->yValues.size();
}

}  // namespace

double determineRetentionTimeOfPeptideMassAtChargeStateNearX2MeasuredMZ(Chromatogram& run, double mass,
                                                                        std::int64_t charge, double time,
                                                                        double* measuredMZ) {
  if (!(mass > 0.0) || charge <= 0) return 0.0;
  const double mz = mass / static_cast<double>(charge) + PeptideModel::protonMass;
  if (measuredMZ != nullptr) *measuredMZ = mz;
  if (!std::isfinite(time) || !isUsableMZ(mz)) return time;

  const double width = boundedChromatographicPeakWidth(run, time);
  const std::optional<ChromatographicDataPoints> data =
      peptideChromatogramDataPointsForMassChargeStateFromTimeToTimeWithSamplingSteps(
          run, mass, charge, time - 8.0 * width, time + 8.0 * width, 2);
  if (!hasTimePoints(data)) return time;
  const XYValues binned = binnedDataWithX(data->xValues, data->yValues, width / 3.0, minimalTimeStep(run));
  std::optional<double> retentionTime = timeOfMaximum(binned.xValues, binned.yValues);
  if (!retentionTime) return time;

  // The bins are coarse: the first isotope's own maximum close to the binned one, looked for
  // mostly on the rising side of the peak, gives the time.
  const FirstIsotopeWindow window{0.5 * width, width / 6.0, IndexRange{0, data->xValues.size()}, std::nullopt};
  if (std::optional<double> firstIsotopeTime = timeOfFirstIsotopeMaximum(*data, *retentionTime, window))
    retentionTime = firstIsotopeTime;

  const double mzWidth = peakWidthInMZ(run, mz);
  const std::optional<double> mostIntenseMZ = mostIntenseMZOfSummedSpectra(
      run, *retentionTime - 0.25 * width, *retentionTime + 0.25 * width, mz - mzWidth, mz + mzWidth);
  if (mostIntenseMZ && measuredMZ != nullptr) *measuredMZ = *mostIntenseMZ;
  return *retentionTime;
}

std::optional<double> preciseRetentionTimeOfPeptideMassAtChargeStateLocalToTimeWithinPeakWidthIntervals(
    Chromatogram& run, double mass, std::int64_t charge, double time, std::int64_t peakWidths) {
  return preciseRetentionTimeOfPeptideMassAtChargeStateDegreeOf18OLabelLocalToTimeWithinPeakWidthIntervals(
      run, mass, charge, 0.0, time, peakWidths);
}

std::optional<double> preciseRetentionTimeOfPeptideMassAtChargeStateDegreeOf18OLabelLocalToTimeWithinPeakWidthIntervals(
    Chromatogram& run, double mass, std::int64_t charge, double degreeOf18OLabel, double time,
    std::int64_t peakWidths) {
  if (!std::isfinite(time)) return time;
  const double width = peakWidthInTime(run, time);
  const double halfWindow = 0.5 * static_cast<double>(atLeastOnePeakWidth(peakWidths)) * width;
  const std::optional<ChromatographicDataPoints> data =
      peptideChromatogramDataPointsForMassChargeStateDegreeOf18OLabelFromTimeToTimeWithSamplingSteps(
          run, mass, charge, degreeOf18OLabel, time - halfWindow, time + halfWindow, 1);
  if (!hasTimePoints(data)) return time;

  const std::vector<double> smoothed = boxSmoothingOfCGFloatData(data->yValues, traceSmoothingBoxWidth);
  const std::size_t maximum = maxIndexOfCGFloatArray(smoothed);
  if (maximum == notFound || maximum >= data->xValues.size()) return time;
  const double smoothedTime = data->xValues[maximum];

  const FirstIsotopeWindow window{0.5 * width, width / 6.0, IndexRange{0, maximum}, maximum};
  return timeOfFirstIsotopeMaximum(*data, smoothedTime, window).value_or(smoothedTime);
}

std::optional<double> retentionTimeForMaxPeakOfPeptideMassAtChargeStateDegreeOf18OLabel(Chromatogram& run, double mass,
                                                                                        std::int64_t charge,
                                                                                        double degreeOf18OLabel) {
  const PeptideIonToFind peptide{mass, charge, degreeOf18OLabel};
  const std::optional<double> time = largestPeakTimesOfPeptides(run, std::span(&peptide, 1)).front();
  if (!time) return std::nullopt;
  return preciseTimeOfLargestPeakOfPeptide(run, peptide, *time);
}

std::vector<std::optional<double>> largestPeakTimesOfPeptides(Chromatogram& run,
                                                              std::span<const PeptideIonToFind> peptides) {
  std::vector<MzRangeList> lists(peptides.size());  // empty: nothing to look for
  for (std::size_t i = 0; i < peptides.size(); ++i) {
    const PeptideIonToFind& peptide = peptides[i];
    if (!(peptide.mass > 0.0) || peptide.charge < 1) continue;
    if (std::optional<MzRangeList> ranges = peptideRangeListForMassChargeStateDegreeOf18OLabel(
            run, peptide.mass, peptide.charge, peptide.degreeOf18OLabel))
      lists[i] = std::move(*ranges);
  }
  const Interval span = run.timeSpan();
  std::vector<std::optional<ChromatographicDataPoints>> extracted =
      chromatographicDataPointsOfRangeListsFromTimeToTimeWithSamplingSteps(run, lists, span.location, span.end(), 3);
  std::vector<std::optional<double>> times(peptides.size());
  for (std::size_t i = 0; i < peptides.size(); ++i) {
    const std::optional<ChromatographicDataPoints>& data = extracted[i];
    if (!hasTimePoints(data)) continue;
    const std::vector<double> smoothed = boxSmoothingOfFloatX(data->xValues, data->yValues, traceSmoothingBoxWidth);
    const std::size_t maximum = maxIndexOfCGFloatArray(smoothed);
    times[i] = maximum < data->xValues.size() ? data->xValues[maximum] : data->xValues.back();
    extracted[i].reset();
  }
  return times;
}

std::optional<double> preciseTimeOfLargestPeakOfPeptide(Chromatogram& run, const PeptideIonToFind& peptide,
                                                        double time) {
  return preciseRetentionTimeOfPeptideMassAtChargeStateDegreeOf18OLabelLocalToTimeWithinPeakWidthIntervals(
      run, peptide.mass, peptide.charge, peptide.degreeOf18OLabel, time, maxPeakSearchPeakWidths);
}

std::optional<double> preciseRetentionTimeOfMZLocalToTimeWithinPeakWidthIntervals(Chromatogram& run, double mz,
                                                                                  double time,
                                                                                  std::int64_t peakWidths) {
  if (!isUsableMZ(mz) || !std::isfinite(time)) return std::nullopt;
  const double window = static_cast<double>(atLeastOnePeakWidth(peakWidths)) * peakWidthInTime(run, time);
  const double mzWidth = peakWidthInMZ(run, mz);
  const IsotopePeakExtension range{Interval{mz - 0.5 * mzWidth, mzWidth}, 1.0};
  const double start = time - 0.5 * window;
  const std::optional<ChromatographicDataPoints> data =
      chromatographicDataPointsFromXRangesFromTimeToTimeWithSamplingSteps(
          run, std::span<const IsotopePeakExtension>(&range, 1), start, start + window, 1);
  if (!hasTimePoints(data)) return std::nullopt;
  return timeOfMaximum(data->xValues, boxSmoothingOfCGFloatData(data->yValues, traceSmoothingBoxWidth));
}

double preciseMZValueOfPeakAtLocalToTime(Chromatogram& run, double mz, double time) {
  if (!isUsableMZ(mz) || !std::isfinite(time)) return mz;
  const std::shared_ptr<const SpectrumModel> model = run.spectrumModel();
  const std::optional<Interval> extension = model != nullptr ? model->peakExtensionWithMaximumAtX(mz) : std::nullopt;
  Spectrum* first = firstSpectrum(run);
  if (!extension || first == nullptr) return mz;

  const double width = peakWidthInTime(run, time);
// GCC 12 at -O2 and above does not see that the extension was checked above and reports its
// fields as maybe uninitialised (-Wmaybe-uninitialized): a false positive with std::optional. Clang
// has no such warning.
#pragma GCC diagnostic push
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
  const Expected<std::vector<XYPoint>> data = spectrumDataFromTimeFromTimeToTimeBetweenXAndX(
      run, time - 0.2 * width, time + 0.2 * width, extension->location - 0.2 * extension->length,
      extension->location + 1.2 * extension->length);
#pragma GCC diagnostic pop
  if (!data) return mz;
  const std::size_t mostIntense = maxIndexOfYOfPointArray(*data);
  if (mostIntense >= data->size()) return mz;
  const std::optional<IntegratedPeak> peak =
      centroiding(*first).centroidPeakByIntegrationAtIndexOfSpectrumData(mostIntense, *data);
  // A region without intensity gives no m/z to report (its "centroid" would lie at 0).
  if (!peak || !(peak->centroidedPeak.y > 0.0)) return mz;
  return peak->centroidedPeak.x;
}

double estimateRetentionTimeOfXNearX2VariXMaximumX(Chromatogram& run, double mz, double time, bool mzMayMove,
                                                   double* maximumX) {
  if (maximumX != nullptr) *maximumX = mz;
  if (!isUsableMZ(mz) || !std::isfinite(time)) return time;
  const double mzWidth = peakWidthInMZ(run, mz);
  const double width = boundedChromatographicPeakWidth(run, time);

  double centreMZ = mz;
  if (mzMayMove) {
    if (std::optional<double> mostIntenseMZ =
            mostIntenseMZOfSummedSpectra(run, time - 2.0 * width, time + 2.0 * width, mz - mzWidth, mz + mzWidth))
      centreMZ = *mostIntenseMZ;
    if (maximumX != nullptr) *maximumX = centreMZ;
  }

  const std::vector<XYPoint> points = chromatogramPointsFromXToXBetweenTimeAndTimeWithSamplingSteps(
      run, centreMZ - mzWidth, centreMZ + mzWidth, time - 4.0 * width, time + 4.0 * width, 2);
  if (points.empty()) return time;
  const Expected<std::vector<XYPoint>> binned = binnedXYData(points, width / 3.0, minimalTimeStep(run));
  if (!binned) return time;
  const std::optional<XYPoint> mostIntense = mostIntensePoint(*binned);
  return mostIntense ? mostIntense->x : time;
}

}  // namespace tessivane
