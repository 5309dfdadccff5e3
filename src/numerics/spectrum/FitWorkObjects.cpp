// FitWorkObjects - the reusable storage of the spectrum model's fits.
#include "numerics/spectrum/FitWorkObjects.h"

#include <utility>

#include "numerics/spectrum/SpectrumModelErrors.h"

namespace tessivane {

// The comparison is exact, so a name in another case gives nullopt.
std::optional<FittingFunction> fittingFunctionNamed(std::string_view name) {
  if (name == fittingFunctionNames::peakShapeFitFunction) return FittingFunction::peakShapeFitFunction;
  if (name == fittingFunctionNames::isotopeShapeFitFunction) return FittingFunction::isotopeShapeFitFunction;
  return std::nullopt;
}

Expected<FitWorkObjects> FitWorkObjects::allocateWithNumberOfFunctionCoefficients(std::int64_t n) {
  if (n < 1)
    return unexpected(
        spectrumModelError(SpectrumModelErrorCode::fitAllocation, spectrumModelMessages::fitCoefficientCount));
  Expected<MarquardtFit> fit = MarquardtFit::allocate(n);
  if (!fit) return unexpected(fit.error());
  // Only the fit is sized for n here. The point and index vectors start empty and fixBackground
  // starts false.
  FitWorkObjects workObjects;
  workObjects.fit = std::move(*fit);
  return workObjects;
}

// The argument does not change the size, since both fitting functions have the same three
// coefficients: intensity, background and shift, at the places FitCoefficient gives.
Expected<FitWorkObjects> FitWorkObjects::allocateForFittingFunction(FittingFunction) {
  return allocateWithNumberOfFunctionCoefficients(3);
}

}  // namespace tessivane
