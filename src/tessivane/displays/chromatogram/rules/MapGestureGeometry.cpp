#include "tessivane/displays/chromatogram/rules/MapGestureGeometry.h"

#include <algorithm>
#include <cmath>

namespace tessivane {

Rect rectSpannedBy(Point first, Point second) {
  return Rect{std::min(first.x, second.x), std::min(first.y, second.y), std::abs(second.x - first.x),
              std::abs(second.y - first.y)};
}

Rect proportionalRectSpannedBy(Point press, Point pointer, double widthToHeight) {
  if (!std::isfinite(widthToHeight) || widthToHeight <= 0.0) return Rect{press.x, press.y, 0.0, 0.0};
  const double dx = std::abs(pointer.x - press.x);
  const double dy = std::abs(pointer.y - press.y);
  const bool heightLimits = dx > dy * widthToHeight;
  const double width = heightLimits ? dy * widthToHeight : dx;
  const double height = heightLimits ? dy : dx / widthToHeight;
  const double x = press.x < pointer.x ? press.x : press.x - width;
  const double y = press.y < pointer.y ? press.y : press.y - height;
  return Rect{x, y, width, height};
}

MeasuringLabelOrigins measuringLabelOrigins(Point press, Point pointer, Size deltaXText, Size deltaYText, Size sumText) {
  const Rect spanned = rectSpannedBy(press, pointer);
  return MeasuringLabelOrigins{
      .deltaX = Point{spanned.x + spanned.width / 2.0 - deltaXText.width / 2.0, pointer.y + deltaXText.height / 4.0},
      .deltaY = Point{press.x - deltaYText.width / 2.0, spanned.y + spanned.height / 2.0 - deltaYText.height / 2.0},
      .sum = Point{pointer.x - sumText.width / 2.0, pointer.y + deltaXText.height / 4.0 + 1.2 * sumText.height},
  };
}

Rect labelBackgroundRect(Point textOrigin, Size text) {
  return Rect{textOrigin.x - 2.0, textOrigin.y - 2.0, text.width + 4.0, text.height + 4.0};
}

Point recentredTextOrigin(Point oldOrigin, double oldWidth, double newWidth) {
  return Point{oldOrigin.x + oldWidth / 2.0 - newWidth / 2.0, oldOrigin.y};
}

}  // namespace tessivane
