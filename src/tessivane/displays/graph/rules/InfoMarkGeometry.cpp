// InfoMarkGeometry - the data-space geometry of the marks of a graph's info layer.
#include "tessivane/displays/graph/rules/InfoMarkGeometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tessivane {

XYPoint magnifierLabelAnchor(const Rect& visible, const Rect& magnifier, double dataHeightOf1_5Points) {
  return {magnifier.x + 0.5 * magnifier.width, visible.maxY() - dataHeightOf1_5Points};
}

MagnifierBracket magnifierBracket(const Rect& visible, const Rect& magnifier, double labelBottom,
                                  double dataWidthOf1Point, double dataHeightOf6Points) {
  const double dx = dataWidthOf1Point;
  const double dy = dataHeightOf6Points;
  MagnifierBracket bracket;
  // The bracket is clipped to 2 points inside the visible range: with visible.x = 100 and dx =
  // 0.5, left is never below 101.
  bracket.left = std::max(visible.x + 2.0 * dx, magnifier.x);
  bracket.right = std::min(visible.maxX() - 2.0 * dx, magnifier.maxX());
  bracket.lineY = labelBottom - dy;
  const double y = bracket.lineY;
  // The right tick stands half a point inside the end of the line; both ticks reach dy / 2 above
  // and below it.
  const double rightTick = bracket.right - dx / 2.0;
  bracket.segments = {DataSegment{{bracket.left, y}, {bracket.right, y}},
                      DataSegment{{bracket.left, y - dy / 2.0}, {bracket.left, y + dy / 2.0}},
                      DataSegment{{rightTick, y - dy / 2.0}, {rightTick, y + dy / 2.0}}};
  // Centred on the clipped bracket, so the label stays over the part in view, whereas
  // magnifierLabelAnchor uses the middle of the whole magnifier.
  bracket.labelX = bracket.left + (bracket.right - bracket.left) / 2.0;
  return bracket;
}

double infoLineBase(double shownBottom) {
  // The added term is the smallest normal positive float: a bottom of 0 still gives a base just
  // above 0, and a bottom of 200 gives practically 202.
  return 1.01 * shownBottom + static_cast<double>(std::numeric_limits<float>::min());
}

double markTop(double highestPointY, double shownBottom, double dataHeightOf1Point) {
  // A NaN highest point counts as none, and the mark then stands on the shown bottom, as it does
  // for points below it.
  const double standing = std::isnan(highestPointY) ? shownBottom : std::max(shownBottom, highestPointY);
  return standing + dataHeightOf1Point;
}

std::optional<XYPoint> fragmentIonLabelAnchor(double mz, const XYPoint& highestPoint, double shownBottom,
                                              double dataHeightOf1Point) {
  // Exactly (0, 0) means there is no highest point and so no label; a point with just one
  // coordinate at 0 still gets one.
  if (highestPoint.x == 0.0 && highestPoint.y == 0.0) return std::nullopt;
  return XYPoint{mz, markTop(highestPoint.y, shownBottom, dataHeightOf1Point)};
}

DataSegment infoLine(double mz, double base, double top, double fraction) {
  // fraction is the part of the height drawn from the base up: base 10, top 110 and 0.25 end the
  // line at 35.
  return {{mz, base}, {mz, base + fraction * (top - base)}};
}

}  // namespace tessivane
