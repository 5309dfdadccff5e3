// MapDisplaySelections - the selection areas of a map pane: rectangles of map data in their own
// layer over the map, which follows the map view's data-to-view transform; the layer is hidden
// until an area is added and again once none is left. Owned by its pane; main thread only.
#pragma once

#include <memory>

#include "tessivane/drawing/rules/Rects.h"

namespace tessivane {

class DrawElement;
class Map_Display;

class MapDisplaySelections {
public:
  explicit MapDisplaySelections(Map_Display& pane);

  // Adds the area of m/z fromX to toX and time fromY to toY (either order) after those there are.
  void addSelectionFromXToXFromYToY(double fromX, double toX, double fromY, double toY);
  void removeAllSelections();
  // A selection area over dataRect: filled in the selected-text colour at alpha 0.6.
  std::shared_ptr<DrawElement> makeSelectionArea(const Rect& dataRect) const;
  // The selection layer takes the map view's data-to-view transform.
  void followMapTransform();

private:
  Map_Display& pane_;
};

}  // namespace tessivane
