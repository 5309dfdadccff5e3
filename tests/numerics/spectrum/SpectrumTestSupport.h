// SpectrumTestSupport - synthetic spectra made of Gaussian peaks on an m/z grid, and an in-memory
// spectrum that answers what the spectrum model asks of stored spectra.
#pragma once

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <vector>

#include "numerics/Search.h"
#include "numerics/spectrum/SpectrumAccess.h"
#include "numerics/spectrum/SpectrumModel.h"

namespace tessivane::synthetic {

// Builds profile spectra as sums of Gaussian peaks and serves them from memory through the
// interface for stored spectra. Peaks come from a list or a regular series, are sampled on a grid
// into points, and the points go into the in-memory spectrum together with a model. The points
// must ascend in x, because the ends of the range and the binary searches depend on it. Measured
// answers come from the points, while peak extensions by model and the m/z uncertainty are asked
// of the model, which must then not be null.
struct GaussPeak {
  double mz = 0.0;
  double height = 0.0;
  double fullWidthAtHalfHeight = 0.1;
};

// The factor 4 ln 2 puts half the height at half the width from the centre. With height 100 and
// width 0.1, an x that is 0.05 off gives t = 0.5, an exponent of -ln 2 and the value 50. The width
// must not be 0.
inline double gaussValue(const GaussPeak& peak, double x) {
  const double t = (x - peak.mz) / peak.fullWidthAtHalfHeight;
  return peak.height * std::exp(-4.0 * std::numbers::ln2 * t * t);
}

// Profile points at every grid m/z from 'from' to 'to' (gridX maps an index to m/z, ascending);
// the peaks must be sorted by m/z.
inline std::vector<XYPoint> profileSpectrum(const std::vector<GaussPeak>& peaks, double from, double to,
                                            const std::function<double(std::int64_t)>& gridX, double baseline = 0.0) {
  std::vector<XYPoint> points;
  std::size_t firstPeak = 0;
  // The loop has no index limit and ends only when the grid passes 'to', so gridX must grow beyond
  // it.
  for (std::int64_t i = 0;; ++i) {
    const double x = gridX(i);
    if (x > to) break;
    if (x < from) continue;
    // Six widths from its centre a peak has fallen to 2^-144 of its height, so leaving it out
    // changes nothing visible. As x only grows, a skipped peak never comes back into reach.
    while (firstPeak < peaks.size() && peaks[firstPeak].mz + 6.0 * peaks[firstPeak].fullWidthAtHalfHeight < x)
      ++firstPeak;
    double y = baseline;
    for (std::size_t k = firstPeak; k < peaks.size() && peaks[k].mz - 6.0 * peaks[k].fullWidthAtHalfHeight < x; ++k)
      y += gaussValue(peaks[k], x);
    points.push_back({x, y});
  }
  return points;
}

// Index 0 lies at 'from' itself: from 400 with a spacing of 0.01, index 100 is m/z 401. The
// spacing must be positive or the sampling never reaches 'to'.
inline std::vector<XYPoint> linearGridSpectrum(const std::vector<GaussPeak>& peaks, double from, double to,
                                               double spacing, double baseline = 0.0) {
  return profileSpectrum(
      peaks, from, to, [&](std::int64_t i) { return from + spacing * static_cast<double>(i); }, baseline);
}

// Isolated peaks every 'distance' m/z from 'first' on, of the width widthAt(mz).
inline std::vector<GaussPeak> peakSeries(double first, double last, double distance,
                                         const std::function<double(double)>& widthAt, double height = 10000.0) {
  std::vector<GaussPeak> peaks;
  // The m/z is a running sum, so rounding can decide whether a peak falls exactly on 'last'. The
  // distance must be positive.
  for (double mz = first; mz <= last; mz += distance) peaks.push_back({mz, height, widthAt(mz)});
  return peaks;
}

// A spectrum held in memory; peak extensions are measured by walking down to 5 % of the maximum.
class InMemorySpectrum final : public SpectrumAccess {
public:
  InMemorySpectrum(std::vector<XYPoint> points, std::shared_ptr<const SpectrumModel> model)
      : points_(std::move(points)), model_(std::move(model)) {}

