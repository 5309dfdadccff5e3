// SpectrumDisplayZoomDrags - the zooms of a spectrum pane's presses: the Option drag over the curve
// with its rubber band, the drags along the axes (a release later than a click commits the band),
// the double clicks that go back through the view history, show the full range or fit the
// intensities. Every zoom pushes the range it leaves onto the manager's view history. Feedback is
// drawn into the front layer and repainted over the union of its old and new areas grown by 2
// points. Owned by its pane; main thread only.
#pragma once

#include <functional>
#include <memory>

#include "tessivane/drawing/rules/Rects.h"

namespace tessivane {

class DrawContainer;
class Gesture;
class Spectrum_Display;
class Spectrum_DisplayManager;
struct GestureEvent;

class SpectrumDisplayZoomDrags {
public:
  // frontLayer: the pane's front layer, which outlives this.
  SpectrumDisplayZoomDrags(Spectrum_Display& pane, Spectrum_DisplayManager& manager, DrawContainer& frontLayer);

  // The Option drag over the curve: the rectangle spanned is shown; an Option click zooms nothing.
  std::unique_ptr<Gesture> rubberBandDrag(const GestureEvent& press);
  std::unique_ptr<Gesture> xAxisDrag(const GestureEvent& press);
  std::unique_ptr<Gesture> yAxisDrag(const GestureEvent& press);
  // The curve's double click: the range before the last zoom, else the whole spectrum.
  void zoomToFormerView();
  // The x axis' double click.
  void zoomToFullView();
  // The y axis' double click: the intensities fit the shown range; with Option from 0.
  void autoNormalize();
  void normalizeToZero();

private:
  // A drag over an axis region: the band between the press and the pointer follows it; a release
  // later than a click commits the band.
  using AxisBand = std::function<Rect(Point anchor, Point at)>;
  using AxisBandCommit = std::function<void(const Rect& band)>;
  std::unique_ptr<Gesture> axisDragGesture(const GestureEvent& press, AxisBand bandBetween, AxisBandCommit commit);
  void pushShownRange();

  Spectrum_Display& pane_;
  Spectrum_DisplayManager& manager_;
  DrawContainer& frontLayer_;
};

}  // namespace tessivane
