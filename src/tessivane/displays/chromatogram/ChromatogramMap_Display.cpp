/*
 * Lays the maps of other runs over a run's own map. A group drop, or overlays read back with the
 * pane, end in the same steps: the overlay joins the display manager's list, is shown in the map
 * view, is observed for its first map data and is drawn over the range now displayed. That data,
 * once it arrives, starts the overlay's zoom history and completes its staining range. The manager
 * owns the list of overlays, while the pane holds the colour stack, the pending observations and
 * the controls for the topmost overlay. Mouse, drop and action handlers do the overlays' share and
 * leave the rest to Map_Display.
 */
#include "tessivane/displays/chromatogram/ChromatogramMap_Display.h"

#include <algorithm>
#include <cmath>

#include <QtCore/QMimeData>
#include <QtCore/QPointer>
#include <QtGui/QHelpEvent>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QToolTip>

#include "platform/core/Log.h"
#include "platform/core/UndoManager.h"
#include "platform/settings/UserDefaults.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/Chromatogram.h"
#include "stored/ChromatogramGroup.h"
#include "stored/ChromatogramMap.h"
#include "stored/groups/ChromatogramTimeTransformator.h"
#include "tessivane/displays/LogCategory.h"
#include "tessivane/displays/chromatogram/ChromatogramGroupDragPayload.h"
#include "tessivane/displays/chromatogram/ChromatogramMapRuvXMLExport.h"
#include "tessivane/displays/chromatogram/ChromatogramMapScriptCommands.h"
#include "tessivane/displays/chromatogram/ChromatogramMap_DisplayManager.h"
#include "tessivane/displays/chromatogram/MapDisplayLabels.h"
#include "tessivane/displays/chromatogram/MapOverlayControls.h"
#include "tessivane/displays/chromatogram/MapView.h"
#include "tessivane/displays/chromatogram/NormalizationSlider.h"
#include "tessivane/displays/chromatogram/rules/OverlayControlsLayout.h"
#include "tessivane/displays/framework/Gesture.h"
#include "tessivane/displays/framework/PaneDropRouting.h"
#include "tessivane/displays/framework/StoredObjectURI.h"
#include "tessivane/displays/graph/MapLabel.h"
#include "tessivane/drawing/ColorManager.h"
#include "tessivane/drawing/DrawContainer.h"
#include "tessivane/drawing/DrawPrimitive.h"
#include "tessivane/ui/DragInfo.h"
#include "tessivane/ui/ModifierMap.h"
#include "tessivane/ui/NamedColors.h"
#include "tessivane/ui/PasteboardType.h"

