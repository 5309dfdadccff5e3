// SpectrumSinglePointQueries - point queries on the stored points (or on the modelled profile for drawing).
#include "stored/spectra/SpectrumSinglePointQueries.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include "foundations/DataPoint.h"
#include "numerics/FloatLimits.h"
#include "numerics/Search.h"
#include "numerics/spectrum/SpectrumModel.h"
#include "platform/settings/UserDefaults.h"
#include "stored/datafiles/DataPointsCodec.h"
#include "stored/datafiles/DataPointsThreshold.h"
#include "stored/SpectrumSingle.h"
#include "stored/spectra/SpectrumSingleDataFile.h"

namespace tessivane {
namespace {

// The start value of maxima: the lowest single-precision number.
// The proton mass that turns a mass into the m/z of a charge state.
constexpr double protonMass = 1.007276466812;
// More charge states than any protein carries; bounds the charge series of a range near 0.
constexpr double maximumChargeStates = 100000.0;

// Linear interpolation: between (100, 10) and (102, 30), x = 101 gives 10 + 20 * 1 / 2 = 20. An x
// outside the two points extends the same line.
double interpolatedY(const XYPoint& left, const XYPoint& right, double x) {
  // Avoids a division by zero. It also serves the pairs that hold one point twice, as
  // adjacentStoredPoints answers for a single point or beyond the end.
  if (left.x == right.x) return left.y;
  return left.y + (right.y - left.y) * (x - left.x) / (right.x - left.x);
}

// Both indexes are inclusive, hence the + 1 on the end iterator. The caller ensures first <= last
// < points.size().
std::vector<XYPoint> pointsBetween(std::span<const XYPoint> points, std::size_t first, std::size_t last) {
  return {points.begin() + static_cast<std::ptrdiff_t>(first), points.begin() + static_cast<std::ptrdiff_t>(last) + 1};
}

// The neighbours of x in the modelled profile.
SpectrumPointPair adjacentModeledPoints(const SpectrumSingle& spectrum, double x) {
  const std::vector<XYPoint>& profile = spectrum.modeledDataArray();
  if (profile.empty()) return {};
  const std::size_t i = bisectioningNSPointData(profile, x, IndexRange{0, profile.size()});
  if (i + 1 < profile.size()) return {profile[i], profile[i + 1]};
  return {profile[i], XYPoint{}};
}

// The part of the modelled profile between a and b.
std::vector<XYPoint> modeledDataArrayBetweenXAndX(const SpectrumSingle& spectrum, double a, double b) {
  const std::vector<XYPoint>& profile = spectrum.modeledDataArray();
  if (profile.empty()) return {};
  const std::size_t m = profile.size();
  const std::size_t i = bisectioningNSPointData(profile, a, IndexRange{0, m});
  if (i >= m) return {};
  // Searching from i on keeps j from falling before i.
  const std::size_t j = bisectioningNSPointData(profile, b, IndexRange{i, m - i});
  if (j < i) return {};
  // The end is exclusive: the profile point found for b is left out, and equal indexes give no
  // points. The stored points differ here, as their part includes its last index.
  return {profile.begin() + static_cast<std::ptrdiff_t>(i), profile.begin() + static_cast<std::ptrdiff_t>(j)};
}

}  // namespace

// All three conditions must hold. The purpose is compared first, so queries for other purposes
// read neither the centroided attribute nor the user setting.
bool usesModeledDataFor(const SpectrumSingle& spectrum, std::string_view purpose) {
  return purpose == SpectrumSingle::drawingPurpose && spectrum.centroided().value_or(false) &&
         UserDefaults::standard().boolForKey("modelSpectrum");
}

std::size_t bisectioningSpectralDataSearchingXValueInPointIndexRange(std::span<const XYPoint> data, double x,
                                                                     IndexRange range) {
  return bisectioningNSPointData(data, x, range);
}

namespace {

// The stored points around x, starting from the last index this spectrum was asked about. ends()
// answers the spectrum's stored first and last x; it is asked only when that index does not hold
// x, since reading the two attributes costs more than the search itself.
template <typename Ends>
SpectrumPointPair adjacentStoredPoints(const std::vector<XYPoint>& p, double x, std::int64_t& lastAccessedPointIndex,
                                       Ends ends) {
  // Signed, because the remembered index uses -1 for "none" and is compared with this count.
  const auto n = static_cast<std::int64_t>(p.size());
  if (n == 0) return {};
  // One point is its own neighbour on both sides, so interpolation answers its intensity for every
  // x.
  if (n == 1) return {p[0], p[0]};
  const std::int64_t h = lastAccessedPointIndex;
  bool belowHint = false;
  if (h >= 0 && h < n) {
    // The remembered interval still holds x, so nothing is searched and the index stays. With
    // points at 100, 101 and 102 and index 1, x = 101.5 answers the points at 101 and 102.
    if (x > p[h].x && h < n - 1 && p[h + 1].x >= x) return {p[h], p[h + 1]};
    // One interval to the left is tried as well, and the index moves with it: in the same example
    // x = 100.5 sets the index to 0 and answers the points at 100 and 101.
    if (x <= p[h].x && h >= 1 && p[h - 1].x <= x) {
      lastAccessedPointIndex = h - 1;
      return {p[h - 1], p[h]};
    }
    // Remembers on which side of the index x lies, so that the bisection below can skip the other
    // side.
    belowHint = x <= p[h].x;
  } else {
    // The index does not fit these points, for instance when none was asked for yet or the array
    // is now shorter. Clearing it makes the bisection cover all points.
    lastAccessedPointIndex = -1;
  }
  const auto [start, end] = ends();
  // Below the stored start the first two points are answered, so an interpolation extends their
  // line to the left. p[1] exists because a single point has returned above.
  if (x < start.value_or(p.front().x)) {
    lastAccessedPointIndex = 0;
    return {p[0], p[1]};
  }
  // Beyond the stored end the last point is answered twice, so an interpolation stays level at its
  // intensity.
  if (x > end.value_or(p.back().x)) {
    lastAccessedPointIndex = n - 1;
    return {p[n - 1], p[n - 1]};
  }
  const auto count = static_cast<std::size_t>(n);
  IndexRange range{0, count};
  if (lastAccessedPointIndex >= 0) {
    const auto hint = static_cast<std::size_t>(lastAccessedPointIndex);
    // Halves the search by the remembered index: with 1000 points and index 400, a smaller x is
    // searched in 0 to 399 and a larger one in 400 to 999. The second number of an IndexRange is a
    // length, not an end.
    range = belowHint ? IndexRange{0, hint} : IndexRange{hint, count - hint};
  }
  const std::size_t i = bisectioningNSPointData(p, x, range);
  lastAccessedPointIndex = static_cast<std::int64_t>(i);
  // The last point has no right neighbour and is paired with itself below.
  if (i + 1 < count) return {p[i], p[i + 1]};
  return {p[count - 1], p[count - 1]};
}

// The comparison is strict, so a tie goes to the right point: for x = 101 between 100 and 102 the
// answer is the point at 102.
XYPoint closerOf(const SpectrumPointPair& pair, double x) {
  return std::fabs(x - pair.first.x) < std::fabs(pair.second.x - x) ? pair.first : pair.second;
}

}  // namespace

SpectrumPointPair adjacentPoints(const SpectrumSingle& spectrum, double x, std::string_view purpose) {
  if (usesModeledDataFor(spectrum, purpose)) return adjacentModeledPoints(spectrum, x);
  // The search index lives in the spectrum's caches and is written although the spectrum is const,
  // so even these reading queries must stay on the thread of the spectrum's context.
  return adjacentStoredPoints(spectrum.dataArray(), x, spectrum.caches().lastAccessedPointIndex,
                              [&] { return std::pair(spectrum.startX(), spectrum.endX()); });
}

// The answer carries the asked x, not that of a stored point; only its y is computed from the
// neighbours.
XYPoint interpolatedPointForXValue(const SpectrumSingle& spectrum, double x, std::string_view purpose) {
  const auto [left, right] = adjacentPoints(spectrum, x, purpose);
  return {x, interpolatedY(left, right, x)};
}

XYPoint closestPointToXValue(const SpectrumSingle& spectrum, double x, std::string_view purpose) {
  return closerOf(adjacentPoints(spectrum, x, purpose), x);
}

XYValues xYValues(const SpectrumSingle& spectrum) {
  XYValues values;
  const std::vector<XYPoint>& points = spectrum.dataArray();
  values.xValues.reserve(points.size());
  values.yValues.reserve(points.size());
  for (const XYPoint& point : points) {
    values.xValues.push_back(point.x);
    values.yValues.push_back(point.y);
  }
  return values;
}

namespace {

// How a range [lo, hi] meets the points of a spectrum from start to end, u being the x
// uncertainty at hi: it takes all of them, none, or a part found by bisection.
enum class RangeCover { all, none, part };

// Decides from the ends alone, without looking at the points, so a caller can tell whether a file
// has to be read at all, and how much of it.
RangeCover rangeCover(double start, double end, double lo, double hi, double u) {
  // Both ends may miss by up to u. With points from 100 to 200 and u = 0.05, the range 100.04 to
  // 199.96 takes all points, including those at 100 and 200 that lie just outside it. This test
  // comes first, so a narrow range beside a lone point within u takes that point.
  if (start + u > lo && hi > end - u) return RangeCover::all;
  // Strict comparisons: a range that just touches the first or last point is not "none" and goes
  // on to the bisection.
  if (start > hi || lo > end) return RangeCover::none;
  return RangeCover::part;
}

// The part of the points between lo and hi; when none lies in it, the point interpolated halfway
// between the neighbours of the range, if they lie closer than u. i and j: the bisections of lo
// over all the points and of hi from i on (points not empty).
StoredPart partAtBisections(std::span<const XYPoint> p, std::size_t i, std::size_t j, double lo, double hi, double u) {
  const std::size_t n = p.size();
  // Different indexes mean that at least one point lies in the range. For points at 100, 101, 102
  // and 103 and the range 100.5 to 102.5, i is 0 and j is 2.
  if (i != j) {
    // p[i] is the last point at or below lo, so it counts only when it equals lo, or when lo lies
    // before all points and i is 0. In the example first becomes 1.
    const std::size_t first = lo > p[i].x ? i + 1 : i;
    // j is inclusive, so the length is j + 1 - first: 2 + 1 - 1 = 2 in the example, the points at
    // 101 and 102.
    return {.points = IndexRange{first, j + 1 - first}, .interpolated = std::nullopt};
  }
  // The last point, or the first one when no point lies at or below lo, may lie inside the range.
  if (lo <= p[i].x && p[i].x <= hi) return {.points = IndexRange{i, 1}, .interpolated = std::nullopt};
  // Without a right neighbour there is nothing to interpolate towards, and p[i + 1] below would
  // read past the end.
  if (i == n - 1) return {};
  // A gap wider than the x uncertainty is a real gap in the data, so no point is made up for it.
  if (p[i + 1].x - p[i].x > u) return {};
  // For points (100.00, 10) and (100.04, 30), u = 0.05 and the range 100.01 to 100.03, the middle
  // is 100.02 and the interpolated intensity 20.
  const double middle = (lo + hi) / 2.0;
  return {.points = IndexRange{}, .interpolated = XYPoint{middle, interpolatedY(p[i], p[i + 1], middle)}};
}

StoredPart partIndexesBetween(std::span<const XYPoint> p, double lo, double hi, double u) {
  const std::size_t n = p.size();
  if (n == 0) return {};
  // The bisection answers the index of the last point at or below the bound, or 0 when no point
  // is; partAtBisections relies on both.
  const std::size_t i = bisectioningNSPointData(p, lo, IndexRange{0, n});
  // Starting at i guarantees i <= j, which the length computed in partAtBisections needs to stay
  // positive.
  const std::size_t j = bisectioningNSPointData(p, hi, IndexRange{i, n - i});
  return partAtBisections(p, i, j, lo, hi, u);
}

// The largest intensity of a part, the lowest float for an interpolated point below it; 0 for none.
double yMaxOfPart(std::span<const XYPoint> p, const StoredPart& part) {
  if (part.interpolated) return std::max(lowestFloat, part.interpolated->y);
  if (part.points.length == 0) return 0.0;
  // Starting at the lowest float instead of 0 lets a part with only negative intensities answer
  // its true maximum.
  double maximum = lowestFloat;
  for (const XYPoint& point : p.subspan(part.points.location, part.points.length)) maximum = std::max(maximum, point.y);
  return maximum;
}

std::vector<XYPoint> pointsOfPart(std::span<const XYPoint> p, const StoredPart& part) {
  if (part.interpolated) return {*part.interpolated};
  // Must precede the line below: for an empty part at location 0, end() - 1 would wrap around to a
  // huge index.
  if (part.points.length == 0) return {};
  return pointsBetween(p, part.points.location, part.points.end() - 1);
}

std::vector<XYPoint> partBetweenXAndX(std::span<const XYPoint> p, double lo, double hi, double u) {
  return pointsOfPart(p, partIndexesBetween(p, lo, hi, u));
}

double ySumOf(std::span<const XYPoint> points) {
  double sum = 0.0;
  for (const XYPoint& point : points) sum += point.y;
  return sum;
}

// ySumOf(partBetweenXAndX(p, lo, hi, u)), the part summed where it lies instead of copied.
double ySumOfPartBetweenXAndX(std::span<const XYPoint> p, double lo, double hi, double u) {
  const StoredPart part = partIndexesBetween(p, lo, hi, u);
  // Wraps the single interpolated point as a span of length 1, so it is summed like stored points.
  // An empty part takes the other return and sums to 0.
  if (part.interpolated) return ySumOf(std::span(&*part.interpolated, 1));
  return ySumOf(p.subspan(part.points.location, part.points.length));
}

}  // namespace

// For stored points the bounds may come in either order, and the uncertainty is taken at the upper
// one. The modelled profile gets the bounds as they are given.
std::vector<XYPoint> dataArrayBetweenXAndX(const SpectrumSingle& spectrum, double a, double b,
                                           std::string_view purpose) {
  if (usesModeledDataFor(spectrum, purpose)) return modeledDataArrayBetweenXAndX(spectrum, a, b);
  const double lo = std::min(a, b);
  const double hi = std::max(a, b);
  const std::vector<XYPoint>& p = spectrum.dataArray();
  if (p.empty()) return {};
  return storedPointsBetween(p, spectrum.startX(), spectrum.endX(), lo, hi, spectrum.xUncertaintyAtX(hi));
}

// Copies the points that storedPartBetween finds; callers that need just a maximum use the part
// itself and save the copy.
std::vector<XYPoint> storedPointsBetween(std::span<const XYPoint> p, std::optional<double> startX,
                                         std::optional<double> endX, double lo, double hi, double u) {
  return pointsOfPart(p, storedPartBetween(p, startX, endX, lo, hi, u));
}

// The answer is a range of indexes into p or one interpolated point, so it stays meaningful only
// for the same, unchanged points.
StoredPart storedPartBetween(std::span<const XYPoint> p, std::optional<double> startX, std::optional<double> endX,
                             double lo, double hi, double u) {
  if (p.empty()) return {};
  switch (rangeCover(startX.value_or(p.front().x), endX.value_or(p.back().x), lo, hi, u)) {
    case RangeCover::all: return {.points = IndexRange{0, p.size()}, .interpolated = std::nullopt};
    case RangeCover::none: return {};
    case RangeCover::part: break;
  }
  return partIndexesBetween(p, lo, hi, u);
}

// Tells in advance, without the points, that the part of the file around the range gives the same
// answer as the whole file. Without both stored ends that cannot be known, and the answer is
// false.
bool partAroundDecides(std::optional<double> startX, std::optional<double> endX, double lo, double hi, double u) {
  return startX && endX && rangeCover(*startX, *endX, lo, hi, u) == RangeCover::part;
}

// The counterpart of partAroundDecides: the range takes every point, so a reader needs the whole
// file.
bool storedRangeTakesAll(std::optional<double> startX, std::optional<double> endX, double lo, double hi, double u) {
  return startX && endX && rangeCover(*startX, *endX, lo, hi, u) == RangeCover::all;
}

// A model without x axis coefficients cannot compute an uncertainty, so a fixed 0.05 is used.
double xUncertaintyOfModelAtX(const SpectrumModel& model, double x) {
  return model.xAxisModelCoefficients().empty() ? 0.05 : model.xUncertaintyAtX(x);
}

std::vector<DataPoint> dataPointsBetweenXAndX(const SpectrumSingle& spectrum, double a, double b) {
  std::vector<DataPoint> points;
  for (const XYPoint& point : dataArrayBetweenXAndX(spectrum, a, b)) points.emplace_back(point.x, point.y);
  return points;
}

// Without points in the range the answer is 0, not the lowest float the search starts from. For
// stored points the maximum is taken in place, without copying the range.
double yMaxBetweenXAndX(const SpectrumSingle& spectrum, double a, double b, std::string_view purpose) {
  if (usesModeledDataFor(spectrum, purpose)) {
    const std::vector<XYPoint> points = modeledDataArrayBetweenXAndX(spectrum, a, b);
    if (points.empty()) return 0.0;
    double maximum = lowestFloat;
    for (const XYPoint& point : points) maximum = std::max(maximum, point.y);
    return maximum;
  }
  const double lo = std::min(a, b);
  const double hi = std::max(a, b);
  const std::vector<XYPoint>& p = spectrum.dataArray();
  if (p.empty()) return 0.0;
  return yMaxOfStoredPointsBetween(p, spectrum.startX(), spectrum.endX(), lo, hi, spectrum.xUncertaintyAtX(hi));
}

double yMaxOfStoredPointsBetween(std::span<const XYPoint> p, std::optional<double> startX, std::optional<double> endX,
                                 double lo, double hi, double u) {
  return yMaxOfPart(p, storedPartBetween(p, startX, endX, lo, hi, u));
}

// Gives for each range what yMaxOfStoredPointsBetween gives, but replaces the bisections by two
// counters that move along the points. That pays off when neighbouring ranges follow each other in
// x. maxima must have room for as many values as there are ranges.
void yMaximaOfStoredPointsInRanges(std::span<const XYPoint> p, std::optional<double> startX, std::optional<double> endX,
                                   std::span<const StoredRange> ranges, std::span<double> maxima) {
  const std::size_t n = p.size();
  // The counters only work over ascending x; equal neighbours are allowed. Checking once here
  // costs one pass over the points, shared by all ranges.
  const bool ascending =
      std::is_sorted(p.begin(), p.end(), [](const XYPoint& a, const XYPoint& b) { return a.x < b.x; });
  // The number of points at or below x, moved on from where the range before left it; over points in
  // ascending x the bisections' answers follow from it.
  const auto notAbove = [&](std::size_t& count, double x) {
    while (count < n && p[count].x <= x) ++count;
    while (count > 0 && p[count - 1].x > x) --count;
    // One of the two loops above moves the counter and the other leaves it, so ranges may also
    // step back to lower x and still get the right count.
    return count;
  };
  // Each bound has its own counter, because lo and hi advance through the points separately.
  std::size_t atLo = 0;
  std::size_t atHi = 0;
  for (std::size_t r = 0; r < ranges.size(); ++r) {
    const auto [lo, hi, u] = ranges[r];
    // A NaN bound compares false with every x and would leave a counter where the range before put
    // it, so such ranges, like unsorted points, take the ordinary search.
    if (!ascending || n == 0 || std::isnan(lo) || std::isnan(hi)) {
      maxima[r] = yMaxOfStoredPointsBetween(p, startX, endX, lo, hi, u);
      continue;
    }
    StoredPart part;
    switch (rangeCover(startX.value_or(p.front().x), endX.value_or(p.back().x), lo, hi, u)) {
      case RangeCover::all:
        part = {.points = IndexRange{0, n}, .interpolated = std::nullopt};
        break;
      case RangeCover::none:
        break;
      case RangeCover::part: {
        // Turns the count into the index the bisection would give: 3 points at or below lo mean
        // index 2, and a count of 0 becomes index 0 instead of wrapping around.
        const std::size_t i = std::max<std::size_t>(notAbove(atLo, lo), 1) - 1;
        // Held at i or above, as the second bisection in partIndexesBetween starts at i.
        const std::size_t j = std::max(i, std::max<std::size_t>(notAbove(atHi, hi), 1) - 1);
        part = partAtBisections(p, i, j, lo, hi, u);
        break;
      }
    }
    maxima[r] = yMaxOfPart(p, part);
  }
}

double ySumBetweenXAndX(const SpectrumSingle& spectrum, double a, double b, std::string_view purpose) {
  return ySumOf(dataArrayBetweenXAndX(spectrum, a, b, purpose));
}

namespace {

// The stored points between the bounds, as dataArrayBetweenXAndX takes them, read from source.
std::vector<XYPoint> storedPointsOfSourceBetween(const StoredPointsSource& source, double a, double b) {
  const double lo = std::min(a, b);
  const double hi = std::max(a, b);
  // Without both stored ends the cover cannot be decided beforehand, so the whole file is read and
  // its first and last points stand in for the ends.
  if (!source.startX || !source.endX) {
    const std::vector<XYPoint> points = source.all();
    if (points.empty()) return {};
    return storedPointsBetween(points, source.startX, source.endX, lo, hi, source.uncertaintyAt(hi));
  }
  const double u = source.uncertaintyAt(hi);
  // Decided before anything is read: a range that misses the spectrum costs no file access.
  switch (rangeCover(*source.startX, *source.endX, lo, hi, u)) {
    case RangeCover::all: return source.all();
    case RangeCover::none: return {};
    case RangeCover::part: break;
  }
  // The same search as over the whole file, run on the decoded surroundings of the range, which is
  // why u and the ordered bounds are passed on unchanged.
  return partBetweenXAndX(source.around(lo, hi), lo, hi, u);
}

// Answers the lowest point, then the highest. The strict comparisons keep the first of equal
// intensities, and a single point is answered twice.
std::vector<XYPoint> yExtremaOf(std::span<const XYPoint> points) {
  if (points.empty()) return {};
  XYPoint lowest = points.front();
  XYPoint highest = points.front();
  for (const XYPoint& point : points) {
    if (point.y < lowest.y) lowest = point;
    if (point.y > highest.y) highest = point;
  }
  return {lowest, highest};
}

}  // namespace

double ySumOfStoredPointsBetween(const StoredPointsSource& source, double a, double b) {
  return ySumOf(storedPointsOfSourceBetween(source, a, b));
}

// The sums come back in the order of the bounds. The work lies in reading the file as little as
// possible: not at all for ranges outside it, one part for a single range, separate parts or their
// common span for several, and the whole only when needed.
std::vector<double> ySumsOfStoredPointsBetween(const StoredPointsSource& source, std::span<const XBounds> bounds) {
  // Starting from 0 gives ranges without points their result already, so the paths below may skip
  // them.
  std::vector<double> sums(bounds.size(), 0.0);
  // No cover can be computed without the stored ends; each range then goes through the single
  // query, which reads all points to find them.
  if (!source.startX || !source.endX) {
    for (std::size_t i = 0; i < bounds.size(); ++i)
      sums[i] = ySumOfStoredPointsBetween(source, bounds[i].low, bounds[i].high);
    return sums;
  }
  std::vector<RangeCover> covers(bounds.size());
  std::vector<double> uncertainties(bounds.size());  // at each bound's upper end, asked once
  for (std::size_t i = 0; i < bounds.size(); ++i) {
    const double lo = std::min(bounds[i].low, bounds[i].high);
    const double hi = std::max(bounds[i].low, bounds[i].high);
    uncertainties[i] = source.uncertaintyAt(hi);
    covers[i] = rangeCover(*source.startX, *source.endX, lo, hi, uncertainties[i]);
  }
  // One range to read costs less from its part of the file.
  if (std::count_if(covers.begin(), covers.end(), [](RangeCover cover) { return cover != RangeCover::none; }) <= 1) {
    for (std::size_t i = 0; i < bounds.size(); ++i)
      if (covers[i] != RangeCover::none) sums[i] = ySumOfStoredPointsBetween(source, bounds[i].low, bounds[i].high);
    return sums;
  }
  // Ranges that each take a part need only the points around each of them, or around the span of
  // them all: every bisection over the whole file finds its points there.
  const bool allParts =
      std::none_of(covers.begin(), covers.end(), [](RangeCover cover) { return cover == RangeCover::all; });
  // aroundEach is optional; a source that leaves it empty is served by the common span further
  // down.
  if (allParts && source.aroundEach) {
    std::vector<std::size_t> order;
    std::vector<std::pair<double, double>> windows;
    for (std::size_t i = 0; i < bounds.size(); ++i)
      if (covers[i] == RangeCover::part) order.push_back(i);
    // The windows are handed over by ascending lower bound, while order remembers where each came
    // from. For the bounds 300 to 301 and 100 to 101, order is {1, 0}, so the first window, 100 to
    // 101, fills sums[1].
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
      return std::min(bounds[a].low, bounds[a].high) < std::min(bounds[b].low, bounds[b].high);
    });
    for (std::size_t i : order)
      windows.emplace_back(std::min(bounds[i].low, bounds[i].high), std::max(bounds[i].low, bounds[i].high));
    const std::vector<std::vector<XYPoint>> around = source.aroundEach(windows);
    if (around.size() != windows.size()) return sums;  // the points could not be read
    for (std::size_t k = 0; k < order.size(); ++k)
      sums[order[k]] = ySumOfPartBetweenXAndX(around[k], windows[k].first, windows[k].second, uncertainties[order[k]]);
    return sums;
  }
  bool spanned = allParts;
  // Starting from the inverted infinite span lets the first range set both ends.
  double spanLo = HUGE_VAL;
  double spanHi = -HUGE_VAL;
  for (std::size_t i = 0; i < bounds.size() && spanned; ++i) {
    if (covers[i] != RangeCover::part) continue;
    // An infinite bound has no usable span. The loop stops here and the whole file is read
    // instead.
    spanned = std::isfinite(bounds[i].low) && std::isfinite(bounds[i].high);
    // The ranges 100 to 101 and 300 to 302 give the span 100 to 302, which is read once for both.
    spanLo = std::min({spanLo, bounds[i].low, bounds[i].high});
    spanHi = std::max({spanHi, bounds[i].low, bounds[i].high});
  }
  // One read serves all the ranges; each part is then cut out of these points with its own
  // uncertainty.
  const std::vector<XYPoint> points = spanned ? source.around(spanLo, spanHi) : source.all();
  for (std::size_t i = 0; i < bounds.size(); ++i) {
    const double lo = std::min(bounds[i].low, bounds[i].high);
    const double hi = std::max(bounds[i].low, bounds[i].high);
    // Reached only when the whole file was read, because a range that takes all points rules out
    // the span.
    if (covers[i] == RangeCover::all) sums[i] = ySumOf(points);
    else if (covers[i] == RangeCover::part) sums[i] = ySumOfPartBetweenXAndX(points, lo, hi, uncertainties[i]);
  }
  return sums;
}

