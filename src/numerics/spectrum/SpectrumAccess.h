// SpectrumAccess - what the numerical models ask of a stored spectrum: its m/z range, intensity
// maximum, points in an m/z range, peak extensions, m/z uncertainty and index searches over point
// data, and its spectrum model.
//
// The stored spectra implement it; tests implement it in memory. Calls come from the thread that
// owns the spectrum.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "foundations/Interval.h"
#include "numerics/IndexRange.h"
#include "numerics/XYPoint.h"

namespace tessivane {

class SpectrumModel;

class SpectrumAccess {
public:
  virtual ~SpectrumAccess() = default;

  // The smallest and the largest m/z of the points; nullopt when not set.
  virtual std::optional<double> startX() const = 0;
  virtual std::optional<double> endX() const = 0;
  // True when the points are centroids rather than profile samples.
  virtual bool centroided() const = 0;

  // The highest intensity; purpose "drawing" may answer the model peak of a centroided spectrum.
  virtual double yMaxWithContext(std::string_view purpose = {}) const = 0;
  // The first points of smallest and of greatest intensity between a and b (either order); empty
  // when the range holds no point.
  virtual std::vector<XYPoint> yExtremaBetweenXAndX(double a, double b) const = 0;
  // The points between a and b (either order), see the stored spectrum for the rules at the ends.
  virtual std::vector<XYPoint> dataArrayBetweenXAndX(double a, double b) const = 0;

  // The extension (location = left border, length = width) of the peak whose maximum lies at x,
  // measured on the points; nullopt when it cannot be measured.
  virtual std::optional<Interval> measurePeakExtensionWithMaximumAtX(double x) const = 0;
  // The extension of the peak at x as the spectrum's model or centroid gives it.
  virtual std::optional<Interval> peakExtensionWithMaximumAtX(double x) const = 0;
  // The model's m/z uncertainty at x, or 0.05 when the model has no axis coefficients.
  virtual double xUncertaintyAtX(double x) const = 0;

  // Index searches over point data sorted by x.
  virtual IndexRange indexRangeForXRangeOfDataIndexHint(Interval xRange, std::span<const XYPoint> data,
                                                        std::size_t indexHint) const = 0;
  virtual std::size_t indexOfClosestPointToXOfData(double x, std::span<const XYPoint> data) const = 0;
  virtual std::size_t bisectioningSpectralDataSearchingXValueInPointIndexRange(std::span<const XYPoint> data, double x,
                                                                               IndexRange range) const = 0;

  // The model describing the spectrum's points.
  virtual std::shared_ptr<const SpectrumModel> spectrumModel() const = 0;
};

}  // namespace tessivane
