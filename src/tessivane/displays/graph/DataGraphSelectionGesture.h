// DataGraphSelectionGesture - a plain drag in a data graph draws a selection band over the x range
// dragged. The press empties the selection layer unless Shift is held (and saves the window state);
// while the pointer moves inside the layer, the layer shows the earlier bands (with Shift) and the
// band of the drag. Bands live in data coordinates, so they follow every later zoom. A click
// without a drag therefore empties the selection, or with Shift changes nothing.
//
//   press (empties without Shift) --moves inside the layer: the band follows--> release
#pragma once

#include <QtCore/QPointer>
#include <QtGui/QTransform>

#include "tessivane/displays/framework/Gesture.h"
#include "tessivane/drawing/DrawContainer.h"

namespace tessivane {

class DataGraph_Display;

class DataGraphSelectionGesture final : public Gesture {
public:
  explicit DataGraphSelectionGesture(DataGraph_Display& pane);

  Progress start(const GestureEvent& press) override;
  Progress move(const GestureEvent& event) override;
  Progress release(const GestureEvent& event) override;

private:
  QPointer<DataGraph_Display> pane_;
  QPointer<DrawContainer> layer_;
  double pressTime_ = 0.0;
  bool shift_ = false;
  double anchorX_ = 0.0;
  QTransform viewToData_;
  Rect layerBounds_;
  Rect totalDataBounds_;
  DrawContainer::Drawables earlierBands_;
  bool drewBand_ = false;
  // The area marked last, grown by the feedback margin (layer view coordinates).
  Rect marked_;
};

}  // namespace tessivane
