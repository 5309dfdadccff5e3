// LabelDragTracking - a label dragged within its plot by a single click.
//
// The frame follows the pointer only while the pointer lies inside the allowed region (the
// container the label is placed in); moves outside it change nothing, so after leaving and coming
// back the label jumps by the whole distance from the last point taken. At the release the caller
// turns the frame into a location (labelLocationOfFrame) and places the label again by its rule.
//
//   idle --press--> tracking --move inside: frame moves--> tracking --release--> idle
//                            --move outside: nothing-----^
#pragma once

#include "tessivane/drawing/rules/Rects.h"

namespace tessivane {

class LabelDragTracking {
public:
  LabelDragTracking(const Rect& startFrame, Point pressPoint, const Rect& allowedRegion)
      : start_(startFrame), frame_(startFrame), lastTaken_(pressPoint), allowed_(allowedRegion) {}

  // Takes a pointer move; answers whether the frame moved. The area the move dirties (the old frame
  // grown by 4 on every side) is in dirtyArea() afterwards.
  bool moveTo(Point pointer);

  const Rect& startFrame() const { return start_; }
  const Rect& frame() const { return frame_; }
  const Rect& dirtyArea() const { return dirty_; }

private:
  Rect start_;
  Rect frame_;
  Point lastTaken_;
  Rect allowed_;
  Rect dirty_;
};

}  // namespace tessivane
