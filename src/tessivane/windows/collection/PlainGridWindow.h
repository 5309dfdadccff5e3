// PlainGridWindow - a top-level window holding the pane grid of an arrangement: the stand-in of a
// data collection window (and, frameless and never taking focus, of a pane's zoom window) until
// the collection windows are built. As a window with a utility pane it shows the grid in a view
// box beside the pane, which follows the grid's active pane. The window's undo manager is the
// arrangement's. Main thread.
#pragma once

#include <memory>

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

#include "tessivane/displays/framework/WindowServices.h"
#include "tessivane/windows/library/WindowContent.h"

namespace tessivane {

class DataCollectionGraphicsView;
class DataCollectionGraphicsViewController;
class PaneArrangement;
class UtilityViewController;

class PlainGridWindow : public QWidget, public PaneWindow, public WindowContent {
public:
  enum class Kind { collection, zoom, collectionWithUtilityPane };
  static constexpr int utilityPaneWidth = 280;

  explicit PlainGridWindow(std::shared_ptr<PaneArrangement> arrangement, Kind kind = Kind::collection);
  ~PlainGridWindow() override;

  QWidget* window() const override { return const_cast<PlainGridWindow*>(this); }
  DataCollection* displayedDataCollection() const override;
  PaneGridHost* graphicsViewController() const override;
  DataCollectionGraphicsViewController* grid() const { return controller_.get(); }
  DataCollectionGraphicsView* gridView() const;
  PaneArrangement& arrangement() const { return *arrangement_; }

  // ---- WindowContent (a box and a utility pane only in a window with a utility pane)
  ViewBox* dataViewBox() const override { return box_; }
  UtilityViewController* utilityViewController() const override { return utility_.get(); }
  ManagedObject* contentRepresentedObject() const override;

protected:
  void resizeEvent(QResizeEvent* event) override;

private:
  std::shared_ptr<PaneArrangement> arrangement_;
  void buildUtilityPane();

  std::unique_ptr<UtilityViewController> utility_;
  std::unique_ptr<DataCollectionGraphicsViewController> controller_;
  QPointer<QWidget> content_;  // what fills the window: the grid view, or the box beside the pane
  ViewBox* box_ = nullptr;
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
