// Rects - rectangles of doubles (origin x, origin y, width, height) under the drawing layer's rules,
// which differ from Qt's: a rectangle with zero or negative width or height is empty; a union ignores
// empty rectangles; a point lies inside when x is in [min x, max x) and y in [min y, max y); an empty
// rectangle intersects nothing and contains nothing; the zero rectangle stands for "none".
#pragma once

#include <span>

namespace tessivane {

struct Rect {
  double x = 0.0;
  double y = 0.0;
  double width = 0.0;
  double height = 0.0;

  double maxX() const { return x + width; }
  double maxY() const { return y + height; }
  friend bool operator==(const Rect&, const Rect&) = default;
};

struct Point {
  double x = 0.0;
  double y = 0.0;
  friend bool operator==(const Point&, const Point&) = default;
};

inline constexpr Rect zeroRect{};

inline bool isZeroRect(const Rect& rect) { return rect == zeroRect; }
// Zero or negative width or height (a NaN extent counts as empty too).
bool isEmptyRect(const Rect& rect);

// The smallest rectangle holding both; an empty rectangle does not count, the union of two empty
// rectangles is the zero rectangle.
Rect unionRect(const Rect& first, const Rect& second);
Rect unionOfRects(std::span<const Rect> rects);

// Half-open: [x, maxX) x [y, maxY).
bool rectContainsPoint(const Rect& rect, Point point);
// The inner rectangle must not be empty; edges may coincide.
bool rectContainsRect(const Rect& outer, const Rect& inner);
// The common part; the zero rectangle when the two do not intersect.
Rect intersectionRect(const Rect& first, const Rect& second);
// False when either is empty.
bool rectsIntersect(const Rect& first, const Rect& second);

// The lower-left corner taken down to whole numbers and the upper-right corner up; a rectangle whose
// width or height is zero or negative (or whose corners are not finite) becomes the zero rectangle.
Rect integralRect(const Rect& rect);

// The smallest rectangle enclosing the points (the zero rectangle for none).
Rect rectEnclosingPoints(std::span<const Point> points);

Rect insetRect(const Rect& rect, double dx, double dy);

}  // namespace tessivane