namespace {

// The spectrum's file, decoded anew for each question (nothing is kept).
StoredPointsSource storedPointsOf(const SpectrumSingle& spectrum) {
  // The functions hold the spectrum by reference, so the source must not outlive it. aroundEach is
  // left unset, so several ranges of one spectrum are read through their common span.
  return {.startX = spectrum.startX(),
          .endX = spectrum.endX(),
          .uncertaintyAt = [&spectrum](double x) { return spectrum.xUncertaintyAtX(x); },
          .all = [&spectrum] { return decompressedStoredData(spectrum); },
          .around = [&spectrum](double lo, double hi) { return decompressedStoredDataAround(spectrum, lo, hi); }};
}

}  // namespace

// Decoded points are used when the spectrum already has them. Otherwise the file is read for this
// sum alone and the cache stays empty, which keeps memory low when many spectra are summed in
// turn.
double ySumOfStoredPointsBetweenXAndX(const SpectrumSingle& spectrum, double a, double b) {
  if (!spectrum.caches().dataArray.empty()) return ySumBetweenXAndX(spectrum, a, b);
  return ySumOfStoredPointsBetween(storedPointsOf(spectrum), a, b);
}

std::vector<double> ySumsOfStoredPointsBetween(const SpectrumSingle& spectrum, std::span<const XBounds> bounds) {
  // Same choice as for a single range: an empty cache sends all bounds through one shared reading
  // of the file.
  if (spectrum.caches().dataArray.empty()) return ySumsOfStoredPointsBetween(storedPointsOf(spectrum), bounds);
  std::vector<double> sums(bounds.size(), 0.0);
  for (std::size_t i = 0; i < bounds.size(); ++i) sums[i] = ySumBetweenXAndX(spectrum, bounds[i].low, bounds[i].high);
  return sums;
}

