// DataGraphDisplayScrolling - the moves of a generic graph pane's shown range: the wheel over the
// graph slides the drawing once its deltas add up to more than 2 points and draws the range it slid
// to once the wheel has rested a full period; the Option and Control arrows move the x range by 3 %
// and 90 % of its width, held to the data. Owned by its pane; main thread only.
#pragma once

#include <cstdint>
#include <optional>

#include <QtCore/QPointF>

#include "tessivane/displays/framework/rules/WheelPan.h"

namespace tessivane {

class DataGraph_Display;
class DataGraph_DisplayManager;

class DataGraphDisplayScrolling {
public:
  DataGraphDisplayScrolling(DataGraph_Display& pane, DataGraph_DisplayManager& manager);

  // A wheel event's deltas (points) in the graph.
  void actionScrollWheelInGraphRegion(QPointF delta, bool shiftHeld);
  // The periodic check of a running pan; the timers call it, and tests.
  void wheelPanTick();
  bool isWheelPanning() const { return wheelPan_.has_value(); }
  void actionForAltLeftArrowFunctionKey();
  void actionForAltRightArrowFunctionKey();
  void actionForControlLeftArrowFunctionKey();
  void actionForControlRightArrowFunctionKey();

private:
  void scheduleWheelPanTick();
  void moveXRange(bool right, double fraction);

  DataGraph_Display& pane_;
  DataGraph_DisplayManager& manager_;
  std::optional<WheelPan> wheelPan_;
  // Checks scheduled by an earlier pan are dropped when they arrive.
  std::uint64_t panGeneration_ = 0;
};

}  // namespace tessivane
