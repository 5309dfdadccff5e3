/*
 * Turns a pane dragged over the collection grid into an offered operation, a drawn indicator and,
 * on release, a copy, a move or an overlay. Qt's events are repacked as DragInfo; draggedPaneOf
 * decides whether a usable pane is carried, determineClosestViewLocation finds the pane and side
 * under the pointer, and situationOf gathers what PaneDropRules needs to pick an operation. No
 * state of the drag is kept between events, so pane and location are worked out anew. What
 * persists is the indicator, held as the front view's draw elements: draggingUpdated sets it, and
 * removeDropIndicator clears it before a drop is carried out.
 */
#include "tessivane/windows/collection/DataCollectionGraphicsViewDrops.h"

#include <algorithm>
#include <memory>

#include <fmt/format.h>

#include <QtCore/QMimeData>
#include <QtGui/QDropEvent>

#include "foundations/Color.h"
#include "platform/core/Log.h"
#include "tessivane/displays/framework/DisplayPane.h"
#include "tessivane/displays/framework/DisplayPane_DisplayManager.h"
#include "tessivane/displays/framework/PaneArrangement.h"
#include "tessivane/displays/framework/PaneKindRegistry.h"
#include "tessivane/displays/framework/SpectrumPaneAccess.h"
#include "tessivane/drawing/BezierPath.h"
#include "tessivane/drawing/DrawContainer.h"
#include "tessivane/drawing/DrawPrimitive.h"
#include "tessivane/ui/DragInfo.h"
#include "tessivane/ui/PasteboardType.h"
#include "tessivane/windows/LogCategory.h"
#include "tessivane/windows/collection/DataCollectionGraphicsView.h"
#include "tessivane/windows/collection/DataCollectionGraphicsViewController.h"
#include "tessivane/windows/collection/PaneDataObjectCopy.h"

