// NullSpectrum - an in-memory placeholder spectrum for models that have none.
#include "numerics/chemistry/NullSpectrum.h"

#include <algorithm>
#include <cmath>

#include "numerics/Search.h"
#include "numerics/spectrum/SpectrumModel.h"

namespace tessivane {

// Answers spectrum queries from four fixed points and the standard spectrum model. Range queries
// filter the stored points, peak extensions and uncertainties come from the model, and the index
// searches pass the caller's own data to the shared search functions.
NullSpectrum::NullSpectrum()
    : points_{{0.0, 1.0}, {10.0, 0.0}, {999.0, 0.0}, {1000.0, 1.0}},
      model_(std::make_shared<const SpectrumModel>(SpectrumModel::standardSpectrumModel())) {}

double NullSpectrum::yMaxWithContext(std::string_view) const { return 1.0; }

std::vector<XYPoint> NullSpectrum::dataArrayBetweenXAndX(double a, double b) const {
  if (a > b) std::swap(a, b);
  std::vector<XYPoint> range;
  // Both limits are inclusive, and the points keep their ascending x order.
  std::ranges::copy_if(points_, std::back_inserter(range), [&](const XYPoint& p) { return p.x >= a && p.x <= b; });
  return range;
}

std::vector<XYPoint> NullSpectrum::yExtremaBetweenXAndX(double a, double b) const {
  const std::vector<XYPoint> range = dataArrayBetweenXAndX(a, b);
  if (range.empty()) return {};
  auto byY = [](const XYPoint& left, const XYPoint& right) { return left.y < right.y; };
  // The minimum comes first, whatever its x, and ties go to the lower x: the range 0 to 1000 gives
  // (10, 0), then (0, 1).
  return {*std::ranges::min_element(range, byY), *std::ranges::max_element(range, byY)};
}

std::optional<Interval> NullSpectrum::measurePeakExtensionWithMaximumAtX(double x) const {
  return model_->peakExtensionWithMaximumAtX(x);
}

std::optional<Interval> NullSpectrum::peakExtensionWithMaximumAtX(double x) const {
  return model_->peakExtensionWithMaximumAtX(x);
}

double NullSpectrum::xUncertaintyAtX(double x) const {
  // A model without x axis coefficients is not asked; a fixed 0.05 is answered instead.
  return model_->xAxisModelCoefficients().empty() ? 0.05 : model_->xUncertaintyAtX(x);
}

IndexRange NullSpectrum::indexRangeForXRangeOfDataIndexHint(Interval xRange, std::span<const XYPoint> data,
                                                            std::size_t indexHint) const {
  // The namespace qualifier is needed: the bare name would find this member function, not the free
  // one.
  return tessivane::indexRangeForXRangeOfDataIndexHint(data, xRange, indexHint);
}

std::size_t NullSpectrum::indexOfClosestPointToXOfData(double x, std::span<const XYPoint> data) const {
  return tessivane::indexOfClosestPointToXOfData(data, x);
}

std::size_t NullSpectrum::bisectioningSpectralDataSearchingXValueInPointIndexRange(std::span<const XYPoint> data,
                                                                                   double x, IndexRange range) const {
  return bisectioningNSPointData(data, x, range);
}

}  // namespace tessivane
