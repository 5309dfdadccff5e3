// ElutionStartEstimate - start of elution from the summed intensities of a run's spectra.
#include "numerics/peaks/ElutionStartEstimate.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "numerics/Binning.h"
#include "numerics/Search.h"
#include "numerics/peaks/LogisticFit.h"

namespace tessivane {
namespace {

constexpr double logOf3 = 1.0986122886681098;
constexpr double logOf19 = 2.9444389791664403;
constexpr int maximumBracketingPasses = 3;
constexpr double widestBox = 4.0;  // minutes

struct Series {
  std::vector<double> times;
  std::vector<double> sums;
};

// Rows that lack a value leave their slot at the end as 0.
Series seriesOf(std::span<const SpectrumTimeAndIntensitySum> rows) {
  Series series{std::vector<double>(rows.size(), 0.0), std::vector<double>(rows.size(), 0.0)};
  std::size_t filled = 0;
  for (const SpectrumTimeAndIntensitySum& row : rows) {
    if (!row.startX2 || !row.ySum) continue;
    series.times[filled] = *row.startX2;
    series.sums[filled] = *row.ySum;
    ++filled;
  }
  return series;
}

// The first index of the smallest median among the first half (0 for fewer than four medians).
std::size_t minimumIndex(const std::vector<double>& medians) {
  const std::size_t c = medians.size();
  if (c < 4) return 0;
  std::size_t best = 0;
  for (std::size_t i = 1; i < c / 2; ++i)
    if (medians[i] < medians[best]) best = i;
  return best;
}

// The median at j, or when it is 0 the first non-zero one after it (else the last one).
double baseLevel(const std::vector<double>& medians, std::size_t j) {
  if (medians[j] != 0.0) return medians[j];
  for (std::size_t i = j + 1; i < medians.size(); ++i)
    if (medians[i] != 0.0) return medians[i];
  return medians.back();
}

// The first index after j whose median exceeds three times the base level; j when there is none.
std::size_t riseIndex(const std::vector<double>& medians, std::size_t j) {
  const double base = baseLevel(medians, j);
  for (std::size_t r = j + 1; r < medians.size(); ++r)
    if (medians[r] / 3.0 > base) return r;
  return j;
}

std::size_t indexFrom(std::span<const double> times, double time, std::size_t from) {
  if (time <= 0.0 && from == 0) return 0;
  return bisectioningFloatData(times, time, IndexRange{from, times.size() - from});
}

Series slice(const Series& series, std::size_t begin, std::size_t end) {
  const auto b = static_cast<std::ptrdiff_t>(begin);
  const auto e = static_cast<std::ptrdiff_t>(end);
  return {{series.times.begin() + b, series.times.begin() + e}, {series.sums.begin() + b, series.sums.begin() + e}};
}

// Narrows the data to the stretch from the flat start to the rise; answers the box length used.
double bracketingPass(Series& current, std::size_t boxCount) {
  const double boxLength = (current.times.back() - current.times.front()) / static_cast<double>(boxCount);
  const XYValues medians = boxMedianOfSortedFloatX(current.times, current.sums, boxCount);
  const std::size_t j = minimumIndex(medians.yValues);
  const std::size_t r = riseIndex(medians.yValues, j);
  const std::size_t begin = indexFrom(current.times, medians.xValues[j] - boxLength / 2.0, 0);
  const std::size_t end = indexFrom(current.times, medians.xValues[r] + boxLength / 2.0, begin);
  // A bracket of fewer than two points cannot be narrowed further.
  if (end >= begin + 2) current = slice(current, begin, end);
  return boxLength;
}

std::size_t intervalCount(double span, std::size_t pointCount) {
  const double wanted = std::max(10.0, std::ceil(span));
  const double limit = static_cast<double>(pointCount) + 10.0;  // more intervals than points change nothing
  return static_cast<std::size_t>(std::isfinite(wanted) && wanted < limit ? wanted : limit);
}

}  // namespace

Expected<double> determineElutionStartTime(std::span<const SpectrumTimeAndIntensitySum> rows) {
  return determineElutionStartTime(rows, [](std::span<const double> x, std::span<const double> y) {
    return modelViaLogisticFunction(x, y);
  });
}

Expected<double> determineElutionStartTime(std::span<const SpectrumTimeAndIntensitySum> rows,
                                           const LogisticFitter& fit) {
  if (rows.empty()) return 0.0;
  const Series all = seriesOf(rows);
  const double firstTime = all.times[0];
  const std::size_t n = rows.size();
  if (n <= 2) return firstTime;
  const std::size_t boxCount = (n + 5) / 6;
  Series current = all;
  double boxLength = 0.0;
  for (int pass = 0; pass < maximumBracketingPasses && (pass == 0 || boxLength > widestBox); ++pass)
    boxLength = bracketingPass(current, boxCount);

  const XYValues medians = boxMedianOfSortedFloatX(current.times, current.sums, boxCount);
  const std::size_t j = minimumIndex(medians.yValues);
  const std::span<const double> riseTimes = std::span<const double>(medians.xValues).subspan(j);
  const std::span<const double> riseSums = std::span<const double>(medians.yValues).subspan(j);
  Expected<LogisticModel> bracket = fit(riseTimes, riseSums);
  if (!bracket) return unexpected(bracket.error());

  double riseEnd = bracket->growthRate != 0.0 ? bracket->location + logOf19 / bracket->growthRate : all.times[n / 2];
  if (!(riseEnd > 0.0)) riseEnd = 0.0;
  const double bracketStart = riseEnd < medians.xValues.front() ? 0.0 : medians.xValues.front();
  const std::size_t begin = indexFrom(all.times, bracketStart, 0);
  const std::size_t end = std::max(begin, indexFrom(all.times, riseEnd, begin));
  const Series risePoints = slice(all, begin, end);
  const XYValues riseMedians =
      boxMedianOfSortedFloatX(risePoints.times, risePoints.sums, intervalCount(riseEnd - bracketStart, end - begin));
  Expected<LogisticModel> rise = fit(riseMedians.xValues, riseMedians.yValues);

  double start = firstTime;
  if (rise && rise->growthRate != 0.0) start = rise->location - logOf3 / rise->growthRate;
  // A model whose rise lies past the last spectrum has found no rise within the run (a short run
  // whose intensity climbs to its end): the start stays undetermined.
  const double lastTime = *std::max_element(all.times.begin(), all.times.end());
  if (start == 0.0 || !std::isfinite(start) || start > lastTime) start = firstTime;
  return std::max(start, firstTime);
}

}  // namespace tessivane
