// PeakWidthFunction - the m/z peak width as a function of m/z.
#include "numerics/spectrum/PeakWidthFunction.h"

#include <cmath>

namespace tessivane {

// Turns a stored width description into a callable that answers the peak width at an m/z. The kind
// string is matched once, here, and the parameters are widened to double; each later call switches
// on the kind and hands them to one of three static formulas. The parameter count is not checked
// at this point, so a known kind with too few parameters still gives a function, one of width 0.
std::optional<PeakWidthFunction> PeakWidthFunction::fromCalculatorID(const PeakWidthCalculatorID& calculatorID) {
  std::vector<double> parameters(calculatorID.parameters.begin(), calculatorID.parameters.end());
  const std::string_view kind = calculatorID.peakWidthCalculationID;
  if (kind == peakWidthKinds::constant) return PeakWidthFunction(Kind::constant, std::move(parameters));
  if (kind == peakWidthKinds::linearIncreasing) return PeakWidthFunction(Kind::linearIncreasing, std::move(parameters));
  if (kind == peakWidthKinds::generic) return PeakWidthFunction(Kind::generic, std::move(parameters));
  return std::nullopt;
}

double PeakWidthFunction::operator()(double x) const {
  switch (kind_) {
    case Kind::constant:
      return peakWidthFromAverage(x, parameters_);
    case Kind::linearIncreasing:
      return peakWidthFromStraightLineFit(x, parameters_);
    case Kind::generic:
      return peakWidthFromGenericFunction(x, parameters_);
  }
  return 0.0;
}

double PeakWidthFunction::peakWidthFromAverage(double, std::span<const double> parameters) {
  return parameters.empty() ? 0.0 : parameters[0];
}

double PeakWidthFunction::peakWidthFromStraightLineFit(double x, std::span<const double> parameters) {
  if (parameters.size() < 2) return 0.0;
  return parameters[0] + parameters[1] * x;
}

double PeakWidthFunction::peakWidthFromGenericFunction(double x, std::span<const double> parameters) {
  if (parameters.size() < 2 || x <= 0.0) return 0.0;
  // This is the power law e^A x^B: A = 0 and B = 0.5 give a width of 20 at x = 400.
  return std::exp(parameters[1] * std::log(x) + parameters[0]);
}

}  // namespace tessivane
