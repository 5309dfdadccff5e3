/*
 * Turns a drawn line or an arrow key on a map pane into a new range for the linked chromatogram or
 * spectrum pane, or for the map itself. A line is converted from pane to data coordinates and
 * shown at once, making the linked pane if need be. A plain arrow needs an existing link and
 * starts a hold gesture, whose steps move only the marker on the map and whose release updates the
 * linked pane. Option and Control arrows scroll the map directly, without a gesture.
 */
#include "tessivane/displays/chromatogram/MapDisplayWalking.h"

#include <QtCore/QPointer>
#include <QtGui/QKeyEvent>
#include <memory>
#include <optional>

#include "platform/core/Log.h"
#include "stored/Chromatogram.h"
#include "stored/ChromatogramSpectrum.h"
#include "stored/Spectrum.h"
#include "stored/runs/ChromatogramDerivedTraces.h"
#include "stored/runs/ChromatogramTimeLookups.h"
#include "tessivane/displays/LogCategory.h"
#include "tessivane/displays/chromatogram/ChromSpectrum_Display.h"
#include "tessivane/displays/chromatogram/LinkedPanes.h"
#include "tessivane/displays/chromatogram/MapDisplayCoordinates.h"
#include "tessivane/displays/chromatogram/MapInfo_DisplayManager.h"
#include "tessivane/displays/chromatogram/Map_Display.h"
#include "tessivane/displays/chromatogram/Map_DisplayManager.h"
#include "tessivane/displays/chromatogram/rules/MapDataGrid.h"
#include "tessivane/displays/chromatogram/rules/MzWindowWalk.h"
#include "tessivane/displays/framework/GestureTracker.h"
#include "tessivane/displays/framework/HoldToStepGesture.h"
#include "tessivane/displays/framework/Link.h"
#include "tessivane/displays/spectrum/RangeLineGesture.h"
#include "tessivane/displays/spectrum/Spectrum_Display.h"
#include "tessivane/displays/spectrum/Spectrum_DisplayManager.h"
#include "tessivane/drawing/DrawContainer.h"
#include "tessivane/ui/ModifierMap.h"

