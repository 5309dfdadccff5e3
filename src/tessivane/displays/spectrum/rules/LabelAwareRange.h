// LabelAwareRange - the y range of a spectrum pane widened so that its peak labels fit: a label is
// centred on its anchor (in data units) and counts when it lies wholly inside the x range; the
// range then reaches down to the lowest counted anchor and up to the top each counted label needs
// to be seen (anchor y / (1 - label height / view height)).
#pragma once

#include <span>

#include "tessivane/drawing/rules/Rects.h"

namespace tessivane {

struct PlacedLabel {
  Point anchor;        // data units
  double width = 0.0;  // view points
  double height = 0.0;
};

// bounds widened for labels in a view of viewWidth x viewHeight points.
Rect boundsConsideringLabels(const Rect& bounds, std::span<const PlacedLabel> labels, double viewWidth, double viewHeight);

}  // namespace tessivane
