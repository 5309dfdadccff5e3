// DataGraphMeasuringGesture - a Command drag in a data graph measures: an L-shaped line from the
// press up or down to the pointer's height and on to the pointer, the pointer's distance from the
// press in data units (∆x over the horizontal leg, ∆y on the vertical one) and the press's data
// point beside it, each text on a box of the text background. The area redrawn is every rectangle
// drawn since the press. On the release the measurement leaves the front layer; nothing stays.
//
//   press --moves inside the front layer: drawn anew--> release: taken out
#pragma once

#include <QtCore/QPointer>

#include "platform/text/AttributedText.h"
#include "platform/text/NumberFormatter.h"
#include "tessivane/displays/framework/FrontLayerFeedback.h"
#include "tessivane/displays/framework/Gesture.h"

namespace tessivane {

class DataGraph_Display;

class DataGraphMeasuringGesture final : public Gesture {
public:
  explicit DataGraphMeasuringGesture(DataGraph_Display& pane);
  ~DataGraphMeasuringGesture() override;

  Progress start(const GestureEvent& press) override;
  Progress move(const GestureEvent& event) override;
  Progress release(const GestureEvent& event) override;

  // The measurement's texts: the system font at 1.22 times "LabelFontSize" (9 when unset), rounded,
  // in a dark red.
  static TextAttributes textAttributes();

private:
  Point inFront(QPointF widgetPosition) const;
  Point dataPointAt(QPointF widgetPosition) const;
  void clear();

  QPointer<DataGraph_Display> pane_;
  QPointer<DrawContainer> front_;
  FrontLayerFeedback feedback_;
  TextAttributes attributes_;
  NumberFormatter xFormatter_;
  NumberFormatter yFormatter_;
  Point start_;
  Point startData_;
  Rect drawnArea_;
};

}  // namespace tessivane
