// WheelPanAccumulator - gathers the deltas of wheel events while a map or a spectrum is scrolled,
// so that the drawing slides in steps of more than 2 points instead of on every small movement.
#pragma once

#include <optional>

#include "tessivane/drawing/rules/Rects.h"

namespace tessivane {

class WheelPanAccumulator {
public:
  // Adds one wheel event's deltas. With Shift held the wheel pans sideways: the larger of the two
  // deltas goes to x and y stays. Answers the gathered deltas (x, y) once either exceeds 2 points in
  // magnitude, and starts gathering anew; none until then.
  std::optional<Point> add(double deltaX, double deltaY, bool shiftHeld);

private:
  Point gathered_;
};

}  // namespace tessivane
