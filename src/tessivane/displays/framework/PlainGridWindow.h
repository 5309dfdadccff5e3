// PlainGridWindow - a top-level window holding one PlainPaneGrid over an arrangement: the stand-in
// of a data collection window (and, frameless and never taking focus, of a pane's zoom window)
// until the collection windows are built. Main thread.
#pragma once

#include <memory>

#include <QtWidgets/QWidget>

#include "tessivane/displays/framework/WindowServices.h"

namespace tessivane {

class PaneArrangement;
class PlainPaneGrid;

class PlainGridWindow : public QWidget, public PaneWindow {
public:
  enum class Kind { collection, zoom };

  PlainGridWindow(std::shared_ptr<PaneArrangement> arrangement, Kind kind = Kind::collection);
  ~PlainGridWindow() override;

  QWidget* window() const override { return const_cast<PlainGridWindow*>(this); }
  DataCollection* displayedDataCollection() const override;
  PaneGridHost* graphicsViewController() const override;
  PlainPaneGrid* grid() const { return grid_; }
  PaneArrangement& arrangement() const { return *arrangement_; }

protected:
  void resizeEvent(QResizeEvent* event) override;

private:
  std::shared_ptr<PaneArrangement> arrangement_;
  PlainPaneGrid* grid_ = nullptr;
};

// The window services over plain grid windows.
class PlainWindowServices : public WindowServices {
public:
  PaneWindow* paneWindowOf(const QWidget* window) const override;
  PaneWindow* addWindowFor(DataCollection* collection, const RepresentedObject& dataObject, const Value::Dictionary& context) override;
  std::unique_ptr<PaneWindow> makeZoomWindow(DataCollection* collection,
                                             const std::shared_ptr<DisplayPane_DisplayManager>& manager) override;
};

}  // namespace tessivane
