// PaneGridHost - what panes ask of the controller of the grid they are shown in (the graphics view
// controller of a data collection window): which pane is active, where a pane stands, which
// managers are visible or hidden, and hiding, showing, focusing and removing panes. It is the parent
// of the managers of its panes and answers the window's undo manager. The windows implement it;
// panes never see a window class.
//
// Locations are (column, row) in the visible rows, (-1, index) among the hidden managers, and
// (2^63, 2^63) for a pane in neither. Main thread only.
#pragma once

#include <memory>
#include <vector>

#include "tessivane/drawing/rules/Rects.h"
#include "tessivane/ui/Responder.h"

class QWidget;

namespace tessivane {

class DataCollection;
class DisplayPane;
class DisplayPane_DisplayManager;
class PaneArrangement;
class UndoManager;

class PaneGridHost : public Responder {
public:
  using Managers = std::vector<std::shared_ptr<DisplayPane_DisplayManager>>;

  ~PaneGridHost() override = default;

  // The collection shown, and its arrangement.
  virtual DataCollection* representedCollection() const = 0;
  virtual PaneArrangement& arrangement() const = 0;
  virtual UndoManager& undoManager() const = 0;

  virtual DisplayPane* activeView() const = 0;
  // Makes pane active: the previous one takes its inactive colour first, then pane its active one.
  virtual void setActiveView(DisplayPane* pane) = 0;
  // Among the grid's panes, the one holding view (or being it) becomes active; nothing for none.
  virtual void activatePaneOfView(QWidget* view) = 0;
  virtual DisplayPane* paneOfView(QWidget* view) const = 0;
  virtual Point viewLocation(const DisplayPane& pane) const = 0;

  virtual Managers visibleViewControllersArray() const = 0;
  virtual Managers hiddenViewControllers() const = 0;
  virtual std::vector<DisplayPane*> visibleViews() const = 0;

  virtual void hideView(DisplayPane& pane) = 0;
  virtual void unhideViews(const std::vector<DisplayPane*>& panes) = 0;
  virtual void focusView(DisplayPane& pane) = 0;
  virtual void unfocusView(DisplayPane& pane) = 0;
  // Unlinks the pane's manager (with the window's undo) and deletes it with undo.
  virtual void removeView(DisplayPane& pane) = 0;
  virtual void addViewOfViewControllerAsColumnBeforeColumnInRow(const std::shared_ptr<DisplayPane_DisplayManager>& manager,
                                                                std::size_t column, std::size_t row) = 0;
  virtual void addViewOfViewControllerAsRowBeforeRow(const std::shared_ptr<DisplayPane_DisplayManager>& manager, std::size_t row) = 0;
};

}  // namespace tessivane
