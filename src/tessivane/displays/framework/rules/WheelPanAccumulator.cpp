/*
 * Sums wheel deltas until one axis passes the threshold, then hands out both sums and clears them.
 */
#include "tessivane/displays/framework/rules/WheelPanAccumulator.h"

#include <cmath>

namespace tessivane {

namespace {

constexpr double stepThreshold = 2.0;

}  // namespace

std::optional<Point> WheelPanAccumulator::add(double deltaX, double deltaY, bool shiftHeld) {
  // A NaN added once would stay in the sum for good.
  if (!std::isfinite(deltaX) || !std::isfinite(deltaY)) return std::nullopt;
  if (shiftHeld) {
    // Equal magnitudes take deltaY.
    gathered_.x += std::abs(deltaY) < std::abs(deltaX) ? deltaX : deltaY;
  } else {
    gathered_.x += deltaX;
    gathered_.y += deltaY;
  }
  if (std::abs(gathered_.x) <= stepThreshold && std::abs(gathered_.y) <= stepThreshold) return std::nullopt;
  const Point step = gathered_;
  gathered_ = Point{};
  return step;
}

}  // namespace tessivane
