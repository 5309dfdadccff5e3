// Spectrum_Display - scrolling with the wheel: the curve, the info layer, the top overlay and the
// shown selection bands slide together while the wheel turns (their transforms moved, nothing
// recomputed), and the spectrum is drawn once for the range they slid to when the wheel has rested
// a full period. The view history is not touched.
#include <QtCore/QPointer>
#include <chrono>
#include <cmath>
#include <utility>

#include "tessivane/application/DelayedTaskScheduler.h"
#include "tessivane/displays/framework/GestureTracker.h"
#include "tessivane/displays/spectrum/SpectrumInfo_DisplayManager.h"
#include "tessivane/displays/spectrum/Spectrum_Display.h"
#include "tessivane/displays/spectrum/Spectrum_DisplayManager.h"
#include "tessivane/drawing/DrawContainer.h"
#include "tessivane/drawing/DrawingGeometry.h"

namespace tessivane {

std::vector<DrawContainer*> Spectrum_Display::scrolledLayers() const {
  std::vector<DrawContainer*> layers{viewOfSpectrum(), viewOfSpectrumInfo()};
  for (const auto& overlay : manager_.overlays())
    if (DrawContainer* curve = overlay->curveViewIfLoaded(); overlay->drawsAsTopOverlay() && curve != nullptr && curve->parent() == this)
      layers.push_back(curve);
  if (!selectionView_->isHidden()) layers.push_back(selectionView_);
  std::erase(layers, nullptr);
  return layers;
}

void Spectrum_Display::actionScrollWheelInSpectrumRegion(QPointF deltaInPoints, LogicalModifiers modifiers) {
  if (!wheelScroll_) {
    const Rect shown = manager_.displayedDataBounds();
    DrawContainer* curve = viewOfSpectrum();
    if (isZeroRect(shown) || curve == nullptr) return;
    const QSizeF perPoint = transformSize(curve->viewToDataTransformation(), QSizeF(1.0, 1.0));
    wheelScroll_.emplace(shown, Size{std::abs(perPoint.width()), std::abs(perPoint.height())}, gestureTracker().now());
    wheelScrolledLayers_.clear();
    for (DrawContainer* layer : scrolledLayers()) wheelScrolledLayers_.emplace_back(layer, layer->dataToViewTransformation());
    ++wheelScrollGeneration_;
    scheduleWheelScrollTick();
  }
  if (const std::optional<Point> slide = wheelScroll_->wheel(deltaInPoints.x(), deltaInPoints.y(), modifiers.shift))
    slideScrolledLayers(*slide);
}

// The drawings move right by slide.x and down by slide.y points.
void Spectrum_Display::slideScrolledLayers(Point slide) {
  const QTransform moved = QTransform::fromTranslate(slide.x, -slide.y);
  for (const auto& [layer, noted] : wheelScrolledLayers_) {
    if (layer == nullptr) continue;
    layer->setDataToViewTransformation(noted * moved);
    layer->update();
  }
}

void Spectrum_Display::scheduleWheelScrollTick() {
  const double wait = std::max(0.0, wheelScroll_->nextTickTime() - gestureTracker().now());
  scheduler_.scheduleAfter(std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::duration<double>(wait)),
                           [pane = QPointer<Spectrum_Display>(this), generation = wheelScrollGeneration_] {
                             if (pane != nullptr && generation == pane->wheelScrollGeneration_) pane->wheelScrollTick();
                           });
}

void Spectrum_Display::wheelScrollTick() {
  if (!wheelScroll_) return;
  const std::optional<Rect> rested = wheelScroll_->tick();
  if (!rested) {
    scheduleWheelScrollTick();
    return;
  }
  wheelScroll_.reset();
  ++wheelScrollGeneration_;
  const auto layers = std::exchange(wheelScrolledLayers_, {});
  for (const auto& [layer, noted] : layers)
    if (layer != nullptr) layer->setDataToViewTransformation(noted);
  manager_.drawSpectrumFromXToXFromYToYConsideringLabels(rested->x, rested->maxX(), rested->y, rested->maxY(), false);
  for (const auto& [layer, noted] : layers)
    if (layer != nullptr) layer->update();
}

}  // namespace tessivane
