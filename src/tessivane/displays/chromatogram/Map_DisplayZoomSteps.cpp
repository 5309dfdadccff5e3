// Map_Display - the staining slider on the touch strip and the zoom steps of the map: the manager
// draws the map anew for each new data window rather than magnifying its picture.
#include <QtCore/QVariant>
#include <QtWidgets/QSlider>
#include <cstddef>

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
  if (const Spectrum* first = firstSpectrum(*run)) smallest.width = first->xUncertaintyAtX(centreMz);
  const std::shared_ptr<const SpectrumTimeIndex> index = spectrumIndex(*run);
  if (index->timeIndex.size() > 1)
    smallest.height = (index->timeIndex.back() - index->timeIndex.front()) / static_cast<double>(index->timeIndex.size() - 1);
  return smallest;
}

}  // namespace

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
  staining->setDoubleValue(static_cast<float>(sender->property(TouchStrip::sliderValueProperty).toDouble()));
  mapView_->normalizeMap();
}

void Map_Display::zoomXIn(QObject* /*sender*/) {
  const Rect shown = manager_.displayedDataBounds();
  const MapZoomSteps::Window window =
      MapZoomSteps::zoomedIn(shown, smallestWindow(manager_.chromatogram(), shown.x + shown.width / 2.0));
  manager_.drawMapFromXToXFromYToY(window.fromX, window.toX, window.fromY, window.toY);
}

void Map_Display::zoomXOut(QObject* /*sender*/) {
  const ChromatogramMap* map = manager_.chromatogramMap();
  if (map == nullptr) return;
  const MapZoomSteps::Window window = MapZoomSteps::zoomedOut(manager_.displayedDataBounds(), map->mzRange(), map->timeRange());
  manager_.drawMapFromXToXFromYToY(window.fromX, window.toX, window.fromY, window.toY);
}

}  // namespace tessivane
