// MapZoomGesture - an Option drag in a map zooms the map to the dragged rectangle; with Shift the
// rectangle keeps the map region's proportions, with a corner at the press. While the pointer
// moves, a zoom frame (a light fill, then a dark outline) shows the rectangle in the front layer;
// presses of other buttons are swallowed. On the release the map data goes onto the history of
// this map and of every linked map, the map is drawn over the rectangle (a click zooms on the empty
// rectangle at the pane's origin, which the display manager widens) and the frame is taken out
// again, leaving the other elements of the front layer as they were.
//
//   press --moves in the map: the frame follows--> release: history pushed, map zoomed, frame gone
#pragma once

#include <memory>
#include <optional>

#include "tessivane/displays/framework/Gesture.h"
#include "tessivane/displays/framework/FrontLayerFeedback.h"
#include "tessivane/drawing/DrawContainer.h"

namespace tessivane {

class Map_Display;

class MapZoomGesture final : public Gesture {
public:
  enum class Shape { dragged, mapProportions };

  MapZoomGesture(Map_Display& pane, Shape shape);

  Progress start(const GestureEvent& press) override;
  Progress move(const GestureEvent& event) override;
  Progress release(const GestureEvent& event) override;

  // The two primitives of a zoom frame over rect (the pane's view coordinates).
  static DrawContainer::Drawables makeZoomFrame(const Rect& rect);

private:
  Map_Display& pane_;
  Shape shape_;
  double widthToHeight_ = 1.0;
  Point press_;
  Rect rect_;
  FrontLayerFeedback feedback_;
  std::optional<Rect> shownRect_;
};

}  // namespace tessivane
