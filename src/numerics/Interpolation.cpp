// Interpolation - linear interpolation with an index hint, and resampling onto regular grids.
#include "numerics/Interpolation.h"

#include <algorithm>
#include <cmath>
#include <fmt/format.h>
#include <optional>

#include "numerics/NumericalError.h"
#include "numerics/Search.h"
#include "numerics/Spacing.h"

namespace tessivane {
namespace {

// Sampled data seen through accessors, so that point data and separate arrays share one search.
template <typename XAt, typename YAt>
class Samples {
public:
  // The accessors are stored by value, but the lambdas passed in refer to their caller's spans, so
  // a Samples must not outlive the call that builds it.
  Samples(std::size_t count, XAt xAt, YAt yAt) : count_(count), xAt_(xAt), yAt_(yAt) {}

  // The hint only decides how much work is needed: its own interval and the one to its left are
  // tried first, and the bisection runs when neither holds x. A caller walking upwards in small
  // steps therefore mostly avoids the search.
  InterpolatedValue interpolate(double x, std::size_t hint) const {
    if (count_ == 0 || x < xAt_(0) || x > xAt_(count_ - 1)) return {};
    // Callers may pass notFound or a stale index; a hint beyond the data is skipped, never used to
    // index.
    if (hint < count_)
      if (std::optional<InterpolatedValue> value = bracketAround(hint, x)) return *value;
    // The bisected index is only a candidate and goes through the same bracket test, so data out
    // of order can end in notFound below.
    if (std::optional<InterpolatedValue> value = bracketAround(bisect(x, hint), x)) return *value;
    return {};
  }

private:
  // Needs x strictly between the two samples, as bracketAround ensures, so the divisor cannot be
  // zero. For (1, 10) and (3, 20) at x = 2 the slope is 5 and the answer 10 + 1 * 5 = 15.
  InterpolatedValue between(std::size_t left, double x) const {
    const double slope = (yAt_(left + 1) - yAt_(left)) / (xAt_(left + 1) - xAt_(left));
    return InterpolatedValue{yAt_(left) + (x - xAt_(left)) * slope, left};
  }

  // x at index i, or strictly inside the interval right or left of i; each neighbour is looked at
  // only when it exists.
  std::optional<InterpolatedValue> bracketAround(std::size_t i, double x) const {
    // An exact hit comes first because the interval tests below are strict; it returns the stored
    // y without rounding and also serves a single point.
    if (xAt_(i) == x) return InterpolatedValue{yAt_(i), i};
    if (i + 1 < count_ && xAt_(i) < x && x < xAt_(i + 1)) return between(i, x);
    // i >= 1 must be tested first, since i - 1 would wrap around for the unsigned index 0.
    if (i >= 1 && xAt_(i - 1) < x && x < xAt_(i)) return between(i - 1, x);
    return std::nullopt;
  }

  std::size_t bisect(double x, std::size_t hint) const {
    IndexRange range{0, count_};
    // The hint cuts the range to one side of itself. With 10 samples and hint 4, a greater x
    // searches indexes 4 to 9, any other 0 to 3; x equal to sample 4 was already answered by
    // bracketAround.
    if (hint < count_) range = x > xAt_(hint) ? IndexRange{hint, count_ - hint} : IndexRange{0, hint};
    return bisectLastNotAbove(count_, range, [&](std::size_t i) { return xAt_(i) > x; });
  }

