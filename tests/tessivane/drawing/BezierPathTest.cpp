// Tests of path outlines and hit tests: open subpaths closed once, the painted outline, the modes.
#include <gtest/gtest.h>

#include "tessivane/drawing/BezierPath.h"

namespace tessivane {
namespace {

// Checks closedOutlinePath and pathContainsPoint on a right triangle whose long side is left
// undrawn, so that results depend on whether the closing edge gets added. Each test builds its own
// path, and the probe points lie at known distances from that edge.
BezierPath openTriangle() {
  BezierPath triangle;
  triangle.path.moveTo(0, 0);
  triangle.path.lineTo(100, 0);
  triangle.path.lineTo(0, 100);
  return triangle;
}

TEST(BezierPath, AnOpenTriangleIsClosedAndAClosedOneNotTwice) {
  std::optional<QPainterPath> closed = closedOutlinePath(openTriangle(), false);
  ASSERT_TRUE(closed);
  EXPECT_EQ(closed->elementCount(), 4);
  EXPECT_EQ(QPointF(closed->elementAt(3)), QPointF(0, 0));
  BezierPath alreadyClosed = openTriangle();
  alreadyClosed.path.closeSubpath();
  // Closing must be idempotent: a second closing line on an outline that already ends at its start
  // would raise the element count.
  EXPECT_EQ(closedOutlinePath(alreadyClosed, false)->elementCount(), alreadyClosed.path.elementCount());
  EXPECT_FALSE(closedOutlinePath(BezierPath{}, true));
}

TEST(BezierPath, ModesDecideWhatCountsAsInside) {
  BezierPath triangle = openTriangle();
  triangle.lineWidth = 10;
  const QPointF inside(20, 20);
  const QPointF onClosingEdge(50, 50);
  // The closing edge is x + y = 100, so (53, 53) lies 6 / √2, about 4.24, beyond it: outside the
  // fill, but within the 5 units that half of lineWidth covers.
  const QPointF justOutside(53, 53);
  EXPECT_TRUE(pathContainsPoint(triangle, inside, PathDrawingMode::fill, false));
  EXPECT_FALSE(pathContainsPoint(triangle, justOutside, PathDrawingMode::fill, false));
  EXPECT_FALSE(pathContainsPoint(triangle, inside, PathDrawingMode::stroke, false));
  EXPECT_TRUE(pathContainsPoint(triangle, justOutside, PathDrawingMode::stroke, false))
      << "the closing edge is stroked too";
  EXPECT_TRUE(pathContainsPoint(triangle, justOutside, PathDrawingMode::fillStroke, false));
  EXPECT_TRUE(pathContainsPoint(triangle, onClosingEdge, PathDrawingMode::fill, true))
      << "painted: a point on the drawn stroke is inside";
  EXPECT_FALSE(pathContainsPoint(triangle, inside, PathDrawingMode::fill, true))
      << "painted: the outline of the stroke has a hole where the fill would be";
  EXPECT_FALSE(pathContainsPoint(BezierPath{}, inside, PathDrawingMode::fillStroke, true));
}

TEST(BezierPath, CurvesCountAsOneElement) {
  BezierPath path;
  path.path.moveTo(0, 0);
  path.path.cubicTo(1, 1, 2, 1, 3, 0);
  // QPainterPath stores a cubic as three elements, hence 1 + 3 = 4 below, whereas BezierPath
  // counts the move and the curve as 2.
  EXPECT_EQ(path.elementCount(), 2);
  EXPECT_EQ(path.path.elementCount(), 4);
}

}  // namespace
}  // namespace tessivane
