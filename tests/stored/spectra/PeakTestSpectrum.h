// PeakTestSpectrum - an in-memory spectrum for the peak algorithms: points on the linear grid of a
// Gauss-shaped spectrum model, profile peaks drawn with that model's own peak shape, and a peak
// extension that tests may replace.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <numeric>
#include <optional>
#include <span>
#include <vector>

#include "numerics/Search.h"
#include "numerics/spectrum/ModelPeakFunctions.h"
#include "numerics/spectrum/SpectrumAccess.h"
#include "numerics/spectrum/SpectrumModel.h"

namespace tessivane::peaktest {

struct ProfilePeak {
  double mz = 0.0;
  double height = 0.0;
};

// The standard model's Gauss shape on the grid x = 0.01 i with a constant model peak width.
inline std::shared_ptr<SpectrumModel> gaussModel(double peakWidth) {
  auto model = std::make_shared<SpectrumModel>(SpectrumModel::standardSpectrumModel());
  model->setXAxisModelCoefficients({0.0, 0.01, 1.0});
  PeakDescription description = model->peakDescription();
  description.peakWidthCalculatorID =
      PeakWidthCalculatorID{std::string(peakWidthKinds::constant), {static_cast<float>(peakWidth)}};
  model->setPeakDescription(std::move(description));
  return model;
}

// The model's peaks plus a background at every grid point from 'from' to 'to'; the background
// varies by up to +-noise (a fixed pseudo-random sequence), as a measured one does.
inline std::vector<XYPoint> profilePoints(const SpectrumModel& model, std::span<const ProfilePeak> peaks, double from,
                                          double to, double background = 0.0, double noise = 0.0) {
  const EigenPeakSamples eigenPeak = model.eigenPeakSamples();
  std::uint32_t state = 1;
  std::vector<XYPoint> points;
  for (std::int64_t i = static_cast<std::int64_t>(model.indexForX(from)); model.xForIndex(i) <= to; ++i) {
    const double x = model.xForIndex(i);
    if (x < from) continue;
    state = state * 1103515245u + 12345u;
    double y = background + noise * (static_cast<double>((state >> 16) % 1001) / 500.0 - 1.0);
    for (const ProfilePeak& peak : peaks)
      y += peak.height * modelPeakIntensity(eigenPeak, peak.mz, model.peakWidthAtX(peak.mz), x);
    points.push_back({x, y});
  }
  return points;
}

class PeakTestSpectrum final : public SpectrumAccess {
public:
  PeakTestSpectrum(std::vector<XYPoint> points, std::shared_ptr<const SpectrumModel> model, bool centroided = false)
      : points_(std::move(points)), model_(std::move(model)), centroided_(centroided) {}

  // Replaces the model's peak extension (nullopt: the spectrum has none).
  std::function<std::optional<Interval>(double)> extensionAt;
  // Replaces the grid step.
  std::optional<double> fixedUncertainty;

  std::optional<double> startX() const override {
    return points_.empty() ? std::nullopt : std::optional(points_.front().x);
  }
  std::optional<double> endX() const override {
    return points_.empty() ? std::nullopt : std::optional(points_.back().x);
  }
  bool centroided() const override { return centroided_; }
  double yMaxWithContext(std::string_view) const override { return 0.0; }
  std::vector<XYPoint> yExtremaBetweenXAndX(double, double) const override { return {}; }
  std::vector<XYPoint> dataArrayBetweenXAndX(double a, double b) const override {
    if (a > b) std::swap(a, b);
    std::vector<XYPoint> range;
    for (const XYPoint& point : points_)
      if (point.x >= a && point.x <= b) range.push_back(point);
    return range;
  }
  std::optional<Interval> measurePeakExtensionWithMaximumAtX(double) const override { return std::nullopt; }
  std::optional<Interval> peakExtensionWithMaximumAtX(double x) const override {
    if (extensionAt) return extensionAt(x);
    return model_ ? model_->peakExtensionWithMaximumAtX(x) : std::nullopt;
  }
  double xUncertaintyAtX(double x) const override {
    if (fixedUncertainty) return *fixedUncertainty;
    return model_ && !model_->xAxisModelCoefficients().empty() ? model_->xUncertaintyAtX(x) : 0.05;
  }
  IndexRange indexRangeForXRangeOfDataIndexHint(Interval xRange, std::span<const XYPoint> data,
                                                std::size_t indexHint) const override {
    return tessivane::indexRangeForXRangeOfDataIndexHint(data, xRange, indexHint);
  }
  std::size_t indexOfClosestPointToXOfData(double x, std::span<const XYPoint> data) const override {
    return tessivane::indexOfClosestPointToXOfData(data, x);
  }
  std::size_t bisectioningSpectralDataSearchingXValueInPointIndexRange(std::span<const XYPoint> data, double x,
                                                                       IndexRange range) const override {
    return bisectioningNSPointData(data, x, range);
  }
  std::shared_ptr<const SpectrumModel> spectrumModel() const override { return model_; }

  const std::vector<XYPoint>& points() const { return points_; }

private:
  std::vector<XYPoint> points_;
  std::shared_ptr<const SpectrumModel> model_;
  bool centroided_;
};

// The summed intensity of the points.
inline double sumOfY(std::span<const XYPoint> points) {
  return std::accumulate(points.begin(), points.end(), 0.0, [](double s, const XYPoint& p) { return s + p.y; });
}

}  // namespace tessivane::peaktest
