// DataGraphZoomGesture - an Option drag in a data graph zooms to the dragged rectangle. While the
// pointer moves inside the front layer, a zoom frame (a light fill under a darker outline) shows the
// rectangle; presses of other buttons are swallowed. On the release a rectangle at least 10 points
// wide and high pushes the range shown onto the zoom history and shows its data; a smaller one (a
// click) selects the series under the release point instead. The frame leaves the layer either way,
// and the layer's other elements stay.
//
//   press --moves inside the front layer: the frame follows--> release: zoom or select, frame gone
#pragma once

#include <QtCore/QPointer>

#include "tessivane/displays/framework/FrontLayerFeedback.h"
#include "tessivane/displays/framework/Gesture.h"

namespace tessivane {

class DataGraph_Display;

class DataGraphZoomGesture final : public Gesture {
public:
  explicit DataGraphZoomGesture(DataGraph_Display& pane);
  ~DataGraphZoomGesture() override;

  Progress start(const GestureEvent& press) override;
  Progress move(const GestureEvent& event) override;
  Progress release(const GestureEvent& event) override;

private:
  QPointF inFront(QPointF widgetPosition) const;
  void clearFrame();

  QPointer<DataGraph_Display> pane_;
  QPointer<DrawContainer> front_;
  FrontLayerFeedback feedback_;
  Point start_;
  Rect rect_;
  Rect marked_;
};

}  // namespace tessivane
