/*
 * Snaps a drag to the axis it moved further along, keeping the other coordinate of the press.
 */
#include "tessivane/displays/spectrum/rules/RangeLineRules.h"

#include <cmath>

namespace tessivane {

RangeLine rangeLineFromTo(Point press, Point pointer) {
  const bool horizontal = std::abs(pointer.x - press.x) > std::abs(pointer.y - press.y);
  return RangeLine{.end = horizontal ? Point{pointer.x, press.y} : Point{press.x, pointer.y}, .horizontal = horizontal};
}

}  // namespace tessivane
