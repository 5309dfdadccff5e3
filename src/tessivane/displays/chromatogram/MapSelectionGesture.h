// MapSelectionGesture - a plain drag in a map draws a selection area. The press empties the
// selection layer unless Shift is held; while the pointer moves, the layer shows only the area of
// the dragged rectangle. A press held longer than 0.3 s keeps the earlier areas with the new one
// last, and hides the layer when no area is left; a shorter press leaves the layer as the drag last
// set it.
//
//   press --moves in the map: the area follows--> release (keeps or leaves as above)
#pragma once

#include <optional>

#include "tessivane/displays/framework/Gesture.h"
#include "tessivane/drawing/DrawContainer.h"

namespace tessivane {

class Map_Display;

class MapSelectionGesture final : public Gesture {
public:
  explicit MapSelectionGesture(Map_Display& pane);

  Progress start(const GestureEvent& press) override;
  Progress move(const GestureEvent& event) override;
  Progress release(const GestureEvent& event) override;

private:
  Map_Display& pane_;
  double pressTime_ = 0.0;
  Point press_;
  DrawContainer::Drawables earlierAreas_;
  // The area drawn last, in the layer's view coordinates; none before the first move.
  std::optional<Rect> drawn_;
  Rect shownArea_;
};

}  // namespace tessivane
