/*
 * Keeps coloured rectangles in a layer over the map, each stored as a path in data coordinates (x
 * is m/z, y is time) and placed by the map view's current transform. Adding an area shows the
 * layer and extends its element list; removing them empties the list and hides the layer. When the
 * map's transform changes, followMapTransform has to be called so that the layer keeps to the map.
 */
#include "tessivane/displays/chromatogram/MapDisplaySelections.h"

#include <QtCore/QRectF>
#include <QtGui/QColor>
#include <QtGui/QTransform>
#include <utility>

#include "foundations/Color.h"
#include "tessivane/displays/chromatogram/MapView.h"
#include "tessivane/displays/chromatogram/Map_Display.h"
#include "tessivane/displays/chromatogram/rules/MapGestureGeometry.h"
#include "tessivane/drawing/BezierPath.h"
#include "tessivane/drawing/DrawContainer.h"
#include "tessivane/drawing/DrawElement.h"
#include "tessivane/ui/NamedColors.h"

namespace tessivane {

namespace {

constexpr double selectionAlpha = 0.6;

}  // namespace

MapDisplaySelections::MapDisplaySelections(Map_Display& pane) : pane_(pane) {}

// Does nothing while the layer or the map view is missing, so it may be called before both exist.
void MapDisplaySelections::followMapTransform() {
  DrawContainer* layer = pane_.viewOfMapSelection();
  const MapView* map = pane_.viewOfMap();
  if (layer != nullptr && map != nullptr) layer->setDataToViewTransformation(map->dataToViewTransformation());
}

std::shared_ptr<DrawElement> MapDisplaySelections::makeSelectionArea(const Rect& dataRect) const {
  auto area = std::make_shared<DrawElement>();
  BezierPath path;
  path.path.addRect(QRectF(dataRect.x, dataRect.y, dataRect.width, dataRect.height));
  area->setGraphic(std::move(path));
  area->setFillBezierPath(true);
  const QColor selected = NamedColors::color(NamedColor::selectedTextBackgroundColor).toRgb();
  area->setColor(Color::sRGB(selected.redF(), selected.greenF(), selected.blueF(), selectionAlpha));
  // The path stays in data units and only this transform takes it to the view, so a map view must
  // exist by now.
  area->setCompleteTransform(pane_.viewOfMap()->dataToViewTransformation());
  return area;
}

void MapDisplaySelections::addSelectionFromXToXFromYToY(double fromX, double toX, double fromY, double toY) {
  // The corners may come in either order: m/z 500 to 400 gives x 400 and width 100.
  const Rect dataRect = rectSpannedBy(Point{fromX, fromY}, Point{toX, toY});
  DrawContainer* layer = pane_.viewOfMapSelection();
  layer->show();
  DrawContainer::Drawables areas = layer->drawElements();
  areas.push_back(makeSelectionArea(dataRect));
  // The rectangle handed over with the areas is in view coordinates, not data. The inset of -1
  // widens it by 1 on each side, so 10 to 20 becomes 9 to 21.
  const QRectF inView = pane_.viewOfMap()->dataToViewTransformation().mapRect(
      QRectF(dataRect.x, dataRect.y, dataRect.width, dataRect.height));
  layer->setDrawElements(std::move(areas), insetRect(Rect{inView.x(), inView.y(), inView.width(), inView.height()}, -1.0, -1.0));
}

void MapDisplaySelections::removeAllSelections() {
  DrawContainer* layer = pane_.viewOfMapSelection();
  layer->setDrawElements({});
  layer->hide();
}

}  // namespace tessivane
