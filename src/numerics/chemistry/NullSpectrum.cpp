// NullSpectrum - an in-memory placeholder spectrum for models that have none.
#include "numerics/chemistry/NullSpectrum.h"

#include <algorithm>
#include <cmath>

#include "numerics/Search.h"
#include "numerics/spectrum/SpectrumModel.h"

namespace tessivane {

NullSpectrum::NullSpectrum()
    : points_{{0.0, 1.0}, {10.0, 0.0}, {999.0, 0.0}, {1000.0, 1.0}},
      model_(std::make_shared<const SpectrumModel>(SpectrumModel::standardSpectrumModel())) {}

double NullSpectrum::yMaxWithContext(std::string_view) const { return 1.0; }

std::vector<XYPoint> NullSpectrum::dataArrayBetweenXAndX(double a, double b) const {
  if (a > b) std::swap(a, b);
  std::vector<XYPoint> range;
  std::ranges::copy_if(points_, std::back_inserter(range), [&](const XYPoint& p) { return p.x >= a && p.x <= b; });
  return range;
}

std::vector<XYPoint> NullSpectrum::yExtremaBetweenXAndX(double a, double b) const {
  const std::vector<XYPoint> range = dataArrayBetweenXAndX(a, b);
  if (range.empty()) return {};
  auto byY = [](const XYPoint& left, const XYPoint& right) { return left.y < right.y; };
  return {*std::ranges::min_element(range, byY), *std::ranges::max_element(range, byY)};
}

std::optional<Interval> NullSpectrum::measurePeakExtensionWithMaximumAtX(double x) const {
  return model_->peakExtensionWithMaximumAtX(x);
}

std::optional<Interval> NullSpectrum::peakExtensionWithMaximumAtX(double x) const {
  return model_->peakExtensionWithMaximumAtX(x);
}

double NullSpectrum::xUncertaintyAtX(double x) const {
  return model_->xAxisModelCoefficients().empty() ? 0.05 : model_->xUncertaintyAtX(x);
}

IndexRange NullSpectrum::indexRangeForXRangeOfDataIndexHint(Interval xRange, std::span<const XYPoint> data,
                                                            std::size_t indexHint) const {
  const std::size_t count = data.size();
  if (count == 0) return {notFound, notFound};
  IndexRange searched{0, count};
  if (indexHint >= 1 && indexHint < count)
    searched = data[indexHint].x > xRange.location ? IndexRange{0, indexHint} : IndexRange{indexHint, count - indexHint};
  const std::size_t location = bisectioningNSPointData(data, xRange.location, searched);
  if (location == count - 1) return {location, 1};
  const std::size_t last = bisectioningNSPointData(data, xRange.end(), IndexRange{location, count - location});
  return {location, std::max<std::size_t>(1, last - location)};
}

std::size_t NullSpectrum::indexOfClosestPointToXOfData(double x, std::span<const XYPoint> data) const {
  if (data.empty()) return notFound;
  std::size_t closest = bisectioningNSPointData(data, x, IndexRange{0, data.size()});
  if (closest + 1 < data.size() && std::fabs(data[closest].x - x) > std::fabs(data[closest + 1].x - x)) ++closest;
  return closest;
}

std::size_t NullSpectrum::bisectioningSpectralDataSearchingXValueInPointIndexRange(std::span<const XYPoint> data,
                                                                                   double x, IndexRange range) const {
  return bisectioningNSPointData(data, x, range);
}

}  // namespace tessivane