std::vector<double> ySumsOfStoredPointsInBytes(const SpectrumSingle& spectrum, std::span<const std::uint8_t> bytes,
                                               std::span<const XBounds> bounds) {
  // Held in a local shared pointer because the functions of the source below refer to the model
  // until the sums are done.
  const std::shared_ptr<const SpectrumModel> model = spectrum.describingSpectrumModel();
  const std::optional<float> threshold = thresholdOfStoredSpectrum(spectrum.storedYMax(), spectrum.yMax());
  // Bytes help only when there is something to decode them with and no decoded points exist yet;
  // in the other cases the spectrum answers from its cache or its own file.
  if (!spectrum.caches().dataArray.empty() || model == nullptr || !threshold || bytes.empty())
    return ySumsOfStoredPointsBetween(spectrum, bounds);
  // If the bytes fail to decode, the spectrum reads its file itself, so the outcome and the noted
  // read error are those of a normal reading.
  const auto decodedOrOwnReading = [](Expected<std::vector<XYPoint>> points, auto ownReading) {
    return points ? std::move(*points) : ownReading();
  };
  // The functions capture local variables by reference, so this source is good for the call below
  // and must not be kept.
  const StoredPointsSource source{
      .startX = spectrum.startX(),
      .endX = spectrum.endX(),
      // As the spectrum's xUncertaintyAtX, without looking its model up again for every bound.
      .uncertaintyAt = [&model](double x) { return xUncertaintyOfModelAtX(*model, x); },
      .all = [&] {
        return decodedOrOwnReading(DataPointsCodec::decode(bytes, *threshold, *model),
                                   [&] { return decompressedStoredData(spectrum); });
      },
      .around = [&](double lo, double hi) {
        return decodedOrOwnReading(DataPointsCodec::decodeAround(bytes, *threshold, *model, lo, hi),
                                   [&] { return decompressedStoredDataAround(spectrum, lo, hi); });
      }};
  return ySumsOfStoredPointsBetween(source, bounds);
}

