// PaneGridTestWindow - a top-level window that holds nothing but the pane grid of an arrangement, for
// tests of the grid and of panes in it: any arrangement, also one of no collection, at a size the
// grid alone fills (frameless and never taking focus, it plays a pane's zoom window). As a window
// with a utility pane it shows the grid in a view box beside the pane, which follows the grid's
// active pane. The window's undo manager is the arrangement's. Main thread.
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

namespace testing {

class PaneGridTestWindow : public QWidget, public PaneWindow, public WindowContent {
public:
  enum class Kind { collection, zoom, collectionWithUtilityPane };
  static constexpr int utilityPaneWidth = 280;

  explicit PaneGridTestWindow(std::shared_ptr<PaneArrangement> arrangement, Kind kind = Kind::collection);
  ~PaneGridTestWindow() override;

  QWidget* window() const override { return const_cast<PaneGridTestWindow*>(this); }
  DataCollection* displayedDataCollection() const override;
  PaneGridHost* graphicsViewController() const override;
  DataCollectionGraphicsViewController* grid() const { return controller_.get(); }
  DataCollectionGraphicsView* gridView() const;
  PaneArrangement& arrangement() const { return *arrangement_; }
  // Lays bar (a touch strip, say) along the window's bottom edge at its preferred height, below
  // what fills the window, which takes it over.
  void setBottomBar(QWidget* bar);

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

// Window services whose windows are test windows of the grid.
class PaneGridTestWindowServices : public WindowServices {
public:
  PaneWindow* paneWindowOf(const QWidget* window) const override;
  PaneWindow* addWindowFor(const PaneEnvironment& environment, DataCollection* collection,
                           const RepresentedObject& dataObject, const Value::Dictionary& context) override;
  std::unique_ptr<PaneWindow> makeZoomWindow(DataCollection* collection,
                                             const std::shared_ptr<DisplayPane_DisplayManager>& manager) override;
};

}  // namespace testing
}  // namespace tessivane
