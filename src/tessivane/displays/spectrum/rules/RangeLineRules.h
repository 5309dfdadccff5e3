// RangeLineRules - the line an Option-Command drag draws from its press: sideways for an m/z or a
// time range, up or down for a time range in a map.
#pragma once

#include "tessivane/drawing/rules/Rects.h"

namespace tessivane {

// The line a drag from press to pointer draws: horizontal (at the press's height) when it went
// further sideways than up or down, else vertical (equal counts as vertical).
struct RangeLine {
  Point end;
  bool horizontal = false;
};
RangeLine rangeLineFromTo(Point press, Point pointer);

}  // namespace tessivane