  std::optional<double> startX() const override {
    return points_.empty() ? std::nullopt : std::optional(points_.front().x);
  }
  std::optional<double> endX() const override {
    return points_.empty() ? std::nullopt : std::optional(points_.back().x);
  }
  bool centroided() const override { return false; }
  double yMaxWithContext(std::string_view) const override {
    // Starting at 0 makes an empty spectrum, or one with only negative values, answer 0.
    double maximum = 0.0;
    for (const XYPoint& point : points_) maximum = std::max(maximum, point.y);
    return maximum;
  }
  std::vector<XYPoint> yExtremaBetweenXAndX(double a, double b) const override {
    const std::vector<XYPoint> range = dataArrayBetweenXAndX(a, b);
    if (range.empty()) return {};
    auto [low, high] =
        std::minmax_element(range.begin(), range.end(), [](const XYPoint& l, const XYPoint& r) { return l.y < r.y; });
    // The lowest point comes first whatever its m/z, and a range of one point returns it twice.
    return {*low, *high};
  }
  std::vector<XYPoint> dataArrayBetweenXAndX(double a, double b) const override {
    ++rangeQueries_;
    // The bounds may come in either order, and points on both of them are included.
    if (a > b) std::swap(a, b);
    std::vector<XYPoint> range;
    for (const XYPoint& point : points_)
      if (point.x >= a && point.x <= b) range.push_back(point);
    return range;
  }
  std::optional<Interval> measurePeakExtensionWithMaximumAtX(double x) const override {
    const std::size_t top = indexOfClosestPointToXOfData(x, points_);
    if (top == notFound) return std::nullopt;
    // For a maximum of 1000 each walk stops at the first point at or below 50, which still belongs
    // to the interval, or at the end of the data.
    const double level = 0.05 * points_[top].y;
    std::size_t left = top;
    while (left > 0 && points_[left].y > level) --left;
    std::size_t right = top;
    while (right + 1 < points_.size() && points_[right].y > level) ++right;
    // Neither side moved: the top is the only point, or its y is not positive and so not above its
    // own 5 %.
    if (right == left) return std::nullopt;
    return Interval{points_[left].x, points_[right].x - points_[left].x};
  }
  std::optional<Interval> peakExtensionWithMaximumAtX(double x) const override {
    return model_->peakExtensionWithMaximumAtX(x);
  }
  double xUncertaintyAtX(double x) const override {
    // Without axis coefficients and with c1 at 0 the model has no grid step to answer with, so a
    // fixed uncertainty stands in.
    return model_->xAxisModelCoefficients().empty() && model_->c1() == 0.0 ? 0.05 : model_->xUncertaintyAtX(x);
  }
  IndexRange indexRangeForXRangeOfDataIndexHint(Interval xRange, std::span<const XYPoint> data,
                                                std::size_t) const override {
    if (data.empty()) return {notFound, notFound};
    return pointIndexRangeOfData(data, xRange, IndexRange{0, data.size()});
  }
  std::size_t indexOfClosestPointToXOfData(double x, std::span<const XYPoint> data) const override {
    if (data.empty()) return notFound;
    std::size_t b = bisectioningNSPointData(data, x, IndexRange{0, data.size()});
    // The search result is compared with its right neighbour. Between points at 1.0 and 2.0, a
    // search for 1.7 that lands on the first moves to the second, as 0.7 is more than 0.3; a tie
    // keeps the left one.
    if (b + 1 < data.size() && std::fabs(data[b].x - x) > std::fabs(data[b + 1].x - x)) ++b;
    return b;
  }
  std::size_t bisectioningSpectralDataSearchingXValueInPointIndexRange(std::span<const XYPoint> data, double x,
                                                                       IndexRange range) const override {
    return bisectioningNSPointData(data, x, range);
  }
  std::shared_ptr<const SpectrumModel> spectrumModel() const override { return model_; }

  const std::vector<XYPoint>& points() const { return points_; }
  // How often the points of an m/z range were asked for.
  std::size_t rangeQueries() const { return rangeQueries_; }

private:
  std::vector<XYPoint> points_;
  std::shared_ptr<const SpectrumModel> model_;
  // Mutable because the const queries count themselves. yExtremaBetweenXAndX goes through the
  // range query and counts too. The counter is not atomic, so one instance belongs to one thread
  // at a time.
  mutable std::size_t rangeQueries_ = 0;
};

inline std::vector<double> xOf(std::span<const XYPoint> points) {
  std::vector<double> x;
  for (const XYPoint& point : points) x.push_back(point.x);
  return x;
}

inline std::vector<double> yOf(std::span<const XYPoint> points) {
  std::vector<double> y;
  for (const XYPoint& point : points) y.push_back(point.y);
  return y;
}

}  // namespace tessivane::synthetic
