// PeakShapeParameterEstimation - start parameters of the peak function from the data.
#include "numerics/peaks/PeakShapeParameterEstimation.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "numerics/Search.h"
#include "numerics/peaks/ChromatographicPeakFunction.h"
#include "numerics/peaks/PeakWidthMeasurement.h"

namespace tessivane {
namespace {

// Derives start values for the peak fit from the data alone. The points around the given time are
// cut out and smoothed, and the apex of the smoothed curve anchors two width measurements, one
// giving the centre and the other sigma. The distance from apex to centre then decides tau, and
// tau decides whether the amplitude is the apex height or an area. Each step needs the results
// before it, so their order is fixed.
constexpr double centroidHeightRatio = 0.2;
constexpr double sigmaHeightRatio = 0.3678;
constexpr double fallbackSigma = 0.1;

// The intensity-weighted centre of the points from the one found for the range's start up to the
// last one inside the range.
double centroid(std::span<const XYPoint> points, const Interval& range, double apexX) {
  const std::size_t first = bisectioningNSPointData(points, range.location, IndexRange{0, points.size()});
  double weightedSum = 0.0;
  double sum = 0.0;
  for (std::size_t i = first; i < points.size() && points[i].x <= range.end(); ++i) {
    weightedSum += points[i].x * points[i].y;
    sum += points[i].y;
  }
  // A sum of zero or below cannot weight the positions, so the apex stands in for the centre.
  return sum > 0.0 ? weightedSum / sum : apexX;
}

double centerOf(std::span<const XYPoint> points, double apexX) {
  Expected<PeakWidthMeasurement> measured = measurePeakWidthIn(points, apexX, centroidHeightRatio);
  return measured ? centroid(points, measured->peakRange, apexX) : apexX;
}

double sigmaOf(std::span<const XYPoint> points, double apexX) {
  Expected<PeakWidthMeasurement> measured = measurePeakWidthIn(points, apexX, sigmaHeightRatio);
  if (!measured) return fallbackSigma;
  const double left = apexX - measured->peakRange.location;
  const double right = measured->peakRange.end() - apexX;
  // A Gaussian falls to 1/e of its height at sigma times the square root of 2 from its centre,
  // hence the division. Sides of 0.10 and 0.18 average to 0.14 and give about 0.099; when the
  // right side is not the longer one, the left alone counts.
  return right > left ? (left + right) / 2.0 / std::numbers::sqrt2 : left / std::numbers::sqrt2;
}

// The area that makes the modified peak with tau = r pass through the apex (apexX, apexY).
double tailedAmplitude(double center, double sigma, double r, double apexX, double apexY) {
  // Solves height = amplitude / r * exp(-u * u / 2) * 0.5 * polynomial for the amplitude. Requires
  // r and sigma other than zero, as both are divisors; the caller comes here only from r = 1e-5
  // upwards.
  const double u = (apexX - center) / sigma;
  const double z = u - sigma / r;
  const double t = 1.0 / (1.0 - peakFunctionPe * z / std::numbers::sqrt2);
  const double polynomial = peakFunctionA1 * t + peakFunctionA2 * t * t + peakFunctionA3 * t * t * t;
  if (polynomial == 0.0) return 0.0;
  return apexY * r * std::exp(u * u / 2.0) / (0.5 * polynomial);
}

}  // namespace

std::vector<XYPoint> threePointSmoothedPoints(std::span<const double> x, std::span<const double> y, std::size_t count) {
  std::vector<XYPoint> points(count);
  points[0] = {x[0], y[0]};
  // The loop stops before the second to last point, which has its own rule below. The y values 3,
  // 6, 9, 3 become 3, 6, 6, 3.
  for (std::size_t i = 1; i + 2 < count; ++i) points[i] = {x[i], (y[i - 1] + y[i] + y[i + 1]) / 3.0};
  points[count - 2] = {x[count - 2], (y[count - 2] + y[count - 1]) / 2.0};
  points[count - 1] = {x[count - 1], y[count - 1]};
  return points;
}

ChromPeakModelParameters measurePeakShapeParameters(std::span<const double> x, std::span<const double> y, double time,
                                                    double peakWidth) {
  const ChromPeakModelParameters notEstimated{time, 0.0, 0.0, 0.0, false};
  const std::size_t n = std::min(x.size(), y.size());
  if (n == 0) return notEstimated;
  const double reach = 4.0 * peakWidth;
  // The window is clipped to the data. A time of 10 and a width of 0.2 ask for 9.2 to 10.8.
  const std::size_t i0 = bisectioningFloatData(x.first(n), std::max(x[0], time - reach), IndexRange{0, n});
  const std::size_t i1 = bisectioningFloatData(x.first(n), std::min(x[n - 1], time + reach), IndexRange{i0, n - i0});
  // i1 is exclusive, so this guarantees the three points that the smoothing requires.
  if (i1 < i0 + 3) return notEstimated;
  const std::size_t m = i1 - i0;
  const std::vector<XYPoint> smoothed = threePointSmoothedPoints(x.subspan(i0, m), y.subspan(i0, m), m);
  const XYPoint apex = smoothed[maxIndexOfYOfPointArray(smoothed)];
  ChromPeakModelParameters parameters{centerOf(smoothed, apex.x), sigmaOf(smoothed, apex.x), apex.y, 0.0, true};
  // r is the shift of the centre to the right of the apex, counted in sigmas: a centre of 5.1, an
  // apex of 5.0 and a sigma of 0.1 give 1. A centre left of the apex gives 0, meaning no tail.
  const double r = std::max(0.0, (parameters.center - apex.x) / parameters.sigma);
  parameters.tau = r;
  if (r >= 1e-5) parameters.amplitude = tailedAmplitude(parameters.center, parameters.sigma, r, apex.x, apex.y);
  return parameters;
}

}  // namespace tessivane
