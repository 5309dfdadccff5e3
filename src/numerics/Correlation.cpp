// Correlation - profiles of one series shifted against another.
#include "numerics/Correlation.h"

#include <algorithm>
#include <cmath>
#include <fmt/format.h>

#include "numerics/Interpolation.h"
#include "numerics/NumericalError.h"
#include "numerics/Search.h"
#include "numerics/Spacing.h"

namespace tessivane {
namespace {

// The series at each grid point lo + k delta: the straight line through the first point at or
// after the grid x and the one before it (points 0 and 1 at the start).
std::vector<double> sampleOnGrid(std::span<const double> x, std::span<const double> y, double lo, double delta,
                                 std::size_t count) {
  // Needs at least two points, since each sample uses a point and its predecessor; correlateData
  // turns shorter series away first.
  std::vector<double> sampled(count);
  std::size_t i = 0;
  for (std::size_t k = 0; k < count; ++k) {
    // Grid x values ascend, so i never moves back and the whole grid costs one pass over x. It
    // stops at the last point, whose segment then also serves a grid x that rounding pushes past
    // the end.
    const double gridX = lo + static_cast<double>(k) * delta;
    while (i + 1 < x.size() && x[i] < gridX) ++i;
    const std::size_t right = std::max<std::size_t>(i, 1);
    // For the points (1, 10) and (2, 20) and a grid x of 1.25 this gives 20 - 0.75 * 10 / 1 =
    // 12.5.
    sampled[k] = y[right] - (x[right] - gridX) * (y[right] - y[right - 1]) / (x[right] - x[right - 1]);
  }
  return sampled;
}

// Mean over the pairs (a[m], b[m - shift]) of the geometric mean of the pairs above 1.
double overlapScore(const std::vector<double>& a, const std::vector<double>& b, std::ptrdiff_t shift) {
  const auto count = static_cast<std::ptrdiff_t>(a.size());
  // These limits keep both m and m - shift inside the arrays, which have equal length. With 10
  // values, shift 2 runs m from 2 to 9 and shift -2 from 0 to 7.
  const std::ptrdiff_t first = std::max<std::ptrdiff_t>(shift, 0);
  const std::ptrdiff_t last = count - 1 + std::min<std::ptrdiff_t>(shift, 0);
  if (last < first) return 0.0;
  double sum = 0.0;
  for (std::ptrdiff_t m = first; m <= last; ++m) {
    const double u = a[m];
    const double v = b[m - shift];
    // Equals sqrt(u v), so 4 and 9 add 6, but adding logarithms avoids forming a product that
    // could overflow.
    if (u > 1.0 && v > 1.0) sum += std::exp(0.5 * (std::log(u) + std::log(v)));
  }
  // Skipped pairs still count in the divisor. Dividing by the number of pairs keeps large shifts,
  // which overlap less, comparable with small ones.
  return sum / static_cast<double>(last - first + 1);
}

}  // namespace

Expected<XYValues> correlateData(const XYValues& series1, const XYValues& series2, double relativeXShift) {
  const std::size_t n1 = std::min(series1.xValues.size(), series1.yValues.size());
  const std::size_t n2 = std::min(series2.xValues.size(), series2.yValues.size());
  if (n1 < 2 || n2 < 2) return XYValues{};
  const std::span<const double> x1(series1.xValues.data(), n1), y1(series1.yValues.data(), n1);
  const std::span<const double> x2(series2.xValues.data(), n2), y2(series2.yValues.data(), n2);
  const double lo = std::max(x1.front(), x2.front());
  const double hi = std::min(x1.back(), x2.back());
  // Series that merely touch at one x, or whose limits are NaN, have no overlap to sample.
  if (!(lo < hi)) return XYValues{};

  const double shift = std::clamp(relativeXShift, 0.1, 0.3333);
  std::vector<double> together(x1.begin(), x1.end());
  together.insert(together.end(), x2.begin(), x2.end());
  const double delta = smallestSpacing(together);
  // The added 1 counts both ends: an overlap of 2 in steps of 0.5 makes 5 points. The value stays
  // a double until it is checked, because converting one outside the range of size_t is undefined.
  const double cells = std::floor((hi - lo) / delta + 1.0);
  if (!isUsableGridLength(cells, maximumCorrelationGridLength))
    return unexpected(numericalRoutineError(fmt::format(
        "correlation: the overlap {} ... {} in steps of {} makes more than {} points", lo, hi, delta,
        maximumCorrelationGridLength)));
  const auto count = static_cast<std::size_t>(cells);
  const std::vector<double> sampled1 = sampleOnGrid(x1, y1, lo, delta, count);
  const std::vector<double> sampled2 = sampleOnGrid(x2, y2, lo, delta, count);

  // 100 grid points and a shift of 0.25 reach 25 steps each way, giving 51 profile entries. Below
  // 10 points a shift of 0.1 leaves only the unshifted entry.
  const auto reach = static_cast<std::ptrdiff_t>(std::floor(shift * static_cast<double>(count)));
  XYValues profile;
  for (std::ptrdiff_t s = -reach; s <= reach; ++s) {
    // A positive s pairs each value of series 1 with one s steps earlier in series 2, as if series
    // 2 were moved right by this amount.
    profile.xValues.push_back(static_cast<double>(s) * delta);
    profile.yValues.push_back(overlapScore(sampled1, sampled2, s));
  }
  return profile;
}

std::vector<XYPoint> correlateDataSection(std::span<const XYPoint> section, std::span<const XYPoint> data,
                                          double relativeXShift) {
  if (section.empty() || data.empty()) return {};
  const double shift = std::clamp(relativeXShift, 0.1, 1.0);
  const double width = section.back().x - section.front().x;
  const double lo = std::max(data.front().x, section.front().x - shift * width);
  const double hi = std::min(data.back().x, section.back().x + shift * width);
  const std::size_t first = bisectioningNSPointData(data, lo, IndexRange{0, data.size()});
  // The start of the section may go no further than hi - width, so that its end stays within hi.
  const std::size_t last = bisectioningNSPointData(data, hi - width, IndexRange{first, data.size() - first});
  std::vector<XYPoint> profile;
  for (std::size_t k = first; k <= last; ++k) {
    // Puts the section's first point exactly on data[k]: a section starting at 5 and a data x of
    // 12 give an offset of 7. That is also why the hint starts at k.
    const double offset = data[k].x - section.front().x;
    double sum = 0.0;
    std::size_t hint = k;
    for (const XYPoint& p : section) {
      const InterpolatedValue value = interpolatedYValueFromData(data, p.x + offset, hint);
      // Testing both signs keeps the square root real; two negative values would otherwise give a
      // positive product and count as a match.
      if (p.y > 0.0 && value.y > 0.0) sum += std::sqrt(p.y * value.y);
      hint = value.foundIndex + 1;
    }
    // The sum is not averaged: every shift uses the same section points, so the sums compare
    // directly.
    profile.push_back(XYPoint{offset, sum});
  }
  return profile;
}

}  // namespace tessivane
