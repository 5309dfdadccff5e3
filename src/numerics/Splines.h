// Splines - cubic splines: the second derivatives through sampled data, evaluation and slope at
// one x, and the preparation of raw data (sorting, merging equal x, widening sparse ends).
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <vector>

#include "platform/core/Error.h"

namespace tessivane {

// First derivatives above this ask for a natural end (second derivative 0).
inline constexpr double naturalSplineEnd = 9.9e29;

// The second derivatives of the interpolating cubic spline at each x (ascending, at least two
// values; y must hold as many), with the given first derivatives at the ends.
[[nodiscard]] Expected<std::vector<double>> splineWithFloatXValues(std::span<const double> x,
                                                                   std::span<const double> y,
                                                                   double firstDerivativeAtFirstX,
                                                                   double firstDerivativeAtLastX);

// The spline's value at x (beyond the data: the first or last cubic continued). Equal x values
// around x are the error "Bad xa input to routine splint". The count is that of xa; ya and y2a
// must hold as many.
[[nodiscard]] Expected<double> splint(std::span<const double> xa, std::span<const double> ya,
                                      std::span<const double> y2a, double x);

// The spline's slope dy/dx at x; "Bad xa input to routine splintdxdy" as above.
[[nodiscard]] Expected<double> splintdxdy(std::span<const double> xa, std::span<const double> ya,
                                          std::span<const double> y2a, double x);

// splint over the smaller count of x and y, answering 0 where splint fails.
double splineInterpolationWithFloatXValues(std::span<const double> x, std::span<const double> y,
                                           std::span<const double> secondDerivatives, double pointX);

// splineInterpolationWithFloatXValues at one x after another of the same spline: each search for
// the interval starts at the last two found, so x values that ascend in small steps (a curve drawn
// along the data), or two such runs taken in turn (the two sides of a central difference), cost a
// step or two each in place of a bisection. The values are those
// splineInterpolationWithFloatXValues gives; the spans must outlive the walk.
class SplineWalk {
public:
  SplineWalk(std::span<const double> x, std::span<const double> y, std::span<const double> secondDerivatives);
  double operator()(double pointX);

private:
  std::span<const double> x_, y_, secondDerivatives_;
  bool usable_ = false;     // enough values for a spline
  bool ascending_ = false;  // x never falls; otherwise each x is found by bisection
  std::array<std::size_t, 2> recent_{0, 0};  // the left ends of the last two intervals found
  std::size_t leastRecent_ = 1;              // the slot of recent_ used longer ago
};

struct SplineData {
  std::vector<double> xValues;
  std::vector<double> yValues;
  std::vector<double> secondDerivative;
};

// Spline data for raw points: x and y are sorted together in place; the spline runs through one
// point per distinct x (the mean y of equal x), with sparse end intervals subdivided along their
// chords, and is sampled back at every sorted x. Fewer than two distinct x values are the error
// "Tessivane_Error" 88; non-finite values are a routine error.
[[nodiscard]] Expected<SplineData> checkDataForSplineInterpolationFloatX(std::vector<double>& x,
                                                                         std::vector<double>& y);

}  // namespace tessivane
