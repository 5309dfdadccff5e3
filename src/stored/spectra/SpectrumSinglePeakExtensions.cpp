// SpectrumSingle - peak extensions and the modelled profile of centroided spectra.
#include "foundations/Interval.h"
#include "numerics/spectrum/SpectrumModel.h"
#include "platform/settings/UserDefaults.h"
#include "stored/SpectrumSingle.h"
#include "stored/spectra/PeakExtensionMeasurement.h"
#include "stored/spectra/SpectrumSinglePeaks.h"

namespace tessivane {

// Answers a reference either to a shared empty profile or to the cached one, so the cached result
// changes under a caller that keeps it when the cache is reset.
const std::vector<XYPoint>& SpectrumSingle::modeledDataArray() const {
  static const std::vector<XYPoint> noProfile;
  if (!centroided().value_or(false)) return noProfile;
  if (!UserDefaults::standard().boolForKey("modelSpectrum")) {
    // Empties the cache while the setting is off, so the profile is generated afresh once the
    // setting is on again.
    caches_.modeledDataArray = std::vector<XYPoint>();
    return noProfile;
  }
  // An empty cache means "not generated yet"; a profile that comes out empty is therefore
  // generated again on the next call.
  if (caches_.modeledDataArray.empty()) caches_.modeledDataArray = generateModeledDataArray(*this);
  return caches_.modeledDataArray;
}

std::optional<Interval> SpectrumSingle::measurePeakExtensionWithMaximumAtX(double x) const {
  return PeakExtensionMeasurement(spectrumAccess()).measurePeakExtensionWithMaximumAtX(x);
}

// Centroided spectra have no peak shape in their points, so the model is asked by centroid instead
// of by maximum.
std::optional<Interval> SpectrumSingle::peakExtensionWithMaximumAtX(double x) const {
  if (centroided().value_or(false)) return peakExtensionWithCentroidAtX(x);
  return spectrumModel()->peakExtensionWithMaximumAtX(x);
}

std::optional<Interval> SpectrumSingle::peakExtensionWithCentroidAtX(double x) const {
  return spectrumModel()->peakExtensionWithCentroidAtX(x);
}

}  // namespace tessivane
