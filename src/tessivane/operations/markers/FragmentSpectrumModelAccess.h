// FragmentSpectrumModelAccess - a fragment spectrum's points as its own access gives them, with the
// model that describes the spectrum handed in by the caller: a slice that converts many spectra of
// one run reads the run's model once, instead of loading the run again for every batch after its
// context was reset.
//
// The answers that depend on the model are the fragment spectrum's own rules over the given model
// (peak extensions from the model, the x uncertainty of the model, the measured extension on these
// points); every other answer is the spectrum's. Used on the thread of the spectrum's context.
#pragma once

#include <memory>

#include "numerics/spectrum/SpectrumAccess.h"

namespace tessivane {

class FragmentSpectrumModelAccess final : public SpectrumAccess {
public:
  // Requires: spectrum outlives this access; model is not null.
  FragmentSpectrumModelAccess(const SpectrumAccess& spectrum, std::shared_ptr<const SpectrumModel> model)
      : spectrum_(spectrum), model_(std::move(model)) {}

  std::optional<double> startX() const override { return spectrum_.startX(); }
  std::optional<double> endX() const override { return spectrum_.endX(); }
  bool centroided() const override { return spectrum_.centroided(); }
  double yMaxWithContext(std::string_view purpose) const override { return spectrum_.yMaxWithContext(purpose); }
  std::vector<XYPoint> yExtremaBetweenXAndX(double a, double b) const override {
    return spectrum_.yExtremaBetweenXAndX(a, b);
  }
  std::vector<XYPoint> dataArrayBetweenXAndX(double a, double b) const override {
    return spectrum_.dataArrayBetweenXAndX(a, b);
  }
  std::optional<Interval> measurePeakExtensionWithMaximumAtX(double x) const override;
  std::optional<Interval> peakExtensionWithMaximumAtX(double x) const override;
  double xUncertaintyAtX(double x) const override;
  IndexRange indexRangeForXRangeOfDataIndexHint(Interval xRange, std::span<const XYPoint> data,
                                                std::size_t indexHint) const override {
    return spectrum_.indexRangeForXRangeOfDataIndexHint(xRange, data, indexHint);
  }
  std::size_t indexOfClosestPointToXOfData(double x, std::span<const XYPoint> data) const override {
    return spectrum_.indexOfClosestPointToXOfData(x, data);
  }
  std::size_t bisectioningSpectralDataSearchingXValueInPointIndexRange(std::span<const XYPoint> data, double x,
                                                                       IndexRange range) const override {
    return spectrum_.bisectioningSpectralDataSearchingXValueInPointIndexRange(data, x, range);
  }
  std::shared_ptr<const SpectrumModel> spectrumModel() const override { return model_; }

private:
  const SpectrumAccess& spectrum_;
  std::shared_ptr<const SpectrumModel> model_;
};

}  // namespace tessivane
