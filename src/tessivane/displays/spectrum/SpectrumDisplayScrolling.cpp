/*
 * Slides the pane's layers while the wheel turns and draws the spectrum anew only once it rests.
 * The first step notes the shown range and each layer's transform, and starts a chain of scheduled
 * ticks; later steps only move the layers. The tick that finds the wheel at rest puts the noted
 * transforms back and has the manager draw the range that was reached. A generation number ties
 * each tick to the scroll that scheduled it.
 */
#include "tessivane/displays/spectrum/SpectrumDisplayScrolling.h"

#include <QtCore/QPointer>
#include <QtGui/QTransform>
#include <chrono>
#include <cmath>
#include <utility>

#include "tessivane/application/DelayedTaskScheduler.h"
#include "tessivane/displays/framework/GestureTracker.h"
#include "tessivane/displays/spectrum/SpectrumDisplayLayers.h"
#include "tessivane/displays/spectrum/SpectrumGraph_DisplayManager.h"
#include "tessivane/displays/spectrum/SpectrumInfo_DisplayManager.h"
#include "tessivane/displays/spectrum/Spectrum_Display.h"
#include "tessivane/displays/spectrum/Spectrum_DisplayManager.h"
#include "tessivane/drawing/DrawContainer.h"
#include "tessivane/drawing/DrawingGeometry.h"
#include "tessivane/ui/ModifierMap.h"

namespace tessivane {

SpectrumDisplayScrolling::SpectrumDisplayScrolling(Spectrum_Display& pane, Spectrum_DisplayManager& manager,
                                                   DelayedTaskScheduler& scheduler)
    : pane_(pane), manager_(manager), scheduler_(scheduler) {}

void SpectrumDisplayScrolling::scrollWheel(QPointF deltaInPoints, LogicalModifiers modifiers) {
  if (!wheelScroll_) {
    const Rect shown = manager_.displayedDataBounds();
    DrawContainer* curve = pane_.layers().viewOfSpectrum();
    if (isZeroRect(shown) || curve == nullptr) return;
    // The size of one view point in data units, made positive, lets the scroll convert wheel
    // distances into a data range.
    const QSizeF perPoint = transformSize(curve->viewToDataTransformation(), QSizeF(1.0, 1.0));
    wheelScroll_.emplace(shown, Size{std::abs(perPoint.width()), std::abs(perPoint.height())}, pane_.gestureTracker().now());
    wheelScrolledLayers_.clear();
    for (DrawContainer* layer : pane_.layers().scrolledLayers()) wheelScrolledLayers_.emplace_back(layer, layer->dataToViewTransformation());
    ++wheelScrollGeneration_;
    scheduleWheelScrollTick();
  }
  if (const std::optional<Point> slide = wheelScroll_->wheel(deltaInPoints.x(), deltaInPoints.y(), modifiers.shift))
    slideScrolledLayers(*slide);
}

void SpectrumDisplayScrolling::slideScrolledLayers(Point slide) {
  // The view's y axis points up, so moving down by slide.y takes a negative translation.
  const QTransform moved = QTransform::fromTranslate(slide.x, -slide.y);
  for (const auto& [layer, noted] : wheelScrolledLayers_) {
    if (layer == nullptr) continue;
    // The slide is applied to the transform noted at the start, not to the current one, so it is a
    // total: slides of 10 and then 15 leave the layer 15 points from its start, not 25.
    layer->setDataToViewTransformation(noted * moved);
    layer->update();
  }
}

void SpectrumDisplayScrolling::scheduleWheelScrollTick() {
  // A tick that is already due gets a wait of 0 instead of a negative one.
  const double wait = std::max(0.0, wheelScroll_->nextTickTime() - pane_.gestureTracker().now());
  scheduler_.scheduleAfter(std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::duration<double>(wait)),
                           [this, pane = QPointer<Spectrum_Display>(&pane_), generation = wheelScrollGeneration_] {
                             // The pane owns this object, so it must be tested before the
                             // generation is read. A tick left from an ended scroll has an older
                             // generation and does nothing.
                             if (pane != nullptr && generation == wheelScrollGeneration_) wheelScrollTick();
                           });
}

void SpectrumDisplayScrolling::wheelScrollTick() {
  if (!wheelScroll_) return;
  const std::optional<Rect> rested = wheelScroll_->tick();
  if (!rested) {
    scheduleWheelScrollTick();
    return;
  }
  wheelScroll_.reset();
  ++wheelScrollGeneration_;
  const auto layers = std::exchange(wheelScrolledLayers_, {});
  // The slide is taken back before the range is drawn, since the new range already contains it;
  // otherwise the shift would count twice. The repaint waits until after the drawing.
  for (const auto& [layer, noted] : layers)
    if (layer != nullptr) layer->setDataToViewTransformation(noted);
  manager_.drawSpectrumFromXToXFromYToYConsideringLabels(rested->x, rested->maxX(), rested->y, rested->maxY(), false);
  for (const auto& [layer, noted] : layers)
    if (layer != nullptr) layer->update();
}

}  // namespace tessivane
