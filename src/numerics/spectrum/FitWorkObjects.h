// FitWorkObjects - the reusable storage of the spectrum model's Levenberg-Marquardt fits: the
// fit's data buffers, coefficients, flags, matrices and vectors, and the output buffers of the
// peak-shape and isotope-shape fits.
//
// A worker that fits peaks allocates one set at its start, passes it into every fit and drops it
// at its end; the buffers grow to the largest peak and are reused. One set belongs to one thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "numerics/MarquardtFit.h"
#include "numerics/XYPoint.h"
#include "platform/core/Error.h"

namespace tessivane {

enum class FittingFunction { peakShapeFitFunction, isotopeShapeFitFunction };

namespace fittingFunctionNames {
inline constexpr std::string_view peakShapeFitFunction = "peakShapeFitFunction";
inline constexpr std::string_view isotopeShapeFitFunction = "isotopeShapeFitFunction";
}  // namespace fittingFunctionNames

// The fitting function of a name; nullopt for an unknown name.
std::optional<FittingFunction> fittingFunctionNamed(std::string_view name);

// The places of the coefficients that both fitting functions share in the fit's coefficients.
enum FitCoefficient : std::size_t { intensityCoefficient = 0, backgroundCoefficient = 1, shiftCoefficient = 2 };

struct FitWorkObjects {
  // Storage for n coefficients. n < 1: "Tessivane_Error" 92; a failed allocation: its error.
  [[nodiscard]] static Expected<FitWorkObjects> allocateWithNumberOfFunctionCoefficients(std::int64_t n);
  // Storage for the three coefficients of either fitting function.
  [[nodiscard]] static Expected<FitWorkObjects> allocateForFittingFunction(FittingFunction function);

  // xValues, yValues, yStandardDeviation, fitCoefficients, coefficientVariability and the matrices.
  MarquardtFit fit;
  // The points of the last modelled peak; grown, never shrunk.
  std::vector<XYPoint> peakShapeData;
  std::vector<double> yValuesForBackground;
  std::vector<std::size_t> dataIndexSet;
  // Holds the background of the peak-shape fit at its start value.
  bool fixBackground = false;
};

}  // namespace tessivane
