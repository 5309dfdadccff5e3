/*
 * Carries gesture positions from the pane's view through widget coordinates to the map view, and
 * from there through the map view's own transformation to data. Rectangles go by two opposite
 * corners on the first leg and as a whole on the second. Nothing is kept between calls, so an
 * answer holds only for the layout and transformation of that moment.
 */
#include "tessivane/displays/chromatogram/MapDisplayCoordinates.h"

#include <QtCore/QRectF>
#include <QtGui/QTransform>

#include "tessivane/displays/chromatogram/MapView.h"
#include "tessivane/displays/chromatogram/Map_Display.h"
#include "tessivane/drawing/DrawContainer.h"

namespace tessivane {

MapDisplayCoordinates::MapDisplayCoordinates(const Map_Display& pane) : pane_(pane) {}

Rect MapDisplayCoordinates::mapRegionInPaneView() const {
  return pane_.viewOfFrontSelection()->viewRectFromWidget(QRectF(pane_.mapDisplayRegion()));
}

Point MapDisplayCoordinates::mapViewPointFromPaneView(Point point) const {
  const QPointF inPane = pane_.viewOfFrontSelection()->widgetRectFromView(Rect{point.x, point.y, 0.0, 0.0}).topLeft();
  const MapView* map = pane_.viewOfMap();
  const QPointF inMap = map->mapFrom(&pane_, inPane);
  // Widget y runs down from the top, view y up from the bottom: in a map 300 high, a widget y of
  // 40 becomes 260.
  return Point{inMap.x(), map->height() - inMap.y()};
}

Rect MapDisplayCoordinates::mapViewRectFromPaneView(const Rect& rect) const {
  const Point corners[] = {mapViewPointFromPaneView(Point{rect.x, rect.y}),
                           mapViewPointFromPaneView(Point{rect.maxX(), rect.maxY()})};
  return rectEnclosingPoints(corners);
}

Rect MapDisplayCoordinates::dataRectFromMapView(const Rect& rect) const {
  const QRectF data = pane_.viewOfMap()->viewToDataTransformation().mapRect(QRectF(rect.x, rect.y, rect.width, rect.height));
  return Rect{data.x(), data.y(), data.width(), data.height()};
}

}  // namespace tessivane
