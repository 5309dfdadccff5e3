// TransientSummedSpectrum - an MS1 spectrum summed from several spectra of a run and held in
// memory only, for searches that read it once (no stored object, no data file).
//
// Its points are the summed grid cells in ascending m/z; its model is the run's MS1 spectrum model.
// Immutable after construction; used on the thread of the run's context (the model is the run's).
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "numerics/spectrum/SpectrumAccess.h"
#include "platform/core/Error.h"

namespace tessivane {

class Chromatogram;

class TransientSummedSpectrum final : public SpectrumAccess {
public:
  // Requires: points in ascending m/z; model not null.
  TransientSummedSpectrum(std::vector<XYPoint> points, std::shared_ptr<const SpectrumModel> model, bool centroided);

  // The MS1 spectra of run from time1 to time2 summed between mz1 and mz2 on the run's grid; an
  // error when the run has no spectrum model or the grid cannot be formed.
  [[nodiscard]] static Expected<TransientSummedSpectrum> fromRun(Chromatogram& run, double time1, double time2,
                                                                 double mz1, double mz2, bool centroided);

  const std::vector<XYPoint>& points() const { return points_; }

  std::optional<double> startX() const override;
  std::optional<double> endX() const override;
  bool centroided() const override { return centroided_; }
  double yMaxWithContext(std::string_view purpose = {}) const override;
  std::vector<XYPoint> yExtremaBetweenXAndX(double a, double b) const override;
  // The points from a to b, both included (bounds in either order).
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
  bool centroided_ = false;
};

}  // namespace tessivane
