/*
 * Collects wheel deltas into a slide in view points and converts it to a data range once the wheel
 * has rested. Each wheel event restarts the wait before the accumulator may hold back a small
 * step; tick leaves the slide unchanged.
 */
#include "tessivane/displays/chromatogram/rules/MapWheelPan.h"

namespace tessivane {

namespace {

DataExtent dataPerViewPoint(const Rect& bounds, double viewWidth, double viewHeight) {
  // A zero scale makes any finite slide move the range by nothing and avoids dividing by zero.
  if (!(viewWidth > 0.0) || !(viewHeight > 0.0)) return DataExtent{};
  return DataExtent{bounds.width / viewWidth, bounds.height / viewHeight};
}

}  // namespace

MapWheelPan::MapWheelPan(const Rect& bounds, double viewWidth, double viewHeight, double time)
    : bounds_(bounds), dataPerPoint_(dataPerViewPoint(bounds, viewWidth, viewHeight)), rest_(time) {}

std::optional<Point> MapWheelPan::wheel(double deltaX, double deltaY, bool shiftHeld) {
  rest_.wheel();
  const std::optional<Point> step = accumulator_.add(deltaX, deltaY, shiftHeld);
  if (!step) return std::nullopt;
  slide_.x += step->x;
  slide_.y += step->y;
  return slide_;
}

std::optional<Rect> MapWheelPan::tick() {
  if (!rest_.tick()) return std::nullopt;
  Rect moved = bounds_;
  // Sliding the image right uncovers lower m/z, hence the minus. At 0.2 m/z per point, a slide of
  // 50 lowers x by 10.
  moved.x -= slide_.x * dataPerPoint_.width;
  moved.y += slide_.y * dataPerPoint_.height;
  return moved;
}

}  // namespace tessivane
