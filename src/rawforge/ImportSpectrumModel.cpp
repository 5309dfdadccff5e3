// ImportSpectrumModel - the spectrum model an import stores its points with.
#include "rawforge/ImportSpectrumModel.h"

#include "platform/core/ResultIntent.h"

namespace tessivane {
namespace {

constexpr double standardGridStep = 0.01;

}  // namespace

void ImportSpectrumModel::keepGridOfPeakDescription(SpectrumModel& model) {
  if (!model.peakDescription().hasEntries() || !model.xAxisModelCoefficients().empty()) return;
  model.setXAxisModelCoefficients({0.0, standardGridStep});
  mustSucceed(model.setXForIndexSelector(xAxisFunctionNames::xForIndexLinear));
  mustSucceed(model.setIndexForXSelector(xAxisFunctionNames::indexForXLinear));
}

Expected<void> ImportSpectrumModel::determineAxis(SpectrumModel& model, std::span<const std::vector<double>> xData,
                                                  std::span<const std::vector<double>> yData, bool centroided) {
  keepGridOfPeakDescription(model);
  // Without a description the model would fit its grid to the spacing of the centroids: it is
  // given no spectra, which puts the standard grid in effect.
  if (centroided && !model.peakDescription().hasEntries()) return model.determineXAxisFunctionPrototype({}, {});
  const bool keepsGrid = model.peakDescription().hasEntries() && !model.xAxisModelCoefficients().empty();
  const std::vector<double> kept = model.xAxisModelCoefficients();
  const double keptStart = model.xForIndex(0);
  Expected<void> determined = model.determineXAxisFunctionPrototype(xData, yData);
  if (determined && keepsGrid && model.xForIndex(0) > keptStart) model.setXAxisModelCoefficients(kept);
  return determined;
}

}  // namespace tessivane