namespace tessivane {

namespace {

// A string_view need not end in a null character, so its length is passed along.
QString fromView(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// The colour as four bytes, red, green, blue, alpha, each component times 255 rounded.
PixelColor pixelColorOfOverlay(const QColor& colour) {
  const QColor rgb = colour.toRgb();
  // Halves round away from zero: a component of 0.5 gives 127.5 and so 128, and 1.0 gives 255, the
  // largest value the mask leaves whole.
  const auto byte = [](double component) { return static_cast<std::uint8_t>(std::lround(component * 255.0) & 0xff); };
  return PixelColor{byte(rgb.redF()), byte(rgb.greenF()), byte(rgb.blueF()), byte(rgb.alphaF())};
}

// An entry equal to a default-constructed one counts as empty. The overlay histories use this to
// tell an unused slot from a saved step.
bool isEmptyMapDataEntry(const ChromatogramMapDataDictionary& entry) { return entry == ChromatogramMapDataDictionary{}; }

// The runs of a group a drag carries, and the group, when it resolves in the main context.
struct DraggedGroupRuns {
  // Not null in a result of draggedGroupRuns, which returns nothing when the group does not
  // resolve, so callers use it without a check.
  ChromatogramGroup* group = nullptr;
  // Still unresolved here; performDragOperation looks each one up and drops those that do not lead
  // to a run.
  std::vector<std::string> chromatogramURIs;
};

// Only drags of this application count: another program could name any object of the store.
std::optional<DraggedGroupRuns> draggedGroupRuns(const PaneEnvironment& environment, const DragInfo& info) {
  const QString type = pasteboardType(ChromatogramGroupDragPayload::pasteboardTypeName);
  if (info.mimeData == nullptr || !info.mimeData->hasFormat(type)) return std::nullopt;
  // A drag without a source pane comes from outside this application. It is turned down before its
  // payload is read.
  if (info.sourcePane == nullptr) {
    logInfo(displaysLogCategory, "Runs of a group dragged from another program are not laid over the map.");
    return std::nullopt;
  }
  std::optional<ChromatogramGroupDragPayload> payload = ChromatogramGroupDragPayload::fromDrag(info);
  if (!payload) return std::nullopt;
  auto* group = dynamic_cast<ChromatogramGroup*>(environment.objectOfURI(payload->chromatogramGroupURI));
  if (group == nullptr) return std::nullopt;
  return DraggedGroupRuns{group, std::move(payload->chromatogramURIs)};
}

}  // namespace

// The map view must already exist, since it is used here without a null check.
ChromatogramMap_Display::ChromatogramMap_Display(ChromatogramMap_DisplayManager& manager, DelayedTaskScheduler& scheduler)
    : Map_Display(manager, scheduler),
      manager_(manager),
      ruvXMLExport_(std::make_unique<ChromatogramMapRuvXMLExport>(*this)),
      scriptCommands_(std::make_unique<ChromatogramMapScriptCommands>(*this, manager)) {
  paneControls().setToolTipForViewDisplacer(QStringLiteral("Mouse actions:\n  Drag: Moves the view to another location\n  ") +
                             ModifierMap::keyNameOfOption() + QStringLiteral(" Drag: Copies map and chromatogram"));
  // Filled before any overlay can ask for a colour; later resets start the sequence over.
  resetColorStack();
  setAcceptDrops(true);
  MapView* map = viewOfMap();
  map->installEventFilter(this);
  // Kept for comparing addresses in eventFilter; releaseMapView clears it when the view goes.
  filteredMapView_ = map;
  // The run's staining controls re-colour its map alone; once released, the overlays come back.
  if (NormalizationSlider* slider = map->normalizationSlider()) slider->setCompletionBlock([this] { recomposeMapImage(); });
  // The fields have no release: they compose the overlays back at once (after the map's own action).
  for (QLineEdit* field : {map->upperNormalizationField(), map->lowerNormalizationField()})
    if (field != nullptr) connect(field, &QLineEdit::editingFinished, this, [this] { recomposeMapImage(); });
  // Called for its side effect, setting the pane's assistant rows; the returned list is not
  // needed. Inside a constructor the call reaches this class's version, not one of a derived
  // class.
  generateAssistantInfoText();
}

ChromatogramMap_Display::~ChromatogramMap_Display() {
  // The observations and the controls hold callbacks that capture this pane, so both go first,
  // while all other members are still alive.
  firstMapDataObservations_.clear();
  overlayControls_.reset();
}

Chromatogram* ChromatogramMap_Display::dataObject() const { return manager_.chromatogram(); }

CreationInfo ChromatogramMap_Display::creationInfo() const {
  return CreationInfo{.dataObject = RepresentedObject{.storedObject = dataObject()}, .context = {}};
}

QString ChromatogramMap_Display::toolTipAt(QPointF widgetPosition) const {
  if (!UserDefaults::standard().boolForKey("displayInfoMessages")) return {};
  MapView* map = viewOfMap();
  if (map == nullptr) return {};
  const auto frameInPane = [this](const QWidget* widget) {
    // Frames are translated into the pane's coordinates, those of the position asked about. A
    // missing or hidden widget yields an empty rectangle.
    return widget != nullptr && widget->isVisible() ? QRectF(widget->mapTo(this, QPoint(0, 0)), QSizeF(widget->size())) : QRectF();
  };
  const auto hits = [&widgetPosition](const QRectF& frame) {
    return rectContainsPoint(Rect{frame.x(), frame.y(), frame.width(), frame.height()},
                             Point{widgetPosition.x(), widgetPosition.y()});
  };
  // The slider and the fields are tested before the map, so a point that lies in both a control
  // and the map gets the control's tip.
  if (hits(frameInPane(map->normalizationSlider())))
    return QString::fromStdString(composeInfoTextForRegion("Staining Slider"));
  if (hits(frameInPane(map->upperNormalizationField()))) return fromView(upperFieldToolTip);
  if (hits(frameInPane(map->lowerNormalizationField()))) return fromView(lowerFieldToolTip);
  if (hits(frameInPane(map))) return QString::fromStdString(composeInfoTextForRegion("Map"));
  return {};
}

bool ChromatogramMap_Display::event(QEvent* event) {
  // Other drags go on to the map pane's own drops and to the widgets around the pane (moving panes
  // in their grid).
  const PaneDropHandlers groupDrops{
      .offersPaneType = [](const DragInfo& info) { return offersType(info, ChromatogramGroupDragPayload::pasteboardTypeName); },
      .draggingEntered = [this](const DragInfo& info) { return draggingEntered(info); },
      .performDragOperation = [this](const DragInfo& info) { return performDragOperation(info); },
      .concludeDragOperation = {},
  };
  // Group drags are offered here first; an event that is not taken runs on through the checks
  // below to Map_Display.
  if (routePaneDragEvent(*event, *this, groupDrops)) return true;
  // Qt sends ParentChange after the parent has been replaced, so the binding sees the new parent.
  // The event is still passed on afterwards.
  if (event->type() == QEvent::ParentChange) bindOverlayControlsForWindow();
  if (event->type() == QEvent::Show) recomposeMapImage();
  if (event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    DrawContainer* controls = paneControls().view();
    // Over the pane controls the tool tip event falls through to Map_Display instead of being
    // answered with a tip of the map.
    const bool overControls = controls != nullptr && controls->geometry().contains(help->pos());
    if (!overControls) {
      const QString tip = toolTipAt(help->pos());
      // An empty tip also takes away one still showing from the previous position.
      if (tip.isEmpty()) {
        QToolTip::hideText();
      } else {
        QToolTip::showText(help->globalPos(), tip, this);
      }
      return true;
    }
  }
  return Map_Display::event(event);
}

}  // namespace tessivane

namespace tessivane {

// ---- Overlays

void ChromatogramMap_Display::resetColorStack() { overlayColorStack_ = ColorManager(UserDefaults::standard()).colorStack(); }

QColor ChromatogramMap_Display::colorFromStack() {
  // An empty stack is refilled from the user defaults, so colours repeat after one round. Should
  // the refilled stack yield none, the overlay becomes black.
  if (overlayColorStack_.empty()) resetColorStack();
  const QColor* taken = takeColourFromStack(overlayColorStack_);
  return taken != nullptr ? *taken : QColor(Qt::black);
}

void ChromatogramMap_Display::drawOverlayOverPaneRange(MapView_DisplayManager& overlay) {
  // The overlay takes over the pane's current range: bounds with x 400, width 800, y 10 and height
  // 50 draw it from 400 to 1200 and from 10 to 60.
  const Rect shown = manager_.displayedDataBounds();
  overlay.drawMapFromXToXFromYToY(shown.x, shown.maxX(), shown.y, shown.maxY());
}

void ChromatogramMap_Display::observeFirstMapData(MapView_DisplayManager& overlay) {
  ChromatogramMap* map = overlay.chromatogramMap();
  if (map == nullptr) return;
  const MapView_DisplayManager* key = &overlay;
  // Keyed by the overlay's address, so observing the same overlay again replaces the former
  // subscription. The handle turns null if the overlay is destroyed before its data arrives.
  firstMapDataObservations_[key] = map->observe(
      std::string(ChromatogramMap::Keys::mapData), [this, key, handle = QPointer<MapView_DisplayManager>(&overlay)](const Change&) {
        if (handle) {
          const ChromatogramMapDataDictionary first = handle->mapData();
          if (!isEmptyMapDataEntry(first)) {
            auto stack = handle->mapDataStack();
            // Shifts the history one slot back to free the front: slots A, B, C become first, A,
            // B, and C drops out.
            std::move_backward(stack.begin(), stack.end() - 1, stack.end());
            stack.front() = first;
            handle->setMapDataStack(std::move(stack));
          }
          // The map takes its intensities from the new data only after telling of it.
          QMetaObject::invokeMethod(
              this, [handle] { if (handle) fillMissingStainingRange(*handle); }, Qt::QueuedConnection);
        }
        // One change ends the observation; later map data enters the history through
        // pushOverlayMapData.
        firstMapDataObservations_.erase(key);
      });
}

void ChromatogramMap_Display::addOverlayMapsWithChromatograms(const std::vector<Chromatogram*>& chromatograms) {
  ChromatogramMap* paneMap = manager_.chromatogramMap();
  Chromatogram* base = manager_.chromatogram();
  ChromatogramGroup* group = paneMap != nullptr ? paneMap->chromatogramGroup() : nullptr;
  for (Chromatogram* run : chromatograms) {
    // The pane's own run is already the base map, so a dropped group that contains it does not lay
    // it over itself.
    if (run == nullptr || run == base) continue;
    auto overlay = makeManager<MapView_DisplayManager>(manager_.environment(),
                                                       std::string(MapView_DisplayManager::mapViewNib), run);
    if (ChromatogramMap* map = overlay->chromatogramMap()) {
      // Group and time alignment are set before the overlay is drawn, so the first drawing already
      // uses the base run's time. Without a group the overlay gets no transformator here.
      map->setChromatogramGroup(group);
      if (group != nullptr) map->setTimeTransformator(std::make_unique<ChromatogramTimeTransformator>(group, base, run));
    }
    overlay->setIsOverlay(true);
    overlay->setBasicMapColor(pixelColorOfOverlay(colorFromStack()));
    manager_.addOverlay(overlay);
    overlay->showInMapView(viewOfMap());
    // Observed before the drawing below, which can bring the first data; the other way round that
    // change could be missed.
    observeFirstMapData(*overlay);
    drawOverlayOverPaneRange(*overlay);
    if (ChromatogramMap* map = overlay->chromatogramMap()) {
      // A run without intensities yet gets 0 for both bounds, which fillMissingStainingRange takes
      // as missing and replaces after the first map data.
      overlay->setUpperNormRangeValue(map->intensityMax().value_or(0.0f));
      overlay->setLowerNormRangeValue(map->intensityMin().value_or(0.0f));
    }
  }
  overlaysChanged();
}

void ChromatogramMap_Display::fillMissingStainingRange(MapView_DisplayManager& overlay) {
  ChromatogramMap* map = overlay.chromatogramMap();
  if (map == nullptr) return;
  // Each bound is judged alone: with an upper value of 1e6 and a lower value of 0, the upper stays
  // and the lower comes from the map's minimum. If the map has no intensity either, the bound
  // stays 0 and can be filled by a later call.
  if (overlay.upperNormRangeValue().value_or(0.0) == 0.0) overlay.setUpperNormRangeValue(map->intensityMax().value_or(0.0f));
  if (overlay.lowerNormRangeValue().value_or(0.0) == 0.0) overlay.setLowerNormRangeValue(map->intensityMin().value_or(0.0f));
}

void ChromatogramMap_Display::addOverlayMapsWithOverlayDisplayManagers(
    const std::vector<std::shared_ptr<MapView_DisplayManager>>& overlays) {
  for (const std::shared_ptr<MapView_DisplayManager>& overlay : overlays) {
    if (overlay == nullptr) continue;
    manager_.addOverlay(overlay);
    overlay->showInMapView(viewOfMap());
    observeFirstMapData(*overlay);
    drawOverlayOverPaneRange(*overlay);
    // Fills gaps instead of setting both bounds, so a staining range that came with the overlay is
    // kept.
    fillMissingStainingRange(*overlay);
  }
  overlaysChanged();
}

void ChromatogramMap_Display::removeOverlayMap(MapView_DisplayManager* overlay) {
  if (overlay == nullptr) return;
  const auto& overlays = manager_.overlays();
  // The pointer is compared with the list and not dereferenced, so an overlay that is no longer
  // listed is ignored.
  const bool present = std::any_of(overlays.begin(), overlays.end(), [overlay](const auto& each) { return each.get() == overlay; });
  if (!present) return;
  // Removing the last overlay takes the full path, which also detaches the run group and restarts
  // the colours.
  if (overlays.size() == 1) {
    removeAllOverlayMapsWithDisplay(true);
    return;
  }
  // Dropped before the overlay leaves the list, since removal can release the manager whose
  // address is the key.
  firstMapDataObservations_.erase(overlay);
  manager_.removeOverlay(overlay);
  manager_.redrawMap();
}

void ChromatogramMap_Display::removeAllOverlayMapsWithDisplay(bool redraw) {
  if (manager_.overlays().empty()) return;
  firstMapDataObservations_.clear();
  // A copy, because removeOverlay changes the manager's list during the loop. It also keeps the
  // overlays alive until the method ends.
  const std::vector<std::shared_ptr<MapView_DisplayManager>> overlays = manager_.overlays();
  for (const std::shared_ptr<MapView_DisplayManager>& overlay : overlays) manager_.removeOverlay(overlay.get());
  // With the group cleared, the next drop may come from a different group without being taken for
  // a replacement.
  if (ChromatogramMap* paneMap = manager_.chromatogramMap()) paneMap->setChromatogramGroup(nullptr);
  // performDragOperation passes false, as the overlays it adds next are drawn anyway.
  if (redraw) manager_.redrawMap();
  resetColorStack();
}

void ChromatogramMap_Display::releaseMapView() {
  if (MapView* map = viewOfMap()) map->removeEventFilter(this);
  filteredMapView_ = nullptr;
  overlayControls_.reset();
}

void ChromatogramMap_Display::bindOverlayControlsForWindow() {
  if (overlayControls_ == nullptr) return;
  // Having a parent widget stands for being in a window; without one the controls are bound to
  // nullptr.
  overlayControls_->bind(parentWidget() != nullptr ? manager_.topmostOverlay() : nullptr);
}

void ChromatogramMap_Display::chooseNewMapToOverlay(MapView_DisplayManager* overlay) {
  // The order matters: recomposeMapImage starts from the topmost overlay, which must already be
  // the chosen one.
  manager_.moveOverlayToTop(overlay);
  recomposeMapImage();
}

void ChromatogramMap_Display::recomposeMapImage() {
  if (MapView_DisplayManager* topmost = manager_.topmostOverlay()) manager_.newImageFromSource(*topmost, false);
}

void ChromatogramMap_Display::overlaysChanged() {
  const auto& overlays = manager_.overlays();
  // Checked before the map view, so the controls are dropped even when there is no view any more.
  if (overlays.empty()) {
    overlayControls_.reset();
    return;
  }
  MapView* map = viewOfMap();
  if (map == nullptr) return;
  // Made for the first overlay and then reused; later changes replace the menu and, where needed,
  // the binding.
  if (overlayControls_ == nullptr) {
    overlayControls_ = std::make_unique<MapOverlayControls>(
        *map, MapOverlayControls::Actions{.transparencyChanged = [this] { recomposeMapImage(); },
                                          .overlayChosen = [this](MapView_DisplayManager* chosen) {
                                            chooseNewMapToOverlay(chosen);
                                          }});
  }
  std::vector<MapView_DisplayManager*> topmostFirst;
  // The manager's list ends with the topmost overlay, so it is read backwards: A, B, C gives the
  // menu C, B, A.
  for (auto each = overlays.rbegin(); each != overlays.rend(); ++each) topmostFirst.push_back(each->get());
  overlayControls_->setMenuOverlays(topmostFirst);
  // Bound anew only when the topmost overlay differs, so adding or removing one further down
  // leaves the binding alone.
  if (overlayControls_->boundOverlay() != topmostFirst.front()) overlayControls_->bind(topmostFirst.front());
}

// ---- The group drop

std::uint32_t ChromatogramMap_Display::draggingEntered(const DragInfo& info) {
  const std::optional<DraggedGroupRuns> dragged = draggedGroupRuns(paneEnvironment(), info);
  // The whole group is searched, not just the dragged runs: dragging B and C out of a group of A,
  // B and C is accepted by the pane of A.
  const std::vector<Chromatogram*> runs = dragged ? dragged->group->chromatograms() : std::vector<Chromatogram*>{};
  const Chromatogram* own = manager_.chromatogram();
  if (own != nullptr && std::find(runs.begin(), runs.end(), own) != runs.end()) {
    displayPopoverInfoWith(fromView(overlayingDropInfo));
    return DragOperation::link;
  }
  closePopover();
  return DragOperation::none;
}

bool ChromatogramMap_Display::performDragOperation(const DragInfo& info) {
  closePopover();
  // The map pane's own drops go first; a drop it handles does not reach the overlay code.
  if (Map_Display::performDragOperation(info)) return true;
  const std::optional<DraggedGroupRuns> dragged = draggedGroupRuns(paneEnvironment(), info);
  if (!dragged) return false;
  ChromatogramGroup* group = dragged->group;
  std::vector<Chromatogram*> runs;
  for (const std::string& uri : dragged->chromatogramURIs)
    if (auto* run = dynamic_cast<Chromatogram*>(paneEnvironment().objectOfURI(uri))) runs.push_back(run);
  // The drop counts as handled although no run resolved; the overlays and the group stay as they
  // were.
  if (runs.empty()) return true;
  ChromatogramMap* paneMap = manager_.chromatogramMap();
  // Runs are aligned through one group, so overlays of another group must go first. Overlays of
  // the same group stay, and the new ones are added on top.
  if (paneMap != nullptr && paneMap->chromatogramGroup() != nullptr && paneMap->chromatogramGroup() != group)
    removeAllOverlayMapsWithDisplay(false);
  // Set after the removal, which clears the group, and before the overlays are added, which read
  // it from the pane's map for their alignment.
  if (paneMap != nullptr) paneMap->setChromatogramGroup(group);
  addOverlayMapsWithChromatograms(runs);
  return true;
}

ManagedObject* ChromatogramMap_Display::exportedObject() const { return dataObject(); }

void ChromatogramMap_Display::performAction(std::string_view selector, QObject* sender) {
  if (selector == exportAsXMLSelector) {
    ruvXMLExport_->exportChromatogramAsRuvXML();
    return;
  }
  // Without an overlay, Cut goes on to the map pane's own handling.
  if (selector == cutSelector && manager_.topmostOverlay() != nullptr) {
    removeOverlayMap(manager_.topmostOverlay());
    return;
  }
  Map_Display::performAction(selector, sender);
}

bool ChromatogramMap_Display::eventFilter(QObject* watched, QEvent* event) {
  // Compared by address only: the map view may be in its destructor, sending its last events.
  if (overlayControls_ != nullptr && watched == filteredMapView_) {
    switch (event->type()) {
      case QEvent::MouseMove: {
        const QPointF at = static_cast<QMouseEvent*>(event)->position();
        // The event position is in the map view's coordinates, the frame in which the strip is
        // tested.
        overlayControls_->setPointerOverStrip(rectContainsPoint(overlayControls_->revealingStrip(), Point{at.x(), at.y()}));
        break;
      }
      case QEvent::Leave:
        overlayControls_->setPointerOverStrip(false);
        break;
      case QEvent::Resize:
        overlayControls_->layout();
        break;
      default:
        break;
    }
  }
  // The overlay controls merely watch these events; whether one is consumed is left to
  // Map_Display.
  return Map_Display::eventFilter(watched, event);
}

// ---- The overlays' history of map data

void ChromatogramMap_Display::pushOverlayMapData() {
  for (const std::shared_ptr<MapView_DisplayManager>& overlay : manager_.overlays()) {
    auto stack = overlay->mapDataStack();
    // Makes room at the front while the length stays fixed: A, B, C becomes current, A, B, and the
    // oldest step is lost.
    std::move_backward(stack.begin(), stack.end() - 1, stack.end());
    stack.front() = overlay->mapData();
    overlay->setMapDataStack(std::move(stack));
  }
}

void ChromatogramMap_Display::popOverlayMapData() {
  const std::vector<std::shared_ptr<MapView_DisplayManager>> overlays = manager_.overlays();
  for (const std::shared_ptr<MapView_DisplayManager>& overlay : overlays) {
    auto stack = overlay->mapDataStack();
    // An empty front slot means there is no step left, so this overlay keeps its present data
    // while others may still go back.
    if (isEmptyMapDataEntry(stack.front())) continue;
    const ChromatogramMapDataDictionary former = stack.front();
    // The reverse of the push: with A, B and an empty slot, A becomes the current data and the
    // history is left as B, empty, empty. A was copied above because this shift overwrites it.
    std::move(stack.begin() + 1, stack.end(), stack.begin());
    stack.back() = {};
    // The shortened history is stored before the data is set, so code reacting to the new data
    // finds the two in step.
    overlay->setMapDataStack(std::move(stack));
    overlay->setMapData(former);
  }
}

void ChromatogramMap_Display::actionMouseDownInMapRegion_DoubleClick(const GestureEvent& press) {
  popOverlayMapData();
  Map_Display::actionMouseDownInMapRegion_DoubleClick(press);
}

std::unique_ptr<Gesture> ChromatogramMap_Display::actionMouseDownInMapRegion_Alt(const GestureEvent& press) {
  // Saved at the press, before the map pane begins its gesture, so the history receives the data
  // from before the zoom.
  pushOverlayMapData();
  return Map_Display::actionMouseDownInMapRegion_Alt(press);
}

std::unique_ptr<Gesture> ChromatogramMap_Display::actionMouseDownInMapRegion_AltShift(const GestureEvent& press) {
  pushOverlayMapData();
  return Map_Display::actionMouseDownInMapRegion_AltShift(press);
}

namespace {

void hideUndoably(UndoManager& undo, QObject* owner, QWidget* widget) {
  if (widget == nullptr) return;
  QPointer<QWidget> held(widget);
  // Undo restores the former state and does not simply show the widget: one that was already
  // hidden stays hidden. The guarded pointer covers a widget deleted before the undo runs.
  undo.registerUndo(owner, [held, wasHidden = widget->isHidden()] {
    if (held != nullptr) held->setHidden(wasHidden);
  });
  widget->setHidden(true);
}

}  // namespace

// ---- The assistant and the copy look

std::vector<AssistantEntry> ChromatogramMap_Display::generateAssistantInfoText() {
  std::vector<AssistantEntry> entries = Map_Display::generateAssistantInfoText();
  const std::string option = ModifierMap::keyNameOfOption().toStdString();
  const std::string command = ModifierMap::keyNameOfCommand().toStdString();
  const std::vector<AssistantEntry> overlayEntries{
      {"Overlay", "Dragging a chromatogram from a chromatogram group", "Adds an overlay map"},
      {"Overlay", command + "x", "Deletes the topmost overlay"},
      {"Overlay Menu", "Select a menu entry", "Sets the topmost overlay"},
      {"Overlay Staining Slider", "Click shift slider",
       "Sets the ion intensity for the maximum staining level topmost overlay"},
      {"Overlay Staining Slider", option + " Click shift slider",
       "Sets the ion intensity for the minimum staining level of the topmost overlay"},
      {"Overlay Staining Slider Fields", "Fill in an ion intensity in the form 1e6 (= 1 000 000)",
       "Sets the range of the staining slider for the topmost overlay"},
      {"Overlay Transparency Slider", "Click shift slider", "Sets the transparency level of the topmost overlay"},
  };
  entries.insert(entries.end(), overlayEntries.begin(), overlayEntries.end());
  // Replaces the pane's rows with the combined list, the map's rows first and the overlays' after
  // them.
  setAssistantInfo(entries);
  return entries;
}

void ChromatogramMap_Display::prepareViewForCopyWithUndo(UndoManager& undo) {
  Map_Display::prepareViewForCopyWithUndo(undo);
  hideUndoably(undo, this, viewOfMapSelection());
  hideUndoably(undo, this, viewOfFrontSelection());
  if (DrawContainer* info = viewOfMapInfo()) {
    for (const std::shared_ptr<Drawable>& drawable : info->drawElements()) {
      auto primitive = std::dynamic_pointer_cast<DrawPrimitive>(drawable);
      if (primitive == nullptr) continue;
      // The background is captured at registration, before the change below. The action shares
      // ownership of the primitive, so it can be restored even if the info layer has dropped it,
      // whereas the labels further down are held by guarded pointers.
      undo.registerUndo(
          this, [primitive, background = primitive->backgroundColor()] { primitive->setBackgroundColor(background); });
      primitive->setBackgroundColor(Color::named(NamedColor::textBackgroundColor));
    }
    info->update();
  }
  // The labels lose their background and are drawn opaque.
  for (MapLabel* label : labels().all()) {
    QPointer<MapLabel> held(label);
    undo.registerUndo(this, [held, background = label->backgroundColor(), opacity = label->opacityOfLabel()] {
      if (held == nullptr) return;
      held->setBackgroundColor(background);
      held->setOpacityOfLabel(opacity);
    });
    label->setBackgroundColor(Qt::transparent);
    label->setOpacityOfLabel(1.0);
  }
  if (MapView* map = viewOfMap()) {
    // The slider or a field may be absent; hideUndoably skips null widgets, so no checks are
    // needed here.
    hideUndoably(undo, this, map->normalizationSlider());
    hideUndoably(undo, this, map->upperNormalizationField());
    hideUndoably(undo, this, map->lowerNormalizationField());
  }
}

}  // namespace tessivane
