// ChromatogramQuantification - quantities of ions in a run: fitted peak areas, data integrals and relative heights.
#include "stored/quantification/ChromatogramQuantification.h"

#include <fmt/format.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "numerics/Search.h"
#include "numerics/Smoothing.h"
#include "numerics/Sorting.h"
#include "numerics/chemistry/PeptideModel.h"
#include "numerics/peaks/ChromatogramPeakModel.h"
#include "numerics/spectrum/SpectrumModel.h"
#include "stored/Chromatogram.h"
#include "stored/Spectrum.h"
#include "stored/extraction/ChromatogramExtraction.h"
#include "stored/extraction/ChromatographicDataPoints.h"
#include "stored/quantification/BoundedPeakWidth.h"
#include "stored/quantification/ChromatogramRetentionTimes.h"
#include "stored/quantification/PeakIntegral.h"
#include "stored/quantification/QuantificationType.h"
#include "stored/quantification/TraceSmoothing.h"
#include "stored/runs/ChromatogramTimeLookups.h"
#include "stored/runs/SerialLinkWalk.h"
#include "stored/runs/SpectrumTimeIndex.h"
#include "stored/spectra/SpectrumSinglePointQueries.h"

namespace tessivane {
namespace {

// Measures how much of an ion a run holds around a retention time. The entry points settle an m/z,
// a time and an optional reference m/z, then pass them to one central function. That function
// takes given trace points or extracts its own, fits a peak shape with a fixed maximum, and
// derives from the fit a modelled area, an integral of the data or a height relative to the
// reference. The fit comes first for all three, since it also supplies the time range over which
// the other two work. A result whose peak was not measured keeps its starting values.
constexpr double mzHalfRangeInPeakWidths = 0.7;
constexpr double extractionHalfWindowInPeakWidths = 10.0;
constexpr double peptideHalfWindowInPeakWidths = 8.0;
// In the unit of the run's times, not in peak widths; it applies when no usable width estimate
// exists.
constexpr double peptideHalfWindowFallback = 4.0;
constexpr double smallestPeakWidth = 0.01;
// The fixed maximum is set 5% above the smoothed one.
constexpr double fixedPeakMaxRaise = 1.05;
constexpr double relativeHeightPeakRatio = 0.4;

// "%.2f±%.2f" (centre ± half width) of each range, joined by "; ".
std::string selectionInfoOfRanges(const std::vector<Interval>& ranges) {
  // A range starting at 445.10 with length 0.04 reads 445.12±0.02; no ranges give an empty string.
  std::string info;
  for (const Interval& range : ranges) {
    if (!info.empty()) info += "; ";
    info += fmt::format("{:.2f}±{:.2f}", range.location + range.length / 2.0, range.length / 2.0);
  }
  return info;
}

// A mass of 1000 at charge 2 gives 500 plus one proton mass, because each charge brings its own
// proton. The charge must not be 0; both callers refuse charges below 1 first.
double peptideMZ(double mass, std::int64_t charge) {
  return mass / static_cast<double>(charge) + PeptideModel::protonMass;
}

// Visits the spectra from first along the serial links up to and including last (to the end of the
// links, and then last, when last does not follow first), releasing each after its visit.
void visitLinkedSpectraOfTimeRange(Chromatogram& run, Spectrum* first, Spectrum* last,
                                   const std::function<void(Spectrum&)>& visit) {
  // The size of the time index caps the number of steps, so the walk stays bounded whatever the
  // links hold.
  const SerialLinkWalkEnd end =
      walkSerialLinks({.from = first, .through = last, .limit = spectrumIndex(run)->size(), .releasesSpectra = true},
                      [&](Spectrum& spectrum) {
                        visit(spectrum);
                        return true;
                      });
  // Reaching the end of the links means last was not met on the way, so this visit does not repeat
  // one.
  if (end == SerialLinkWalkEnd::endOfLinks && last != nullptr) visit(*last);
}

}  // namespace

// The window is the one the retention time and the fragment quantification search too: lo up to
// hi - 1.
std::optional<XYPoint> fixedPeakMaximum(const ChromatographicDataPoints& data, double time, double peakWidth) {
  const std::vector<double> smoothed = boxSmoothingOfFloatX(data.xValues, data.yValues, traceSmoothingBoxWidth);
  // Keeps each index valid in both the times and the smoothed values, should their lengths differ.
  const std::size_t count = std::min(data.xValues.size(), smoothed.size());
  if (count == 0) return std::nullopt;
  const std::span<const double> times(data.xValues.data(), count);
  const std::size_t lo = bisectioningFloatData(times, time - peakWidth, IndexRange{0, count});
  const std::size_t hi = bisectioningFloatData(times, time + peakWidth, IndexRange{lo, count - lo});
  // When no point falls inside the window, the maximum is sought over the whole trace instead.
  const IndexRange range = hi > lo ? IndexRange{lo, hi - lo} : IndexRange{0, count};
  const std::size_t maxIndex = maxIndexOfCGFloatArray(std::span<const double>(smoothed.data(), count), range);
  if (maxIndex >= count) return std::nullopt;
  // The position is the time of an actual data point, the height comes from the smoothed curve: a
  // smoothed maximum of 200 is fixed at 210.
  return XYPoint{times[maxIndex], fixedPeakMaxRaise * smoothed[maxIndex]};
}

namespace {

// The m/z range extracted for mz when no data is given.
Interval extractedMzRange(const Chromatogram& run, double mz) {
  const std::shared_ptr<const SpectrumModel> model = run.spectrumModel();
  // Without a spectrum model the width is 0 and the range shrinks to the m/z itself. With a width
  // of 0.02 at 500 it starts at 499.986 and is 0.028 long.
  const double mzPeakWidth = model ? model->peakWidthAtX(mz) : 0.0;
  return Interval{mz - mzHalfRangeInPeakWidths * mzPeakWidth, 2.0 * mzHalfRangeInPeakWidths * mzPeakWidth};
}

// Shared by the extraction description and the quantification, so both cover the same times: a
// peak width of 0.2 reaches 2 to each side.
double extractionHalfWindow(double peakWidth) {
  return extractionHalfWindowInPeakWidths * peakWidth;
}

}  // namespace

// Describes the extraction that the central function makes for the same m/z and time when it is
// given no data. The two must change together, or the description no longer matches what is
// extracted.
std::optional<ExtractionOfXAtX2> extractionOfXAtX2(Chromatogram& run, double mz, double time) {
  if (!run.chromatographicPeakModel()) return std::nullopt;
  const double halfWindow = extractionHalfWindow(boundedChromatographicPeakWidth(run, time));
  return ExtractionOfXAtX2{{extractedMzRange(run, mz), 1.0}, time - halfWindow, time + halfWindow};
}

ChromatographicQuantity quantifyXAtX2RelativeToXQuantificationTypePeakFittingWorkObjectsUsingChromatographicData(
    Chromatogram& run, double mz, double time, double referenceMZ, std::int64_t type, MarquardtFit* workObjects,
    const ChromatographicDataPoints* chromatographicData) {
  ChromatographicQuantity result;
  // These values go back unchanged from each early return below: the requested time and a range of
  // length 0 at the m/z.
  result.determinedRetentionTime = time;
  result.integrationRange = Interval{mz, 0.0};
  const std::shared_ptr<ChromatogramPeakModel> peakModel = run.chromatographicPeakModel();
  if (!peakModel) return result;

  const double peakWidth = boundedChromatographicPeakWidth(run, time);
  Interval mzRange = extractedMzRange(run, mz);

  // Owns the points extracted here, while data merely points to them or to the caller's; it has to
  // live as long as data is used.
  std::optional<ChromatographicDataPoints> extracted;
  const ChromatographicDataPoints* data = chromatographicData;
  if (data != nullptr) {
    if (!data->xRanges.empty()) {
      const double start = data->xRanges.front().location;
      // Spans from the start of the first range to the end of the last, gaps included, which
      // relies on ascending ranges. Ranges 500.00 to 500.02 and 500.50 to 500.52 give 500.00 with
      // length 0.52.
      mzRange = Interval{start, data->xRanges.back().end() - start};
      result.numberOfIsotopes = static_cast<std::int64_t>(data->xRanges.size());
    }
  } else {
    const IsotopePeakExtension range{mzRange, 1.0};
    const double halfWindow = extractionHalfWindow(peakWidth);
    extracted = chromatographicDataPointsFromXRangesFromTimeToTimeWithSamplingSteps(
        run, std::span<const IsotopePeakExtension>(&range, 1), time - halfWindow, time + halfWindow, 1);
    if (extracted) data = &*extracted;
  }
  if (data == nullptr || data->xValues.empty() || data->yValues.empty()) return result;

  // The maximum is fixed from the smoothed trace near the time, so a higher peak elsewhere in the
  // window does not set it as long as points lie within one peak width.
  const std::optional<ChromPeakModelParameters> parameters =
      peakModel->modelPeakShapeForXValuesAndYValuesWithFixedPeakMaxWorkObjects(
          data->xValues, data->yValues, fixedPeakMaximum(*data, time, peakWidth), workObjects);
  if (!parameters) return result;

  result.integrationRange = mzRange;
  // Says that a shape was fitted, not that a quantity follows: the relative height and the data
  // integral below can still come out empty and leave their fields as they were.
  result.peakMeasured = true;
  result.determinedPrecursorMZ = mz;
  result.precursorChromatogramData = *data;

  // A reference m/z of 0 stands for no reference, and the type is resolved with that in mind.
  switch (resolvedQuantificationType(type, referenceMZ != 0.0)) {
    case QuantificationType::relativePeakHeight: {
      // Heights are compared over the part of the peak bounded at 0.4 of its height, which leaves
      // out the weak flanks.
      const Interval peakRange =
          peakModel->peakExtensionForParametersAtPeakHeightRatio(*parameters, relativeHeightPeakRatio);
      if (const std::optional<double> relative =
              relativePeakHeightOfMZToMZWithinTimeRange(run, mz, referenceMZ, peakRange)) {
        // Fills the relative quantity and not the absolute one, which the other two cases fill.
        result.relativeQuantity = *relative;
        result.quantityDeterminationRange = peakRange;
      }
      break;
    }
    case QuantificationType::dataIntegral: {
      Interval integrated;
      // The range reported is the one actually integrated, which comes back through the pointer.
      if (const std::optional<double> integral = integratePeakFromDataIntegratedRange(
              run, peakModel->peakExtensionForParameters(*parameters), *data, &integrated)) {
        result.quantity = *integral;
        result.quantityDeterminationRange = integrated;
      }
      break;
    }
    default:
      result.quantity = peakModel->integrateModeledPeakShapeWithParameters(*parameters);
      // Stored in this case alone, where the quantity is computed from the parameters themselves.
      result.chromatographicPeakModelParameters = *parameters;
      break;
  }
  return result;
}

ChromatographicQuantity quantifyXNearX2RelativeToXQuantificationTypePeakFittingWorkObjects(
    Chromatogram& run, double mz, double time, double referenceMZ, std::int64_t type, MarquardtFit* workObjects) {
  double measuredMZ = mz;
  // Also writes the m/z it measured into measuredMZ, so this call has to come before the reference
  // is shifted.
  const double retentionTime = estimateRetentionTimeOfXNearX2VariXMaximumX(run, mz, time, true, &measuredMZ);
  // The reference moves with the m/z; no reference stays none.
  const double reference = referenceMZ != 0.0 ? referenceMZ - mz + measuredMZ : 0.0;
  return quantifyXAtX2RelativeToXQuantificationTypePeakFittingWorkObjectsUsingChromatographicData(
      run, measuredMZ, retentionTime, reference, type, workObjects, nullptr);
}

ChromatographicQuantity quantifyXNearX2(Chromatogram& run, double mz, double time) {
  return quantifyXNearX2RelativeToXQuantificationTypePeakFittingWorkObjects(run, mz, time, 0.0,
                                                                            QuantificationType::byDefault, nullptr);
}

std::optional<ChromatographicQuantity>
quantifyFirstIsotopeOfPeptideMassAtChargeStateNearX2RelativeToPeptideMassShiftToNormPeptideQuantificationTypePeakFittingWorkObjects(
    Chromatogram& run, double mass, std::int64_t charge, double time, double massShift, std::int64_t type,
    MarquardtFit* workObjects) {
  // The negated test refuses a NaN mass as well.
  if (!(mass > 0.0) || charge < 1) return std::nullopt;
  double mz = peptideMZ(mass, charge);
  // May replace mz with the measured value; the reference below is taken from that value and not
  // from the theoretical one.
  const double retentionTime =
      determineRetentionTimeOfPeptideMassAtChargeStateNearX2MeasuredMZ(run, mass, charge, time, &mz);
  // The shift is a mass, so it is divided by the charge: a shift of 8 at charge 2 puts the
  // reference 4 below the m/z.
  return quantifyXAtX2RelativeToXQuantificationTypePeakFittingWorkObjectsUsingChromatographicData(
      run, mz, retentionTime, mz - massShift / static_cast<double>(charge), type, workObjects, nullptr);
}

std::optional<ChromatographicQuantity>
quantifyPeptideMassAtChargeStateAtX2RelativeToPeptideMassShiftToNormPeptideQuantificationTypePeakFittingWorkObjects(
    Chromatogram& run, double mass, std::int64_t charge, double time, double massShift, std::int64_t type,
    MarquardtFit* workObjects) {
  // The time is used as given, with no search for the retention time, so it has to be positive.
  if (!(mass > 0.0) || charge < 1 || !(time > 0.0)) return std::nullopt;
  const std::shared_ptr<ChromatogramPeakModel> peakModel = run.chromatographicPeakModel();
  const double estimate = peakModel ? peakModel->peakWidthEstimationAtTime(time) : 0.0;
  // An estimate of 0.25 gives 2 to each side. One of 0.01 or less, or the 0 that stands for a
  // missing model, gives the fallback of 4.
  const double halfWindow =
      estimate > smallestPeakWidth ? peptideHalfWindowInPeakWidths * estimate : peptideHalfWindowFallback;
  const std::optional<ChromatographicDataPoints> data =
      peptideChromatogramDataPointsForMassChargeStateFromTimeToTimeWithSamplingSteps(
          run, mass, charge, time - halfWindow, time + halfWindow, 1);
  const double mz = peptideMZ(mass, charge);
  // Without peptide data a null pointer is passed, and the central function then extracts the
  // single range around the m/z itself. The selection info stays empty in that case.
  ChromatographicQuantity result =
      quantifyXAtX2RelativeToXQuantificationTypePeakFittingWorkObjectsUsingChromatographicData(
          run, mz, time, mz - massShift / static_cast<double>(charge), type, workObjects, data ? &*data : nullptr);
  result.selectionInfo = data ? selectionInfoOfRanges(data->xRanges) : std::string();
  return result;
}

std::optional<double> relativePeakHeightOfMZToMZWithinTimeRange(Chromatogram& run, double mz, double referenceMZ,
                                                                Interval timeRange) {
  if (mz < 0.0 || referenceMZ < 0.0) return std::nullopt;
  const std::shared_ptr<const SpectrumModel> model = run.spectrumModel();
  if (!model) return std::nullopt;
  const std::optional<Interval> peak = model->peakExtensionWithMaximumAtX(mz);
  const std::optional<Interval> referencePeak = model->peakExtensionWithMaximumAtX(referenceMZ);
  if (!peak || !referencePeak) return std::nullopt;
  Spectrum* first = spectrumAtTimePoint(run, timeRange.location);
  if (first == nullptr) return std::nullopt;
  // May be null, in contrast to the first spectrum; the walk then goes on to the end of the links.
  Spectrum* last = spectrumAtTimePoint(run, timeRange.end());

  std::vector<double> ratios;
  visitLinkedSpectraOfTimeRange(run, first, last, [&](Spectrum& spectrum) {
    // The links can lead to spectra that are not native to this run; they take no part in the
    // ratios.
    if (spectrum.chromatogramNative() != &run) return;
    const double referenceHeight = yMaxBetweenXAndX(spectrum, referencePeak->location, referencePeak->end());
    // Avoids a division by 0; a spectrum without the reference peak adds no ratio.
    if (referenceHeight > 0.0)
      ratios.push_back(yMaxBetweenXAndX(spectrum, peak->location, peak->end()) / referenceHeight);
  });
  // The median keeps single outliers from deciding: ratios of 0.5, 0.6 and 3.0 give 0.6.
  return medianOfCGFloatArray(ratios);
}

std::optional<double> integratePeakFromDataIntegratedRange(Chromatogram& run, Interval timeRange,
                                                           const ChromatographicDataPoints& data,
                                                           Interval* integratedRange) {
  const std::optional<PeakIntegral> integral =
      integratePeak(timeRange, data.xValues, data.yValues, run.deltaTimeMin().value_or(0.0));
  if (!integral) return std::nullopt;
  // Written on success alone, so after a failure the caller's interval is as it was. The pointer
  // may be null.
  if (integratedRange != nullptr) *integratedRange = integral->integratedRange;
  return integral->quantity;
}

}  // namespace tessivane
