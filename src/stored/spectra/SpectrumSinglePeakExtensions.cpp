// SpectrumSingle - peak extensions and the modelled profile of centroided spectra.
//
// For now the extensions are the spectrum model's and the modelled profile is empty: the measured
// extensions and the modelled profile are made by their own classes and joined here.
#include "foundations/Interval.h"
#include "numerics/spectrum/SpectrumModel.h"
#include "stored/SpectrumSingle.h"

namespace tessivane {

const std::vector<XYPoint>& SpectrumSingle::modeledDataArray() const { return modeledDataArray_; }

std::optional<Interval> SpectrumSingle::measurePeakExtensionWithMaximumAtX(double) const { return std::nullopt; }

std::optional<Interval> SpectrumSingle::peakExtensionWithMaximumAtX(double x) const {
  if (centroided().value_or(false)) return peakExtensionWithCentroidAtX(x);
  return spectrumModel()->peakExtensionWithMaximumAtX(x);
}

std::optional<Interval> SpectrumSingle::peakExtensionWithCentroidAtX(double x) const {
  return spectrumModel()->peakExtensionWithCentroidAtX(x);
}

}  // namespace tessivane