std::vector<XYPoint> yExtremaBetweenXAndX(const SpectrumSingle& spectrum, double a, double b,
                                          std::string_view purpose) {
  return yExtremaOf(dataArrayBetweenXAndX(spectrum, a, b, purpose));
}

std::vector<XYPoint> yExtremaOfStoredPointsBetweenXAndX(const SpectrumSingle& spectrum, double a, double b) {
  // Cached points are preferred; without them the file is decoded for this question and nothing is
  // kept.
  if (!spectrum.caches().dataArray.empty()) return yExtremaBetweenXAndX(spectrum, a, b);
  return yExtremaOf(storedPointsOfSourceBetween(storedPointsOf(spectrum), a, b));
}

double yMaxWithContext(const SpectrumSingle& spectrum, std::string_view purpose) {
  const double y = spectrum.yMax().value_or(0.0);
  // Outside modelled drawing the stored maximum is the height to show.
  if (!usesModeledDataFor(spectrum, purpose)) return y;
  // The modelled peak can be of a different height than its centroid. A centroid with the stored
  // maximum is therefore placed in the middle of the x range, and the highest value of its
  // modelled peak gives the height.
  const double middle = (spectrum.startX().value_or(0.0) + spectrum.endX().value_or(0.0)) / 2.0;
  const std::optional<CentroidedModelPeak> peak =
      spectrum.spectrumModel()->modelPeakForCentroidedDataPoint({middle, y});
  double height = lowestFloat;
  if (peak)
    for (double value : peak->yValues) height = std::max(height, value);
  return height;
}

