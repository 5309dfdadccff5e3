// ClickCounter - the click count of a press: one more than the last press's when it follows within
// the double-click interval and near it, else 1. Qt reports a double click as its own event; the
// panes count clicks themselves so that a third and fourth click count on, as the actions expect.
#pragma once

#include "tessivane/drawing/rules/Rects.h"

namespace tessivane {

class ClickCounter {
public:
  // `interval` in seconds, `maximumDistance` in points along either axis.
  ClickCounter(double interval, double maximumDistance);

  int press(double time, Point location);

private:
  double interval_;
  double maximumDistance_;
  int count_ = 0;
  double lastTime_ = 0.0;
  Point lastLocation_;
};

}  // namespace tessivane