namespace tessivane {

MapDisplayWalking::MapDisplayWalking(Map_Display& pane, Map_DisplayManager& manager) : pane_(pane), manager_(manager) {}

std::unique_ptr<Gesture> MapDisplayWalking::rangeLineGesture() {
  DrawContainer* front = pane_.viewOfFrontSelection();
  if (manager_.chromatogram() == nullptr || front == nullptr) return nullptr;
  // The line is drawn in the front selection layer, which the gesture holds by reference, so
  // without that layer there can be no gesture. The closure goes through a QPointer because the
  // pane may be gone when the line ends.
  return std::make_unique<RangeLineGesture>(pane_, *front, RangeLineGesture::Lines::sidewaysOrUpright,
                                            [pane = QPointer<Map_Display>(&pane_)](const Rect& range, bool sideways) {
                                              if (pane) pane->walking().showChromatogramOrSpectrumFromPaneViewRect(range, sideways);
                                            });
}

void MapDisplayWalking::showChromatogramOrSpectrumFromPaneViewRect(const Rect& paneViewRange, bool sideways) {
  Chromatogram* run = manager_.chromatogram();
  if (run == nullptr) return;
  const MapDisplayCoordinates& coordinates = pane_.coordinates();
  // Two conversions are needed, pane view to map view and then map view to data. In the result x
  // and width are m/z, y and height are time.
  const Rect data = coordinates.dataRectFromMapView(coordinates.mapViewRectFromPaneView(paneViewRange));
  const ViewLinks& links = manager_.viewLinks();
  if (sideways) {
    ChromatogramSpectrum* placeholder = nullChromatogram(*run);
    ChromSpectrum_Display* target = nullptr;
    // A link that leads to a pane of another class stops the request with a warning; unlike the
    // sheets, this does not open a second pane beside it.
    if (const std::shared_ptr<Link> link = firstLinkOfKind(links, LinkKind::ChromMap)) {
      target = linkedPaneOfClass<ChromSpectrum_Display>(*link);
      if (target == nullptr) {
        logWarning(displaysLogCategory, "The map's chromatogram link leads to no chromatogram pane; nothing was shown.");
        return;
      }
      // The linked pane is given the run's empty trace first, so it is in the same state as a
      // newly made pane when the chromatogram is asked for below.
      target->displayChromatogramSpectrum(placeholder);
    } else {
      target = dynamic_cast<ChromSpectrum_Display*>(insertLinkedPaneBelow(pane_, placeholder, LinkKind::ChromMap));
    }
    // A sideways line stands for one time, so only the start of its time range goes along with the
    // two m/z ends.
    if (target != nullptr) target->displayChromatogramFromXToX(data.x, data.maxX(), static_cast<float>(data.y));
    return;
  }
  Spectrum* placeholder = nullSpectrum(*run);
  Spectrum_Display* target = nullptr;
  // Same course as for the chromatogram: reuse the linked pane after emptying it, stop at a link
  // to another class, and make a pane only when no link exists.
  if (const std::shared_ptr<Link> link = firstLinkOfKind(links, LinkKind::SpectrumMap)) {
    target = linkedPaneOfClass<Spectrum_Display>(*link);
    if (target == nullptr) {
      logWarning(displaysLogCategory, "The map's spectrum link leads to no spectrum pane; nothing was shown.");
      return;
    }
    target->displaySpectrum(placeholder);
  } else {
    target = dynamic_cast<Spectrum_Display*>(insertLinkedPaneBelow(pane_, placeholder, LinkKind::SpectrumMap));
  }
  // The m/z extent shown in the map goes along as start and length, not start and end: a map
  // showing 400 to 1200 passes 400 and 800.
  const Rect shown = manager_.displayedDataBounds();
  if (target != nullptr) target->displaySpectrumFromTimeToTime(data.y, data.maxY(), Interval{shown.x, shown.width});
}

// ---- Keys

void MapDisplayWalking::flagsChanged(LogicalModifiers modifiers, QPointF widgetPosition) {
  const bool overMap = pane_.mapDisplayRegion().contains(widgetPosition.toPoint());
  if (overMap && modifiers.option && modifiers.command) {
    if (manager_.chromatogram() != nullptr) pane_.setCursor(Qt::PointingHandCursor);
    return;
  }
  pane_.setCursor(overMap && modifiers.option ? Qt::CrossCursor : Qt::ArrowCursor);
}

bool MapDisplayWalking::keyDown(QKeyEvent& event) {
  const int key = event.key();
  const bool arrow = key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down;
  // The modifiers are taken from the tracker's event and not from the Qt event, so that keys and
  // gestures share one logical mapping. The same event later starts the hold gesture.
  const GestureEvent press = pane_.gestureTracker().keyEvent(event);
  const LogicalModifiers keys = press.modifiers;
  const bool plain = !keys.shift && !keys.control && !keys.option && !keys.command;
  // Shift or Command alone with an arrow is left to others, and the event is not accepted here.
  // Either of them together with Option or Control passes and has no further effect.
  if (!arrow || !(plain || keys.option || keys.control)) return false;
  event.accept();
  if (plain) {
    // Only plain arrows pass the press on, because only they start a gesture that lasts until the
    // key is released.
    if (key == Qt::Key_Left) actionForLeftArrowFunctionKey(press);
    if (key == Qt::Key_Right) actionForRightArrowFunctionKey(press);
    if (key == Qt::Key_Up) actionForUpArrowFunctionKey(press);
    if (key == Qt::Key_Down) actionForDownArrowFunctionKey(press);
  } else if (keys.option) {
    if (key == Qt::Key_Left) actionForAltLeftArrowFunctionKey();
    if (key == Qt::Key_Right) actionForAltRightArrowFunctionKey();
    if (key == Qt::Key_Up) actionForAltUpArrowFunctionKey();
    if (key == Qt::Key_Down) actionForAltDownArrowFunctionKey();
  } else {
    if (key == Qt::Key_Left) actionForControlLeftArrowFunctionKey();
    if (key == Qt::Key_Right) actionForControlRightArrowFunctionKey();
    if (key == Qt::Key_Up) actionForControlUpArrowFunctionKey();
    if (key == Qt::Key_Down) actionForControlDownArrowFunctionKey();
  }
  return true;
}

void MapDisplayWalking::actionForLeftArrowFunctionKey(const GestureEvent& press) { walkChromatogramWindow(false, press); }
void MapDisplayWalking::actionForRightArrowFunctionKey(const GestureEvent& press) { walkChromatogramWindow(true, press); }
void MapDisplayWalking::actionForUpArrowFunctionKey(const GestureEvent& press) { walkLinkedSpectrum(true, press); }
void MapDisplayWalking::actionForDownArrowFunctionKey(const GestureEvent& press) { walkLinkedSpectrum(false, press); }
void MapDisplayWalking::actionForAltLeftArrowFunctionKey() { scrollMap(MapScrollDirection::left, mapSlideFraction); }
void MapDisplayWalking::actionForAltRightArrowFunctionKey() { scrollMap(MapScrollDirection::right, mapSlideFraction); }
void MapDisplayWalking::actionForAltUpArrowFunctionKey() { scrollMap(MapScrollDirection::up, mapSlideFraction); }
void MapDisplayWalking::actionForAltDownArrowFunctionKey() { scrollMap(MapScrollDirection::down, mapSlideFraction); }
void MapDisplayWalking::actionForControlLeftArrowFunctionKey() { scrollMap(MapScrollDirection::left, mapShiftFraction); }
void MapDisplayWalking::actionForControlRightArrowFunctionKey() { scrollMap(MapScrollDirection::right, mapShiftFraction); }
void MapDisplayWalking::actionForControlUpArrowFunctionKey() { scrollMap(MapScrollDirection::up, mapShiftFraction); }
void MapDisplayWalking::actionForControlDownArrowFunctionKey() { scrollMap(MapScrollDirection::down, mapShiftFraction); }

// While the key is held the map's band walks; the chromatogram pane is asked once, at the release.
void MapDisplayWalking::walkChromatogramWindow(bool higher, const GestureEvent& press) {
  const std::shared_ptr<Link> link = firstLinkOfKind(manager_.viewLinks(), LinkKind::ChromMap);
  if (link == nullptr) return;
  auto* chromatogramPane = linkedPaneOfClass<ChromSpectrum_Display>(*link);
  // The walk needs a window to start from, so a missing pane or a pane without a trace leaves the
  // key without effect.
  ChromatogramSpectrum* trace = chromatogramPane != nullptr ? chromatogramPane->shownTrace() : nullptr;
  if (trace == nullptr) return;
  const std::optional<MapRect> range = manager_.mapData().xyRange;
  const Rect mzRange = range ? rectOfMapRect(*range) : Rect{};
  // The trace's window is stored in single precision.
  const double start = static_cast<float>(trace->startX2().value_or(0.0));
  const double end = static_cast<float>(trace->endX2().value_or(0.0));
  // Shared by the two closures below: the steps move this one walk, and the release reads where it
  // ended. The range of the map's data gives the limits of the walk.
  auto walk = std::make_shared<MzWindowWalk>(start, end, mzRange.x, mzRange.maxX(),
                                             higher ? MzWindowWalk::Direction::higher : MzWindowWalk::Direction::lower);
  // Held weakly so that the gesture does not keep a link alive that is cut while the key is down;
  // the marker is then no longer drawn.
  const std::weak_ptr<Link> walkedLink = link;
  const auto step = [walk, walkedLink, pane = QPointer<Map_Display>(&pane_)](int stride) {
    const std::optional<Interval> marker = walk->step(stride);
    const std::shared_ptr<Link> shownLink = walkedLink.lock();
    if (marker && shownLink && pane)
      pane->mapDisplayManager().infoDisplayManager().drawMapLinkMarkerForChromatogramOfInterval(*marker, *shownLink);
  };
  const auto released = [walk, target = QPointer<ChromSpectrum_Display>(chromatogramPane)] {
    // Without a window to commit the pane is not asked, so its trace stays as it was. The empty
    // last argument says that no time goes with the request, unlike the one made by a drawn line.
    const std::optional<Interval> window = walk->committedWindow();
    if (window && target) target->displayChromatogramFromXToX(window->location, window->end(), std::nullopt);
  };
  pane_.gestureTracker().begin(std::make_unique<HoldToStepGesture>(step, released), press);
}

// While the key is held the map's spectrum marker walks; the spectrum pane shows the spectrum
// reached at the release. A walk past the first or last spectrum changes nothing.
void MapDisplayWalking::walkLinkedSpectrum(bool forward, const GestureEvent& press) {
  const std::shared_ptr<Link> link = firstLinkOfKind(manager_.viewLinks(), LinkKind::SpectrumMap);
  if (link == nullptr) return;
  auto* spectrumPane = linkedPaneOfClass<Spectrum_Display>(*link);
  auto* paneManager = spectrumPane != nullptr ? dynamic_cast<Spectrum_DisplayManager*>(spectrumPane->displayManager()) : nullptr;
  // Something shown that is not a Spectrum, or one that belongs to no run, has no neighbours to
  // walk to, so the key does nothing.
  auto* shown = paneManager != nullptr ? dynamic_cast<Spectrum*>(paneManager->spectrum()) : nullptr;
  Chromatogram* run = shown != nullptr ? shown->chromatogram() : nullptr;
  if (run == nullptr) return;
  // State shared by the steps and the release: current moves along the run, while shown stays
  // fixed so that the release can tell whether the walk led anywhere.
  struct Walk {
    bool forward = true;
    Spectrum* shown = nullptr;
    Spectrum* current = nullptr;
    Spectrum* neighbour(Spectrum* spectrum) const { return forward ? spectrum->nextSpectrum() : spectrum->formerSpectrum(); }
  };
  // The walk starts from the run's spectrum found at the start time of the shown one, not from the
  // shown object itself. A missing time counts as 0.
  auto walk = std::make_shared<Walk>(Walk{forward, shown, spectrumAtTimePoint(*run, shown->startX2().value_or(0.0))});
  // The first neighbour is taken here, before the gesture asks for a stride. At the end of the run
  // there is none, and current stays where it is.
  if (walk->current != nullptr && walk->neighbour(walk->current) != nullptr) walk->current = walk->neighbour(walk->current);
  const std::weak_ptr<Link> walkedLink = link;
  const auto step = [walk, walkedLink, pane = QPointer<Map_Display>(&pane_)](int stride) {
    // Once current is null it stays null, because the loop then no longer runs. With two spectra
    // left and a stride of 3, the third move leaves the run and the release shows nothing.
    for (int i = 0; i < stride && walk->current != nullptr; ++i) walk->current = walk->neighbour(walk->current);
    const std::shared_ptr<Link> shownLink = walkedLink.lock();
    if (walk->current != nullptr && shownLink && pane)
      pane->mapDisplayManager().infoDisplayManager().drawMapLinkMarkerForSpectrum(walk->current, *shownLink);
  };
  const auto released = [walk, walkedLink, pane = QPointer<Map_Display>(&pane_), target = QPointer<Spectrum_Display>(spectrumPane)] {
    // Also ends a walk that came back to, or never left, the shown spectrum, which spares the pane
    // a needless reload.
    if (walk->current == nullptr || walk->current == walk->shown || !target) return;
    target->displaySpectrum(walk->current);
    const std::shared_ptr<Link> shownLink = walkedLink.lock();
    if (shownLink && pane) pane->mapDisplayManager().infoDisplayManager().drawMapLinkMarkerForSpectrum(walk->current, *shownLink);
  };
  pane_.gestureTracker().begin(std::make_unique<HoldToStepGesture>(step, released), press);
}

void MapDisplayWalking::scrollMap(MapScrollDirection direction, double fraction) {
  Chromatogram* run = manager_.chromatogram();
  Spectrum* first = run != nullptr ? firstSpectrum(*run) : nullptr;
  const Rect shown = manager_.displayedDataBounds();
  // The first spectrum supplies the limits and the shown bounds the extent to scroll by; without
  // either there is nothing to compute.
  if (first == nullptr || isZeroRect(shown)) return;
  // A missing m/z end falls back to the edge now shown, so the map cannot scroll beyond that edge.
  // Time runs from the first spectrum to the end of the run's time span.
  const MapScrollLimits limits{.mzLow = first->startX().value_or(shown.x),
                               .mzHigh = first->endX().value_or(shown.maxX()),
                               .timeLow = first->startX2().value_or(0.0),
                               .timeHigh = run->timeSpan().end()};
  // The step is a share of what is shown: at 3 %, a map of m/z 400 to 1200 moves by 24, to 424 to
  // 1224 when going right, provided the limits allow it.
  const Rect moved = scrolledMapBounds(shown, direction, fraction, limits);
  manager_.drawMapFromXToXFromYToY(moved.x, moved.maxX(), moved.y, moved.maxY());
}

}  // namespace tessivane