double weightedAverageBetweenAndX(const SpectrumSingle& spectrum, double a, double b, std::string_view purpose) {
  const double lo = std::min(a, b);
  const double hi = std::max(a, b);
  const std::vector<XYPoint> points = dataArrayBetweenXAndX(spectrum, lo, hi, purpose);
  // The centre of mass of the points: (100, 1) and (101, 3) give (100 + 303) / 4 = 100.75.
  if (points.size() >= 2) {
    double weighted = 0.0, sum = 0.0, xSum = 0.0;
    for (const XYPoint& point : points) {
      weighted += point.x * point.y;
      sum += point.y;
      xSum += point.x;
    }
    // With no positive total intensity the weights are useless, and a zero total would divide by
    // zero, so the plain mean of the x values is answered.
    return sum > 0.0 ? weighted / sum : xSum / static_cast<double>(points.size());
  }
  // Fewer than two points carry no average of their own, so the neighbours of the range's bounds
  // are used from here on.
  const auto [left, right] = adjacentPoints(spectrum, lo, purpose);
  if (hi > right.x) {
    const XYPoint beyond = adjacentPoints(spectrum, hi, purpose).second;
    const double sum = left.y + beyond.y;
    return sum > 0.0 ? (left.x * left.y + beyond.x * beyond.y) / sum : (left.x + beyond.x) / 2.0;
  }
  return right.y > 0.0 ? right.x : (left.x + right.x) / 2.0;
}

