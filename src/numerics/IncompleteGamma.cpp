// IncompleteGamma - Q(a, x), the complement of the regularised incomplete gamma function.
#include "numerics/IncompleteGamma.h"

#include <cmath>

#include "numerics/NumericalError.h"

namespace tessivane {
namespace {

constexpr int maximumTerms = 100;
constexpr double relativeAccuracy = 3.0e-7;
constexpr double tinyDenominator = 1.0e-30;

// e^-x x^a / Gamma(a), the factor in front of both expansions.
double gammaPrefactor(double a, double x) { return std::exp(-x + a * std::log(x) - std::lgamma(a)); }

// P(a, x) = e^-x x^a / Gamma(a + 1) * sum_n x^n / ((a + 1) ... (a + n)); with Gamma(a + 1) = a Gamma(a)
// the first term of the sum becomes 1/a.
Expected<double> regularizedGammaBySeries(double a, double x) {
  if (x == 0.0) return 0.0;
  double term = 1.0 / a;
  double sum = term;
  for (int n = 1; n <= maximumTerms; ++n) {
    term *= x / (a + n);
    sum += term;
    if (std::fabs(term) < std::fabs(sum) * relativeAccuracy) return sum * gammaPrefactor(a, x);
  }
  return unexpected(numericalRoutineError("a too large, ITMAX too small in routine gser"));
}

// Q(a, x) = e^-x x^a / Gamma(a) * 1 / (x + 1 - a - 1(1 - a) / (x + 3 - a - 2(2 - a) / (x + 5 - a - ...))),
// evaluated front to back by Lentz's method with tiny denominators lifted to 1e-30.
Expected<double> complementByContinuedFraction(double a, double x) {
  double b = x + 1.0 - a;
  double c = 1.0 / tinyDenominator;
  double d = 1.0 / b;
  double fraction = d;
  for (int i = 1; i <= maximumTerms; ++i) {
    const double numerator = -i * (i - a);
    b += 2.0;
    d = numerator * d + b;
    if (std::fabs(d) < tinyDenominator) d = tinyDenominator;
    c = b + numerator / c;
    if (std::fabs(c) < tinyDenominator) c = tinyDenominator;
    d = 1.0 / d;
    const double change = d * c;
    fraction *= change;
    if (std::fabs(change - 1.0) < relativeAccuracy) return gammaPrefactor(a, x) * fraction;
  }
  return unexpected(numericalRoutineError("a too large, ITMAX too small in gcf"));
}

}  // namespace

Expected<double> incompleteGammaComplement(double a, double x) {
  if (!(a > 0.0) || x < 0.0) return unexpected(numericalRoutineError("Invalid arguments in routine gammq"));
  if (x < a + 1.0) {
    Expected<double> p = regularizedGammaBySeries(a, x);
    if (!p) return unexpected(p.error());
    return 1.0 - *p;
  }
  return complementByContinuedFraction(a, x);
}

}  // namespace tessivane
