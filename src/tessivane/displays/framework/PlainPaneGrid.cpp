/*
 * Shows the visible panes of an arrangement as child widgets in rows and columns. Hiding,
 * inserting, removing and moving a pane are changes to the arrangement; its notifications lead
 * back to relayout, which places the panes it now lists and lets go of the others. The grid itself
 * keeps the active pane, marked by its background colour, and the list of panes it last laid out.
 * Pane drags end in a move within the same arrangement.
 */
#include "tessivane/displays/framework/PlainPaneGrid.h"

#include <algorithm>
#include <cmath>

#include <QtCore/QMimeData>
#include <QtGui/QDropEvent>

#include "platform/core/UndoManager.h"
#include "tessivane/displays/framework/DisplayPane.h"
#include "tessivane/displays/framework/DisplayPane_DisplayManager.h"
#include "tessivane/displays/framework/PaneArrangement.h"
#include "tessivane/ui/MainMenu.h"
#include "tessivane/ui/PasteboardType.h"

namespace tessivane {

PlainPaneGrid::PlainPaneGrid(std::shared_ptr<PaneArrangement> arrangement, QWidget* parent)
    : QWidget(parent), arrangement_(std::move(arrangement)) {
  setProperty(DisplayPane::gridViewProperty, true);
  setAcceptDrops(true);
  arrangement_->setGraphicViewController(this);
  // Both observers capture this, so the destructor has to cancel them before the grid goes.
  visibleObservation_ = arrangement_->observe(std::string(PaneArrangement::visibleViewControllersKey), [this](const Change&) { relayout(); });
  hiddenObservation_ = arrangement_->observe(std::string(PaneArrangement::hiddenViewControllersKey), [this](const Change&) { relayout(); });
  relayout();
}

PlainPaneGrid::~PlainPaneGrid() {
  visibleObservation_.cancel();
  hiddenObservation_.cancel();
  // Another grid may have taken over the arrangement by now, and its registration must stay.
  if (arrangement_->graphicViewController() == this) arrangement_->setGraphicViewController(nullptr);
  // The panes belong to their managers.
  for (const QPointer<DisplayPane>& pane : shown_)
    if (pane != nullptr && pane->parentWidget() == this) pane->setParent(nullptr);
}

DataCollection* PlainPaneGrid::representedCollection() const { return arrangement_->collection(); }

UndoManager& PlainPaneGrid::undoManager() const { return arrangement_->undoManager(); }

// The pane that was active gets its inactive colour back before the new one is coloured; nullptr
// leaves no pane active.
void PlainPaneGrid::setActiveView(DisplayPane* pane) {
  if (pane == activeView_) return;
  if (activeView_ != nullptr) activeView_->setBackgroundColor(activeView_->inactiveBackgroundColor());
  activeView_ = pane;
  if (pane != nullptr) pane->setBackgroundColor(pane->activeBackgroundColor());
}

// A view outside the visible panes leaves the active pane as it is.
void PlainPaneGrid::activatePaneOfView(QWidget* view) {
  if (DisplayPane* pane = paneOfView(view)) setActiveView(pane);
}

DisplayPane* PlainPaneGrid::paneOfView(QWidget* view) const {
  for (DisplayPane* pane : visibleViews())
    if (view == pane || pane->isAncestorOf(view)) return pane;
  return nullptr;
}

Point PlainPaneGrid::viewLocation(const DisplayPane& pane) const { return arrangement_->viewControllerLocation(pane.displayManager()); }

// Row after row, each from its first column to its last.
PaneGridHost::Managers PlainPaneGrid::visibleViewControllersArray() const {
  Managers flat;
  for (const auto& row : arrangement_->visibleViewControllers()) flat.insert(flat.end(), row.begin(), row.end());
  return flat;
}

PaneGridHost::Managers PlainPaneGrid::hiddenViewControllers() const { return arrangement_->hiddenViewControllers(); }

std::vector<DisplayPane*> PlainPaneGrid::visibleViews() const {
  std::vector<DisplayPane*> panes;
  // Managers without a loaded pane are skipped, so the result can be shorter than the list of
  // managers.
  for (const auto& manager : visibleViewControllersArray())
    if (DisplayPane* pane = manager->viewIfLoaded()) panes.push_back(pane);
  return panes;
}

void PlainPaneGrid::hideView(DisplayPane& pane) {
  if (viewLocation(pane).x < 0.0 || PaneGeometry::isNotFound(viewLocation(pane))) return;
  // The image is made before the arrangement changes, while the pane still has its place in the
  // grid.
  pane.generateImageRepresentation();
  // Noted before hiding, because relayout clears activeView_ when the active pane leaves the grid.
  const bool wasActive = activeView_ == &pane;
  arrangement_->hideViewController(*pane.displayManager());
  if (!wasActive) return;
  const std::vector<DisplayPane*> remaining = visibleViews();
  // relayout drops the active pane without recolouring it, and setActiveView can then no longer do
  // so. The pane is therefore given its inactive colour here, and the first remaining pane becomes
  // active.
  activeView_ = nullptr;
  pane.setBackgroundColor(pane.inactiveBackgroundColor());
  setActiveView(remaining.empty() ? nullptr : remaining.front());
}

void PlainPaneGrid::unhideViews(const std::vector<DisplayPane*>& panes) {
  for (DisplayPane* pane : panes)
    if (pane != nullptr && pane->displayManager() != nullptr) arrangement_->unhideViewController(*pane->displayManager());
}

void PlainPaneGrid::focusView(DisplayPane& pane) {
  if (pane.displayManager() == nullptr) return;
  arrangement_->focusOn(*pane.displayManager(), {});
  setActiveView(&pane);
}

void PlainPaneGrid::unfocusView(DisplayPane& pane) {
  // The pane becomes active only if the arrangement did have a focus to end.
  if (arrangement_->unfocus()) setActiveView(&pane);
}

void PlainPaneGrid::removeView(DisplayPane& pane) {
  DisplayPane_DisplayManager* manager = pane.displayManager();
  if (manager == nullptr) return;
  // Holds the manager while it is taken out of the arrangement; one the arrangement does not own
  // is left alone.
  std::shared_ptr<DisplayPane_DisplayManager> keep = arrangement_->owned(manager);
  if (keep == nullptr) return;
  if (activeView_ == &pane) setActiveView(nullptr);
  UndoManager& undo = undoManager();
  // Unlinking and deleting form one group, so a single undo brings back the pane together with its
  // links.
  undo.beginUndoGrouping();
  keep->unlinkAllViewsWithUndo(&undo);
  keep->deleteWithUndo(&undo);
  undo.endUndoGrouping();
}

void PlainPaneGrid::addViewOfViewControllerAsColumnBeforeColumnInRow(const std::shared_ptr<DisplayPane_DisplayManager>& manager,
                                                                     std::size_t column, std::size_t row) {
  // A place is a Point with the column as x and the row as y.
  arrangement_->insertViewController(manager, Point{static_cast<double>(column), static_cast<double>(row)});
}

void PlainPaneGrid::addViewOfViewControllerAsRowBeforeRow(const std::shared_ptr<DisplayPane_DisplayManager>& manager, std::size_t row) {
  arrangement_->insertViewControllerAsRowBeforeRow(manager, row);
}

bool PlainPaneGrid::respondsToAction(std::string_view selector) const {
  return selector == MainMenu::undoSelector || selector == MainMenu::redoSelector;
}

bool PlainPaneGrid::validateAction(std::string_view selector) const {
  if (selector == MainMenu::undoSelector) return undoManager().canUndo();
  if (selector == MainMenu::redoSelector) return undoManager().canRedo();
  return false;
}

void PlainPaneGrid::performAction(std::string_view selector, QObject* /*sender*/) {
  if (selector == MainMenu::undoSelector) undoManager().undo();
  if (selector == MainMenu::redoSelector) undoManager().redo();
}

// Row heights are rounded up and the last row takes what is left: a height of 500 with 3 rows
// gives tops 0, 167 and 334 and heights 167, 167 and 166. Neighbouring columns share a computed
// edge, so rounding leaves no gap: a width of 1000 with 3 columns gives edges 0, 333, 666 and
// 1000.
void PlainPaneGrid::relayout() {
  const auto& rows = arrangement_->visibleViewControllers();
  std::vector<QPointer<DisplayPane>> nowShown;
  const int rowCount = static_cast<int>(rows.size());
  const int rowHeight = rowCount > 0 ? static_cast<int>(std::ceil(static_cast<double>(height()) / rowCount)) : 0;
  for (int r = 0; r < rowCount; ++r) {
    const auto& row = rows[static_cast<std::size_t>(r)];
    const int top = r * rowHeight;
    const int rowBottom = r == rowCount - 1 ? height() : std::min(height(), top + rowHeight);
    const int columns = static_cast<int>(row.size());
    for (int c = 0; c < columns; ++c) {
      DisplayPane* pane = row[static_cast<std::size_t>(c)]->view();
      if (pane->parentWidget() != this) pane->setParent(this);
      const int left = width() * c / columns;
      const int right = width() * (c + 1) / columns;
      pane->setGeometry(left, top, right - left, rowBottom - top);
      // setParent hides a widget, so a pane that has just been adopted must be shown again.
      pane->show();
      nowShown.emplace_back(pane);
    }
  }
  // Panes of the last layout that are no longer listed are hidden and, if still children of this
  // grid, detached. The QPointers turn null for panes destroyed in between.
  for (const QPointer<DisplayPane>& pane : shown_) {
    if (pane == nullptr || std::find(nowShown.begin(), nowShown.end(), pane) != nowShown.end()) continue;
    pane->hide();
    if (pane->parentWidget() == this) pane->setParent(nullptr);
    if (activeView_ == pane) activeView_ = nullptr;
  }
  shown_ = std::move(nowShown);
}

// The row is the one under the pointer, by the same rounded height as in relayout, and at most the
// last.
Point PlainPaneGrid::dropLocation(QPointF widgetPosition) const {
  const auto& rows = arrangement_->visibleViewControllers();
  if (rows.empty() || height() <= 0 || width() <= 0) return Point{0.0, 0.0};
  const double rowHeight = std::ceil(static_cast<double>(height()) / rows.size());
  const auto row = std::min(rows.size() - 1, static_cast<std::size_t>(std::max(0.0, widgetPosition.y() / rowHeight)));
  const std::size_t columns = std::max<std::size_t>(1, rows[row].size());
  // Adding 0.5 picks the nearest column edge, from 0 to one past the last column. With 3 columns
  // in a width of 900, x = 400 gives 1.83 and so place 1, x = 460 gives 2.03 and so place 2, and x
  // = 890 gives place 3, the end of the row.
  const auto column = std::min(columns, static_cast<std::size_t>(std::max(0.0, widgetPosition.x() * columns / width() + 0.5)));
  return Point{static_cast<double>(column), static_cast<double>(row)};
}

bool PlainPaneGrid::movePane(DisplayPane& pane, Point location) {
  // The shared pointer keeps the manager alive between its removal and its insertion.
  std::shared_ptr<DisplayPane_DisplayManager> manager = arrangement_->owned(pane.displayManager());
  if (manager == nullptr) return false;
  const Point from = arrangement_->viewControllerLocation(manager.get());
  // Column places count the pane itself while it is still in its row.
  if (from.y == location.y && from.x < location.x) location.x -= 1.0;
  const std::size_t rowsBefore = arrangement_->visibleViewControllers().size();
  arrangement_->removeViewController(*manager);
  // Taking out the only pane of a row can remove the row; the rows below then move up by one, and
  // a target row of 2 becomes 1.
  if (arrangement_->visibleViewControllers().size() < rowsBefore && from.y < location.y) location.y -= 1.0;
  arrangement_->insertViewController(manager, location);
  // Set after the insertion, as a relayout during the removal may have cleared the active pane.
  setActiveView(&pane);
  return true;
}

DisplayPane* PlainPaneGrid::draggedPaneOf(const QDropEvent& event) const {
  // A pane travels only within the application: its data is never read.
  if (!event.mimeData()->hasFormat(pasteboardType(DisplayPane::paneViewTypeName))) return nullptr;
  // The source is null for a drag from another application. A pane whose manager this arrangement
  // does not own is refused too.
  auto* pane = dynamic_cast<DisplayPane*>(qobject_cast<QWidget*>(event.source()));
  if (pane == nullptr || arrangement_->owned(pane->displayManager()) == nullptr) return nullptr;
  return pane;
}

void PlainPaneGrid::dragEnterEvent(QDragEnterEvent* event) {
  if (draggedPaneOf(*event) != nullptr) {
    // accept() keeps the action set here, where acceptProposedAction() would put the proposed one
    // back.
    event->setDropAction(Qt::MoveAction);
    event->accept();
  } else {
    event->ignore();
  }
}

// Qt asks again as the pointer moves, so the answer given on entering is repeated.
void PlainPaneGrid::dragMoveEvent(QDragMoveEvent* event) {
  if (draggedPaneOf(*event) != nullptr) {
    event->setDropAction(Qt::MoveAction);
    event->accept();
  } else {
    event->ignore();
  }
}

void PlainPaneGrid::dropEvent(QDropEvent* event) {
  DisplayPane* pane = draggedPaneOf(*event);
  if (pane == nullptr) {
    event->ignore();
    return;
  }
  movePane(*pane, dropLocation(event->position()));
  event->setDropAction(Qt::MoveAction);
  event->accept();
}

void PlainPaneGrid::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  relayout();
}

}  // namespace tessivane
