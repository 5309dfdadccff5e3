/*
 * Gathers wheel steps into a running slide and turns that slide into new data bounds once the rest
 * detector reports a rest.
 */
#include "tessivane/displays/spectrum/rules/SpectrumWheelScroll.h"

namespace tessivane {

SpectrumWheelScroll::SpectrumWheelScroll(const Rect& bounds, Size dataPerPoint, double time)
    : bounds_(bounds), dataPerPoint_(dataPerPoint), rest_(time) {}

std::optional<Point> SpectrumWheelScroll::wheel(double deltaX, double deltaY, bool shiftHeld) {
  // Told of every event, including those too small to yield a step.
  rest_.wheel();
  const std::optional<Point> step = accumulator_.add(deltaX, deltaY, shiftHeld);
  if (!step) return std::nullopt;
  slide_.x += step->x;
  slide_.y += step->y;
  return slide_;
}

std::optional<Rect> SpectrumWheelScroll::tick() {
  if (!rest_.tick()) return std::nullopt;
  Rect moved = bounds_;
  // The signs differ because slide y points down while data y points up; 10 points right at 0.5
  // per point lowers x by 5.
  moved.x -= slide_.x * dataPerPoint_.width;
  moved.y += slide_.y * dataPerPoint_.height;
  return moved;
}

}  // namespace tessivane