namespace tessivane {

using PaneDropRules::DropSide;

namespace {

constexpr double indicatorLineWidth = 2.0;

// The kinds of pane that other windows may drop here, as copies.
constexpr std::string_view transferableManagerClasses[] = {"Spectrum_DisplayManager", "Sequence_DisplayManager", "DatabaseSearch_DisplayManager",
                                                           "IonGroup_DisplayManager", "Map_DisplayManager"};

Value positionValue(Point position) { return Value(Value::Array{Value(position.x), Value(position.y)}); }

// Spectrum panes lay over each other when both show chromatogram traces or neither does.
bool mayLayOver(const DisplayPane& dragged, const DisplayPane& target) {
  if (&dragged == &target) return false;
  const auto* draggedSpectrum = spectrumPaneAccessOf(&dragged);
  const auto* targetSpectrum = spectrumPaneAccessOf(&target);
  return draggedSpectrum != nullptr && targetSpectrum != nullptr &&
         draggedSpectrum->showsChromatogramTrace() == targetSpectrum->showsChromatogramTrace();
}

}  // namespace

DataCollectionGraphicsViewDrops::DataCollectionGraphicsViewDrops(DataCollectionGraphicsView& view,
                                                                 const std::function<LogicalModifiers()>& modifiers)
    : view_(view), modifiers_(modifiers) {}

// ---- Where a drop lands

Rect DataCollectionGraphicsViewDrops::viewFrameOf(const QWidget& widget) const {
  // Qt counts y downwards from the top, the drop rules upwards from the bottom, so the result's y
  // is the lower edge. In a view 600 high, a widget at y 100 with height 200 gets 600 - 100 - 200
  // = 300. geometry() is relative to the parent, so the widget has to be a direct child of the
  // view.
  const QRect frame = widget.geometry();
  return Rect{static_cast<double>(frame.x()), static_cast<double>(view_.height() - frame.y() - frame.height()), static_cast<double>(frame.width()),
              static_cast<double>(frame.height())};
}

// Both lists grow in step, so an index found in the frames also fits panes. For this, panes has to
// come in empty, since rows are appended to what it holds.
std::vector<std::vector<Rect>> DataCollectionGraphicsViewDrops::paneFrames(std::vector<std::vector<DisplayPane*>>* panes) const {
  std::vector<std::vector<Rect>> frames;
  if (view_.viewController() == nullptr) return frames;
  for (const PaneArrangement::Row& row : view_.viewController()->arrangement().visibleViewControllers()) {
    // A row gets its entry even when none of its panes is shown, which keeps row numbers equal to
    // those of the visible rows; columns count the shown panes.
    frames.emplace_back();
    if (panes != nullptr) panes->emplace_back();
    for (const PaneArrangement::Manager& manager : row) {
      DisplayPane* pane = manager->viewIfLoaded();
      // A pane not yet loaded, or one that sits in another parent, has no frame in this view's
      // coordinates.
      if (pane == nullptr || pane->parentWidget() != &view_) continue;
      frames.back().push_back(viewFrameOf(*pane));
      if (panes != nullptr) panes->back().push_back(pane);
    }
  }
  return frames;
}

DataCollectionGraphicsViewDrops::DropLocation DataCollectionGraphicsViewDrops::determineClosestViewLocation(Point viewPoint,
                                                                                                  const DisplayPane* droppedPane) const {
  std::vector<std::vector<DisplayPane*>> panes;
  const std::vector<std::vector<Rect>> frames = paneFrames(&panes);
  const std::optional<PaneDropRules::GridIndex> hit = PaneDropRules::paneContaining(frames, viewPoint);
  if (!hit) return {};
  DisplayPane* target = panes[hit->row][hit->column];
  const bool overlay = droppedPane != nullptr && mayLayOver(*droppedPane, *target);
  return DropLocation{target, PaneDropRules::sideOfDrop(frames[hit->row][hit->column], viewPoint, overlay)};
}

// ---- What a drag offers

DisplayPane* DataCollectionGraphicsViewDrops::draggedPaneOf(const DragInfo& info) const {
  // A pane travels only within the application: the dragging source is used, its data never read.
  if (view_.viewController() == nullptr || info.mimeData == nullptr || !info.mimeData->hasFormat(pasteboardType(DisplayPane::paneViewTypeName)))
    return nullptr;
  auto* pane = dynamic_cast<DisplayPane*>(info.sourcePane.data());
  // The callers rely on the manager: isTransferable dereferences it without a check of its own,
  // and situationOf looks it up in the arrangement.
  return pane != nullptr && pane->displayManager() != nullptr ? pane : nullptr;
}

bool DataCollectionGraphicsViewDrops::isTransferable(const DisplayPane& pane) const {
  const DisplayPane_DisplayManager& manager = *pane.displayManager();
  return std::any_of(std::begin(transferableManagerClasses), std::end(transferableManagerClasses),
                     [&manager](std::string_view name) { return PaneKindRegistry::shared().isKindOf(manager, name); });
}

PaneDropRules::DragSituation DataCollectionGraphicsViewDrops::situationOf(const DragInfo& info, DisplayPane& dragged,
                                                                     const DropLocation& location) const {
  // The controller is not checked here: draggedPaneOf has already returned nullptr for a view
  // without one, and the callers stop at that.
  const auto& rows = view_.viewController()->arrangement().visibleViewControllers();
  // A pane whose manager this arrangement owns comes from this window; for the others the class
  // list in isTransferable counts, so transferable stays false for the window's own panes.
  const bool fromThisWindow = view_.viewController()->arrangement().owned(dragged.displayManager()) != nullptr;
  // Option is read at the moment of the call, so pressing or releasing it in mid-drag changes the
  // next answer.
  return PaneDropRules::DragSituation{.fromThisWindow = fromThisWindow,
                                      .gridHoldsOnePane = rows.size() == 1 && rows.front().size() == 1,
                                      .transferable = !fromThisWindow && isTransferable(dragged),
                                      .ontoDraggedPane = location.target == &dragged,
                                      .side = location.side,
                                      .sourceOperationMask = info.sourceOperationMask,
                                      .optionHeld = modifiers_().option};
}

std::uint32_t DataCollectionGraphicsViewDrops::draggingEntered(const DragInfo& info) {
  DisplayPane* dragged = draggedPaneOf(info);
  if (dragged == nullptr) return PaneDropRules::Operation::none;
  const DropLocation location = determineClosestViewLocation(Point{info.location.x(), info.location.y()}, dragged);
  return PaneDropRules::operationOnEntering(situationOf(info, *dragged, location));
}

std::uint32_t DataCollectionGraphicsViewDrops::draggingUpdated(const DragInfo& info) {
  DisplayPane* dragged = draggedPaneOf(info);
  if (dragged == nullptr) return PaneDropRules::Operation::none;
  const DropLocation location = determineClosestViewLocation(Point{info.location.x(), info.location.y()}, dragged);
  const std::uint32_t operation = PaneDropRules::operationOnUpdating(situationOf(info, *dragged, location));
  if (operation == PaneDropRules::Operation::none) {
    removeDropIndicator();
    return operation;
  }
  // An operation other than none is taken to mean that a target and a side were found; both are
  // dereferenced without a further check.
  showDropIndicator(*location.side, *location.target);
  return operation;
}

void DataCollectionGraphicsViewDrops::draggingExited() { removeDropIndicator(); }

bool DataCollectionGraphicsViewDrops::prepareForDragOperation(const DragInfo& info) {
  // Cleared before the tests, so that a refused drop leaves no indicator on the grid either.
  removeDropIndicator();
  const bool copiesOrMoves = (info.sourceOperationMask & (PaneDropRules::Operation::copy | PaneDropRules::Operation::move)) != 0;
  return copiesOrMoves && draggedPaneOf(info) != nullptr;
}

// ---- The indicator

void DataCollectionGraphicsViewDrops::showDropIndicator(DropSide side, const DisplayPane& target) {
  const Rect bounds{0.0, 0.0, static_cast<double>(view_.width()), static_cast<double>(view_.height())};
  const PaneDropRules::IndicatorPath path = PaneDropRules::indicatorPath(side, viewFrameOf(target), bounds);
  BezierPath graphic;
  if (path.rectangle) {
    graphic.path.addRect(path.rectangle->x, path.rectangle->y, path.rectangle->width, path.rectangle->height);
  } else {
    graphic.path.moveTo(path.from.x, path.from.y);
    graphic.path.lineTo(path.to.x, path.to.y);
  }
  graphic.lineWidth = indicatorLineWidth;
  auto indicator = std::make_shared<DrawPrimitive>();
  indicator->setGraphic(graphic);
  indicator->setLineWidth(indicatorLineWidth);
  indicator->setColor(Color::named(NamedColor::selectedTextBackgroundColor));

  // Read before the elements are replaced, as the old indicator's place is unknown afterwards.
  // Both areas are repainted: the old one to erase, the new one to draw.
  const Rect former = view_.frontView()->boundsOfDrawElements();
  view_.frontView()->setDrawElements({indicator});
  for (const Rect& area : {PaneDropRules::repaintedArea(former), PaneDropRules::repaintedArea(PaneDropRules::pathBounds(path))})
    if (!isZeroRect(area)) view_.frontView()->update(view_.frontView()->widgetRectFromView(area).toAlignedRect());
}

void DataCollectionGraphicsViewDrops::removeDropIndicator() {
  if (view_.frontView()->drawElements().empty()) return;
  const Rect former = view_.frontView()->boundsOfDrawElements();
  view_.frontView()->setDrawElements({});
  if (!isZeroRect(former)) view_.frontView()->update(view_.frontView()->widgetRectFromView(PaneDropRules::repaintedArea(former)).toAlignedRect());
}

// ---- The drop

bool DataCollectionGraphicsViewDrops::performDragOperation(const DragInfo& info) {
  DisplayPane* dragged = draggedPaneOf(info);
  if (dragged == nullptr) return false;
  const bool copy = modifiers_().option;
  const DropLocation location = determineClosestViewLocation(Point{info.location.x(), info.location.y()}, dragged);
  if (location.target == nullptr || !location.side) return false;
  // Option turns an edge into a copy, and here a pane may be dropped beside itself to double it; a
  // copy is not laid over a spectrum.
  if (copy) return *location.side != DropSide::onto && dropCopy(*dragged, *location.side, *location.target);
  // Without Option a pane dropped on itself would move to where it is.
  if (location.target == dragged) return false;
  return moveViewToSideOfView(*dragged, *location.side, *location.target);
}

bool DataCollectionGraphicsViewDrops::dropCopy(DisplayPane& dragged, DropSide side, DisplayPane& target) {
  // The place comes from the target's location and the side. It is worked out first, so without
  // one no data is copied.
  const std::optional<Point> position = PaneDropRules::copyPosition(side, view_.viewController()->viewLocation(target));
  if (!position) return false;
  Value::Dictionary context;
  const RepresentedObject original = view_.viewController()->arrangement().dataObjectForViewController(dragged.displayManager(), &context);
  Expected<RepresentedObject> copied = copyOfDataObject(original);
  if (!copied) {
    logWarning(windowsLogCategory, fmt::format("No copy of a dropped pane's data is made. Reason: {}", copied.error().description()));
    return false;
  }
  // Set after the context was filled, so the new place wins over a position that may have come
  // with the original.
  context["position"] = positionValue(*position);
  return view_.viewController()->addViewForDataObject(*copied, context) != nullptr;
}

bool DataCollectionGraphicsViewDrops::moveViewToSideOfView(DisplayPane& dragged, DropSide side, DisplayPane& target) {
  if (view_.viewController() == nullptr) return false;
  if (side == DropSide::onto) {
    auto* draggedSpectrum = spectrumPaneAccessOf(&dragged);
    auto* targetSpectrum = spectrumPaneAccessOf(&target);
    // Checked here as well because callers may come from outside the drop; that both show traces
    // or neither is left to mayLayOver.
    if (draggedSpectrum == nullptr || targetSpectrum == nullptr || &dragged == &target) return false;
    // The dragged pane's shown spectrum is added to the target; nothing here takes the dragged
    // pane off the grid.
    targetSpectrum->addOverlayWithSpectrum(draggedSpectrum->shownSpectrum(), std::nullopt);
    return true;
  }
  // Both locations are taken in the grid as it stands before the move; an empty result ends the
  // method with false.
  const std::optional<PaneDropRules::Move> move =
      PaneDropRules::moveOf(side, view_.viewController()->viewLocation(dragged), view_.viewController()->viewLocation(target));
  if (!move || !view_.viewController()->moveViewFromPosition(view_.viewController()->viewLocation(dragged), move->destination, move->asNewRow)) return false;
  view_.setNeedsLayout();
  return true;
}

// ---- Qt's drag events, as DragInfo

void DataCollectionGraphicsViewDrops::dragEnterEvent(QDragEnterEvent& event) {
  const DragInfo info = dragInfoFromDropEvent(event, view_);
  if (draggedPaneOf(info) == nullptr) {
    event.ignore();
    return;
  }
  // Accepted even when nothing is offered yet, so that the moves over the grid follow.
  event.setDropAction(qtDropActionFromOperation(draggingEntered(info)));
  event.accept();
}

void DataCollectionGraphicsViewDrops::dragMoveEvent(QDragMoveEvent& event) {
  const std::uint32_t operation = draggingUpdated(dragInfoFromDropEvent(event, view_));
  if (operation == PaneDropRules::Operation::none) {
    event.ignore();
    return;
  }
  event.setDropAction(qtDropActionFromOperation(operation));
  event.accept();
}

void DataCollectionGraphicsViewDrops::dragLeaveEvent(QDragLeaveEvent& event) {
  draggingExited();
  event.accept();
}

void DataCollectionGraphicsViewDrops::dropEvent(QDropEvent& event) {
  const DragInfo info = dragInfoFromDropEvent(event, view_);
  const bool copy = modifiers_().option;
  // The order matters: prepareForDragOperation clears the indicator and tests the source's mask
  // before performDragOperation changes the grid.
  if (!prepareForDragOperation(info) || !performDragOperation(info)) {
    event.ignore();
    return;
  }
  // The source learns what was done: a copy with Option, otherwise a move, which is also reported
  // for an overlay.
  event.setDropAction(copy ? Qt::CopyAction : Qt::MoveAction);
  event.accept();
}

}  // namespace tessivane
