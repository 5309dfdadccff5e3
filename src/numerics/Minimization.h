// Minimization - Brent's one-dimensional minimisation with first derivatives.
#pragma once

#include <cstdint>
#include <span>

#include "platform/core/Error.h"

namespace tessivane {

// A function of x with parameters (the doubles of the caller's parameter data and their count).
using ParameterizedFunction = double (*)(double x, const double* parameters, std::int64_t count);

struct FunctionMinimum {
  double x = 0.0;
  double value = 0.0;
};

// The minimum of f inside the bracket ax ... cx, starting from bx (between them, with f(bx) below
// f(ax) and f(cx)), to the fractional tolerance tol; df is the derivative of f. More than 100
// iterations are the error "Too many iterations in routine dbrent".
[[nodiscard]] Expected<FunctionMinimum> minimumOfFunction(ParameterizedFunction f, ParameterizedFunction df,
                                                          double ax, double cx, double bx, double tolerance,
                                                          std::span<const double> parameters);

}  // namespace tessivane
