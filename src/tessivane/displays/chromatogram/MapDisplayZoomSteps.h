// MapDisplayZoomSteps - the staining slider on the touch strip, the zoom steps, the pinch and the
// zoom history of a map pane: the manager draws the map anew for each new data window rather than
// magnifying its picture. Owned by its pane; main thread only.
#pragma once

#include <QtCore/QPointF>
#include <QtCore/QRect>
#include <optional>

#include "tessivane/displays/framework/DisplayPane.h"
#include "tessivane/drawing/rules/Rects.h"

class QObject;

namespace tessivane {

class Map_Display;
class Map_DisplayManager;

class MapDisplayZoomSteps {
public:
  MapDisplayZoomSteps(Map_Display& pane, Map_DisplayManager& manager);

  // The staining slider ("stainingLevel") with the range and value of the map's own staining slider.
  std::optional<TouchBarItem> stainingLevelItem() const;
  // The strip's staining slider moved: the map's own slider takes its value and the map is stained
  // as when that slider moves. Nothing from a sender that is no slider.
  void changeStainingLevel(QObject* sender);
  // In: the middle 70 % of the shown m/z and time ranges, down to the m/z uncertainty at the centre
  // and one scan interval. Out: 0.2143 of each extent more on every side within the map's extent;
  // nothing without a stored map.
  void zoomXIn();
  void zoomXOut();
  // While the pinch lasts the map's picture is scaled about the pointer; once it ends the map is
  // drawn for the window the pinch scaled (MapZoomSteps::pinched), and the map data go onto the
  // history, as after an Option-drag. A pinch begun outside the map does nothing.
  void pinch(DisplayPane::PinchPhase phase, double delta, QPointF widgetPosition);

  // The map data go onto the pane's history.
  void pushMapDataToMapDataStack();
  // The end of a zoom gesture over rect (the pane's view coordinates): the map data goes onto the
  // history of this map and of every linked map, then the map is drawn over the rectangle's data
  // range (the display manager orders and widens it).
  void zoomToPaneViewRect(const Rect& rect);
  // Back one step of the history, cancelling a data extraction under way; with an empty history
  // the map is drawn anew.
  void restoreFormerView();

private:
  // The map, its info layer and its selection layer placed over geometry of the map region.
  void placeMapLayers(const QRect& geometry);

  Map_Display& pane_;
  Map_DisplayManager& manager_;
  // A pinch under way: its magnification so far, where in the map region it began and the data
  // point there.
  double pinchMagnification_ = 0.0;
  std::optional<QPointF> pinchAnchor_;
  QPointF pinchAnchorData_;
};

}  // namespace tessivane
