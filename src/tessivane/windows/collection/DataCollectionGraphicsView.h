// DataCollectionGraphicsView - the pane grid of a collection window: it places the panes of its
// controller's rows (PaneGridLayout) on every resize and, coalesced, after each change; keeps its
// front view (the overlay of drop indicators) above every pane and the spectrum slider in a band
// along the bottom; adopts a pane whose manager has no grid controller; sets the slider up for the
// active spectrum pane; offers the View menu's actions that create a stored object with its pane
// (PaneCreateActions); and takes panes dropped on it (PaneDropRules): an edge moves the pane there,
// Option drops a copy of its data object as a new pane, the middle third of a spectrum pane of the
// same kind lays the dragged spectrum over it. It never reorders the rows itself; it asks its
// controller. Drops are a role of their own (DataCollectionGraphicsViewDrops). Main thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

#include "tessivane/drawing/rules/Rects.h"
#include "tessivane/ui/ModifierMap.h"
#include "tessivane/ui/Responder.h"
#include "tessivane/windows/collection/SpectrumSlider.h"
#include "tessivane/windows/collection/rules/PaneDropRules.h"

namespace tessivane {

class DataCollectionGraphicsViewController;
class DataCollectionGraphicsViewDrops;
class DisplayPane;
class DrawContainer;
class PaneCreateActions;
class SpectrumPaneAccess;
struct DragInfo;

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
  SpectrumSlider* spectrumSlider() const { return spectrumSlider_; }

  // The children that are panes, in stacking order.
  std::vector<DisplayPane*> displayPaneSubviews() const;
  // Adds pane below the front view.
  void addPane(DisplayPane& pane);
  // Lays the panes out once the current event is handled; repeated calls make one layout.
  void setNeedsLayout();
  bool needsLayout() const { return layoutPending_; }
  // Places the panes now.
  void layoutPanes();
  // The slider's tool tip at a widget position: empty outside the slider or with tool tips off.
  QString toolTipAt(QPoint position) const;

  // ---- The spectrum slider
  // The slider's idle action on a left press: engages it with the active spectrum pane, to slide
  // or (with Option) to zoom; nothing without a spectrum pane or with a spectrum it cannot set up.
  void setUpSpectrumSlider(bool optionHeld);
  // Brings the idle slider into line with the active pane.
  void adjustSpectrumSlider();
  // The active pane as a spectrum pane, or nullptr.
  SpectrumPaneAccess* activeSpectrumPane() const;

  // ---- Pane drag and drop (DataCollectionGraphicsViewDrops); operations in the system's values
  std::uint32_t draggingEntered(const DragInfo& info);
  std::uint32_t draggingUpdated(const DragInfo& info);
  void draggingExited();
  bool prepareForDragOperation(const DragInfo& info);
  bool performDragOperation(const DragInfo& info);
  // Where the logical modifier keys held now are read (the keyboard's by default).
  void setModifierSource(std::function<LogicalModifiers()> source) { modifiers_ = std::move(source); }

  // ---- The create actions of the View menu
  PaneCreateActions& createActions() const { return *createActions_; }

  // ---- Responder: the create actions; the controller follows.
  bool respondsToAction(std::string_view selector) const override;
  bool validateAction(std::string_view selector) const override;
  void performAction(std::string_view selector, QObject* sender) override;
  Responder* nextResponder() const override;

protected:
  bool event(QEvent* event) override;
  void childEvent(QChildEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dragLeaveEvent(QDragLeaveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

private:
  void adoptIfOrphaned(QObject* child);
  void sliderReleased(bool zoomed);

  QPointer<DataCollectionGraphicsViewController> viewController_;
  DrawContainer* frontView_ = nullptr;
  SpectrumSlider* spectrumSlider_ = nullptr;
  std::unique_ptr<PaneCreateActions> createActions_;
  std::function<LogicalModifiers()> modifiers_;
  std::unique_ptr<DataCollectionGraphicsViewDrops> drops_;
  bool layoutPending_ = false;
  bool zeroSizeLogged_ = false;
};

}  // namespace tessivane
