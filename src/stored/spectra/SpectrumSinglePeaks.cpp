// SpectrumSingle - manual peak extensions, the modelled profile of centroids, centroiding and
// integration of the spectrum's points.
#include <string_view>

#include "foundations/Interval.h"
#include "numerics/spectrum/SpectrumModel.h"
#include "stored/SpectrumSingle.h"
#include "stored/spectra/ModeledProfile.h"
#include "stored/spectra/PeakExtensionMeasurement.h"
#include "stored/spectra/SpectrumCentroiding.h"
#include "stored/spectra/SpectrumIntegration.h"

namespace tessivane {

Interval SpectrumSingle::manuallyMeasurePeakExtensionWithMaximumAtX(double x) const {
  return PeakExtensionMeasurement(spectrumAccess()).manuallyMeasurePeakExtensionWithMaximumAtX(x);
}

std::vector<XYPoint> SpectrumSingle::generateModeledDataArray() const {
  const std::shared_ptr<SpectrumModel> model = spectrumModel();
  const std::vector<XYPoint>& centroids = dataArray();
  if (centroids.empty()) return {};
  return ModeledProfile::generate(centroids, model.get(), startX().value_or(centroids.front().x),
                                  endX().value_or(centroids.back().x));
}

SpectrumCentroiding SpectrumSingle::centroiding() const {
  constexpr std::string_view fragmentSpectrumEntity = "FragmentSpectrum";
  return SpectrumCentroiding(spectrumAccess(), SpectrumCentroiding::fitIntensityThresholdFromDefaults(
                                                   entity().name() == fragmentSpectrumEntity));
}

Expected<std::optional<std::vector<XYPoint>>> SpectrumSingle::centroidedDataPointsFromXToX(
    double x1, double x2, const CentroidingConditions& conditions, CentroidingWorkObjects& workObjects) const {
  return centroiding().centroidedDataPointsFromXToX(x1, x2, conditions, workObjects);
}

double SpectrumSingle::integrateBetweenXAndX(double x1, double x2, std::string_view purpose) const {
  return integrateSpectrumPoints(dataArrayBetweenXAndX(x1, x2 + 1e-20, purpose), spectrumAccess());
}

}  // namespace tessivane
