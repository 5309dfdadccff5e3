/*
 * Places the panes, the front view and the slider band of a collection's grid, and hands drops and
 * create actions on to helper objects. Child changes and addPane ask for a layout through
 * setNeedsLayout, which queues a single run of layoutPanes, while a resize runs it at once. The
 * arrangement that layoutPanes reads, and the active pane the slider works on, both come from the
 * view controller; without one, only the front view and the slider are placed and the slider finds
 * no spectrum pane.
 */
#include "tessivane/windows/collection/DataCollectionGraphicsView.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include <QtGui/QDropEvent>
#include <QtGui/QHelpEvent>
#include <QtWidgets/QToolTip>

#include "platform/core/Log.h"
#include "platform/settings/UserDefaults.h"
#include "tessivane/displays/framework/DisplayPane.h"
#include "tessivane/displays/framework/DisplayPane_DisplayManager.h"
#include "tessivane/displays/framework/PaneArrangement.h"
#include "tessivane/displays/framework/SpectrumPaneAccess.h"
#include "tessivane/drawing/DrawContainer.h"
#include "tessivane/windows/LogCategory.h"
#include "tessivane/windows/collection/DataCollectionGraphicsViewController.h"
#include "tessivane/windows/collection/DataCollectionGraphicsViewDrops.h"
#include "tessivane/windows/collection/PaneCreateActions.h"
#include "tessivane/windows/collection/SpectrumSlider.h"
#include "tessivane/windows/collection/rules/PaneGridLayout.h"
#include "tessivane/windows/collection/rules/SpectrumSliderSetting.h"
#include "tessivane/ui/SentAction.h"

