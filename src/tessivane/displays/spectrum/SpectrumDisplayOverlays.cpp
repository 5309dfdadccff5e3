/*
 * Lays the curve view of each overlay over the pane's own curve and runs the pop-up button and
 * slider that pick and fade the movable one. Adding an overlay attaches its view, builds the
 * controls if there are none yet, and puts a menu item in; removing it undoes these steps. The
 * menu and the slider change the display manager's state, and movableOverlayChanged brings that
 * state back to the slider and the button. Placement runs through placeOverlayViewsAndControls,
 * which also decides from the hover flag whether the controls are visible. A view counts as lying
 * on the pane while the pane is its Qt parent, and most methods test just that.
 */
#include "tessivane/displays/spectrum/SpectrumDisplayOverlays.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <QtCore/QPointer>
#include <QtWidgets/QMenu>

#include "stored/SpectrumSingle.h"
#include "tessivane/displays/framework/PaneGridHost.h"
#include "tessivane/displays/spectrum/Overlay.h"
#include "tessivane/displays/spectrum/SpectrumDisplayLayers.h"
#include "tessivane/displays/spectrum/SpectrumDisplayLayout.h"
#include "tessivane/displays/spectrum/Spectrum_Display.h"
#include "tessivane/displays/spectrum/Spectrum_DisplayManager.h"
#include "tessivane/displays/spectrum/rules/SpectrumPaneLayout.h"
#include "tessivane/drawing/DrawContainer.h"
#include "tessivane/ui/NamedColors.h"
#include "tessivane/ui/TintedMenuStyle.h"

