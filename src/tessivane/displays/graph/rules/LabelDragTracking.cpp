// LabelDragTracking - a label dragged within its plot by a single click.
#include "tessivane/displays/graph/rules/LabelDragTracking.h"

namespace tessivane {

bool LabelDragTracking::moveTo(Point pointer) {
  if (!rectContainsPoint(allowed_, pointer)) return false;
  dirty_ = insetRect(frame_, -4.0, -4.0);
  frame_.x += pointer.x - lastTaken_.x;
  frame_.y += pointer.y - lastTaken_.y;
  lastTaken_ = pointer;
  return true;
}

}  // namespace tessivane
