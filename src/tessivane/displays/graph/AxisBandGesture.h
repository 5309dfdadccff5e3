// AxisBandGesture - a drag along an axis of a data graph pane, from the press to the release:
//
//   tracking --move (inside the axis strip)--> band drawn anew in the front layer, tracking
//   tracking --release--> zoomTo(band) when the release comes after the click time and the band is
//                         not empty; the band leaves the front layer; finished
//
// A release without any band (no move inside the strip) zooms nothing, since the band's range
// would have no width. The band is a light fill under a darker outline, in the front layer's view
// coordinates; whatever else the layer shows stays. Main thread only.
#pragma once

#include <functional>

#include <QtCore/QPointer>
#include <QtCore/QPointF>

#include "tessivane/displays/framework/Gesture.h"
#include "tessivane/drawing/DrawContainer.h"

namespace tessivane {

class AxisBandGesture final : public Gesture {
public:
  struct Handlers {
    // The band for the pointer at a widget position (view coordinates of the front layer).
    std::function<Rect(QPointF widgetPosition)> bandTo;
    std::function<void(const Rect& band)> zoomTo;
  };

  AxisBandGesture(DrawContainer& frontLayer, double pressTime, Handlers handlers);
  ~AxisBandGesture() override;

  Progress move(const GestureEvent& event) override;
  Progress release(const GestureEvent& event) override;
  const Rect& band() const { return band_; }

  // The two primitives that show a dragged rectangle (front layer view coordinates): a light fill
  // under a darker outline.
  static DrawContainer::Drawables bandFrame(const Rect& rect);

private:
  // Shows band in place of the own primitives shown before.
  void show(const Rect& band);

  QPointer<DrawContainer> front_;
  double pressTime_;
  Handlers handlers_;
  Rect band_;
  Rect lastMarked_;
  DrawContainer::Drawables own_;
};

}  // namespace tessivane