namespace tessivane {

namespace {

// The casts cut the fraction off each value on its own: x 10.6 with width 20.7 becomes x 10 with
// width 20.
QRect widgetRect(const Rect& frame) {
  return QRect(static_cast<int>(frame.x), static_cast<int>(frame.y), static_cast<int>(frame.width), static_cast<int>(frame.height));
}

}  // namespace

DataCollectionGraphicsView::DataCollectionGraphicsView(QWidget* parent)
    : QWidget(parent),
      createActions_(std::make_unique<PaneCreateActions>()),
      modifiers_(&ModifierMap::current),
      drops_(std::make_unique<DataCollectionGraphicsViewDrops>(*this, modifiers_)) {
  setProperty(DisplayPane::gridViewProperty, true);
  setAcceptDrops(true);
  frontView_ = new DrawContainer(this);
  // layoutPanes stretches the front view over the whole grid and above the panes, so without this
  // attribute it would take the mouse presses meant for them.
  frontView_->setAttribute(Qt::WA_TransparentForMouseEvents);
  spectrumSlider_ = new SpectrumSlider(this);
  setSentAction(*spectrumSlider_, SpectrumPaneAccess::setUpSpectrumSliderSelector);
  spectrumSlider_->setSetUpAction([this](bool optionHeld) { setUpSpectrumSlider(optionHeld); });
  spectrumSlider_->setReleasedAction(
      [this](SpectrumSlider::Action action) { sliderReleased(action == SpectrumSlider::Action::scaleX); });
}

DataCollectionGraphicsView::~DataCollectionGraphicsView() { viewController_ = nullptr; }

DataCollectionGraphicsViewController* DataCollectionGraphicsView::viewController() const { return viewController_; }

void DataCollectionGraphicsView::setViewController(DataCollectionGraphicsViewController* controller) {
  viewController_ = controller;
  createActions_->setGrid(controller);
}

// ---- Pane drag and drop

std::uint32_t DataCollectionGraphicsView::draggingEntered(const DragInfo& info) { return drops_->draggingEntered(info); }

std::uint32_t DataCollectionGraphicsView::draggingUpdated(const DragInfo& info) { return drops_->draggingUpdated(info); }

void DataCollectionGraphicsView::draggingExited() { drops_->draggingExited(); }

bool DataCollectionGraphicsView::prepareForDragOperation(const DragInfo& info) { return drops_->prepareForDragOperation(info); }

bool DataCollectionGraphicsView::performDragOperation(const DragInfo& info) { return drops_->performDragOperation(info); }

void DataCollectionGraphicsView::dragEnterEvent(QDragEnterEvent* event) { drops_->dragEnterEvent(*event); }

void DataCollectionGraphicsView::dragMoveEvent(QDragMoveEvent* event) { drops_->dragMoveEvent(*event); }

void DataCollectionGraphicsView::dragLeaveEvent(QDragLeaveEvent* event) { drops_->dragLeaveEvent(*event); }

void DataCollectionGraphicsView::dropEvent(QDropEvent* event) { drops_->dropEvent(*event); }

// The QPointer reads as nullptr once the controller is destroyed, so the chain then ends here
// instead of dangling.
Responder* DataCollectionGraphicsView::nextResponder() const { return viewController_.data(); }

bool DataCollectionGraphicsView::respondsToAction(std::string_view selector) const {
  return selector == SpectrumPaneAccess::setUpSpectrumSliderSelector || createActions_->respondsTo(selector);
}

// Setting up the slider is valid even with no spectrum pane active; setUpSpectrumSlider then
// returns without doing anything.
bool DataCollectionGraphicsView::validateAction(std::string_view selector) const {
  return selector == SpectrumPaneAccess::setUpSpectrumSliderSelector || createActions_->validateMenuItem(selector);
}

void DataCollectionGraphicsView::performAction(std::string_view selector, QObject* /*sender*/) {
  if (selector == SpectrumPaneAccess::setUpSpectrumSliderSelector) {
    // A sent action carries no modifier state, so Option is read here; the callback installed in
    // the constructor brings its own.
    setUpSpectrumSlider(modifiers_().option);
    return;
  }
  createActions_->perform(selector);
}

std::vector<DisplayPane*> DataCollectionGraphicsView::displayPaneSubviews() const {
  std::vector<DisplayPane*> panes;
  for (QObject* child : children())
    if (auto* pane = dynamic_cast<DisplayPane*>(child)) panes.push_back(pane);
  return panes;
}

void DataCollectionGraphicsView::addPane(DisplayPane& pane) {
  if (pane.focusPolicy() == Qt::NoFocus) pane.setFocusPolicy(Qt::ClickFocus);
  // The new parent comes first: stackUnder works only between siblings, and setParent hides a
  // widget, which is why show follows.
  pane.setParent(this);
  pane.stackUnder(frontView_);
  pane.show();
  setNeedsLayout();
}

void DataCollectionGraphicsView::setNeedsLayout() {
  // While a layout is pending, further requests are dropped, so adding five panes in one event
  // leads to one layout.
  if (layoutPending_) return;
  layoutPending_ = true;
  QMetaObject::invokeMethod(
      this,
      [this] {
        // A resize may have laid the panes out since this call was queued; the flag is then
        // already cleared and the work is not repeated. With the view as context, the call is
        // dropped if the view is destroyed first.
        if (layoutPending_) layoutPanes();
      },
      Qt::QueuedConnection);
}

void DataCollectionGraphicsView::layoutPanes() {
  // Cleared at the start, so that a change made during the layout can queue another one.
  layoutPending_ = false;
  frontView_->setGeometry(rect());
  frontView_->raise();
  // The band keeps to the bottom and shrinks with a very low view: height 500 gives top 479 and
  // height 21, height 10 gives top 0 and height 10. Raised last, it lies above the front view.
  spectrumSlider_->setGeometry(0, std::max(0, height() - sliderBandHeight), width(), std::min(height(), sliderBandHeight));
  spectrumSlider_->raise();
  if (viewController_ == nullptr) return;
  if (width() <= 0 || height() <= 0) {
    // Logged once per spell of empty size; the flag is reset as soon as the view has an area
    // again.
    if (!zeroSizeLogged_) logInfo(windowsLogCategory, fmt::format("The pane grid of {} x {} lays its panes out empty", width(), height()));
    zeroSizeLogged_ = true;
  } else {
    zeroSizeLogged_ = false;
  }

  // Panes not yet loaded stay in as nullptr, so that row and column numbers match those of the
  // arrangement. A pane counts as attached only when it is a direct child of this view.
  std::vector<std::vector<DisplayPane*>> rows;
  std::vector<std::vector<bool>> attached;
  for (const PaneArrangement::Row& row : viewController_->arrangement().visibleViewControllers()) {
    rows.emplace_back();
    attached.emplace_back();
    for (const PaneArrangement::Manager& manager : row) {
      DisplayPane* pane = manager->viewIfLoaded();
      rows.back().push_back(pane);
      attached.back().push_back(pane != nullptr && pane->parentWidget() == this);
    }
  }
  std::vector<DisplayPane*> hidden;
  std::vector<bool> hiddenAttached;
  for (const PaneArrangement::Manager& manager : viewController_->arrangement().hiddenViewControllers()) {
    DisplayPane* pane = manager->viewIfLoaded();
    hidden.push_back(pane);
    hiddenAttached.push_back(pane != nullptr && pane->parentWidget() == this);
  }
  const PaneGridLayout::Frames frames =
      PaneGridLayout::layOut(Size{static_cast<double>(width()), static_cast<double>(height())}, spectrumSlider_->height(), attached, hiddenAttached);
  // The panes are used unchecked here and for the hidden ones below: layOut must give a frame only
  // where the attached flag is true.
  for (std::size_t row = 0; row < rows.size(); ++row)
    for (std::size_t column = 0; column < rows[row].size(); ++column)
      if (const std::optional<Rect>& frame = frames.rows[row][column]) rows[row][column]->setGeometry(widgetRect(*frame));
  for (std::size_t index = 0; index < hidden.size(); ++index)
    if (const std::optional<Rect>& frame = frames.hidden[index]) hidden[index]->setGeometry(widgetRect(*frame));
}

// ---- The spectrum slider

namespace {

SpectrumSliderSetting::SpectrumExtent extentOf(const SpectrumPaneAccess& pane) {
  const double endX = pane.spectrumEndX();
  return SpectrumSliderSetting::SpectrumExtent{.displayedDataBounds = pane.displayedDataBounds(),
                                               .startX = pane.spectrumStartX(),
                                               .endX = endX,
                                               .xUncertaintyAtEndX = pane.xUncertaintyAtX(endX)};
}

}  // namespace

SpectrumPaneAccess* DataCollectionGraphicsView::activeSpectrumPane() const {
  return viewController_ != nullptr ? spectrumPaneAccessOf(viewController_->activeView()) : nullptr;
}

void DataCollectionGraphicsView::setUpSpectrumSlider(bool optionHeld) {
  SpectrumPaneAccess* pane = activeSpectrumPane();
  if (pane == nullptr) return;
  const SpectrumSliderSetting::SpectrumExtent extent = extentOf(*pane);
  const std::optional<SpectrumSliderSetting::Setting> setting =
      optionHeld ? SpectrumSliderSetting::forZooming(extent) : SpectrumSliderSetting::forSliding(extent);
  // With no setting for this spectrum, the slider keeps its present one and is not engaged.
  if (!setting) {
    logInfo(windowsLogCategory, fmt::format("The spectrum slider is not set up for a spectrum from {} to {} shown from {} over {}", extent.startX,
                                            extent.endX, extent.displayedDataBounds.x, extent.displayedDataBounds.width));
    return;
  }
  spectrumSlider_->setSetting(*setting);
  // activeSpectrumPane gave a pane, which it does only with a controller, so viewController_ needs
  // no check here.
  spectrumSlider_->engage(viewController_->activeView(), *pane, optionHeld ? SpectrumSlider::Action::scaleX : SpectrumSlider::Action::shiftX);
}

void DataCollectionGraphicsView::sliderReleased(bool zoomed) {
  if (!zoomed) return;
  // The resting setting goes in first, because adjustSpectrumSlider returns early while the slider
  // is not idle. After a mere slide, nothing is changed.
  spectrumSlider_->setSetting(SpectrumSliderSetting::resting);
  adjustSpectrumSlider();
}

void DataCollectionGraphicsView::adjustSpectrumSlider() {
  // A slider in use is left alone, so that a change of the active pane does not move it during a
  // drag.
  if (!spectrumSlider_->isIdle()) return;
  const SpectrumPaneAccess* pane = activeSpectrumPane();
  spectrumSlider_->setSetting(pane != nullptr ? SpectrumSliderSetting::following(extentOf(*pane), pane->drawingWidth())
                                              : SpectrumSliderSetting::resting);
}

QString DataCollectionGraphicsView::toolTipAt(QPoint position) const {
  if (!UserDefaults::standard().boolForKey("displayInfoMessages")) return {};
  if (!spectrumSlider_->geometry().contains(position)) return {};
  return QString::fromUtf8(sliderToolTip);
}

bool DataCollectionGraphicsView::event(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    const QString text = toolTipAt(help->pos());
    if (text.isEmpty()) {
      // An empty text takes down a tip still showing. The event counts as handled either way, so
      // QWidget's own tool tip handling is not reached.
      QToolTip::hideText();
      event->ignore();
    } else {
      // The slider's geometry is in this view's coordinates, as the call expects; the tip goes
      // away when the mouse leaves that band.
      QToolTip::showText(help->globalPos(), text, this, spectrumSlider_->geometry());
    }
    return true;
  }
  return QWidget::event(event);
}

