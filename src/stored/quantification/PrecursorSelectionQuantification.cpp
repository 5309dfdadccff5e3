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
  const std::vector<double> smoothed = boxSmoothingOfFloatX(data.xValues, data.yValues, 3);
  const std::span<const double> x(data.xValues);
  const std::size_t first = bisectioningFloatData(x, time - width, {0, x.size()});
  const std::size_t end = bisectioningFloatData(x, time + width, {first, x.size() - first});
  const IndexRange range = end > first ? IndexRange{first, end - first} : IndexRange{0, smoothed.size()};
  const std::size_t peak = maxIndexOfCGFloatArray(smoothed, range);
  return peak < x.size() ? x[peak] : 0.0;
}

}  // namespace

ChromatographicQuantity quantifyXAtX2QuantificationTypePeakFittingWorkObjects(PrecursorSelection& selection, double mz,
                                                                              double time, std::int64_t type,
                                                                              MarquardtFit* /*workObjects*/) {
  ChromatographicQuantity quantity;
  quantity.determinedRetentionTime = static_cast<float>(time);
  quantity.integrationRange = {mz, 0.0};
  Chromatogram* run = selection.chromatogram();
  if (run == nullptr) return quantity;

  const Interval mzWindow = fragmentPeakMzWindow(*run, mz);
  const double width = boundedChromatographicPeakWidth(*run, time);
  const IsotopePeakExtension range{mzWindow, 1.0};
  std::optional<ChromatographicDataPoints> data =
      chromatographicFragmentDataPointsFromXRangesFromTimeToTimeWithSamplingSteps(
          selection, std::span(&range, 1), time - extractionPeakWidths * width, time + extractionPeakWidths * width, 1);
  if (!data || data->xValues.empty() || data->yValues.empty()) return quantity;

  const std::shared_ptr<ChromatogramPeakModel> peakModel = run->chromatographicPeakModel();
  const double peakTime = peakTimeNear(*data, time, width);
  const ChromPeakModelParameters parameters =
      peakModel ? peakModel->measurePeakShapeParametersWithXDataYDataAt(data->xValues, data->yValues, peakTime)
                : ChromPeakModelParameters{};
  quantity.integrationRange = mzWindow;
  quantity.determinedRetentionTime = time;
  quantity.peakMeasured = true;
  quantity.determinedPrecursorMZ = mz;
  quantity.precursorChromatogramData = std::move(data);

  // A fragment has no reference ion: types 0 and 3 both take the user's choice.
  if (resolvedQuantificationType(type, false) == QuantificationType::dataIntegral) {
    if (!peakModel) return quantity;
    Interval integrated;
    const std::optional<double> integral = integratePeakFromDataIntegratedRange(
        *run, peakModel->peakExtensionForParameters(parameters), *quantity.precursorChromatogramData, &integrated);
    if (integral) {
      quantity.quantity = *integral;
      quantity.quantityDeterminationRange = integrated;
    }
    return quantity;
  }
  if (peakModel) quantity.quantity = peakModel->integrateModeledPeakShapeWithParameters(parameters);
  quantity.chromatographicPeakModelParameters = parameters;
  return quantity;
}

}  // namespace tessivane
