// Map_Display - the staining slider on the touch strip, the zoom steps and the pinch of the map:
// the manager draws the map anew for each new data window rather than magnifying its picture.
#include <QtCore/QVariant>
#include <QtWidgets/QSlider>
#include <cmath>
#include <cstddef>
#include <utility>

#include "stored/Chromatogram.h"
#include "stored/ChromatogramMap.h"
#include "stored/Spectrum.h"
#include "stored/runs/ChromatogramTimeLookups.h"
#include "stored/runs/SpectrumTimeIndex.h"
#include "tessivane/displays/chromatogram/MapView.h"
#include "tessivane/displays/chromatogram/Map_Display.h"
#include "tessivane/displays/chromatogram/Map_DisplayManager.h"
#include "tessivane/displays/chromatogram/NormalizationSlider.h"
#include "tessivane/displays/chromatogram/rules/MapZoomSteps.h"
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
  // The resolution is taken at centreMz because the uncertainty is asked for at a given m/z.
  if (const Spectrum* first = firstSpectrum(*run)) smallest.width = first->xUncertaintyAtX(centreMz);
  const std::shared_ptr<const SpectrumTimeIndex> index = spectrumIndex(*run);
  // Relies on the index being in time order. For example, 101 times from 10 to 60 have 100 gaps,
  // which gives a height of 0.5. With a single time there is no gap to divide by, so the height
  // keeps its default.
  if (index->timeIndex.size() > 1)
    smallest.height = (index->timeIndex.back() - index->timeIndex.front()) / static_cast<double>(index->timeIndex.size() - 1);
  return smallest;
}

}  // namespace

// The base class builds the pane's group and the staining slider is added to it. The slider itself
// is made when its own identifier is asked for, with range and value copied from the map's slider;
// without a map view it keeps the values of the table.
std::optional<TouchBarItem> Map_Display::touchBarMakeItemForIdentifier(const TouchBar& bar, std::string_view identifier) {
  if (identifier == ids::displayPaneGroup) {
    std::optional<TouchBarItem> group = DisplayPane::touchBarMakeItemForIdentifier(bar, identifier);
    static constexpr std::string_view own[] = {ids::stainingLevel};
    if (group) appendOwnItems(*group, own);
    return group;
  }
  if (identifier == ids::stainingLevel) {
    std::optional<TouchBarItem> slider = ids::itemFromTable(identifier);
    const NormalizationSlider* staining = mapView_ != nullptr ? mapView_->normalizationSlider() : nullptr;
    if (slider && staining != nullptr) {
      slider->minimumValue = staining->doubleMinimum();
      slider->maximumValue = staining->doubleMaximum();
      slider->value = static_cast<float>(staining->doubleValue());
    }
    return slider;
  }
  return DisplayPane::touchBarMakeItemForIdentifier(bar, identifier);
}

void Map_Display::changeStainingLevel(QObject* sender) {
  if (qobject_cast<QSlider*>(sender) == nullptr || mapView_ == nullptr) return;
  NormalizationSlider* staining = mapView_->normalizationSlider();
  if (staining == nullptr) return;
  // The value travels in a property of the sender, not in the sender's integer position. Setting
  // it here does not run the map slider's completion callback, which belongs to a mouse release,
  // so the map has to be normalized explicitly.
  staining->setDoubleValue(static_cast<float>(sender->property(TouchStrip::sliderValueProperty).toDouble()));
  mapView_->normalizeMap();
}

// Changes both axes, not only x. The smallest window is taken at the middle of the shown m/z
// range: 400 with a width of 200 gives 500.
void Map_Display::zoomXIn(QObject* /*sender*/) {
  const Rect shown = manager_.displayedDataBounds();
  const MapZoomSteps::Window window =
      MapZoomSteps::zoomedIn(shown, smallestWindow(manager_.chromatogram(), shown.x + shown.width / 2.0));
  manager_.drawMapFromXToXFromYToY(window.fromX, window.toX, window.fromY, window.toY);
}

