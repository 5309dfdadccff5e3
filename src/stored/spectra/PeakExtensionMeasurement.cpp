// PeakExtensionMeasurement - measured and manual peak extensions of spectrum peaks.
#include "stored/spectra/PeakExtensionMeasurement.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "numerics/FourierTransform.h"
#include "numerics/spectrum/SpectrumAccess.h"
#include "numerics/spectrum/SpectrumModel.h"

namespace tessivane {
namespace {

constexpr double measuredReachInSteps = 30.0;
constexpr double manualReachInSteps = 200.0;
constexpr std::size_t pointsForWideSmoothing = 41;
// The manual grid spans about 400 steps; a spacing far off the grid step would ask for far more.
constexpr double largestManualGridPosition = 1 << 20;

enum class Direction : int { left = -1, right = 1 };

bool isLastPointTowards(std::span<const XYPoint> s, std::size_t k, Direction direction) {
  return direction == Direction::left ? k == 0 : k + 1 == s.size();
}

std::size_t stepTowards(std::size_t k, Direction direction) {
  return direction == Direction::left ? k - 1 : k + 1;
}

// Whether x lies beyond the limit as seen from the peak.
bool isBeyond(double x, double limit, Direction direction) {
  return direction == Direction::left ? x <= limit : x >= limit;
}

// The lowest smoothed intensity; 0 once neighbouring points lie two model steps apart or more.
double backgroundOfSmoothedPoints(std::span<const XYPoint> s, double modelStep) {
  double background = s[0].y;
  for (std::size_t k = 1; k < s.size(); ++k) {
    if (s[k].x - s[k - 1].x >= 2.0 * modelStep) background = 0.0;
    background = std::min(background, s[k].y);
  }
  return background;
}

// Of the two points around x0 the nearer one, the right one on a tie; the last point when none
// lies above x0.
std::size_t peakPointIndex(std::span<const XYPoint> s, double x0) {
  for (std::size_t k = 1; k < s.size(); ++k)
    if (s[k].x > x0) return x0 - s[k - 1].x < s[k].x - x0 ? k - 1 : k;
  return s.size() - 1;
}

// Walks from the peak point towards one end while the intensity stays above the half height.
std::size_t halfHeightIndex(std::span<const XYPoint> s, std::size_t i, double halfHeight, Direction direction) {
  std::size_t k = i;
  while (!isLastPointTowards(s, k, direction) && s[k].y > halfHeight) k = stepTowards(k, direction);
  return k;
}

// Moves k on towards one end while its x has not passed the limit.
std::size_t widenedIndex(std::span<const XYPoint> s, std::size_t k, double limit, Direction direction) {
  while (!isLastPointTowards(s, k, direction) && !isBeyond(s[k].x, limit, direction)) k = stepTowards(k, direction);
  return k;
}

// The lowest point met walking from the peak point i towards one end within a limit that starts
// one width away and moves out by half a width while the lowest point is the last one inside it.
// A step wider than maxStep counts as intensity 0 at the point reached by it.
std::size_t lowestPointOfBorderWalk(std::span<const XYPoint> s, std::size_t i, double width, double maxStep,
                                    Direction direction) {
  const double sign = static_cast<double>(static_cast<int>(direction));
  const double half = width / 2.0;
  double limit = s[i].x + sign * width;
  std::size_t lowest = i;
  double lowestY = s[i].y;
  std::size_t k = i;
  while (!isLastPointTowards(s, k, direction)) {
    const std::size_t next = stepTowards(k, direction);
    if (isBeyond(s[next].x, limit, direction)) {
      const double movedLimit = limit + sign * half;
      if (lowest != k || movedLimit == limit) break;
      limit = movedLimit;
      continue;
    }
    if (std::fabs(s[next].x - s[k].x) > maxStep) {
      lowest = next;
      lowestY = 0.0;
    } else if (s[next].y < lowestY) {
      lowest = next;
      lowestY = s[next].y;
    }
    k = next;
  }
  return lowest;
}

// --- manual measurement -------------------------------------------------------------------------

// The point nearest x0 among the first at or above it and the one before (the earlier on a tie);
// the last point when none lies at or above x0.
std::size_t centrePointIndex(std::span<const XYPoint> points, double x0) {
  for (std::size_t k = 0; k < points.size(); ++k) {
    if (points[k].x < x0) continue;
    if (k == 0) return 0;
    return x0 - points[k - 1].x > points[k].x - x0 ? k : k - 1;
  }
  return points.size() - 1;
}

// Fills the gaps of the grid buffer between non-empty positions and mirrors the values into its
// empty ends, so that the transform sees no edges.
void completeGridBuffer(std::vector<double>& buffer) {
  const std::size_t n = buffer.size();
  const auto firstNonEmpty = std::find_if(buffer.begin(), buffer.end(), [](double v) { return v != 0.0; });
  if (firstNonEmpty == buffer.end()) return;
  const auto a = static_cast<std::size_t>(firstNonEmpty - buffer.begin());
  std::size_t trailingStart = n;
  double before = buffer[a];
  std::size_t j = a + 1;
  while (j < n) {
    if (buffer[j] != 0.0) {
      before = buffer[j++];
      continue;
    }
    std::size_t runEnd = j;
    while (runEnd < n && buffer[runEnd] == 0.0) ++runEnd;
    if (runEnd == n) {
      trailingStart = j;
      break;
    }
    const double after = buffer[runEnd];
    const double fill = before + (after - before) / static_cast<double>(runEnd - j + 1);
    std::fill(buffer.begin() + static_cast<std::ptrdiff_t>(j), buffer.begin() + static_cast<std::ptrdiff_t>(runEnd),
              fill);
    // The value that ends a filled run does not start the next one.
    j = runEnd + 1;
  }
  // Where a mirrored end is longer than the values beside it, the outermost value repeats.
  for (std::size_t k = 0; k < a; ++k) buffer[a - 1 - k] = buffer[std::min(a + 1 + k, trailingStart - 1)];
  for (std::size_t k = 0; trailingStart + k < n; ++k)
    buffer[trailingStart + k] = buffer[trailingStart - 1 - std::min(k, trailingStart - 1)];
}

// Half the period of the strongest frequency of the completed grid buffer; 0 when none is found.
double dominantHalfPeriod(std::vector<double>& buffer, double step) {
  const std::size_t n = buffer.size();
  fourierTranformWithEquidistantXAndCGFloatYValues(buffer);
  std::size_t strongest = 0;
  for (std::size_t k = 1; k < n && k < buffer.size(); ++k)
    if (buffer[k] > 0.0 && (strongest == 0 || buffer[k] > buffer[strongest])) strongest = k;
  if (strongest == 0) return 0.0;
  const double frequency = static_cast<double>(strongest) / (static_cast<double>(n - 1) * step);
  return frequency > 0.0 ? 1.0 / (2.0 * frequency) : 0.0;
}

struct BandMinimum {
  std::size_t lowest;
  std::size_t stop;
};

// The lowest point from start towards one end while x has not passed the band limit; the last
// point of the data is compared when the walk reaches it, whatever its x.
BandMinimum lowestPointOfBand(std::span<const XYPoint> points, std::size_t start, double limit, Direction direction) {
  std::size_t lowest = start;
  std::size_t k = start;
  while (!isLastPointTowards(points, k, direction)) {
    k = stepTowards(k, direction);
    const bool inside = !isBeyond(points[k].x, limit, direction);
    if ((inside || isLastPointTowards(points, k, direction)) && points[k].y < points[lowest].y) lowest = k;
    if (!inside) break;
  }
  return {lowest, k};
}

// Band 0's lowest point, replaced by the lowest of the next band while that one is lower still.
std::size_t borderIndexFromBands(std::span<const XYPoint> points, std::size_t centre, double x0, double bandStep,
                                 Direction direction) {
  constexpr int numberOfBands = 3;
  const double sign = static_cast<double>(static_cast<int>(direction));
  BandMinimum band = lowestPointOfBand(points, centre, x0 + sign * bandStep, direction);
  std::size_t best = band.lowest;
  for (int j = 1; j < numberOfBands; ++j) {
    band = lowestPointOfBand(points, band.stop, x0 + sign * (j + 1) * bandStep, direction);
    if (!(points[band.lowest].y < points[best].y)) break;
    best = band.lowest;
  }
  return best;
}

std::vector<double> xValuesOf(std::span<const XYPoint> points) {
  std::vector<double> values(points.size());
  std::transform(points.begin(), points.end(), values.begin(), [](const XYPoint& p) { return p.x; });
  return values;
}

std::vector<double> yValuesOf(std::span<const XYPoint> points) {
  std::vector<double> values(points.size());
  std::transform(points.begin(), points.end(), values.begin(), [](const XYPoint& p) { return p.y; });
  return values;
}

}  // namespace

Interval PeakExtensionMeasurement::measurePeakExtensionWithMaximumAtX(double x0) const {
  const double u = spectrum_.xUncertaintyAtX(x0);
  const std::vector<XYPoint> points =
      spectrum_.dataArrayBetweenXAndX(x0 - measuredReachInSteps * u, x0 + measuredReachInSteps * u);
  if (points.size() < 2) return manuallyMeasurePeakExtensionWithMaximumAtX(x0);

  const std::vector<XYPoint> s =
      SpectrumModel::boxSmoothingOfSpectrumData(points, points.size() >= pointsForWideSmoothing ? 5 : 3);
  if (s.size() < 2) return manuallyMeasurePeakExtensionWithMaximumAtX(x0);
  const std::shared_ptr<const SpectrumModel> model = spectrum_.spectrumModel();
  const double modelStep = model ? model->xUncertaintyAtX(s[0].x) : SpectrumModel().xUncertaintyAtX(s[0].x);
  const double background = backgroundOfSmoothedPoints(s, modelStep);

  const std::size_t i = peakPointIndex(s, x0);
  const double xi = s[i].x;
  const double yi = s[i].y;
  const double halfHeight = yi - (yi - background) / 2.0;
  std::size_t left = halfHeightIndex(s, i, halfHeight, Direction::left);
  std::size_t right = halfHeightIndex(s, i, halfHeight, Direction::right);
  const double xLeft = s[left].x;
  const double xRight = s[right].x;
  if (left > 0) left = widenedIndex(s, left, std::min(xi - 8.0 * u, xi - 4.0 * (xi - xLeft)), Direction::left);
  if (right + 1 < s.size())
    right = widenedIndex(s, right, std::max(xi + 8.0 * u, xi + 4.0 * (xRight - xi)), Direction::right);

  const std::span<const XYPoint> fitted(s.data() + left, right - left + 1);
  const std::optional<float> fittedWidth = SpectrumModel::peakFitAgainstGaussCurve(
      xValuesOf(fitted), yValuesOf(fitted), xi, yi, std::max(2.0 * u, xRight - xLeft));
  if (!fittedWidth) return manuallyMeasurePeakExtensionWithMaximumAtX(x0);

  const double width = std::max(4.0 * u, static_cast<double>(*fittedWidth));
  const double half = width / 2.0;
  constexpr double largestStepInSteps = 1.75;
  const std::size_t leftLowest = lowestPointOfBorderWalk(s, i, width, largestStepInSteps * u, Direction::left);
  const std::size_t rightLowest = lowestPointOfBorderWalk(s, i, width, largestStepInSteps * u, Direction::right);
  const double start = std::min(xi - half, s[leftLowest].x);
  const double rightX = s[rightLowest].x;
  return {start, rightX < xi + half ? width : rightX - start};
}

Interval PeakExtensionMeasurement::manuallyMeasurePeakExtensionWithMaximumAtX(double x0) const {
  const double u = spectrum_.xUncertaintyAtX(x0);
  const Interval fallback{x0, u};
  // The grid positions below divide by the step.
  if (!(u > 0.0) || !std::isfinite(u)) return fallback;
  const std::vector<XYPoint> points =
      spectrum_.dataArrayBetweenXAndX(x0 - manualReachInSteps * u, x0 + manualReachInSteps * u);
  if (points.size() < 2) return fallback;

  const double lastPosition = std::round((points.back().x - points.front().x) / u);
  if (!(lastPosition >= 0.0 && lastPosition <= largestManualGridPosition)) return fallback;
  std::size_t n = 1;
  while (static_cast<double>(n) <= lastPosition) n <<= 1;
  std::vector<double> buffer(n, 0.0);
  for (const XYPoint& point : points)
    buffer[static_cast<std::size_t>(std::round((point.x - points.front().x) / u))] = point.y;
  const std::size_t centre = centrePointIndex(points, x0);

  completeGridBuffer(buffer);
  const double bandWidth = std::max(5.0 * u, dominantHalfPeriod(buffer, u));
  const double bandStep = 0.75 * bandWidth;
  const std::size_t left = borderIndexFromBands(points, centre, x0, bandStep, Direction::left);
  const std::size_t right = borderIndexFromBands(points, centre, x0, bandStep, Direction::right);
  return {points[left].x, points[right].x - points[left].x + u / 4.0};
}

}  // namespace tessivane
