// PeptideModel - the fit of the model isotope pattern to measured profile points.
#include <algorithm>
#include <cmath>
#include <functional>

#include "numerics/ErrorCodes.h"
#include "numerics/Splines.h"
#include "numerics/chemistry/IsotopeFitFunctions.h"
#include "numerics/chemistry/PeptideModel.h"
#include "numerics/spectrum/FitConvergence.h"
#include "numerics/spectrum/FitWorkObjects.h"
#include "numerics/spectrum/SpectrumModel.h"

namespace tessivane {
namespace {

// This text also identifies the error: isCenterShiftError compares messages, not codes, so both
// sides must keep using this one constant.
constexpr std::string_view centerShiftMessage = "Center shifting did not converge.";

Error noPatternError() {
  return Error("Tessivane_Error", NumericsErrorCodes::code("isotopeDistributionNotModelled"),
               "Error in spectral modelling.The isotopic distribution of a peptide could not be modelled.");
}

Error centerShiftError() {
  return Error("Tessivane_Error", NumericsErrorCodes::code("fitNotMade"), std::string(centerShiftMessage));
}

bool isCenterShiftError(const Error& error) { return error.message() == centerShiftMessage; }

// The last point among the first n - 1 whose m/z is at most x, or 0 when there is none.
std::size_t startPoint(std::span<const XYPoint> data, double x) {
  // Bisection that needs at least one point. The last index is only an upper limit and is never
  // returned. With m/z 1, 2, 3, 4, 5 and x = 3.5 the bounds go from 0..4 to 2..4 to 2..3, and
  // index 2 is the answer.
  std::size_t lo = 0;
  std::size_t hi = data.size() - 1;
  std::size_t mid = (data.size() - 1) / 2;
  while (hi - lo > 1) {
    if (data[mid].x > x)
      hi = mid;
    else
      lo = mid;
    mid = lo + (hi - lo) / 2;
  }
  return mid;
}

// The start point and the points of non-zero intensity that follow it on both sides with gaps of
// at most reach grid points, in index order.
void collectFitPoints(std::span<const XYPoint> data, std::size_t start, std::int64_t reach,
                      const std::function<std::int64_t(double)>& gridIndex, std::vector<std::size_t>& indexes) {
  // The start point goes in even when its intensity is zero, so the list is never empty and the
  // caller can take its front and back.
  indexes.clear();
  indexes.push_back(start);
  std::int64_t last = gridIndex(data[start].x);
  for (std::size_t i = start; i-- > 0;) {
    const std::int64_t grid = gridIndex(data[i].x);
    if (last - grid > reach) break;
    // A zero point is skipped without moving last, so the gap is measured between non-zero points.
    // With reach 3 and the start at grid 100, points at 98 and 95 are taken across a zero at 96,
    // and one at 91 ends the walk because 95 - 91 = 4.
    if (data[i].y == 0.0) continue;
    indexes.push_back(i);
    last = grid;
  }
  last = gridIndex(data[start].x);
  for (std::size_t i = start + 1; i < data.size(); ++i) {
    const std::int64_t grid = gridIndex(data[i].x);
    if (grid - last > reach) break;
    if (data[i].y == 0.0) continue;
    indexes.push_back(i);
    last = grid;
  }
  // The left-hand walk appended its indexes in descending order; the caller reads the lowest and
  // highest m/z from the two ends.
  std::ranges::sort(indexes);
}

// Passes: intensity and shift; then intensity alone (a runaway shift keeps the first pass's
// values, any other failure starts again); then, after another failure, the shift alone.
Expected<void> fitInPasses(MarquardtFit& fit, const PeakModel& slice, double startIntensity, double startBackground,
                           double charge) {
  const MarquardtStep step = [&](MarquardtFit& f) { return fitDataToShape(f, isotopeShapeModelFunction, slice); };
  Expected<void> outcome = runControlledFit(fit, ConvergenceControl::twoStep, step);
  // A shift beyond half an isotope spacing, 0.25 for charge 2, would bring the pattern nearer to a
  // neighbouring isotope. It counts as a failure even when the fit itself converged, and it
  // replaces any other error.
  if (std::fabs(fit.fitCoefficients[shiftCoefficient]) > 0.5 / charge) outcome = unexpected(centerShiftError());
  if (outcome) return outcome;
  const bool shiftRanAway = isCenterShiftError(outcome.error());
  if (!shiftRanAway) {
    fit.fitCoefficients[intensityCoefficient] = startIntensity;
    fit.fitCoefficients[backgroundCoefficient] = startBackground;
  }
  // The shift restarts at 0 and stays there in the intensity pass, so after a runaway the result
  // has no shift.
  fit.fitCoefficients[shiftCoefficient] = 0.0;
  fit.coefficientVariability = {1, 0, 0};
  outcome = runControlledFit(fit, ConvergenceControl::twoStep, step);
  if (shiftRanAway || !outcome) return outcome;
  // The intensity just found is now held while the shift moves.
  fit.coefficientVariability = {0, 0, 1};
  return runControlledFit(fit, ConvergenceControl::twoStep, step);
}

}  // namespace

Expected<std::optional<PeakShapeFit>> PeptideModel::isotopeShapeWithFirstIsotopeAtAndChargeStateFittedToData(
    double firstIsotopeMZ, std::int64_t charge, std::span<const XYPoint> data, Interval /*mzRange*/,
    FitWorkObjects& workObjects) const {
  // The empty check must come before startPoint, which subtracts 1 from the number of points.
  if (!spectrumModel_ || !spectrumModel_->peakDescription().hasEigenPeak() || data.empty() || charge < 1)
    return unexpected(noPatternError());
  const SpectrumModel& model = *spectrumModel_;
  const double z = static_cast<double>(charge);
  // Signed, because the differences taken below turn negative when a pattern point lies on the far
  // side of a data point.
  auto gridIndex = [&](double x) { return static_cast<std::int64_t>(model.indexForX(x)); };

  const std::size_t start = startPoint(data, firstIsotopeMZ);
  // A quarter of the isotope spacing in grid points, but at least 3 so that a coarse grid can
  // still bridge small gaps.
  const std::int64_t reach = std::max<std::int64_t>(gridIndex(data[start].x + 0.25 / z) - gridIndex(data[start].x), 3);
  std::vector<std::size_t>& indexes = workObjects.dataIndexSet;
  collectFitPoints(data, start, reach, gridIndex, indexes);

  // The work objects are reused between calls, and a new fit is allocated only when the present
  // one has room for fewer than three coefficients.
  if (workObjects.fit.dimension() < 3) {
    Expected<MarquardtFit> allocated = MarquardtFit::allocate(3);
    if (!allocated) return unexpected(allocated.error());
    workObjects.fit = std::move(*allocated);
  }
  MarquardtFit& fit = workObjects.fit;
  fit.xValues.clear();
  fit.yValues.clear();
  fit.yStandardDeviation.clear();
  for (std::size_t i : indexes) {
    fit.xValues.push_back(data[i].x);
    fit.yValues.push_back(data[i].y);
    // Two percent of the intensity with a floor of 1, which takes over below 50: intensity 1000
    // gives 20, intensity 10 gives 1. The floor keeps zero points from having a deviation of 0.
    fit.yStandardDeviation.push_back(std::max(1.0f, 0.02f * static_cast<float>(data[i].y)));
  }

  Expected<IsotopePattern> pattern = modelIsotopeShapeAtFirstIsotope(firstIsotopeMZ, charge, 0.05, 0.1);
  if (!pattern) return unexpected(pattern.error());
  if (pattern->empty()) return std::optional<PeakShapeFit>();

  // The slice of the pattern that the fitted points reach.
  const auto count = static_cast<std::int64_t>(pattern->xValues.size());
  const std::int64_t firstGrid = gridIndex(fit.xValues.front());
  const std::int64_t lastGrid = gridIndex(fit.xValues.back());
  std::int64_t lo = 0;
  while (lo < count && !(firstGrid - gridIndex(pattern->xValues[static_cast<std::size_t>(lo)]) < reach)) ++lo;
  // When no pattern point qualifies the slice starts at the front. The limit of count - 2 then
  // leaves room for the two points an interpolation interval needs.
  if (lo == count) lo = 0;
  lo = std::min(lo, count - 2);
  std::int64_t hi = count - 1;
  while (hi >= 0 && !(gridIndex(pattern->xValues[static_cast<std::size_t>(hi)]) - lastGrid < reach)) --hi;
  // The slice keeps at least two points, even when the data and the pattern do not overlap.
  const std::int64_t sliceCount = hi > lo ? hi - lo + 1 : 2;
  const auto from = static_cast<std::size_t>(lo);
  const double width = model.peakWidthAtX(firstIsotopeMZ);
  // The slice points into the pattern's vectors, so pattern must stay alive and unchanged until
  // the output is written. The second derivatives of the whole pattern remain valid for a part of
  // it, since a cubic spline interval uses only its own two ends.
  const PeakModel slice{firstIsotopeMZ,
                        width,
                        firstIsotopeMZ - 0.3 * width,
                        0.0,
                        pattern->xValues.data() + from,
                        pattern->yValues.data() + from,
                        pattern->y2Values.data() + from,
                        sliceCount};

  // The mean of the slice's two end values; ends of 0.1 and 0.3 give 0.2. No pass varies the
  // background.
  const double startBackground =
      (pattern->yValues[from] + pattern->yValues[from + static_cast<std::size_t>(sliceCount) - 1]) / 2.0;
  const double startIntensity = data[start].y - startBackground;
  fit.fitCoefficients = {startIntensity, startBackground, 0.0};
  fit.coefficientVariability = {1, 0, 1};
  if (Expected<void> fitted = fitInPasses(fit, slice, startIntensity, startBackground, z); !fitted)
    return unexpected(fitted.error());

  // The floor affects only the modelled points below, not the returned intensity and shift.
  if (fit.fitCoefficients[backgroundCoefficient] < 1.0) fit.fitCoefficients[backgroundCoefficient] = 1.0;
  const double a1 = fit.fitCoefficients[intensityCoefficient];
  const double a2 = std::fabs(fit.fitCoefficients[backgroundCoefficient]);
  const double a3 = fit.fitCoefficients[shiftCoefficient];
  const std::span<const double> sliceX(slice.eigenPeakXValues, static_cast<std::size_t>(sliceCount));
  const std::span<const double> sliceY(slice.eigenPeakValues, static_cast<std::size_t>(sliceCount));
  const std::span<const double> sliceY2(slice.eigenPeakSecondDerivatives, static_cast<std::size_t>(sliceCount));
  const double xa = sliceX.front();
  const double xb = sliceX.back();
  const std::int64_t firstOut = gridIndex(xa + a3);
  const std::int64_t lastOut = gridIndex(xb + a3);
  const auto outCount = static_cast<std::size_t>(std::max<std::int64_t>(lastOut - firstOut + 1, 0));
  std::vector<XYPoint>& output = workObjects.peakShapeData;
  // The buffer grows but never shrinks, so points of an earlier, longer result can remain behind
  // outCount.
  if (output.size() < outCount) output.resize(outCount);
  for (std::size_t i = 0; i < outCount; ++i) {
    const double x = model.xForIndex(firstOut + static_cast<std::int64_t>(i));
    // The shift is taken off again to look up the unshifted pattern. Grid points on or outside the
    // slice's ends get 0, without the background.
    const double v = x - a3;
    double y = 0.0;
    if (xa < v && v < xb) y = std::max(0.0, a2 + a1 * splineInterpolationWithFloatXValues(sliceX, sliceY, sliceY2, v));
    output[i] = {x, y};
  }
  // Only the first outCount points are copied, which leaves out older ones at the end of the
  // buffer.
  return std::optional(PeakShapeFit{std::vector<XYPoint>(output.begin(), output.begin() + static_cast<std::ptrdiff_t>(outCount)),
                                    static_cast<float>(a1), static_cast<float>(a3)});
}

}  // namespace tessivane
