// MapDisplayCoordinates - the coordinates a map pane's gestures work in: the pane's view (y up, as
// the front layer draws), the map view's (as the selection layer draws) and the map's data (m/z by
// minutes). Owned by its pane; main thread only.
#pragma once

#include "tessivane/drawing/rules/Rects.h"

namespace tessivane {

class Map_Display;

class MapDisplayCoordinates {
public:
  explicit MapDisplayCoordinates(const Map_Display& pane);

  // The map region in the pane's view coordinates.
  Rect mapRegionInPaneView() const;
  // A point or rectangle of the pane's view coordinates in the map view's (and the selection
  // layer's) view coordinates.
  Point mapViewPointFromPaneView(Point point) const;
  Rect mapViewRectFromPaneView(const Rect& rect) const;
  // The bounding rectangle of a map view rectangle in map data coordinates.
  Rect dataRectFromMapView(const Rect& rect) const;

private:
  const Map_Display& pane_;
};

}  // namespace tessivane