// A gesture that begins outside the map leaves no anchor, and its later phases are then ignored.
// While it changes, only the layers are stretched; when it ends, they are put back and the map is
// drawn once for the new window.
void Map_Display::pinch(PinchPhase phase, double delta, QPointF widgetPosition) {
  if (phase == PinchPhase::began) {
    pinchMagnification_ = 0.0;
    pinchAnchor_.reset();
    if (!mapDisplayRegion().contains(widgetPosition.toPoint()) || mapView_ == nullptr) return;
    pinchAnchor_ = widgetPosition - QPointF(mapRegion_->pos());
    // The data point under the pointer, in the map view's coordinates (y up) before it is scaled.
    pinchAnchorData_ = mapView_->viewToDataTransformation().map(QPointF(pinchAnchor_->x(), mapView_->height() - pinchAnchor_->y()));
    return;
  }
  if (!pinchAnchor_ || wheelPan_) return;
  const QPointF anchor = *pinchAnchor_;
  if (phase == PinchPhase::changed) {
    // The picture scaled about the anchor, the layers with it, until the map is drawn anew.
    pinchMagnification_ += delta;
    // The scale comes from the summed magnification and is applied to the region's full size each
    // time, so rounding does not build up. With the anchor at x 100 and a scale of 1.5, a 400 wide
    // layer runs from -50 to 550, and the anchor stays at -50 + 150 = 100.
    const double scale = MapZoomSteps::pinchScale(pinchMagnification_);
    const QRectF scaled(anchor.x() * (1.0 - scale), anchor.y() * (1.0 - scale), mapRegion_->width() * scale,
                        mapRegion_->height() * scale);
    for (QWidget* layer : {static_cast<QWidget*>(mapView_.data()), static_cast<QWidget*>(mapInfoView_.data()),
                           static_cast<QWidget*>(selectionView_.data())})
      if (layer != nullptr) layer->setGeometry(scaled.toAlignedRect());
    return;
  }
  // Taken and reset in one step, so the next gesture starts from zero whichever return is taken
  // below.
  const double magnification = std::exchange(pinchMagnification_, 0.0);
  pinchAnchor_.reset();
  const Rect shown = manager_.displayedDataBounds();
  const QPointF anchorData = pinchAnchorData_;
  // The layers go back to the full region before the test below, so a gesture that is cancelled or
  // changed nothing also leaves them in place.
  for (QWidget* layer : {static_cast<QWidget*>(mapView_.data()), static_cast<QWidget*>(mapInfoView_.data()),
                         static_cast<QWidget*>(selectionView_.data())})
    if (layer != nullptr) layer->setGeometry(0, 0, mapRegion_->width(), mapRegion_->height());
  const ChromatogramMap* map = manager_.chromatogramMap();
  if (phase != PinchPhase::ended || magnification == 0.0 || !std::isfinite(magnification) || map == nullptr) return;
  const MapZoomSteps::Window window = MapZoomSteps::pinched(
      shown, Point{anchorData.x(), anchorData.y()}, MapZoomSteps::pinchScale(magnification),
      smallestWindow(manager_.chromatogram(), anchorData.x()), map->mzRange(), map->timeRange());
  // Both pushes come before the draw, because drawing replaces the range of this map and, through
  // the links, that of the linked maps.
  pushMapDataToMapDataStack();
  manager_.pushMapDataToMapDataStackOfLinkedMapViews();
  manager_.drawMapFromXToXFromYToY(window.fromX, window.toX, window.fromY, window.toY);
}

// The map's full m/z and time ranges are passed along with the shown range, so without a map there
// is nothing to step out to.
void Map_Display::zoomXOut(QObject* /*sender*/) {
  const ChromatogramMap* map = manager_.chromatogramMap();
  if (map == nullptr) return;
  const MapZoomSteps::Window window = MapZoomSteps::zoomedOut(manager_.displayedDataBounds(), map->mzRange(), map->timeRange());
  manager_.drawMapFromXToXFromYToY(window.fromX, window.toX, window.fromY, window.toY);
}

}  // namespace tessivane
