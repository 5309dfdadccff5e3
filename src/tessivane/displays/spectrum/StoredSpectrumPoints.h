// StoredSpectrumPoints - a stored spectrum as the point source of its curve: its points as they are
// drawn (the modelled profile of a centroided spectrum while "modelSpectrum" is on, else the stored
// points) and its x uncertainty. Valid while the spectrum is; used on the main thread.
#pragma once

#include <span>

#include "tessivane/displays/spectrum/rules/PointSource.h"

namespace tessivane {

class SpectrumSingle;

class StoredSpectrumPoints : public PointSource {
public:
  explicit StoredSpectrumPoints(const SpectrumSingle& spectrum);

  bool hasPoints() const override { return !points_.empty(); }
  XYPoint closestPoint(double x) const override { return closestOfSortedPoints(points_, x); }
  std::optional<YExtrema> yExtremaBetween(double a, double b) const override {
    return yExtremaOfSortedPoints(points_, a, b);
  }
  double xUncertaintyAt(double x) const override;

private:
  const SpectrumSingle& spectrum_;
  std::span<const XYPoint> points_;
};

}  // namespace tessivane
