// PlainGridWindow - a top-level window holding the pane grid of an arrangement: the stand-in of a
// data collection window (and, frameless and never taking focus, of a pane's zoom window) until
// the collection windows are built. The window's undo manager is the arrangement's. Main thread.
#pragma once

#include <memory>

#include <QtWidgets/QWidget>

#include "tessivane/displays/framework/WindowServices.h"

namespace tessivane {

class DataCollectionGraphicsView;
class DataCollectionGraphicsViewController;
class PaneArrangement;

class PlainGridWindow : public QWidget, public PaneWindow {
public:
  enum class Kind { collection, zoom };

  explicit PlainGridWindow(std::shared_ptr<PaneArrangement> arrangement, Kind kind = Kind::collection);
  ~PlainGridWindow() override;

  QWidget* window() const override { return const_cast<PlainGridWindow*>(this); }
  DataCollection* displayedDataCollection() const override;
  PaneGridHost* graphicsViewController() const override;
  DataCollectionGraphicsViewController* grid() const { return controller_.get(); }
  DataCollectionGraphicsView* gridView() const;
  PaneArrangement& arrangement() const { return *arrangement_; }

protected:
  void resizeEvent(QResizeEvent* event) override;

private:
  std::shared_ptr<PaneArrangement> arrangement_;
  std::unique_ptr<DataCollectionGraphicsViewController> controller_;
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