// Adds up, for every charge state that could place the mass in the range, the intensity of the
// point closest to its expected m/z.
double yReconstructionForProteinMassConsideringDataBetweenXAndX(const SpectrumSingle& spectrum, double mass, double a,
                                                                double b) {
  const double start = spectrum.startX().value_or(0.0);
  const double end = spectrum.endX().value_or(0.0);
  // Limits the range to the spectrum. The ends are ordered first because std::clamp requires its
  // lower limit not to exceed its upper one.
  const double lo = std::clamp(std::min(a, b), std::min(start, end), std::max(start, end));
  const double hi = std::clamp(std::max(a, b), std::min(start, end), std::max(start, end));
  // hi is a divisor below and must be positive; written as a negation, the test also turns away a
  // NaN.
  if (!(hi > 0.0) || !std::isfinite(mass)) return 0.0;
  // Higher charge means lower m/z, so the upper bound gives the first charge: a mass of 10000
  // between 500 and 1000 runs from charge 10 to charge 20.
  const double firstCharge = std::max(1.0, std::ceil(mass / hi));
  // A lower bound of 0 would allow endless charges, so the count is capped. If the mass is smaller
  // than lo, the last charge is 0 and the loop does not run.
  const double lastCharge =
      lo > 0.0 ? std::min(std::floor(mass / lo), firstCharge + maximumChargeStates) : firstCharge + maximumChargeStates;
  // One charge state after another, each a search of its own: the stored ends are read once.
  const std::vector<XYPoint>& points = spectrum.dataArray();
  // A reference into the caches, so each search starts from the point found for the charge before.
  std::int64_t& lastAccessedPointIndex = spectrum.caches().lastAccessedPointIndex;
  const auto ends = [stored = std::pair(spectrum.startX(), spectrum.endX())] { return stored; };
  double sum = 0.0;
  for (double z = firstCharge; z <= lastCharge; z += 1.0) {
    // In the example charge 20 is expected at 10000 / 20 + 1.007 = 501.007.
    const double x = mass / z + protonMass;
    const XYPoint closest = closerOf(adjacentStoredPoints(points, x, lastAccessedPointIndex, ends), x);
    // The point found is checked, not the expected x: the closest point may lie outside the range.
    // The lower bound is inclusive and the upper one exclusive.
    if (lo <= closest.x && closest.x < hi) sum += closest.y;
  }
  return sum;
}

}  // namespace tessivane
