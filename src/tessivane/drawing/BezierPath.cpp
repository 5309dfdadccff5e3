// BezierPath - outlines and hit tests of path graphics.
#include "tessivane/drawing/BezierPath.h"

#include <QtGui/QPainterPathStroker>

namespace tessivane {
namespace {

QPainterPath strokeOutlineOf(const QPainterPath& path, double width, Qt::PenCapStyle cap, Qt::PenJoinStyle join,
                             double miterLimit) {
  QPainterPathStroker stroker;
  stroker.setWidth(width);
  stroker.setCapStyle(cap);
  stroker.setJoinStyle(join);
  stroker.setMiterLimit(miterLimit);
  QPainterPath outline = stroker.createStroke(path);
  // Where a wide stroke crosses or folds over itself, its outline overlaps; the odd-even rule a
  // new path starts with would turn those overlaps into holes.
  outline.setFillRule(Qt::WindingFill);
  return outline;
}

// Whether the last subpath ends where it began (a closed subpath does).
bool lastSubpathIsClosed(const QPainterPath& path) {
  int start = 0;
  for (int i = 0; i < path.elementCount(); ++i)
    if (path.elementAt(i).isMoveTo()) start = i;
  // The path must have at least one element: for an empty one this would be -1. closedOutlinePath
  // returns before calling here in that case.
  const int last = path.elementCount() - 1;
  if (last == start) return true;  // a lone move draws nothing to close
  return QPointF(path.elementAt(last)) == QPointF(path.elementAt(start));
}

}  // namespace

int BezierPath::elementCount() const { return elementCountUpTo(path.elementCount()); }

// A cubic is stored as one CurveToElement and two CurveToDataElements, and the latter are skipped:
// a move and one cubic hold four stored elements but count as 2.
int BezierPath::elementCountUpTo(int most) const {
  int count = 0;
  for (int i = 0, size = path.elementCount(); i < size && count < most; ++i)
    if (path.elementAt(i).type != QPainterPath::CurveToDataElement) ++count;
  return count;
}

std::optional<QPainterPath> closedOutlinePath(const BezierPath& bezierPath, bool painted) {
  if (bezierPath.isEmpty()) return std::nullopt;
  QPainterPath closed = bezierPath.path;
  // Closing comes before stroking, so the painted outline also covers the closing edge. Earlier
  // subpaths left open stay open.
  if (!lastSubpathIsClosed(closed)) closed.closeSubpath();
  if (!painted) return closed;
  return strokeOutlineOf(closed, bezierPath.lineWidth, bezierPath.lineCap, bezierPath.lineJoin, bezierPath.miterLimit);
}

bool pathContainsPoint(const BezierPath& bezierPath, QPointF point, PathDrawingMode mode, bool painted) {
  std::optional<QPainterPath> shape = closedOutlinePath(bezierPath, painted);
  if (!shape) return false;
  auto filled = [&](Qt::FillRule rule) {
    QPainterPath area = *shape;
    // The mode's rule applies only to the unpainted path; a stroke's outline keeps the winding
    // rule. It is set on a copy because stroked() may still read shape.
    area.setFillRule(painted ? Qt::WindingFill : rule);
    return area.contains(point);
  };
  auto stroked = [&] {
    return strokeOutlineOf(*shape, bezierPath.lineWidth, bezierPath.lineCap, bezierPath.lineJoin, bezierPath.miterLimit)
        .contains(point);
  };
  switch (mode) {
    case PathDrawingMode::fill: return filled(Qt::WindingFill);
    case PathDrawingMode::evenOddFill: return filled(Qt::OddEvenFill);
    // With painted, this strokes the stroke's outline again: for a straight line of width 2 the
    // outline lies 1 to each side, and the hit area reaches 2.
    case PathDrawingMode::stroke: return stroked();
    case PathDrawingMode::fillStroke: return filled(Qt::WindingFill) || stroked();
    case PathDrawingMode::evenOddFillStroke: return filled(Qt::OddEvenFill) || stroked();
  }
  // Reached only by a mode value outside the enumerators, such as one cast from an integer.
  return false;
}

}  // namespace tessivane
