// PrecursorSelectionQuantification - the quantity of a fragment ion's chromatographic peak.
#include "stored/quantification/PrecursorSelectionQuantification.h"

#include <memory>

#include "numerics/Search.h"
#include "numerics/Smoothing.h"
#include "numerics/peaks/ChromatogramPeakModel.h"
#include "stored/Chromatogram.h"
#include "stored/PrecursorSelection.h"
#include "stored/quantification/BoundedPeakWidth.h"
#include "stored/quantification/ChromatogramQuantification.h"
#include "stored/quantification/FragmentPeakWindows.h"
#include "stored/quantification/PrecursorSelectionFragmentTraces.h"
#include "stored/quantification/QuantificationType.h"

namespace tessivane {

namespace {

// The trace is extracted over this many peak widths on each side of the time asked for.
constexpr double extractionPeakWidths = 10.0;

// The time of the greatest smoothed value within one peak width of time; 0 when there is none.
double peakTimeNear(const ChromatographicDataPoints& data, double time, double width) {
  // Only the y values are smoothed, with a box of three points, so a single noisy point is less
  // likely to win. The time returned is still one of the original x values.
  const std::vector<double> smoothed = boxSmoothingOfFloatX(data.xValues, data.yValues, 3);
  const std::span<const double> x(data.xValues);
  // Both searches rely on x ascending. The second starts at first, so end cannot fall before it.
  // With time 20 and width 0.5 the points between 19.5 and 20.5 are searched.
  const std::size_t first = bisectioningFloatData(x, time - width, {0, x.size()});
  const std::size_t end = bisectioningFloatData(x, time + width, {first, x.size() - first});
  // When no point falls between the two bounds, the whole trace is searched instead, so the peak
  // found can then lie further than one width from time.
  const IndexRange range = end > first ? IndexRange{first, end - first} : IndexRange{0, smoothed.size()};
  const std::size_t peak = maxIndexOfCGFloatArray(smoothed, range);
  // The index is checked before use because a search without a result must not read past the end
  // of x.
  return peak < x.size() ? x[peak] : 0.0;
}

// The m/z window and time window of a fragment ion's trace near time in the run.
struct FragmentTraceWindow {
  Interval mzWindow;
  // Kept from the extraction so that the later peak search uses the same width as the time window
  // did.
  double peakWidth = 0;
  // The same m/z window and the time window, in the form both the single and the batched
  // extraction take.
  FragmentRangeListInTimeWindow request;
};
// Works out what to extract without reading any spectra, so the single and the batched
// quantification share it. With a width of 0.2 at time 30 the trace runs from 28 to 32. Near the
// start of a run the earlier bound can be negative, which the extraction counts as 0.
FragmentTraceWindow fragmentTraceWindow(Chromatogram& run, double mz, double time) {
  const Interval mzWindow = fragmentPeakMzWindow(run, mz);
  const double width = boundedChromatographicPeakWidth(run, time);
  return {mzWindow, width,
          FragmentRangeListInTimeWindow{{IsotopePeakExtension{mzWindow, 1.0}},
                                        time - extractionPeakWidths * width,
                                        time + extractionPeakWidths * width}};
}

// The answer when there is no run or no trace. It keeps the requested m/z and time so that the
// caller can still tell which ion it belongs to, and leaves the other fields at their defaults.
ChromatographicQuantity unmeasuredQuantity(double mz, double time) {
  ChromatographicQuantity quantity;
  quantity.determinedRetentionTime = static_cast<float>(time);
  quantity.integrationRange = {mz, 0.0};
  return quantity;
}

// The quantity of the fragment ion from its trace over window.
ChromatographicQuantity quantityOfFragmentTrace(Chromatogram& run, double mz, double time, std::int64_t type,
                                                const FragmentTraceWindow& window,
                                                std::optional<ChromatographicDataPoints> data) {
  ChromatographicQuantity quantity = unmeasuredQuantity(mz, time);
  // A trace that could not be read and one without points give the same unmeasured answer; the
  // read error itself is noted on the context by the extraction.
  if (!data || data->xValues.empty() || data->yValues.empty()) return quantity;
  const Interval& mzWindow = window.mzWindow;
  const double width = window.peakWidth;

  const std::shared_ptr<ChromatogramPeakModel> peakModel = run.chromatographicPeakModel();
  // The peak time only tells the model where to measure. The quantity reports the requested time
  // as its retention time, not this one.
  const double peakTime = peakTimeNear(*data, time, width);
  // Measured before the trace is moved into the quantity below, since data must not be read after
  // that. Without a model the parameters stay at their defaults.
  const ChromPeakModelParameters parameters =
      peakModel ? peakModel->measurePeakShapeParametersWithXDataYDataAt(data->xValues, data->yValues, peakTime)
                : ChromPeakModelParameters{};
  quantity.integrationRange = mzWindow;
  quantity.determinedRetentionTime = time;
  // Set as soon as the trace has points, before any integration. It therefore stays true when the
  // model is absent or the integral fails, and does not promise that a quantity was obtained.
  quantity.peakMeasured = true;
  quantity.determinedPrecursorMZ = mz;
  quantity.precursorChromatogramData = std::move(data);

  // A fragment has no reference ion: types 0 and 3 both take the user's choice.
  if (resolvedQuantificationType(type, false) == QuantificationType::dataIntegral) {
    // The integration limits come from the fitted peak's extension, so without a model there is
    // nothing to integrate over and the quantity keeps its default.
    if (!peakModel) return quantity;
    Interval integrated;
    // Reads the trace from its new place in the quantity, because data has been moved from.
    const std::optional<double> integral = integratePeakFromDataIntegratedRange(
        run, peakModel->peakExtensionForParameters(parameters), *quantity.precursorChromatogramData, &integrated);
    // A failed integral leaves both the quantity and its range unset, so the range is never filled
    // in without a value.
    if (integral) {
      quantity.quantity = *integral;
      quantity.quantityDeterminationRange = integrated;
    }
    // The model parameters are not stored on this path, although they set the integration limits.
    return quantity;
  }
  if (peakModel) quantity.quantity = peakModel->integrateModeledPeakShapeWithParameters(parameters);
  quantity.chromatographicPeakModelParameters = parameters;
  return quantity;
}

}  // namespace

ChromatographicQuantity quantifyXAtX2QuantificationTypePeakFittingWorkObjects(PrecursorSelection& selection, double mz,
                                                                              double time, std::int64_t type,
                                                                              MarquardtFit* /*workObjects*/) {
  Chromatogram* run = selection.chromatogram();
  if (run == nullptr) return unmeasuredQuantity(mz, time);
  const FragmentTraceWindow window = fragmentTraceWindow(*run, mz, time);
  // A step of 1 takes every spectrum of the window, matching what the batched extraction answers
  // for the same request.
  return quantityOfFragmentTrace(
      *run, mz, time, type, window,
      chromatographicFragmentDataPointsFromXRangesFromTimeToTimeWithSamplingSteps(
          selection, window.request.ranges, window.request.t1, window.request.t2, 1));
}

std::vector<ChromatographicQuantity> quantitiesOfFragmentIons(PrecursorSelection& selection,
                                                              std::span<const FragmentIonAtTime> ions,
                                                              std::int64_t type) {
  std::vector<ChromatographicQuantity> quantities;
  Chromatogram* run = selection.chromatogram();
  if (run == nullptr) {
    // One answer for each ion even without a run, so that callers can pair ions and quantities by
    // position.
    for (const FragmentIonAtTime& ion : ions) quantities.push_back(unmeasuredQuantity(ion.mz, ion.time));
    return quantities;
  }
  // Filled in step: entry i of both lists belongs to ion i. The requests are copied out because
  // the extraction takes them as one contiguous span.
  std::vector<FragmentTraceWindow> windows;
  std::vector<FragmentRangeListInTimeWindow> requests;
  for (const FragmentIonAtTime& ion : ions) {
    windows.push_back(fragmentTraceWindow(*run, ion.mz, ion.time));
    requests.push_back(windows.back().request);
  }
  std::vector<std::optional<ChromatographicDataPoints>> traces =
      chromatographicFragmentDataPointsInTimeWindows(selection, requests);
  // Traces come back in request order, so the same index joins ion, window and trace. Each trace
  // is used once and can be moved.
  for (std::size_t i = 0; i < ions.size(); ++i)
    quantities.push_back(
        quantityOfFragmentTrace(*run, ions[i].mz, ions[i].time, type, windows[i], std::move(traces[i])));
  return quantities;
}

}  // namespace tessivane
