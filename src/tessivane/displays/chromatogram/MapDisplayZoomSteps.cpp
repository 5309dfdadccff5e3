/*
 * Turns touch strip, pinch and zoom commands into new data windows of a map and keeps the history
 * that leads back through them. A zoom starts from the manager's displayed bounds or a rectangle
 * of the pane, computes the new window and ends in drawMapFromXToXFromYToY. A pinch runs over
 * several calls that share an anchor and a summed magnification, and only its end draws. Pinches
 * and rectangle zooms push the map data onto the history before they draw, so that the entry holds
 * the view being left; restoreFormerView takes entries off the front again.
 */
#include "tessivane/displays/chromatogram/MapDataExtraction.h"
#include "tessivane/displays/chromatogram/MapDisplayZoomSteps.h"

#include <QtCore/QVariant>
#include <QtGui/QTransform>
#include <QtWidgets/QSlider>
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <memory>
#include <string>
#include <utility>

#include "platform/observe/NotificationCenter.h"
#include "stored/Chromatogram.h"
#include "stored/ChromatogramMap.h"
#include "stored/Spectrum.h"
#include "stored/runs/ChromatogramTimeLookups.h"
#include "stored/runs/MapDataFilling.h"
#include "stored/runs/SpectrumTimeIndex.h"
#include "tessivane/displays/chromatogram/MapView.h"
#include "tessivane/displays/chromatogram/MapDisplayCoordinates.h"
#include "tessivane/displays/chromatogram/Map_Display.h"
#include "tessivane/displays/chromatogram/Map_DisplayManager.h"
#include "tessivane/displays/chromatogram/NormalizationSlider.h"
#include "tessivane/displays/chromatogram/rules/MapZoomSteps.h"
#include "tessivane/drawing/DrawContainer.h"
#include "tessivane/ui/TouchStrip.h"
#include "tessivane/ui/rules/TouchBarIdentifiers.h"