namespace tessivane {
namespace {

namespace OverlayLayout = SpectrumPaneLayout;

constexpr int miniFontPixelSize = 9;
// Dynamic property of a menu item that holds its overlay as a QObject pointer. Removal finds the
// item by this pointer, since two overlays can have the same title.
const char* const overlayItemProperty = "overlayManager";

// An overlay without a spectrum, or whose spectrum has an empty name, gets the fixed untitled
// title, so that no menu item is blank.
QString titleOfOverlay(const SpectrumGraph_DisplayManager& overlay) {
  const SpectrumSingle* laid = overlay.spectrum();
  const std::string name = laid != nullptr ? laid->descriptiveName() : std::string();
  return QString::fromStdString(name.empty() ? std::string(SpectrumDisplayOverlays::untitledOverlayTitle) : name);
}

// The cast gives null for a plain container as well as for a null curve, so both count as not
// dragging.
bool draggableIsDragging(const DrawContainer* curve) {
  const auto* draggable = dynamic_cast<const Overlay*>(curve);
  return draggable != nullptr && draggable->isDragging();
}

QColor colourOfItem(const SpectrumGraph_DisplayManager& overlay) {
  return NamedColors::resolve(overlay.lineColor());
}

}  // namespace

SpectrumDisplayOverlays::SpectrumDisplayOverlays(Spectrum_Display& pane, Spectrum_DisplayManager& manager, DrawContainer& frontLayer)
    : pane_(pane), manager_(manager), frontLayer_(frontLayer) {}

// Reads curveViewIfLoaded, which may be null, and passes over such overlays. A detached view has
// no parent and so drops out of the result too.
std::vector<DrawContainer*> SpectrumDisplayOverlays::viewsOnPane() const {
  std::vector<DrawContainer*> views;
  for (const auto& overlay : manager_.overlays())
    if (DrawContainer* curve = overlay->curveViewIfLoaded(); curve != nullptr && curve->parent() == &pane_) views.push_back(curve);
  return views;
}

void SpectrumDisplayOverlays::showAndRedrawViews() {
  for (const auto& overlay : manager_.overlays()) {
    DrawContainer* curve = overlay->curveViewIfLoaded();
    if (curve == nullptr || curve->parent() != &pane_) continue;
    curve->show();
    overlay->redrawSpectrum();
  }
}

// The undo manager belongs to the grid host. A pane without a host hands on null in its place.
void SpectrumDisplayOverlays::removeAllOverlays() {
  PaneGridHost* host = pane_.gridHost();
  manager_.overlayCurves().removeAllOverlays(host != nullptr ? &host->undoManager() : nullptr);
}

// The controls must exist before the item is made, because the menu hangs on the button. The
// closing placement gives the new view the curve's frame.
void SpectrumDisplayOverlays::addViewOfOverlay(SpectrumGraph_DisplayManager& overlay) {
  attachViewOfOverlay(overlay);
  if (overlayPopUpButton_ == nullptr) setupOverlayControlElements();
  QMenu* menu = overlayPopUpButton_->menu();
  auto* item = new QAction(titleOfOverlay(overlay), menu);
  QFont font = item->font();
  font.setPixelSize(miniFontPixelSize);
  item->setFont(font);
  item->setProperty(overlayItemProperty, QVariant::fromValue(static_cast<QObject*>(&overlay)));
  item->setData(colourOfItem(overlay));
  const QList<QAction*> items = menu->actions();
  // The first two actions are the disabled heading and "None", so overlays start at index 2. With
  // just those two the item is appended; with three or more it goes in before the item at index 2,
  // which puts the newest overlay first.
  menu->insertAction(items.size() > 2 ? items.at(2) : nullptr, item);
  // The item keeps a guarded pointer and looks up the shared pointer in the manager's list when
  // chosen, as setMovableOverlay takes a shared pointer. An overlay that has left the list matches
  // nothing and the choice has no effect.
  QObject::connect(item, &QAction::triggered, &pane_, [this, chosen = QPointer<QObject>(&overlay)] {
    std::shared_ptr<SpectrumGraph_DisplayManager> laid;
    for (const auto& candidate : manager_.overlays())
      if (candidate.get() == chosen.data()) laid = candidate;
    if (laid != nullptr) manager_.overlayCurves().setMovableOverlay(laid);
  });
  placeOverlayViewsAndControls();
}

// The order matters: stackUnder works between siblings, so the view must be the pane's child
// first, and Qt hides a widget when its parent changes, so show comes last.
void SpectrumDisplayOverlays::attachViewOfOverlay(SpectrumGraph_DisplayManager& overlay) {
  DrawContainer* curve = overlay.curveView();
  curve->setParent(&pane_);
  // Only a draggable view handles mouse presses; for a plain container the flag is switched off.
  curve->setHandleMouseDownEvent(dynamic_cast<Overlay*>(curve) != nullptr);
  manager_.graphView()->setIsMasterView(true);
  curve->followCoordinatesOf(manager_.graphView());
  curve->stackUnder(&frontLayer_);
  curve->show();
}

// Call this while the overlay is still in the manager's list: a size of 1 then means that the last
// one is going. With two overlays the size is 2 and the controls stay.
void SpectrumDisplayOverlays::removeViewOfOverlay(SpectrumGraph_DisplayManager& overlay) {
  detachViewOfOverlay(overlay);
  if (overlayPopUpButton_ != nullptr) {
    QMenu* menu = overlayPopUpButton_->menu();
    // QWidget::actions returns a list by value, so taking an action out of the menu does not
    // disturb the loop. deleteLater keeps the action alive until control is back in the event
    // loop, in case one of its own signals is still being handled.
    for (QAction* item : menu->actions())
      if (item->property(overlayItemProperty).value<QObject*>() == &overlay) {
        menu->removeAction(item);
        item->deleteLater();
      }
  }
  // The controls go with the last overlay.
  if (manager_.overlays().size() <= 1) removeOverlayControlElements();
}

// Leaves a view alone that has another parent. The view is not deleted here, and once it has no
// parent the pane's destruction does not delete it either.
void SpectrumDisplayOverlays::detachViewOfOverlay(SpectrumGraph_DisplayManager& overlay) {
  if (DrawContainer* curve = overlay.curveViewIfLoaded(); curve != nullptr && curve->parent() == &pane_) {
    curve->followCoordinatesOf(nullptr);
    curve->hide();
    curve->setParent(nullptr);
  }
}

// Builds the replacement completely, with frame and transformation, before the former view is
// taken off. The menu item stays, because it refers to the overlay and not to its view.
void SpectrumDisplayOverlays::exchangeViewOfOverlay(SpectrumGraph_DisplayManager& overlay, bool movable) {
  DrawContainer* former = overlay.curveViewIfLoaded();
  const QRect frame = former != nullptr ? former->geometry() : manager_.graphView()->geometry();
  DrawContainer* replacement = nullptr;
  if (movable) {
    auto* draggable = new Overlay(&pane_);
    draggable->setOverlayManager(&overlay);
    replacement = draggable;
  } else {
    replacement = new DrawContainer(&pane_);
    replacement->setDisplayManager(&overlay);
  }
  replacement->setGeometry(frame);
  replacement->setDataToViewTransformation(manager_.graphView()->dataToViewTransformation());
  // Must come before adoptCurveView: detachViewOfOverlay asks the overlay for its current view and
  // would otherwise find the replacement.
  if (former != nullptr && former->parent() == &pane_) detachViewOfOverlay(overlay);
  overlay.adoptCurveView(replacement);
  attachViewOfOverlay(overlay);
  placeOverlayViewsAndControls();
  overlay.setDrawsAsTopOverlay(movable);
  overlay.redrawSpectrum();
}

void SpectrumDisplayOverlays::movableOverlayChanged() {
  movableAlphaObservation_ = Subscription();
  if (overlayTransparencySlider_ == nullptr) return;
  const std::shared_ptr<SpectrumGraph_DisplayManager>& movable = manager_.movableOverlay();
  // Without the blocker setValue would emit valueChanged, whose handler writes the rounded step
  // back as opacity and redraws. An opacity of 0.4567 becomes step 457 and would return as 0.457.
  const QSignalBlocker blocker(overlayTransparencySlider_);
  overlayTransparencySlider_->setEnabled(movable != nullptr);
  if (movable == nullptr) return;
  overlayTransparencySlider_->setValue(static_cast<int>(std::lround(std::clamp(movable->alpha(), 0.0, 1.0) * transparencySteps)));
  if (overlayPopUpButton_ != nullptr) overlayPopUpButton_->setText(titleOfOverlay(*movable));
}

// Both controls are children of the pane. The menu gets exactly two fixed actions here, on which
// the insertion index in addViewOfOverlay relies.
void SpectrumDisplayOverlays::setupOverlayControlElements() {
  overlayPopUpButton_ = new QToolButton(&pane_);
  QFont font = overlayPopUpButton_->font();
  font.setPixelSize(miniFontPixelSize);
  overlayPopUpButton_->setFont(font);
  overlayPopUpButton_->setPopupMode(QToolButton::InstantPopup);
  overlayPopUpButton_->setText(QString::fromUtf8(setTopOverlayTitle));
  auto* menu = new QMenu(overlayPopUpButton_);
  TintedMenuStyle::applyTo(*menu);
  menu->addAction(QString::fromUtf8(setTopOverlayTitle))->setEnabled(false);
  QAction* none = menu->addAction(QString::fromUtf8(noOverlayTitle));
  QObject::connect(none, &QAction::triggered, &pane_, [this] { manager_.overlayCurves().setMovableOverlay(nullptr); });
  overlayPopUpButton_->setMenu(menu);

  overlayTransparencySlider_ = new QSlider(Qt::Horizontal, &pane_);
  overlayTransparencySlider_->setRange(0, transparencySteps);
  overlayTransparencySlider_->setTickPosition(QSlider::TicksBelow);
  // An interval as long as the whole range leaves tick marks at the two ends.
  overlayTransparencySlider_->setTickInterval(transparencySteps);
  overlayTransparencySlider_->setEnabled(false);
  QObject::connect(overlayTransparencySlider_.data(), &QSlider::valueChanged, &pane_, [this](int step) {
    const std::shared_ptr<SpectrumGraph_DisplayManager>& movable = manager_.movableOverlay();
    if (movable == nullptr) return;
    // The cast keeps the division from being an integer one: step 250 gives 0.25, where 250 / 1000
    // in integers would give 0.
    movable->setAlpha(static_cast<double>(step) / transparencySteps);
    movable->redrawSpectrum();
  });
  placeOverlayViewsAndControls();
}

// Deleting the button takes its menu and the items with it. The QPointers turn null by themselves,
// which lets the next added overlay build new controls, and clearing the hover flag makes those
// start hidden.
void SpectrumDisplayOverlays::removeOverlayControlElements() {
  movableAlphaObservation_ = Subscription();
  delete overlayPopUpButton_.data();
  delete overlayTransparencySlider_.data();
  pointerOverOverlayControls_ = false;
}

void SpectrumDisplayOverlays::placeOverlayViewsAndControls() {
  const Size pane{static_cast<double>(pane_.width()), static_cast<double>(pane_.height())};
  for (DrawContainer* curve : viewsOnPane()) {
    if (auto* draggable = dynamic_cast<Overlay*>(curve)) draggable->setDragArea(manager_.graphView()->geometry());
    // A view being dragged keeps its own position, though its drag area above is still brought up
    // to date.
    if (!draggableIsDragging(curve)) curve->setGeometry(manager_.graphView()->geometry());
  }
  if (overlayPopUpButton_ == nullptr || overlayTransparencySlider_ == nullptr) return;
  overlayPopUpButton_->setGeometry(pane_.layers().widgetRectOf(OverlayLayout::overlayPopUpFrame(pane)));
  overlayTransparencySlider_->setGeometry(
      pane_.layers().widgetRectOf(OverlayLayout::overlaySliderFrame(pane, overlayTransparencySlider_->sizeHint().width())));
  // Both conditions must hold: the pointer is over the controls' area and the layout rule admits
  // the pop-up for the current spectrum region. Raising the controls puts them above their sibling
  // widgets, the overlays' views among them.
  const bool shown = pointerOverOverlayControls_ && OverlayLayout::showsOverlayPopUp(pane_.paneLayout().spectrumDisplayRegion());
  for (QWidget* control : {static_cast<QWidget*>(overlayPopUpButton_.data()), static_cast<QWidget*>(overlayTransparencySlider_.data())}) {
    control->setVisible(shown);
    if (shown) control->raise();
  }
}

// Pointer moves come in quick succession, so placement is redone just when the state flips.
void SpectrumDisplayOverlays::setPointerOverOverlayControls(bool over) {
  if (over == pointerOverOverlayControls_) return;
  pointerOverOverlayControls_ = over;
  placeOverlayViewsAndControls();
}

// Tests the computed frames and not the widgets, because the controls are hidden until the pointer
// reaches their area. The position is first turned into pane coordinates, in which the layout
// rules give their frames.
void SpectrumDisplayOverlays::overlayControlsHover(QPointF widgetPosition) {
  if (overlayPopUpButton_ == nullptr) return;
  const Size pane{static_cast<double>(pane_.width()), static_cast<double>(pane_.height())};
  const Point at = pane_.layers().panePointOf(widgetPosition);
  const Rect slider = OverlayLayout::overlaySliderFrame(pane, overlayTransparencySlider_->sizeHint().width());
  setPointerOverOverlayControls(rectContainsPoint(OverlayLayout::overlayPopUpHoverArea(OverlayLayout::overlayPopUpFrame(pane)), at) ||
                                rectContainsPoint(slider, at));
}

}  // namespace tessivane
