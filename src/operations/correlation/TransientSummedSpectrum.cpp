/*
 * Keeps a spectrum summed from a run in memory and answers spectrum queries on it. fromRun is the
 * way in that can fail: it needs the run's spectrum model and the summed points, and returns an
 * error if either is missing. Afterwards, ranges, extrema and measured extensions come from the
 * points, while expected peak extensions and uncertainties come from the shared model. The range
 * queries search by bisection and so need the points in ascending x.
 */
#include "operations/correlation/TransientSummedSpectrum.h"

#include <algorithm>

#include "numerics/Search.h"
#include "numerics/spectrum/SpectrumModel.h"
#include "stored/Chromatogram.h"
#include "stored/extraction/ChromatogramWindowQueries.h"
#include "stored/spectra/PeakExtensionMeasurement.h"
#include "stored/spectra/SpectrumSinglePointQueries.h"

namespace tessivane {

// The model must not be null, because later methods dereference it without a test; fromRun checks
// it beforehand.
TransientSummedSpectrum::TransientSummedSpectrum(std::vector<XYPoint> points,
                                                 std::shared_ptr<const SpectrumModel> model, bool centroided)
    : points_(std::move(points)), model_(std::move(model)), centroided_(centroided) {}

Expected<TransientSummedSpectrum> TransientSummedSpectrum::fromRun(Chromatogram& run, double time1, double time2,
                                                                   double mz1, double mz2, bool centroided) {
  std::shared_ptr<const SpectrumModel> model = run.spectrumModel();
  if (!model) return unexpected(Error::notFound("The run has no spectrum model to sum its spectra on."));
  Expected<std::vector<XYPoint>> points = spectrumDataFromTimeFromTimeToTimeBetweenXAndX(run, time1, time2, mz1, mz2);
  if (!points) return unexpected(points.error());
  return TransientSummedSpectrum(std::move(*points), std::move(model), centroided);
}

std::optional<double> TransientSummedSpectrum::startX() const {
  // The first and last points stand for the ends of the range because the points ascend in x;
  // without points there is no range.
  return points_.empty() ? std::nullopt : std::optional(points_.front().x);
}

std::optional<double> TransientSummedSpectrum::endX() const {
  return points_.empty() ? std::nullopt : std::optional(points_.back().x);
}

// The context argument is ignored, as the points are held by this object. The maximum starts from
// 0, so an empty spectrum gives 0.
double TransientSummedSpectrum::yMaxWithContext(std::string_view) const {
  double maximum = 0.0;
  for (const XYPoint& point : points_) maximum = std::max(maximum, point.y);
  return maximum;
}

// Returns the lowest point and then the highest, whatever their order in x. Strict comparisons
// keep the first of equals: intensities 4, 1, 9, 1 give the second and third points. A single
// point is returned twice, and an empty range gives an empty list.
std::vector<XYPoint> TransientSummedSpectrum::yExtremaBetweenXAndX(double a, double b) const {
  const std::vector<XYPoint> range = dataArrayBetweenXAndX(a, b);
  if (range.empty()) return {};
  XYPoint lowest = range.front();
  XYPoint highest = range.front();
  for (const XYPoint& point : range) {
    if (point.y < lowest.y) lowest = point;
    if (point.y > highest.y) highest = point;
  }
  return {lowest, highest};
}

// The bounds may come in either order and both are included: with points at 100, 101 and 102, a
// call with 102 and 101 returns the last two.
std::vector<XYPoint> TransientSummedSpectrum::dataArrayBetweenXAndX(double a, double b) const {
  const double low = std::min(a, b);
  const double high = std::max(a, b);
  const auto first = std::ranges::lower_bound(points_, low, {}, &XYPoint::x);
  const auto behind = std::ranges::upper_bound(first, points_.end(), high, {}, &XYPoint::x);
  return {first, behind};
}

std::optional<Interval> TransientSummedSpectrum::measurePeakExtensionWithMaximumAtX(double x) const {
  // Measures on the actual points by handing this object over as the spectrum to read, whereas
  // peakExtensionWithMaximumAtX below asks only the model.
  return PeakExtensionMeasurement(*this).measurePeakExtensionWithMaximumAtX(x);
}

std::optional<Interval> TransientSummedSpectrum::peakExtensionWithMaximumAtX(double x) const {
  return centroided_ ? model_->peakExtensionWithCentroidAtX(x) : model_->peakExtensionWithMaximumAtX(x);
}

double TransientSummedSpectrum::xUncertaintyAtX(double x) const {
  // A model without axis coefficients is not asked; a fixed 0.05 is then returned for every x.
  return model_->xAxisModelCoefficients().empty() ? 0.05 : model_->xUncertaintyAtX(x);
}

IndexRange TransientSummedSpectrum::indexRangeForXRangeOfDataIndexHint(Interval xRange, std::span<const XYPoint> data,
                                                                       std::size_t indexHint) const {
  // The free function takes data before the range, the reverse of this method. The returned
  // indexes refer to the data passed in, not to points_.
  return tessivane::indexRangeForXRangeOfDataIndexHint(data, xRange, indexHint);
}

std::size_t TransientSummedSpectrum::indexOfClosestPointToXOfData(double x, std::span<const XYPoint> data) const {
  return tessivane::indexOfClosestPointToXOfData(data, x);
}

std::size_t TransientSummedSpectrum::bisectioningSpectralDataSearchingXValueInPointIndexRange(
    std::span<const XYPoint> data, double x, IndexRange range) const {
  // Here the free function takes its arguments in the same order as this method, so without the
  // namespace qualifier the call would compile and recurse without end.
  return tessivane::bisectioningSpectralDataSearchingXValueInPointIndexRange(data, x, range);
}

}  // namespace tessivane
