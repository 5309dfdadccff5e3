// SpectrumSingle::Access - a stored spectrum as the numerical models see it (SpectrumAccess).
//
// A facet of its spectrum: every answer is the spectrum's own. It exists because the spectrum hands
// out its model for changes (axis fit, peak analysis), which SpectrumAccess hands out read-only.
// Valid while its spectrum is; used on the spectrum's context thread.
#pragma once

#include "numerics/spectrum/SpectrumAccess.h"
#include "stored/SpectrumSingle.h"
#include "stored/spectra/SpectrumSinglePointQueries.h"

namespace tessivane {

class SpectrumSingle::Access final : public SpectrumAccess {
public:
  explicit Access(const SpectrumSingle& spectrum) : spectrum_(spectrum) {}

  std::optional<double> startX() const override { return spectrum_.startX(); }
  std::optional<double> endX() const override { return spectrum_.endX(); }
  bool centroided() const override { return spectrum_.centroided().value_or(false); }
  double yMaxWithContext(std::string_view purpose) const override {
    return tessivane::yMaxWithContext(spectrum_, purpose);
  }
  std::vector<XYPoint> yExtremaBetweenXAndX(double a, double b) const override {
    return tessivane::yExtremaBetweenXAndX(spectrum_, a, b);
  }
  std::vector<XYPoint> dataArrayBetweenXAndX(double a, double b) const override {
    return tessivane::dataArrayBetweenXAndX(spectrum_, a, b);
  }
  std::optional<Interval> measurePeakExtensionWithMaximumAtX(double x) const override {
    return spectrum_.measurePeakExtensionWithMaximumAtX(x);
  }
  std::optional<Interval> peakExtensionWithMaximumAtX(double x) const override {
    return spectrum_.peakExtensionWithMaximumAtX(x);
  }
  double xUncertaintyAtX(double x) const override { return spectrum_.xUncertaintyAtX(x); }
  IndexRange indexRangeForXRangeOfDataIndexHint(Interval xRange, std::span<const XYPoint> data,
                                                std::size_t indexHint) const override;
  std::size_t indexOfClosestPointToXOfData(double x, std::span<const XYPoint> data) const override;
  std::size_t bisectioningSpectralDataSearchingXValueInPointIndexRange(std::span<const XYPoint> data, double x,
                                                                       IndexRange range) const override {
    return tessivane::bisectioningSpectralDataSearchingXValueInPointIndexRange(data, x, range);
  }
  std::shared_ptr<const SpectrumModel> spectrumModel() const override { return spectrum_.spectrumModel(); }

private:
  const SpectrumSingle& spectrum_;
};

}  // namespace tessivane
