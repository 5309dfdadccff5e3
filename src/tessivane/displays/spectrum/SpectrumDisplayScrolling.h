// SpectrumDisplayScrolling - the wheel over the curve of a spectrum pane that is not magnified:
// while it turns the drawings (the curve, the info layer, the top overlay, the selections) slide in
// their views; once it has rested for 0.25 s the range they slid to is drawn. Owned by its pane;
// main thread only.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include <QtCore/QPointF>
#include <QtCore/QPointer>
#include <QtGui/QTransform>

#include "tessivane/displays/framework/rules/WheelPan.h"
#include "tessivane/ui/ModifierMap.h"

namespace tessivane {

class DelayedTaskScheduler;
class DrawContainer;
class Spectrum_Display;
class Spectrum_DisplayManager;

class SpectrumDisplayScrolling {
public:
  // scheduler: where the rest is waited for; it outlives the pane.
  SpectrumDisplayScrolling(Spectrum_Display& pane, Spectrum_DisplayManager& manager, DelayedTaskScheduler& scheduler);

  // One step of the wheel, deltaInPoints the distance it turned (Shift: sideways).
  void scrollWheel(QPointF deltaInPoints, LogicalModifiers modifiers);

private:
  // The drawings move right by slide.x and down by slide.y points.
  void slideScrolledLayers(Point slide);
  void scheduleWheelScrollTick();
  void wheelScrollTick();

  Spectrum_Display& pane_;
  Spectrum_DisplayManager& manager_;
  DelayedTaskScheduler& scheduler_;
  // While the wheel turns: the scroll, and each sliding layer with its transform at the start.
  std::optional<WheelPan> wheelScroll_;
  std::vector<std::pair<QPointer<DrawContainer>, QTransform>> wheelScrolledLayers_;
  std::uint64_t wheelScrollGeneration_ = 0;
};

}  // namespace tessivane
