/*
 * Turns wheel events into a slide in view points and, once the wheel rests, into a shifted data
 * range. The slide is the total since the pan began, and bounds_ stays the starting range.
 */
#include "tessivane/displays/framework/rules/WheelPan.h"

namespace tessivane {

namespace {

Size dataPerViewPoint(const Rect& bounds, double viewWidth, double viewHeight) {
  if (!(viewWidth > 0.0) || !(viewHeight > 0.0)) return Size{};
  return Size{bounds.width / viewWidth, bounds.height / viewHeight};
}

}  // namespace

WheelPan::WheelPan(const Rect& bounds, Size dataPerPoint, double time)
    : bounds_(bounds), dataPerPoint_(dataPerPoint), rest_(time) {}

WheelPan::WheelPan(const Rect& bounds, double viewWidth, double viewHeight, double time)
    : WheelPan(bounds, dataPerViewPoint(bounds, viewWidth, viewHeight), time) {}

std::optional<Point> WheelPan::wheel(double deltaX, double deltaY, bool shiftHeld) {
  // Comes before the threshold test, so a movement too small to slide the drawing still puts off
  // the rest.
  rest_.wheel();
  const std::optional<Point> step = accumulator_.add(deltaX, deltaY, shiftHeld);
  if (!step) return std::nullopt;
  slide_.x += step->x;
  slide_.y += step->y;
  return slide_;
}

std::optional<Rect> WheelPan::tick() {
  if (!rest_.tick()) return std::nullopt;
  Rect moved = bounds_;
  // With 0.5 data units per point, a slide of 10 moves x from 100 to 95.
  moved.x -= slide_.x * dataPerPoint_.width;
  moved.y += slide_.y * dataPerPoint_.height;
  return moved;
}

}  // namespace tessivane
