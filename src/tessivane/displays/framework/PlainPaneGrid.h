// PlainPaneGrid - a grid of panes in rows of equal height and columns of equal width within each
// row, over a PaneArrangement: the stand-in of the collection windows' graphics view and its
// controller until those are built. It shows the visible managers' panes, keeps the active pane,
// hides, shows, focuses and removes panes with the arrangement's undo manager (answering Undo and
// Redo on the responder chain), and moves a pane dropped on it from this application to the drop
// place. Panes stay owned by their managers: the grid detaches them when it goes. Main thread.
#pragma once

#include <memory>
#include <vector>

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

#include "platform/observe/Subscription.h"
#include "tessivane/displays/framework/PaneGridHost.h"

namespace tessivane {

class PlainPaneGrid : public QWidget, public PaneGridHost {
public:
  explicit PlainPaneGrid(std::shared_ptr<PaneArrangement> arrangement, QWidget* parent = nullptr);
  ~PlainPaneGrid() override;

  // ---- PaneGridHost ----
  DataCollection* representedCollection() const override;
  PaneArrangement& arrangement() const override { return *arrangement_; }
  UndoManager& undoManager() const override;
  DisplayPane* activeView() const override { return activeView_; }
  void setActiveView(DisplayPane* pane) override;
  void activatePaneOfView(QWidget* view) override;
  DisplayPane* paneOfView(QWidget* view) const override;
  Point viewLocation(const DisplayPane& pane) const override;
  Managers visibleViewControllersArray() const override;
  Managers hiddenViewControllers() const override;
  std::vector<DisplayPane*> visibleViews() const override;
  void hideView(DisplayPane& pane) override;
  void unhideViews(const std::vector<DisplayPane*>& panes) override;
  void focusView(DisplayPane& pane) override;
  void unfocusView(DisplayPane& pane) override;
  void removeView(DisplayPane& pane) override;
  void addViewOfViewControllerAsColumnBeforeColumnInRow(const std::shared_ptr<DisplayPane_DisplayManager>& manager, std::size_t column,
                                                        std::size_t row) override;
  void addViewOfViewControllerAsRowBeforeRow(const std::shared_ptr<DisplayPane_DisplayManager>& manager, std::size_t row) override;

  // ---- Responder: Undo and Redo ----
  bool respondsToAction(std::string_view selector) const override;
  bool validateAction(std::string_view selector) const override;
  void performAction(std::string_view selector, QObject* sender) override;

  // Places the visible panes and hides the others.
  void relayout();
  // The (column, row) a drop at a widget position goes to.
  Point dropLocation(QPointF widgetPosition) const;
  // Moves pane to location (column, row); false when the pane is not this grid's.
  bool movePane(DisplayPane& pane, Point location);

protected:
  void resizeEvent(QResizeEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

private:
  DisplayPane* draggedPaneOf(const QDropEvent& event) const;

  std::shared_ptr<PaneArrangement> arrangement_;
  QPointer<DisplayPane> activeView_;
  std::vector<QPointer<DisplayPane>> shown_;
  Subscription visibleObservation_;
  Subscription hiddenObservation_;
};

}  // namespace tessivane
