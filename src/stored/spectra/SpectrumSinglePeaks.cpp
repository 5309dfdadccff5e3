// SpectrumSinglePeaks - manual peak extensions, the modelled profile of centroids, centroiding and
// integration of a spectrum's points.
#include "stored/spectra/SpectrumSinglePeaks.h"

#include <string_view>

#include "foundations/Interval.h"
#include "numerics/spectrum/SpectrumModel.h"
#include "stored/SpectrumSingle.h"
#include "stored/spectra/ModeledProfile.h"
#include "stored/spectra/PeakExtensionMeasurement.h"
#include "stored/spectra/SpectrumCentroiding.h"
#include "stored/spectra/SpectrumIntegration.h"
#include "stored/spectra/SpectrumSinglePointQueries.h"

namespace tessivane {

Interval manuallyMeasurePeakExtensionWithMaximumAtX(const SpectrumSingle& spectrum, double x) {
  return PeakExtensionMeasurement(spectrum.spectrumAccess()).manuallyMeasurePeakExtensionWithMaximumAtX(x);
}

std::vector<XYPoint> generateModeledDataArray(const SpectrumSingle& spectrum) {
  // Holding the shared pointer for the whole function keeps the model alive while generate works
  // with the raw pointer.
  const std::shared_ptr<const SpectrumModel> model = spectrum.spectrumModel();
  const std::vector<XYPoint>& centroids = spectrum.dataArray();
  // Must come before the bounds below: their fallbacks read front() and back(), which need at
  // least one centroid.
  if (centroids.empty()) return {};
  // The profile spans the stored x range of the spectrum; a missing bound is replaced by the x of
  // the first or last centroid.
  return ModeledProfile::generate(centroids, model.get(), spectrum.startX().value_or(centroids.front().x),
                                  spectrum.endX().value_or(centroids.back().x));
}

// The default fit threshold depends on the entity's name, compared as text: renaming the entity
// without changing this constant would silently give fragment spectra the threshold of the other
// kinds.
SpectrumCentroiding centroiding(const SpectrumSingle& spectrum) {
  constexpr std::string_view fragmentSpectrumEntity = "FragmentSpectrum";
  return SpectrumCentroiding(spectrum.spectrumAccess(), SpectrumCentroiding::fitIntensityThresholdFromDefaults(
                                                            spectrum.entity().name() == fragmentSpectrumEntity));
}

Expected<std::optional<std::vector<XYPoint>>> centroidedDataPointsFromXToX(const SpectrumSingle& spectrum, double x1,
                                                                           double x2,
                                                                           const CentroidingConditions& conditions,
                                                                           CentroidingWorkObjects& workObjects) {
  return centroiding(spectrum).centroidedDataPointsFromXToX(x1, x2, conditions, workObjects);
}

// The purpose is passed on to the point query, which decides whether stored points or the modelled
// profile are integrated. The grid spacing for a lone point comes from the spectrum access, not
// from the points.
double integrateBetweenXAndX(const SpectrumSingle& spectrum, double x1, double x2, std::string_view purpose) {
  return integrateSpectrumPoints(dataArrayBetweenXAndX(spectrum, x1, x2 + 1e-20, purpose), spectrum.spectrumAccess());
}

}  // namespace tessivane
