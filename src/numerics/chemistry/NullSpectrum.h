// NullSpectrum - an in-memory placeholder spectrum for models that have none: the standard
// spectrum model and the four points (0, 1), (10, 0), (999, 0), (1000, 1). It is never stored.
// Immutable; any thread may use it.
#pragma once

#include <memory>
#include <vector>

#include "numerics/spectrum/SpectrumAccess.h"

namespace tessivane {

// Stands in for a real spectrum behind the SpectrumAccess interface, so that code needing points
// and a spectrum model works without one. The constructor fills both members and the methods,
// which are const, just read them. The index searches work on data passed by the caller and ignore
// the stored points.
class NullSpectrum final : public SpectrumAccess {
public:
  NullSpectrum();

  // The first and last points serve as the limits, which needs points_ to be non-empty and
  // ascending in x; the constructor provides both.
  std::optional<double> startX() const override { return points_.front().x; }
  std::optional<double> endX() const override { return points_.back().x; }
  bool centroided() const override { return false; }
  double yMaxWithContext(std::string_view purpose) const override;
  std::vector<XYPoint> yExtremaBetweenXAndX(double a, double b) const override;
  std::vector<XYPoint> dataArrayBetweenXAndX(double a, double b) const override;
  std::optional<Interval> measurePeakExtensionWithMaximumAtX(double x) const override;
  std::optional<Interval> peakExtensionWithMaximumAtX(double x) const override;
  double xUncertaintyAtX(double x) const override;
  IndexRange indexRangeForXRangeOfDataIndexHint(Interval xRange, std::span<const XYPoint> data,
                                                std::size_t indexHint) const override;
  std::size_t indexOfClosestPointToXOfData(double x, std::span<const XYPoint> data) const override;
  std::size_t bisectioningSpectralDataSearchingXValueInPointIndexRange(std::span<const XYPoint> data, double x,
                                                                       IndexRange range) const override;
  std::shared_ptr<const SpectrumModel> spectrumModel() const override { return model_; }

private:
  std::vector<XYPoint> points_;
  std::shared_ptr<const SpectrumModel> model_;
};

}  // namespace tessivane
