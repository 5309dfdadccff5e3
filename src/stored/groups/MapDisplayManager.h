// MapDisplayManager - what a chromatogram map asks of the manager of the pane that shows it: the
// pane's intensity scale, given the map's range when the pane has none of its own yet.
// Used on the main thread.
#pragma once

#include <optional>

namespace tessivane {

class MapDisplayManager {
public:
  virtual ~MapDisplayManager() = default;
  virtual std::optional<double> lowerNormRangeValue() const = 0;
  virtual void setLowerNormRangeValue(double value) = 0;
  virtual std::optional<double> upperNormRangeValue() const = 0;
  virtual void setUpperNormRangeValue(double value) = 0;
  virtual std::optional<double> intensityMax() const = 0;
  virtual void setIntensityMax(double value) = 0;
};

}  // namespace tessivane