namespace tessivane {

namespace ids = TouchBarIdentifiers;

namespace {

// The smallest window a step in may reach about centreMz: what the run resolves in m/z there and
// the mean spacing of its MS1 spectra. Zero extents for a run without spectra.
MapZoomSteps::SmallestWindow smallestWindow(Chromatogram* run, double centreMz) {
  MapZoomSteps::SmallestWindow smallest;
  if (run == nullptr) return smallest;
  if (const Spectrum* first = firstSpectrum(*run)) smallest.width = first->xUncertaintyAtX(centreMz);
  const std::shared_ptr<const SpectrumTimeIndex> index = spectrumIndex(*run);
  // The mean spacing needs only the first and last time: five spectra from 10.0 to 12.0 give 2.0 /
  // 4 = 0.5. A single spectrum has no spacing and would divide by zero.
  if (index->timeIndex.size() > 1)
    smallest.height = (index->timeIndex.back() - index->timeIndex.front()) / static_cast<double>(index->timeIndex.size() - 1);
  return smallest;
}

}  // namespace

MapDisplayZoomSteps::MapDisplayZoomSteps(Map_Display& pane, Map_DisplayManager& manager) : pane_(pane), manager_(manager) {}

// Without a map view or its slider the item keeps the range and value it has in the identifier
// table.
std::optional<TouchBarItem> MapDisplayZoomSteps::stainingLevelItem() const {
  std::optional<TouchBarItem> slider = ids::itemFromTable(ids::stainingLevel);
  const MapView* map = pane_.viewOfMap();
  const NormalizationSlider* staining = map != nullptr ? map->normalizationSlider() : nullptr;
  if (slider && staining != nullptr) {
    slider->minimumValue = staining->doubleMinimum();
    slider->maximumValue = staining->doubleMaximum();
    slider->value = static_cast<float>(staining->doubleValue());
  }
  return slider;
}

void MapDisplayZoomSteps::changeStainingLevel(QObject* sender) {
  MapView* map = pane_.viewOfMap();
  // The cast only tests the kind of sender. The value is read below from a property as a double,
  // which a QSlider's own integer value could not carry.
  if (qobject_cast<QSlider*>(sender) == nullptr || map == nullptr) return;
  NormalizationSlider* staining = map->normalizationSlider();
  if (staining == nullptr) return;
  // normalizeMap takes no argument, so the new level has to be in the map's slider before it is
  // called.
  staining->setDoubleValue(static_cast<float>(sender->property(TouchStrip::sliderValueProperty).toDouble()));
  map->normalizeMap();
}

// The m/z limit is asked for at the centre of the shown range: with 400 to 600 shown, the
// uncertainty at 500 counts.
void MapDisplayZoomSteps::zoomXIn() {
  const Rect shown = manager_.displayedDataBounds();
  const MapZoomSteps::Window window =
      MapZoomSteps::zoomedIn(shown, smallestWindow(manager_.chromatogram(), shown.x + shown.width / 2.0));
  manager_.drawMapFromXToXFromYToY(window.fromX, window.toX, window.fromY, window.toY);
}

void MapDisplayZoomSteps::pinch(DisplayPane::PinchPhase phase, double delta, QPointF widgetPosition) {
  using PinchPhase = DisplayPane::PinchPhase;
  const MapView* map = pane_.viewOfMap();
  const QRect region = pane_.mapDisplayRegion();
  if (phase == PinchPhase::began) {
    pinchMagnification_ = 0.0;
    pinchAnchor_.reset();
    if (!region.contains(widgetPosition.toPoint()) || map == nullptr) return;
    // Kept relative to the map region, the coordinates in which the layers are placed. For the
    // data point y is turned from down to up: in a view 400 high, a pointer 100 below the top maps
    // from y 300.
    pinchAnchor_ = widgetPosition - QPointF(region.topLeft());
    // The data point under the pointer, in the map view's coordinates (y up) before it is scaled.
    pinchAnchorData_ = map->viewToDataTransformation().map(QPointF(pinchAnchor_->x(), map->height() - pinchAnchor_->y()));
    return;
  }
  // Without an anchor the pinch began off the map or is already over, so its later phases stop
  // here.
  if (!pinchAnchor_ || pane_.isWheelPanning()) return;
  const QPointF anchor = *pinchAnchor_;
  if (phase == PinchPhase::changed) {
    // The picture scaled about the anchor, the layers with it, until the map is drawn anew.
    pinchMagnification_ += delta;
    const double scale = MapZoomSteps::pinchScale(pinchMagnification_);
    // This origin keeps the anchor still on screen: with the anchor at x 100, scale 1.5 and a
    // region 400 wide, the picture starts at -50 and is 600 wide, and the anchor lies at -50 + 150
    // = 100 as before.
    const QRectF scaled(anchor.x() * (1.0 - scale), anchor.y() * (1.0 - scale), region.width() * scale,
                        region.height() * scale);
    placeMapLayers(scaled.toAlignedRect());
    return;
  }
  // Magnification and anchor are cleared before the exits below, so that a cancelled pinch leaves
  // nothing behind for the next one.
  const double magnification = std::exchange(pinchMagnification_, 0.0);
  pinchAnchor_.reset();
  const Rect shown = manager_.displayedDataBounds();
  const QPointF anchorData = pinchAnchorData_;
  // The layers fill the region again however the pinch ended; where no zoom follows, this alone
  // takes back the scaling.
  placeMapLayers(QRect(0, 0, region.width(), region.height()));
  const ChromatogramMap* stored = manager_.chromatogramMap();
  if (phase != PinchPhase::ended || magnification == 0.0 || !std::isfinite(magnification) || stored == nullptr) return;
  const MapZoomSteps::Window window = MapZoomSteps::pinched(
      shown, Point{anchorData.x(), anchorData.y()}, MapZoomSteps::pinchScale(magnification),
      smallestWindow(manager_.chromatogram(), anchorData.x()), stored->mzRange(), stored->timeRange());
  pushMapDataToMapDataStack();
  manager_.pushMapDataToMapDataStackOfLinkedMapViews();
  manager_.drawMapFromXToXFromYToY(window.fromX, window.toX, window.fromY, window.toY);
}

void MapDisplayZoomSteps::placeMapLayers(const QRect& geometry) {
  for (QWidget* layer : {static_cast<QWidget*>(pane_.viewOfMap()), static_cast<QWidget*>(pane_.viewOfMapInfo()),
                         static_cast<QWidget*>(pane_.viewOfMapSelection())})
    if (layer != nullptr) layer->setGeometry(geometry);
}

void MapDisplayZoomSteps::zoomXOut() {
  const ChromatogramMap* map = manager_.chromatogramMap();
  if (map == nullptr) return;
  const MapZoomSteps::Window window = MapZoomSteps::zoomedOut(manager_.displayedDataBounds(), map->mzRange(), map->timeRange());
  manager_.drawMapFromXToXFromYToY(window.fromX, window.toX, window.fromY, window.toY);
}

// Works on a copy and hands it back whole. The entries move one place back, from the end so that
// none is overwritten before it has moved, and the last drops out: A, B, C with present data P
// becomes P, A, B. The length never changes, and the stack must not be empty.
void MapDisplayZoomSteps::pushMapDataToMapDataStack() {
  auto stack = manager_.mapDataStack();
  std::move_backward(stack.begin(), stack.end() - 1, stack.end());
  stack.front() = manager_.mapData();
  manager_.setMapDataStack(std::move(stack));
}

void MapDisplayZoomSteps::zoomToPaneViewRect(const Rect& rect) {
  pushMapDataToMapDataStack();
  manager_.pushMapDataToMapDataStackOfLinkedMapViews();
  // Mapping two opposite corners is enough for a rectangle; which of them holds the smaller m/z or
  // time is left open here.
  const QTransform toData = pane_.viewOfMap()->viewToDataTransformation();
  const Point origin = pane_.coordinates().mapViewPointFromPaneView(Point{rect.x, rect.y});
  const Point opposite = pane_.coordinates().mapViewPointFromPaneView(Point{rect.maxX(), rect.maxY()});
  const QPointF first = toData.map(QPointF(origin.x, origin.y));
  const QPointF second = toData.map(QPointF(opposite.x, opposite.y));
  manager_.drawMapFromXToXFromYToY(first.x(), second.x(), first.y(), second.y());
}

void MapDisplayZoomSteps::restoreFormerView() {
  auto stack = manager_.mapDataStack();
  // A copy, because the entries are moved about below while its data and range are still needed.
  const ChromatogramMapDataDictionary former = stack.front();
  if (former == ChromatogramMapDataDictionary{} || !former.xyRange) {
    manager_.drawMap();
    return;
  }
  // An extraction still running belongs to the window being left, so it is stopped before the
  // former data are set.
  if (const std::shared_ptr<MapDataFilling>& running = manager_.currentDataExtractionOperation();
      running != nullptr && !running->isFinished() && !running->isCancelled())
    running->cancel();
  const Rect range{former.xyRange->x, former.xyRange->y, former.xyRange->width, former.xyRange->height};
  NotificationCenter::defaultCenter().post(
      std::string(MapView_DisplayManager::dataExtractionTermination), pane_.viewOfMap(),
      Value(Value::Dictionary{{std::string(MapView_DisplayManager::dataRangeOfInterestKey),
                               MapDataExtraction::valueOfDataRange(range)}}));
  manager_.setMapData(former);
  // The reverse of the push: A, B, C becomes B, C and an empty record. Once empty records reach
  // the front, the test at the top draws the map anew instead. The view being left is not saved,
  // so there is no step forward.
  std::move(stack.begin() + 1, stack.end(), stack.begin());
  stack.back() = {};
  manager_.setMapDataStack(std::move(stack));
  manager_.drawMapFromXToXFromYToY(range.x, range.maxX(), range.y, range.maxY());
}

}  // namespace tessivane
