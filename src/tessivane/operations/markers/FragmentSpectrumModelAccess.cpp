// FragmentSpectrumModelAccess - a fragment spectrum's access with the model given by the caller.
#include "tessivane/operations/markers/FragmentSpectrumModelAccess.h"

#include "numerics/spectrum/SpectrumModel.h"
#include "stored/spectra/PeakExtensionMeasurement.h"
#include "stored/spectra/SpectrumSinglePointQueries.h"

namespace tessivane {

std::optional<Interval> FragmentSpectrumModelAccess::measurePeakExtensionWithMaximumAtX(double x) const {
  return PeakExtensionMeasurement(*this).measurePeakExtensionWithMaximumAtX(x);
}

// A fragment spectrum takes the extension from its model whether or not its points are centroids.
std::optional<Interval> FragmentSpectrumModelAccess::peakExtensionWithMaximumAtX(double x) const {
  return model_->peakExtensionWithMaximumAtX(x);
}

double FragmentSpectrumModelAccess::xUncertaintyAtX(double x) const { return xUncertaintyOfModelAtX(*model_, x); }

}  // namespace tessivane
