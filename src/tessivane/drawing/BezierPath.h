// BezierPath - a path graphic: a QPainterPath with its own line width, caps, joins and miter limit,
// as the drawables stroke it. Also the path as a closed outline (its last open subpath closed, or the
// outline of its stroke) and the hit test on it under a drawing mode.
#pragma once

#include <optional>

#include <QtGui/QPainterPath>

namespace tessivane {

struct BezierPath {
  static constexpr double defaultLineWidth = 1.0;

  QPainterPath path;
  double lineWidth = defaultLineWidth;
  Qt::PenCapStyle lineCap = Qt::FlatCap;
  Qt::PenJoinStyle lineJoin = Qt::MiterJoin;
  double miterLimit = 10.0;

  // Elements as a path counts them: a move, a line or a whole cubic segment each count one.
  int elementCount() const;
  // The element count, counted no further than most (a long path is not read through to tell
  // whether it has two elements).
  int elementCountUpTo(int most) const;
  bool isEmpty() const { return path.elementCount() == 0; }

  friend bool operator==(const BezierPath&, const BezierPath&) = default;
};

// How a point is tested against a path, numbered as drawing modes are: fill (non-zero winding),
// even-odd fill, stroke, fill and stroke, even-odd fill and stroke.
enum class PathDrawingMode { fill = 0, evenOddFill = 1, stroke = 2, fillStroke = 3, evenOddFillStroke = 4 };

// The path with its last subpath closed when it was left open; with painted, the outline of its
// stroke made with its own width, cap, join and miter limit. None for a path without elements.
std::optional<QPainterPath> closedOutlinePath(const BezierPath& bezierPath, bool painted);

// Whether point lies inside the path (painted: inside its stroke's outline) under mode. A path
// without elements contains no point.
bool pathContainsPoint(const BezierPath& bezierPath, QPointF point, PathDrawingMode mode, bool painted);

}  // namespace tessivane