void DataCollectionGraphicsView::childEvent(QChildEvent* event) {
  QWidget::childEvent(event);
  // Only an added child is examined: a removed one may already be partly destroyed.
  if (event->type() == QEvent::ChildAdded) adoptIfOrphaned(event->child());
  if (event->type() == QEvent::ChildAdded || event->type() == QEvent::ChildRemoved) setNeedsLayout();
}

void DataCollectionGraphicsView::adoptIfOrphaned(QObject* child) {
  // The cast finds a pane only once it is fully constructed, as when addPane gives a finished pane
  // its new parent.
  auto* pane = dynamic_cast<DisplayPane*>(child);
  DisplayPane_DisplayManager* manager = pane != nullptr ? pane->displayManager() : nullptr;
  // The test is for this very controller, so a manager that names a different one is taken over as
  // well as one that has none.
  if (manager == nullptr || viewController_ == nullptr || manager->parentViewController() == viewController_.data()) return;
  manager->setParentViewController(viewController_.data());
  logWarning(windowsLogCategory, fmt::format("View controller found that had no parent view controller: {}", manager->archiveTag()));
}

void DataCollectionGraphicsView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Done at once rather than queued, so the panes follow the new size within the same event; this
  // also settles a pending request.
  layoutPanes();
}

}  // namespace tessivane
