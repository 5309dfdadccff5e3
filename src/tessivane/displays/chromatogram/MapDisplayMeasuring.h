// MapDisplayMeasuring - what a map pane's measuring drag asks of it: the extents and summed
// intensity of a small rectangle at once, the background sum of a larger one through the stored
// map's sum operation, and the sum put in place of "calculating" once it has ended. Owned by its
// pane; main thread only.
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "foundations/MapGeometry.h"
#include "tessivane/drawing/rules/Rects.h"

namespace tessivane {

class Map_Display;
class Map_DisplayManager;
class Operation;

class MapDisplayMeasuring {
public:
  MapDisplayMeasuring(Map_Display& pane, Map_DisplayManager& manager);

  // Starts the background sum of the intensities in dataRect; deliver runs on the main thread once
  // the sum has ended: with the sum, or with none when it was cancelled. Answers the running sum,
  // or nullptr when none can start (deliver is then never called).
  using SumDelivery = std::function<void(std::optional<double> intensitySum)>;
  using IntensitySumStarter = std::function<std::shared_ptr<Operation>(const MapRect& dataRect, SumDelivery deliver)>;
  std::shared_ptr<Operation> startIntensitySum(const MapRect& dataRect, SumDelivery deliver);
  // Replaces how sums start (tests); nullptr goes back to the stored map's sum operation.
  void setIntensitySumStarter(IntensitySumStarter starter) { intensitySumStarter_ = std::move(starter); }
  // Whether the pane has a stored map to sum.
  bool canSumIntensities() const;
  // Puts the sum in place of "calculating" in a running measurement; nothing without one.
  void drawDeferredIntensitySum(double intensitySum);
  struct SelectionDataValues {
    float deltaX = 0.0F;
    float deltaY = 0.0F;
    float intensitySum = 0.0F;
  };
  // The extents of a map view rectangle in data coordinates and the summed intensity inside it,
  // computed at once on the calling thread: for small rectangles only.
  SelectionDataValues calculateDataValuesFromSelection(const Rect& mapViewRect) const;

private:
  std::shared_ptr<Operation> startStoredIntensitySum(const MapRect& dataRect, SumDelivery deliver);

  Map_Display& pane_;
  Map_DisplayManager& manager_;
  IntensitySumStarter intensitySumStarter_;
};

}  // namespace tessivane
