// SpectrumDisplayPinch - the pinch over a spectrum pane (the touchpad's, or the wheel's with
// Command): while it lasts the curve and the layers that follow it are only scaled in x about the
// fingers; when it ends having changed the size, the shown range goes onto the view history and the
// range the scaled bounds showed is drawn. Owned by its pane; main thread only.
#pragma once

#include <optional>
#include <utility>
#include <vector>

#include <QtCore/QPointF>
#include <QtCore/QPointer>
#include <QtGui/QTransform>

#include "tessivane/displays/framework/DisplayPane.h"
#include "tessivane/drawing/rules/Rects.h"

namespace tessivane {

class DrawContainer;
class Spectrum_Display;
class Spectrum_DisplayManager;

class SpectrumDisplayPinch {
public:
  SpectrumDisplayPinch(Spectrum_Display& pane, Spectrum_DisplayManager& manager);

  // One step of a pinch, delta its change of size; the steps count from its begin.
  void pinch(DisplayPane::PinchPhase phase, double delta, QPointF widgetPosition);
  // The pinch, magnification being its total so far (0: unchanged).
  void handleMagnification(DisplayPane::PinchPhase phase, double magnification, QPointF widgetPosition);
  // The bounds of the curve's view during a pinch; none outside one.
  std::optional<Rect> pinchBounds() const;

private:
  void beginPinch(QPointF widgetPosition);
  // Each layer is scaled about the fingers' place in it: x' = s * x + x0 * (1 - s).
  void scalePinchedLayers(double magnification, QPointF widgetPosition);
  void restorePinchedLayers();
  void endPinch(double magnification);

  Spectrum_Display& pane_;
  Spectrum_DisplayManager& manager_;
  // A pinch under way: the curve's size, the fingers' x in it, and each scaled layer with its
  // transform at the start.
  struct Pinch {
    double width = 0.0;
    double height = 0.0;
    double x0 = 0.0;
    std::vector<std::pair<QPointer<DrawContainer>, QTransform>> layers;
  };
  std::optional<Pinch> pinch_;
  double pinchMagnification_ = 0.0;
};

}  // namespace tessivane
