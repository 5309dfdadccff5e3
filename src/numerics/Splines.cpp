// Splines - cubic splines: second derivatives, evaluation, slope and data preparation.
#include "numerics/Splines.h"

#include <algorithm>
#include <cmath>
#include <fmt/format.h>

#include "foundations/ErrorDomains.h"
#include "numerics/ErrorCodes.h"
#include "numerics/Interpolation.h"
#include "numerics/NumericalError.h"
#include "numerics/Search.h"
#include "numerics/Sorting.h"

namespace tessivane {
namespace {

// Builds cubic splines and evaluates them. splineWithFloatXValues solves for the second
// derivatives at the data points; evaluation then finds the interval around an x and combines the
// y values and second derivatives at its two ends. splint and splintdxdy search by bisection on
// each call, while SplineWalk first tries the intervals it remembers.
// checkDataForSplineInterpolationFloatX prepares raw points in a fixed order: sort, merge equal x,
// subdivide the ends, solve, then read the results back at the caller's x values.
Error insufficientPointsError() {
  return Error(std::string(tessivaneErrorDomain), NumericsErrorCodes::code("splineTooFewPoints"),
               "Error in spline interpolation. The data does not contain sufficient points.");
}

// The interval [lo, lo + 1] of xa that holds x (or the first or last one), found by bisection.
struct SplineInterval {
  // For points at 2 and 4 and x = 2.5, h is 2, a is 0.75 and b is 0.25. The weights add up to 1;
  // beyond the data one of them is negative.
  std::size_t lo = 0;
  double h = 0.0;
  double a = 0.0;  // weight of the left point
  double b = 0.0;  // weight of the right point
};

// The interval [lo, lo + 1] of xa, with h = 0 where its ends are equal.
SplineInterval intervalFrom(std::span<const double> xa, std::size_t lo, double x) {
  const double h = xa[lo + 1] - xa[lo];
  // Returning early avoids dividing by zero; callers test h == 0 to recognise an interval that
  // cannot be evaluated.
  if (h == 0.0) return SplineInterval{lo, 0.0, 0.0, 0.0};
  return SplineInterval{lo, h, (xa[lo + 1] - x) / h, (x - xa[lo]) / h};
}

// ya and y2a are the lengths of those arrays, checked here so that callers may index them at lo
// and lo + 1.
Expected<SplineInterval> locate(std::span<const double> xa, std::size_t ya, std::size_t y2a, double x,
                                const char* routine) {
  const std::size_t n = xa.size();
  if (n < 2 || ya < n || y2a < n) return unexpected(numericalRoutineError(fmt::format("Bad xa input to routine {}", routine)));
  std::size_t lo = 0;
  std::size_t hi = n - 1;
  while (hi - lo > 1) {
    const std::size_t k = (hi + lo) / 2;
    // An x equal to a data point takes the interval to its right. For points 0, 1, 2, 3 and x =
    // 1.5, lo becomes 1, then hi becomes 2.
    if (xa[k] > x) hi = k; else lo = k;
  }
  const SplineInterval interval = intervalFrom(xa, lo, x);
  if (interval.h == 0.0) return unexpected(numericalRoutineError(fmt::format("Bad xa input to routine {}", routine)));
  return interval;
}

double splineValueIn(const SplineInterval& at, std::span<const double> ya, std::span<const double> y2a) {
  const auto [lo, h, a, b] = at;
  // The chord between the two points plus a cubic term that is zero at both, so the curve meets
  // the data. For y = x * x between -1 and 1, the middle gives 1 + (-0.375 * 2 * 2) * 4 / 6 = 0.
  return a * ya[lo] + b * ya[lo + 1] + ((a * a * a - a) * y2a[lo] + (b * b * b - b) * y2a[lo + 1]) * h * h / 6.0;
}

// One run of equal x values collapsed to its mean y.
XYValues mergeEqualX(const std::vector<double>& x, const std::vector<double>& y) {
  XYValues merged;
  for (std::size_t start = 0; start < x.size();) {
    std::size_t end = start + 1;
    double sum = y[start];
    while (end < x.size() && x[end] == x[start]) sum += y[end++];
    merged.xValues.push_back(x[start]);
    merged.yValues.push_back(sum / static_cast<double>(end - start));
    start = end;
  }
  return merged;
}

// Points x_from + j g / (k + 1), j = 0 ... k, on the chord from point `from` to the next one.
void appendChordPoints(XYValues& out, const XYValues& in, std::size_t from, double gap, double width) {
  // A gap of 5 with width 2 gives k = 3 and points at offsets 0, 1.25, 2.5 and 3.75. The far end
  // is left out, so the caller must add it.
  const double k = std::ceil(gap / width);
  const double step = gap / (k + 1.0);
  const double slope = (in.yValues[from + 1] - in.yValues[from]) / gap;
  for (double j = 0.0; j <= k; j += 1.0) {
    out.xValues.push_back(in.xValues[from] + j * step);
    out.yValues.push_back(in.yValues[from] + j * step * slope);
  }
}

// A spline through sparse ends swings; subdividing end intervals wider than 1 % of the range along
// their chords keeps it close to the data there.
XYValues widenSparseEnds(XYValues data) {
  const std::size_t n = data.xValues.size();
  if (n < 4) return data;
  const double firstGap = data.xValues[1] - data.xValues[0];
  const double lastGap = data.xValues[n - 1] - data.xValues[n - 2];
  const double width = (data.xValues[n - 1] - data.xValues[0]) / 100.0;
  // One wide end is enough to subdivide both; an end no wider than the width then gains just its
  // midpoint.
  if (!(firstGap > width) && !(lastGap > width)) return data;
  XYValues widened;
  appendChordPoints(widened, data, 0, firstGap, width);
  // Stops before point n - 2, which the second appendChordPoints call writes as its first point.
  for (std::size_t i = 1; i + 2 < n; ++i) {
    widened.xValues.push_back(data.xValues[i]);
    widened.yValues.push_back(data.yValues[i]);
  }
  appendChordPoints(widened, data, n - 2, lastGap, width);
  widened.xValues.push_back(data.xValues[n - 1]);
  widened.yValues.push_back(data.yValues[n - 1]);
  return widened;
}

bool allFinite(const std::vector<double>& values) {
  return std::all_of(values.begin(), values.end(), [](double v) { return std::isfinite(v); });
}

}  // namespace

Expected<std::vector<double>> splineWithFloatXValues(std::span<const double> x, std::span<const double> y,
                                                     double firstDerivativeAtFirstX, double firstDerivativeAtLastX) {
  const std::size_t n = x.size();
  if (n < 2 || y.size() < n)
    return unexpected(numericalRoutineError(fmt::format("spline: {} x and {} y values, at least 2 each needed", n, y.size())));
  std::vector<double> y2(n);
  std::vector<double> u(n - 1);
  // For a natural end y2[0] and u[0] keep their initial zeros, which makes the first second
  // derivative 0 after back substitution.
  if (firstDerivativeAtFirstX <= naturalSplineEnd) {
    y2[0] = -0.5;
    u[0] = (3.0 / (x[1] - x[0])) * ((y[1] - y[0]) / (x[1] - x[0]) - firstDerivativeAtFirstX);
  }
  // Forward elimination of the tridiagonal system for the second derivatives; y2 holds the
  // eliminated super-diagonal factors, u the right-hand side.
  for (std::size_t i = 1; i + 1 < n; ++i) {
    // x must ascend strictly because the spacings are divisors. For x = 0, 1, 2, y = 0, 1, 0 and
    // natural ends, s = 0.5, p = 2, y2[1] = -0.25 and u[1] = -3; the final result is 0, -3, 0.
    const double s = (x[i] - x[i - 1]) / (x[i + 1] - x[i - 1]);
    const double p = s * y2[i - 1] + 2.0;
    y2[i] = (s - 1.0) / p;
    const double curvature = (y[i + 1] - y[i]) / (x[i + 1] - x[i]) - (y[i] - y[i - 1]) / (x[i] - x[i - 1]);
    u[i] = (6.0 * curvature / (x[i + 1] - x[i - 1]) - s * u[i - 1]) / p;
  }
  double q = 0.0;
  double v = 0.0;
  if (firstDerivativeAtLastX <= naturalSplineEnd) {
    q = 0.5;
    v = (3.0 / (x[n - 1] - x[n - 2])) * (firstDerivativeAtLastX - (y[n - 1] - y[n - 2]) / (x[n - 1] - x[n - 2]));
  }
  y2[n - 1] = (v - q * u[n - 2]) / (q * y2[n - 2] + 1.0);
  // Back substitution from n - 2 down to 0. It must run downwards, as each step needs the finished
  // value to its right; the test before the decrement keeps the unsigned k from wrapping.
  for (std::size_t k = n - 1; k-- > 0;) y2[k] = y2[k] * y2[k + 1] + u[k];
  return y2;
}

Expected<double> splint(std::span<const double> xa, std::span<const double> ya, std::span<const double> y2a,
                        double x) {
  Expected<SplineInterval> at = locate(xa, ya.size(), y2a.size(), x, "splint");
  if (!at) return unexpected(at.error());
  return splineValueIn(*at, ya, y2a);
}

Expected<double> splintdxdy(std::span<const double> xa, std::span<const double> ya, std::span<const double> y2a,
                            double x) {
  Expected<SplineInterval> at = locate(xa, ya.size(), y2a.size(), x, "splintdxdy");
  if (!at) return unexpected(at.error());
  const auto [lo, h, a, b] = *at;
  // The derivative of the cubic in splineValueIn: the chord's slope plus a correction. For y = x *
  // x between -1 and 1, x = 1 gives 0 + (2 * 2 + 2) * 2 / 6 = 2.
  return (ya[lo + 1] - ya[lo]) / h + ((3.0 * b * b - 1.0) * y2a[lo + 1] - (3.0 * a * a - 1.0) * y2a[lo]) * h / 6.0;
}

double splineInterpolationWithFloatXValues(std::span<const double> x, std::span<const double> y,
                                           std::span<const double> secondDerivatives, double pointX) {
  const std::size_t n = std::min(x.size(), y.size());
  Expected<double> value = splint(x.first(n), y.first(n), secondDerivatives, pointX);
  // A failure cannot be told apart from a true value of 0 here; callers that need to know must use
  // splint.
  return value ? *value : 0.0;
}

// y_ is cut to the length of x_, which relies on x_ being declared, and so initialised, first.
SplineWalk::SplineWalk(std::span<const double> x, std::span<const double> y, std::span<const double> secondDerivatives)
    : x_(x.first(std::min(x.size(), y.size()))), y_(y.first(x_.size())), secondDerivatives_(secondDerivatives) {
  usable_ = x_.size() >= 2 && secondDerivatives_.size() >= x_.size();
  // The negated comparison also rejects NaN, while equal neighbours pass.
  ascending_ = usable_ && std::ranges::adjacent_find(x_, [](double a, double b) { return !(a <= b); }) == x_.end();
}

double SplineWalk::operator()(double pointX) {
  if (!usable_) return 0.0;
  if (!ascending_) return splineInterpolationWithFloatXValues(x_, y_, secondDerivatives_, pointX);
  // On ascending x the bisection ends at the interval whose right end is the first x from the
  // second to the last but one above pointX (or the last x): the one interval with
  // !(x[lo] > pointX) (or lo = 0) and x[lo + 1] > pointX (or lo + 1 the last).
  const std::size_t last = x_.size() - 1;
  const auto fits = [&](std::size_t lo) { return (lo == 0 || !(x_[lo] > pointX)) && (lo + 1 == last || x_[lo + 1] > pointX); };
  std::size_t lo = 0;
  std::size_t slot = 0;
  // Tries each remembered interval and then its right neighbour, slot 0 before slot 1. The test
  // against last keeps the neighbour's right end inside x_.
  if (fits(recent_[0])) {
    lo = recent_[0];
  } else if (recent_[0] + 1 < last && fits(recent_[0] + 1)) {
    lo = recent_[0] + 1;
  } else if (fits(recent_[1])) {
    lo = recent_[1], slot = 1;
  } else if (recent_[1] + 1 < last && fits(recent_[1] + 1)) {
    lo = recent_[1] + 1, slot = 1;
  } else {
    // Searches the inner points only, so lo stays within 0 and last - 1. For x = 0, 1, 2, 3, a
    // pointX of 1.5 gives lo = 1 and a pointX of 9 gives lo = 2.
    lo = static_cast<std::size_t>(std::upper_bound(x_.begin() + 1, x_.begin() + static_cast<std::ptrdiff_t>(last), pointX) - x_.begin()) - 1;
    // The interval found replaces the one used longer ago.
    slot = leastRecent_;
  }
  // Each evaluation on ascending x updates this memory, so concurrent calls must not share one
  // walk.
  recent_[slot] = lo;
  leastRecent_ = 1 - slot;
  const SplineInterval interval = intervalFrom(x_, lo, pointX);
  return interval.h == 0.0 ? 0.0 : splineValueIn(interval, y_, secondDerivatives_);
}

Expected<SplineData> checkDataForSplineInterpolationFloatX(std::vector<double>& x, std::vector<double>& y) {
  if (x.size() < 2) return unexpected(insufficientPointsError());
  if (y.size() < x.size())
    return unexpected(numericalRoutineError(fmt::format("spline data: {} y values for {} x values", y.size(), x.size())));
  // Must come before sorting and merging, since NaN has no place in an order and equals nothing.
  if (!allFinite(x) || !allFinite(y)) return unexpected(numericalRoutineError("spline data: values that are not finite"));
  if (Expected<void> sorted = sort2CGFloatArray(x, y); !sorted) return unexpected(sorted.error());
  XYValues data = mergeEqualX(x, y);
  // The distinct values are counted again: x = 2, 2, 2 passes the first test but merges into one
  // point.
  if (data.xValues.size() < 2) return unexpected(insufficientPointsError());
  data = widenSparseEnds(std::move(data));
  // Both end slopes lie above naturalSplineEnd, so the spline gets natural ends.
  Expected<std::vector<double>> secondDerivatives =
      splineWithFloatXValues(data.xValues, data.yValues, 3.4028234663852886e38, 3.4028234663852886e38);
  if (!secondDerivatives) return unexpected(secondDerivatives.error());

  // x is the caller's sorted array, duplicates included, so the result has as many points as the
  // input, not as many as the widened data.
  SplineData spline{x, std::vector<double>(x.size()), std::vector<double>(x.size())};
  std::size_t hint = bisectioningFloatData(data.xValues, x.front(), IndexRange{0, data.xValues.size()});
  for (std::size_t i = 0; i < x.size(); ++i) {
    const InterpolatedValue value = interpolatedYValueFromXData(data.xValues, data.yValues, x[i], hint);
    spline.yValues[i] = value.y;
    spline.secondDerivative[i] = interpolatedYValueFromXData(data.xValues, *secondDerivatives, x[i], hint).y;
    // The index found for one x starts the search for the next; a miss keeps the previous hint.
    if (value.foundIndex != notFound) hint = value.foundIndex;
  }
  return spline;
}

}  // namespace tessivane
