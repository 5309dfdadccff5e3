/*
 * Decides whether a follower must redraw by comparing its current rectangle with the new one, edge
 * and size separately, against tolerances computed beforehand from that new rectangle.
 */
#include "tessivane/displays/spectrum/rules/FollowedBounds.h"

#include <algorithm>
#include <cmath>

namespace tessivane {
namespace {

bool isFiniteRect(const Rect& rect) {
  return std::isfinite(rect.x) && std::isfinite(rect.y) && std::isfinite(rect.width) && std::isfinite(rect.height);
}

}  // namespace

FollowTolerances followTolerances(const Rect& newBounds, double viewWidth, double viewHeight, double uncertainty) {
  // For a width of 100 in a view of 500 points and an uncertainty of 0.05, x gets max(0.09, 0.2) =
  // 0.2, so a move of 0.15 is ignored.
  return FollowTolerances{.x = std::max(1.8 * uncertainty, newBounds.width / viewWidth),
                          .y = newBounds.height / viewHeight};
}

std::optional<FollowRedraw> followedRedraw(const Rect& current, const Rect& newBounds, const FollowTolerances& tolerances,
                                           bool followY) {
  // Without this an infinite y or height would count as moved and be passed on as a redraw.
  if (!isFiniteRect(newBounds)) return std::nullopt;
  const bool xMoved =
      std::fabs(current.x - newBounds.x) > tolerances.x || std::fabs(current.width - newBounds.width) > tolerances.x;
  if (!followY) return xMoved ? std::optional(FollowRedraw::xRange) : std::nullopt;
  const bool yMoved =
      std::fabs(current.y - newBounds.y) > tolerances.y || std::fabs(current.height - newBounds.height) > tolerances.y;
  return xMoved || yMoved ? std::optional(FollowRedraw::wholeRectangle) : std::nullopt;
}

}  // namespace tessivane
