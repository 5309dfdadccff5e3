// Spectrum_Display - the overlays' views over the curve: each overlay's container following the
// curve's coordinates above the selections, the movable overlay's draggable view, and the overlay
// controls at the top right (the pull-down that chooses the movable overlay, "None" resetting it,
// and the slider of its opacity), made with the first overlay, removed with the last and shown
// while the pointer is over them.
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include <QtGui/QMouseEvent>
#include <QtWidgets/QMenu>

#include "stored/SpectrumSingle.h"
#include "tessivane/displays/framework/PaneGridHost.h"
#include "tessivane/displays/spectrum/Overlay.h"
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
const char* const overlayItemProperty = "overlayManager";

QString titleOfOverlay(const SpectrumGraph_DisplayManager& overlay) {
  const SpectrumSingle* laid = overlay.spectrum();
  const std::string name = laid != nullptr ? laid->descriptiveName() : std::string();
  return QString::fromStdString(name.empty() ? std::string(Spectrum_Display::untitledOverlayTitle) : name);
}

bool draggableIsDragging(const DrawContainer* curve) {
  const auto* draggable = dynamic_cast<const Overlay*>(curve);
  return draggable != nullptr && draggable->isDragging();
}

QColor colourOfItem(const SpectrumGraph_DisplayManager& overlay) {
  return NamedColors::resolve(overlay.lineColor());
}

}  // namespace

void Spectrum_Display::removeAllOverlays() {
  PaneGridHost* host = gridHost();
  manager_.removeAllOverlays(host != nullptr ? &host->undoManager() : nullptr);
}

void Spectrum_Display::addViewOfOverlay(SpectrumGraph_DisplayManager& overlay) {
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
  menu->insertAction(items.size() > 2 ? items.at(2) : nullptr, item);
  QObject::connect(item, &QAction::triggered, this, [this, chosen = QPointer<QObject>(&overlay)] {
    std::shared_ptr<SpectrumGraph_DisplayManager> laid;
    for (const auto& candidate : manager_.overlays())
      if (candidate.get() == chosen.data()) laid = candidate;
    if (laid != nullptr) manager_.setMovableOverlay(laid);
  });
  placeOverlayViewsAndControls();
}

void Spectrum_Display::attachViewOfOverlay(SpectrumGraph_DisplayManager& overlay) {
  DrawContainer* curve = overlay.curveView();
  curve->setParent(this);
  curve->setHandleMouseDownEvent(dynamic_cast<Overlay*>(curve) != nullptr);
  viewOfSpectrum()->setIsMasterView(true);
  curve->followCoordinatesOf(viewOfSpectrum());
  curve->stackUnder(frontView_);
  curve->show();
}

void Spectrum_Display::removeViewOfOverlay(SpectrumGraph_DisplayManager& overlay) {
  detachViewOfOverlay(overlay);
  if (overlayPopUpButton_ != nullptr) {
    QMenu* menu = overlayPopUpButton_->menu();
    for (QAction* item : menu->actions())
      if (item->property(overlayItemProperty).value<QObject*>() == &overlay) {
        menu->removeAction(item);
        item->deleteLater();
      }
  }
  // The controls go with the last overlay.
  if (manager_.overlays().size() <= 1) removeOverlayControlElements();
}

void Spectrum_Display::detachViewOfOverlay(SpectrumGraph_DisplayManager& overlay) {
  if (DrawContainer* curve = overlay.curveViewIfLoaded(); curve != nullptr && curve->parent() == this) {
    curve->followCoordinatesOf(nullptr);
    curve->hide();
    curve->setParent(nullptr);
  }
}

void Spectrum_Display::exchangeViewOfOverlay(SpectrumGraph_DisplayManager& overlay, bool movable) {
  DrawContainer* former = overlay.curveViewIfLoaded();
  const QRect frame = former != nullptr ? former->geometry() : viewOfSpectrum()->geometry();
  DrawContainer* replacement = nullptr;
  if (movable) {
    auto* draggable = new Overlay(this);
    draggable->setOverlayManager(&overlay);
    replacement = draggable;
  } else {
    replacement = new DrawContainer(this);
    replacement->setDisplayManager(&overlay);
  }
  replacement->setGeometry(frame);
  replacement->setDataToViewTransformation(viewOfSpectrum()->dataToViewTransformation());
  if (former != nullptr && former->parent() == this) detachViewOfOverlay(overlay);
  overlay.adoptCurveView(replacement);
  attachViewOfOverlay(overlay);
  placeOverlayViewsAndControls();
  overlay.setDrawsAsTopOverlay(movable);
  overlay.redrawSpectrum();
}

