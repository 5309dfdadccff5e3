// Rects - the rectangle rules of the drawing layer.
#include "tessivane/drawing/rules/Rects.h"

#include <algorithm>
#include <cmath>

namespace tessivane {

// Emptiness is decided here alone, and the unions, containment tests, intersection and rounding
// ask it before they compare edges. The negated comparisons are what make a NaN extent empty,
// since a NaN is never greater than zero. Results with new edges are worked out as minimum and
// maximum corners and then turned back into origin and size. rectEnclosingPoints and insetRect do
// not ask, so their results can count as empty.
bool isEmptyRect(const Rect& rect) { return !(rect.width > 0.0) || !(rect.height > 0.0); }

Rect unionRect(const Rect& first, const Rect& second) {
  const bool firstEmpty = isEmptyRect(first);
  const bool secondEmpty = isEmptyRect(second);
  if (firstEmpty && secondEmpty) return zeroRect;
  if (firstEmpty) return second;
  if (secondEmpty) return first;
  const double minX = std::min(first.x, second.x);
  const double minY = std::min(first.y, second.y);
  const double maxX = std::max(first.maxX(), second.maxX());
  const double maxY = std::max(first.maxY(), second.maxY());
  return Rect{minX, minY, maxX - minX, maxY - minY};
}

Rect unionOfRects(std::span<const Rect> rects) {
  // The zero rectangle is empty and so adds nothing: the origin is not drawn into the union.
  Rect result = zeroRect;
  for (const Rect& rect : rects) result = unionRect(result, rect);
  return result;
}

bool rectContainsPoint(const Rect& rect, Point point) {
  if (isEmptyRect(rect)) return false;
  return point.x >= rect.x && point.x < rect.maxX() && point.y >= rect.y && point.y < rect.maxY();
}

bool rectContainsRect(const Rect& outer, const Rect& inner) {
  if (isEmptyRect(outer) || isEmptyRect(inner)) return false;
  return inner.x >= outer.x && inner.y >= outer.y && inner.maxX() <= outer.maxX() && inner.maxY() <= outer.maxY();
}

bool rectsIntersect(const Rect& first, const Rect& second) {
  if (isEmptyRect(first) || isEmptyRect(second)) return false;
  // Strict comparisons keep touching rectangles apart: x ranges 0 to 10 and 10 to 20 do not
  // intersect.
  return first.x < second.maxX() && second.x < first.maxX() && first.y < second.maxY() && second.y < first.maxY();
}

Rect intersectionRect(const Rect& first, const Rect& second) {
  if (!rectsIntersect(first, second)) return zeroRect;
  const double minX = std::max(first.x, second.x);
  const double minY = std::max(first.y, second.y);
  const double maxX = std::min(first.maxX(), second.maxX());
  const double maxY = std::min(first.maxY(), second.maxY());
  return Rect{minX, minY, maxX - minX, maxY - minY};
}

Rect integralRect(const Rect& rect) {
  if (isEmptyRect(rect)) return zeroRect;
  // Rounding the corners rather than the size keeps the whole rectangle covered: {1.2, 0.5, 2, 1}
  // has its far corner at (3.2, 1.5) and becomes {1, 0, 3, 2}.
  const double minX = std::floor(rect.x);
  const double minY = std::floor(rect.y);
  const double maxX = std::ceil(rect.maxX());
  const double maxY = std::ceil(rect.maxY());
  const Rect result{minX, minY, maxX - minX, maxY - minY};
  // Emptiness is tested again because a small width vanishes beside a huge x: at 1e300 with width
  // 1, both corners are equal.
  if (!std::isfinite(minX) || !std::isfinite(minY) || isEmptyRect(result) || !std::isfinite(result.width) ||
      !std::isfinite(result.height))
    return zeroRect;
  return result;
}

Rect rectEnclosingPoints(std::span<const Point> points) {
  if (points.empty()) return zeroRect;
  double minX = points.front().x;
  double maxX = minX;
  double minY = points.front().y;
  double maxY = minY;
  for (const Point& point : points.subspan(1)) {
    minX = std::min(minX, point.x);
    maxX = std::max(maxX, point.x);
    minY = std::min(minY, point.y);
    maxY = std::max(maxY, point.y);
  }
  return Rect{minX, minY, maxX - minX, maxY - minY};
}

Rect insetRect(const Rect& rect, double dx, double dy) {
  // Both sides move, hence twice the inset. Negative insets grow the rectangle; too large ones
  // leave a negative size, which is not clamped.
  return Rect{rect.x + dx, rect.y + dy, rect.width - 2.0 * dx, rect.height - 2.0 * dy};
}

}  // namespace tessivane
