// Minimization - Brent's one-dimensional minimisation with first derivatives.
#include "numerics/Minimization.h"

#include <algorithm>
#include <cmath>

#include "numerics/NumericalError.h"

namespace tessivane {
namespace {

constexpr int maximumIterations = 100;
constexpr double absoluteTolerance = 1.0e-10;

// A function value with its derivative at one abscissa.
struct Sample {
  double x = 0.0;
  double f = 0.0;
  double df = 0.0;
};

double withSignOf(double magnitude, double sign) { return sign >= 0.0 ? std::fabs(magnitude) : -std::fabs(magnitude); }

class BrentSearch {
public:
  BrentSearch(ParameterizedFunction f, ParameterizedFunction df, std::span<const double> parameters)
      : f_(f), df_(df), parameters_(parameters) {}

  Expected<FunctionMinimum> run(double ax, double cx, double bx, double tolerance);

private:
  double valueAt(double x) const { return f_(x, parameters_.data(), static_cast<std::int64_t>(parameters_.size())); }
  double slopeAt(double x) const { return df_(x, parameters_.data(), static_cast<std::int64_t>(parameters_.size())); }

  // The secant step towards the zero of the derivative through the current point and another one.
  double secantStep(const Sample& other) const {
    if (other.df == x_.df) return 2.0 * (b_ - a_);
    return (other.x - x_.x) * x_.df / (x_.df - other.df);
  }
  bool isAcceptable(double step) const {
    const double u = x_.x + step;
    return a_ < u && u < b_ && x_.df * step <= 0.0;
  }
  void chooseStep(double tol1, double tol2, double middle);
  void bisect();
  void update(const Sample& u);

  ParameterizedFunction f_;
  ParameterizedFunction df_;
  std::span<const double> parameters_;
  double a_ = 0.0, b_ = 0.0;
  Sample x_, w_, v_;  // best point, second best, previous second best
  double step_ = 0.0, previousStep_ = 0.0;  // d and e
};

// With a bracket of the minimum and the slope at the best point, the secant steps through w and v
// are safe only inside the bracket, downhill, and when shrinking faster than by half every other
// step; otherwise bisect towards the downhill side.
void BrentSearch::chooseStep(double tol1, double tol2, double middle) {
  if (std::fabs(previousStep_) <= tol1) {
    bisect();
    return;
  }
  const double d1 = secantStep(w_);
  const double d2 = secantStep(v_);
  const bool ok1 = isAcceptable(d1);
  const bool ok2 = isAcceptable(d2);
  const double stepBeforeLast = previousStep_;
  previousStep_ = step_;
  if (!ok1 && !ok2) {
    bisect();
    return;
  }
  step_ = ok1 && ok2 ? (std::fabs(d1) < std::fabs(d2) ? d1 : d2) : (ok1 ? d1 : d2);
  if (std::fabs(step_) > std::fabs(0.5 * stepBeforeLast)) {
    bisect();
    return;
  }
  const double u = x_.x + step_;
  if (u - a_ < tol2 || b_ - u < tol2) step_ = withSignOf(tol1, middle - x_.x);
}

void BrentSearch::bisect() {
  previousStep_ = x_.df >= 0.0 ? a_ - x_.x : b_ - x_.x;
  step_ = 0.5 * previousStep_;
}

void BrentSearch::update(const Sample& u) {
  if (u.f <= x_.f) {
    if (u.x >= x_.x) a_ = x_.x; else b_ = x_.x;
    v_ = w_;
    w_ = x_;
    x_ = u;
    return;
  }
  if (u.x < x_.x) a_ = u.x; else b_ = u.x;
  if (u.f <= w_.f || w_.x == x_.x) {
    v_ = w_;
    w_ = u;
  } else if (u.f < v_.f || v_.x == x_.x || v_.x == w_.x) {
    v_ = u;
  }
}

Expected<FunctionMinimum> BrentSearch::run(double ax, double cx, double bx, double tolerance) {
  a_ = std::min(ax, cx);
  b_ = std::max(ax, cx);
  x_ = Sample{bx, valueAt(bx), slopeAt(bx)};
  w_ = v_ = x_;
  for (int iteration = 0; iteration < maximumIterations; ++iteration) {
    const double middle = 0.5 * (a_ + b_);
    const double tol1 = tolerance * std::fabs(x_.x) + absoluteTolerance;
    const double tol2 = 2.0 * tol1;
    if (std::fabs(x_.x - middle) <= tol2 - 0.5 * (b_ - a_)) return FunctionMinimum{x_.x, x_.f};
    chooseStep(tol1, tol2, middle);
    Sample u;
    if (std::fabs(step_) >= tol1) {
      u.x = x_.x + step_;
      u.f = valueAt(u.x);
    } else {
      // A step below the tolerance that does not improve means the minimum is found.
      u.x = x_.x + withSignOf(tol1, step_);
      u.f = valueAt(u.x);
      if (u.f > x_.f) return FunctionMinimum{x_.x, x_.f};
    }
    u.df = slopeAt(u.x);
    update(u);
  }
  return unexpected(numericalRoutineError("Too many iterations in routine dbrent"));
}

}  // namespace

Expected<FunctionMinimum> minimumOfFunction(ParameterizedFunction f, ParameterizedFunction df, double ax, double cx,
                                            double bx, double tolerance, std::span<const double> parameters) {
  return BrentSearch(f, df, parameters).run(ax, cx, bx, tolerance);
}

}  // namespace tessivane