  std::size_t count_;
  XAt xAt_;
  YAt yAt_;
};

template <typename XAt, typename YAt>
Samples<XAt, YAt> makeSamples(std::size_t count, XAt xAt, YAt yAt) {
  return Samples<XAt, YAt>(count, xAt, yAt);
}

RegularGridData emptyGrid(double startX) { return RegularGridData{startX, 0.1, {}}; }

// The grid value at gridX in the segment [x_k, x_k+1]; unsorted segments answer their mean.
double segmentValue(std::span<const double> x, std::span<const double> y, std::size_t k, double gridX) {
  // Tested before the order check, so a grid point on the segment's right end gets that sample's
  // own y even where two x values coincide.
  if (gridX == x[k + 1]) return y[k + 1];
  // Also keeps the division below away from a zero width: y values 4 and 6 at the same x answer 5.
  if (x[k + 1] <= x[k]) return 0.5 * (y[k] + y[k + 1]);
  return y[k] + (gridX - x[k]) * (y[k + 1] - y[k]) / (x[k + 1] - x[k]);
}

}  // namespace

InterpolatedValue interpolatedYValueFromData(std::span<const XYPoint> points, double x, std::size_t hint) {
  return makeSamples(
             points.size(), [&](std::size_t i) { return points[i].x; }, [&](std::size_t i) { return points[i].y; })
      .interpolate(x, hint);
}

InterpolatedValue interpolatedYValueFromXData(std::span<const double> xValues, std::span<const double> yValues,
                                              double x, std::size_t hint) {
  return makeSamples(
             std::min(xValues.size(), yValues.size()), [&](std::size_t i) { return xValues[i]; },
             [&](std::size_t i) { return yValues[i]; })
      .interpolate(x, hint);
}

RegularGridData interpolatedRegularSpacedDataFromXValues(std::span<const double> xValues,
                                                         std::span<const double> yValues,
                                                         std::int64_t numberOfPoints) {
  const std::size_t n = std::min(xValues.size(), yValues.size());
  if (n < 3) return emptyGrid(0.0);
  const std::span<const double> x = xValues.first(n);
  const std::span<const double> y = yValues.first(n);
  const double range = x[n - 1] - x[0];
  // Equal ends keep their x as the start of the empty grid, whereas a NaN end fails this
  // comparison and is caught by the finite test below.
  if (x[0] == x[n - 1]) return emptyGrid(x[0]);
  if (!std::isfinite(range)) return emptyGrid(0.0);

  // A request of zero, one or a negative number passes through the cap and selects the spacing
  // branch below.
  const std::int64_t wanted = std::min(numberOfPoints, maximumResamplingPoints);
  double delta = 0.0;
  if (wanted > 1) {
    delta = range / static_cast<double>(wanted - 1);
  } else {
    delta = smallestSpacing(x);
    // For a range of 10 and a spacing of 0.000001 the count would be 10,000,001, so delta widens
    // to 10 / 999,999.
    if (std::floor(range / delta + 1.0) >= maximumResamplingPoints + 1) delta = range / (maximumResamplingPoints - 1);
  }
  const double cells = std::floor(range / delta + 1.0);
  if (!isUsableGridLength(std::max(cells, 0.0), maximumResamplingPoints + 1)) return emptyGrid(0.0);
  // At least two values, so that front and back below are different elements.
  const auto count = std::max<std::size_t>(static_cast<std::size_t>(std::max(cells, 0.0)), 2);

  RegularGridData grid{x[0], delta, std::vector<double>(count)};
  // Both ends are copied from the data, which keeps the rounding that gridX accumulates out of
  // them; the loop fills only the values between.
  grid.yValues.front() = y[0];
  grid.yValues.back() = y[n - 1];
  double gridX = x[0];
  // The segment index only moves forward, so the whole grid takes one pass over the data. It stops
  // at n - 2 because segmentValue reads k + 1.
  std::size_t k = 0;
  for (std::size_t j = 1; j + 1 < count; ++j) {
    gridX += delta;
    while (k + 2 < n && gridX > x[k + 1]) ++k;
    grid.yValues[j] = segmentValue(x, y, k, gridX);
  }
  return grid;
}

Expected<std::vector<XYPoint>> interpolatedRegularSpacedPointData(std::span<const XYPoint> points, double fromX,
                                                                  double toX, double deltaX) {
  // Written as a negation so that a NaN step is refused too.
  if (!(deltaX > 0.0) || !std::isfinite(deltaX))
    return unexpected(numericalRoutineError(fmt::format("resampling: the x step {} is not a positive number", deltaX)));
  if (!(toX > fromX) || points.empty()) return std::vector<XYPoint>{};
  // The end is excluded: 0 to 1 in steps of 0.25 gives 4 points, the last at 0.75.
  const double cells = std::ceil((toX - fromX) / deltaX);
  // Checked while still a double, because converting a value too large for size_t is undefined.
  if (!isUsableGridLength(cells))
    return unexpected(numericalRoutineError(
        fmt::format("resampling: {} ... {} in steps of {} makes more than {} points", fromX, toX, deltaX,
                    maximumGridLength)));
  const double firstX = points.front().x;
  const double lastX = points.back().x;
  std::vector<XYPoint> grid(static_cast<std::size_t>(cells));
  std::size_t hint = 0;
  for (std::size_t i = 0; i < grid.size(); ++i) {
    // Computed from the index instead of by repeated addition, so rounding errors do not build up
    // along the grid.
    const double x = static_cast<double>(i) * deltaX + fromX;
    grid[i].x = x;
    if (x < firstX || x > lastX) continue;
    const InterpolatedValue value = interpolatedYValueFromData(points, x, hint);
    grid[i].y = value.y;
    // A miss keeps the last good hint for the next point.
    if (value.foundIndex != notFound) hint = value.foundIndex;
  }
  return grid;
}

XYValues interpolatedRegularSpacedData(std::span<const double> xValues, std::span<const double> yValues,
                                       std::int64_t numberOfPoints) {
  // Refusing counts below two also keeps the division by count - 1 below from dividing by zero.
  if (numberOfPoints <= 1 || xValues.empty() || yValues.empty() ||
      !isUsableGridLength(static_cast<double>(numberOfPoints)))
    return {};
  const auto count = static_cast<std::size_t>(numberOfPoints);
  const double delta = (xValues.back() - xValues.front()) / static_cast<double>(count - 1);
  XYValues grid{std::vector<double>(count), std::vector<double>(count)};
  std::size_t hint = 0;
  for (std::size_t i = 0; i < count; ++i) {
    grid.xValues[i] = static_cast<double>(i) * delta + xValues.front();
    const InterpolatedValue value = interpolatedYValueFromXData(xValues, yValues, grid.xValues[i], hint);
    grid.yValues[i] = value.y;
    if (value.foundIndex != notFound) hint = value.foundIndex;
  }
  return grid;
}

}  // namespace tessivane
