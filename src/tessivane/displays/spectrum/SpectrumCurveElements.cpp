/*
 * Builds the draw elements of a curve from its points and runs, then adds zero lines and fills to
 * the same list. Each path becomes a shared element through one helper, so curve and zero lines
 * are the same kind of element. The fills are derived from the paths already in the list, which
 * makes the order of calls matter: a zero line added before the fills would get a fill too.
 */
#include "tessivane/displays/spectrum/SpectrumCurveElements.h"

#include <initializer_list>
#include <memory>
#include <utility>

#include <QtCore/QPointF>

#include "tessivane/drawing/DrawElement.h"

namespace tessivane {

namespace {

// A path through points with round caps and joins.
BezierPath roundPathThrough(std::span<const XYPoint> points) {
  // Needs at least one point, because the path starts at the front one. A single point gives a
  // path with a start and no line.
  BezierPath path;
  path.lineCap = Qt::RoundCap;
  path.lineJoin = Qt::RoundJoin;
  path.path.moveTo(points.front().x, points.front().y);
  for (const XYPoint& point : points.subspan(1)) path.path.lineTo(point.x, point.y);
  return path;
}

std::shared_ptr<DrawElement> elementWithPath(BezierPath path) {
  auto element = std::make_shared<DrawElement>();
  element->setGraphic(std::move(path));
  return element;
}

std::shared_ptr<DrawElement> zeroLine(std::initializer_list<QPointF> corners) {
  BezierPath path;
  path.lineCap = Qt::RoundCap;
  path.lineJoin = Qt::RoundJoin;
  // The first corner starts the path and the loop joins the others to it, so the list must not be
  // empty.
  auto corner = corners.begin();
  path.path.moveTo(*corner);
  for (++corner; corner != corners.end(); ++corner) path.path.lineTo(*corner);
  auto element = elementWithPath(std::move(path));
  element->setColor(Color::sRGB(0.0, 0.0, 0.0, 0.25));
  return element;
}

}  // namespace

// Each run must lie within points and hold at least one. Runs are never joined: with runs of 3
// points from 0 and 2 points from 5, points 3 and 4 are in no path and the curve has a gap there.
DrawContainer::Drawables curvePathElements(std::span<const XYPoint> points, const std::vector<CurveRun>& runs) {
  DrawContainer::Drawables elements;
  for (const CurveRun& run : runs) elements.push_back(elementWithPath(roundPathThrough(points.subspan(run.first, run.count))));
  return elements;
}

void appendZeroLines(DrawContainer::Drawables& elements, const Rect& b) {
  // Both comparisons are strict, so a range from -5 to 15 gets a line at 0, while one from 0 to 15
  // gets none, its zero being on the edge already.
  if (b.x < 0.0 && 0.0 < b.maxX()) elements.push_back(zeroLine({QPointF(0.1, b.y), QPointF(0.0, b.y), QPointF(0.0, b.maxY())}));
  if (b.y < 0.0 && 0.0 < b.maxY()) elements.push_back(zeroLine({QPointF(b.x, 0.1), QPointF(b.x, 0.0), QPointF(b.maxX(), 0.0)}));
}

void appendOverlayFills(DrawContainer::Drawables& elements, double bottom) {
  // Collected apart and appended after the loop, because growing elements while iterating over it
  // would invalidate the iterators.
  DrawContainer::Drawables fills;
  for (const std::shared_ptr<Drawable>& element : elements) {
    const auto* curve = dynamic_cast<const DrawElement*>(element.get());
    const BezierPath* path = curve != nullptr ? std::get_if<BezierPath>(&curve->graphic()) : nullptr;
    // Anything that is not a DrawElement holding a path is passed over and gets no fill.
    if (path == nullptr) continue;
    // A copy, so that the curve's own path stays open and is not stroked along the bottom.
    BezierPath filled = *path;
    if (!filled.isEmpty()) {
      // Both ends are read before lines are added, since the current position moves with each. A
      // curve from (2, 7) to (9, 4) with bottom 0 goes on to (9, 0), then (2, 0), and back to (2,
      // 7).
      const QPointF first = filled.path.elementAt(0);
      const QPointF last = filled.path.currentPosition();
      filled.path.lineTo(last.x(), bottom);
      filled.path.lineTo(first.x(), bottom);
      filled.path.lineTo(first);
    }
    auto fill = std::make_shared<DrawElement>();
    fill->setGraphic(std::move(filled));
    fill->setLineWidth(0.0);
    fill->setFillBezierPath(true);
    fill->setColor(Color::sRGB(0.1, 0.1, 0.1, 0.05));
    fills.push_back(std::move(fill));
  }
  elements.insert(elements.end(), fills.begin(), fills.end());
}

}  // namespace tessivane
