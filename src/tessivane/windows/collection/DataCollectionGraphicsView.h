// DataCollectionGraphicsView - the pane grid of a collection window: it places the panes of its
// controller's rows (PaneGridLayout) on every resize and, coalesced, after each change; keeps its
// front view (the overlay of drop indicators) above every pane and the spectrum slider in a band
// along the bottom; adopts a pane whose manager has no grid controller; and moves a pane of this
// application dropped on it. It never reorders the rows itself. Main thread.
#pragma once

#include <optional>
#include <vector>

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

#include "tessivane/drawing/rules/Rects.h"
#include "tessivane/ui/Responder.h"

class QSlider;

namespace tessivane {

class DataCollectionGraphicsViewController;
class DisplayPane;
class DrawContainer;

class DataCollectionGraphicsView : public QWidget, public Responder {
public:
  static constexpr int sliderBandHeight = 21;
  static constexpr const char* sliderToolTip =
      "Click + Drag: Slides the active spectrum\r\u2325 Click + Drag: Zooms the active spectrum with its selection as center";

  explicit DataCollectionGraphicsView(QWidget* parent = nullptr);
  ~DataCollectionGraphicsView() override;

  DataCollectionGraphicsViewController* viewController() const;
  void setViewController(DataCollectionGraphicsViewController* controller);
  DrawContainer* frontView() const { return frontView_; }
  QSlider* spectrumSlider() const { return spectrumSlider_; }

  // The children that are panes, in stacking order.
  std::vector<DisplayPane*> displayPaneSubviews() const;
  // Adds pane below the front view.
  void addPane(DisplayPane& pane);
  // Lays the panes out once the current event is handled; repeated calls make one layout.
  void setNeedsLayout();
  bool needsLayout() const { return layoutPending_; }
  // Places the panes now.
  void layoutPanes();
  // Brings the idle slider into line with the active pane (the slider's own rules come later).
  void adjustSpectrumSlider();
  // The slider's tool tip at a widget position: empty outside the slider or with tool tips off.
  QString toolTipAt(QPoint position) const;

  // The (column, row) a drop at a widget position goes to.
  Point dropLocation(QPointF widgetPosition) const;
  // Moves pane to location (column, row) and makes it active; false when it is not this grid's.
  bool movePane(DisplayPane& pane, Point location);

  // ---- Responder: nothing of its own; the controller follows.
  bool respondsToAction(std::string_view /*selector*/) const override { return false; }
  void performAction(std::string_view /*selector*/, QObject* /*sender*/) override {}
  Responder* nextResponder() const override;

protected:
  bool event(QEvent* event) override;
  void childEvent(QChildEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

private:
  void adoptIfOrphaned(QObject* child);
  DisplayPane* draggedPaneOf(const QDropEvent& event) const;

  QPointer<DataCollectionGraphicsViewController> viewController_;
  DrawContainer* frontView_ = nullptr;
  QSlider* spectrumSlider_ = nullptr;
  bool layoutPending_ = false;
  bool zeroSizeLogged_ = false;
};

}  // namespace tessivane