void Spectrum_Display::movableOverlayChanged() {
  movableAlphaObservation_ = Subscription();
  if (overlayTransparencySlider_ == nullptr) return;
  const std::shared_ptr<SpectrumGraph_DisplayManager>& movable = manager_.movableOverlay();
  const QSignalBlocker blocker(overlayTransparencySlider_);
  overlayTransparencySlider_->setEnabled(movable != nullptr);
  if (movable == nullptr) return;
  overlayTransparencySlider_->setValue(static_cast<int>(std::lround(std::clamp(movable->alpha(), 0.0, 1.0) * transparencySteps)));
  if (overlayPopUpButton_ != nullptr) overlayPopUpButton_->setText(titleOfOverlay(*movable));
}

void Spectrum_Display::setupOverlayControlElements() {
  overlayPopUpButton_ = new QToolButton(this);
  QFont font = overlayPopUpButton_->font();
  font.setPixelSize(miniFontPixelSize);
  overlayPopUpButton_->setFont(font);
  overlayPopUpButton_->setPopupMode(QToolButton::InstantPopup);
  overlayPopUpButton_->setText(QString::fromUtf8(setTopOverlayTitle));
  auto* menu = new QMenu(overlayPopUpButton_);
  TintedMenuStyle::applyTo(*menu);
  menu->addAction(QString::fromUtf8(setTopOverlayTitle))->setEnabled(false);
  QAction* none = menu->addAction(QString::fromUtf8(noOverlayTitle));
  QObject::connect(none, &QAction::triggered, this, [this] { manager_.setMovableOverlay(nullptr); });
  overlayPopUpButton_->setMenu(menu);

  overlayTransparencySlider_ = new QSlider(Qt::Horizontal, this);
  overlayTransparencySlider_->setRange(0, transparencySteps);
  overlayTransparencySlider_->setTickPosition(QSlider::TicksBelow);
  overlayTransparencySlider_->setTickInterval(transparencySteps);
  overlayTransparencySlider_->setEnabled(false);
  QObject::connect(overlayTransparencySlider_.data(), &QSlider::valueChanged, this, [this](int step) {
    const std::shared_ptr<SpectrumGraph_DisplayManager>& movable = manager_.movableOverlay();
    if (movable == nullptr) return;
    movable->setAlpha(static_cast<double>(step) / transparencySteps);
    movable->redrawSpectrum();
  });
  placeOverlayViewsAndControls();
}

void Spectrum_Display::removeOverlayControlElements() {
  movableAlphaObservation_ = Subscription();
  delete overlayPopUpButton_.data();
  delete overlayTransparencySlider_.data();
  pointerOverOverlayControls_ = false;
}

void Spectrum_Display::placeOverlayViewsAndControls() {
  const Size pane{static_cast<double>(width()), static_cast<double>(height())};
  for (const auto& overlay : manager_.overlays())
    if (DrawContainer* curve = overlay->curveViewIfLoaded(); curve != nullptr && curve->parent() == this) {
      if (auto* draggable = dynamic_cast<Overlay*>(curve)) draggable->setDragArea(viewOfSpectrum()->geometry());
      if (!draggableIsDragging(curve)) curve->setGeometry(viewOfSpectrum()->geometry());
    }
  if (overlayPopUpButton_ == nullptr || overlayTransparencySlider_ == nullptr) return;
  overlayPopUpButton_->setGeometry(widgetRectOf(OverlayLayout::overlayPopUpFrame(pane)));
  overlayTransparencySlider_->setGeometry(
      widgetRectOf(OverlayLayout::overlaySliderFrame(pane, overlayTransparencySlider_->sizeHint().width())));
  const bool shown = pointerOverOverlayControls_ && OverlayLayout::showsOverlayPopUp(spectrumRegion_);
  for (QWidget* control : {static_cast<QWidget*>(overlayPopUpButton_.data()), static_cast<QWidget*>(overlayTransparencySlider_.data())}) {
    control->setVisible(shown);
    if (shown) control->raise();
  }
}

void Spectrum_Display::mouseMoveEvent(QMouseEvent* event) {
  overlayControlsHover(event->position());
  DisplayPane::mouseMoveEvent(event);
}

void Spectrum_Display::leaveEvent(QEvent* event) {
  setPointerOverOverlayControls(false);
  DisplayPane::leaveEvent(event);
}

void Spectrum_Display::setPointerOverOverlayControls(bool over) {
  if (over == pointerOverOverlayControls_) return;
  pointerOverOverlayControls_ = over;
  placeOverlayViewsAndControls();
}

void Spectrum_Display::overlayControlsHover(QPointF widgetPosition) {
  if (overlayPopUpButton_ == nullptr) return;
  const Size pane{static_cast<double>(width()), static_cast<double>(height())};
  const Point at{widgetPosition.x(), height() - widgetPosition.y()};
  const Rect slider = OverlayLayout::overlaySliderFrame(pane, overlayTransparencySlider_->sizeHint().width());
  setPointerOverOverlayControls(rectContainsPoint(OverlayLayout::overlayPopUpHoverArea(OverlayLayout::overlayPopUpFrame(pane)), at) ||
                                rectContainsPoint(slider, at));
}

}  // namespace tessivane
