// DrawElement - shift, rotation and the complete transform of a drawable.
#include "tessivane/drawing/DrawElement.h"

#include <algorithm>
#include <array>
#include <cmath>

#include <fmt/format.h>

#include <QtGui/QPainter>

#include "platform/archive/KeyedArchiver.h"
#include "platform/archive/KeyedUnarchiver.h"
#include "tessivane/drawing/DensePathStroking.h"
#include "tessivane/drawing/DrawingArchive.h"
#include "tessivane/drawing/DrawingGeometry.h"

namespace tessivane {
namespace {

// The six coefficients of a transform, in the order m11, m12, m21, m22, dx, dy.
ArchiveValue archiveValueOfTransform(const QTransform& transform) {
  return ArchiveValue(ArchiveValue::Array{transform.m11(), transform.m12(), transform.m21(), transform.m22(),
                                          transform.dx(), transform.dy()});
}

// The path of lines repeated at points, in the points' order: copies of the symbol joined whole
// (doubling a block of copies), then each element moved to its place, which spares a call of
// moveTo or lineTo for each. Where the copies do not join element for element, each is added in
// turn.
QPainterPath pathOfRepeatedLines(const std::vector<QLineF>& lines, const std::vector<QPointF>& at) {
  // Each line gives two elements, a move and a line, so a symbol of 3 lines has 6.
  QPainterPath symbol;
  for (const QLineF& line : lines) {
    symbol.moveTo(line.p1());
    symbol.lineTo(line.p2());
  }
  QPainterPath path;
  QPainterPath block = symbol;
  // Walks the bits of the number of points while block doubles. For 5 points (binary 101) it adds
  // a block of 1 copy, skips the block of 2 and adds the block of 4: 1 + 4 = 5 copies. No points
  // leave the path empty.
  for (std::size_t remaining = at.size();;) {
    if ((remaining & 1u) != 0) path.addPath(block);
    remaining >>= 1u;
    if (remaining == 0) break;
    // The separate copy keeps the source unchanged while block grows by it.
    const QPainterPath copy = block;
    block.addPath(copy);
  }
  // QPainterPath drops a line that ends where it starts, so the count can fall short. 2 lines at 3
  // points must give 12 elements; with any other count the indices below would address the wrong
  // elements.
  if (static_cast<std::size_t>(path.elementCount()) == 2 * lines.size() * at.size()) {
    int index = 0;
    for (const QPointF& point : at)
      for (const QLineF& line : lines) {
        // The index runs in the order the copies were joined: with 2 lines, the second point's
        // first line starts at element 4.
        path.setElementPositionAt(index++, line.x1() + point.x(), line.y1() + point.y());
        path.setElementPositionAt(index++, line.x2() + point.x(), line.y2() + point.y());
      }
    return path;
  }
  path = QPainterPath();
  for (const QPointF& point : at)
    for (const QLineF& line : lines) {
      path.moveTo(line.p1() + point);
      path.lineTo(line.p2() + point);
    }
  return path;
}

}  // namespace

void DrawElement::setRotationAngle(double angle) {
  if (angle == rotationAngle_) return;
  rotationAngle_ = angle;
  setRequiresBoundsCalculation(true);
  invalidateShadow();
}

void DrawElement::setRelativeShift(QPointF shift) {
  // Compared coordinate by coordinate and exactly, because QPointF's own == is fuzzy and could
  // take a tiny change for none.
  if (shift.x() == relativeShift_.x() && shift.y() == relativeShift_.y()) return;
  relativeShift_ = shift;
  setRequiresBoundsCalculation(true);
  invalidateShadow();
}

void DrawElement::setCompleteTransform(const QTransform& transform) {
  if (transform == completeTransform_) return;
  completeTransform_ = transform;
  // The next bounds() runs calculateBounds, which writes a rebuilt transform over this one and
  // also drops the shadow.
  setRequiresBoundsCalculation(true);
}

void DrawElement::calculateBounds() {
  // Must come first: it clears the stale flag, so that bounds() on the next line reads the stored
  // rectangle instead of calling this override again. That bounds() also turns a zero width or
  // height into 1.
  DrawPrimitive::calculateBounds();
  Rect rect = DrawPrimitive::bounds();
  QTransform complete = dataToViewTransform();
  if (relativeShift_.x() != 0.0 || relativeShift_.y() != 0.0) {
    // With a shift of (-0.5, 0) and a width of 40, dx is -20 and dy is 0.
    const double dx = relativeShift_.x() * rect.width;
    const double dy = relativeShift_.y() * rect.height;
    // QTransform applies the left factor first, so the shift acts on points already in view
    // coordinates.
    complete = complete * QTransform::fromTranslate(dx, dy);
    rect.x += dx;
    rect.y += dy;
  }
  if (rotationAngle_ != 0.0) {
    const double cx = rect.x + rect.width / 2.0;
    const double cy = rect.y + rect.height / 2.0;
    // Read from left to right: the centre goes to the origin, the turn is made, the centre goes
    // back. A 40 by 20 rectangle at (0, 0) turned by 90 degrees has its centre at (20, 10) and
    // ends up enclosed by x 10 to 30 and y -10 to 30.
    const QTransform rotation = QTransform::fromTranslate(-cx, -cy) * QTransform().rotate(rotationAngle_) *
                                QTransform::fromTranslate(cx, cy);
    const std::array<Point, 4> corners{toPoint(rotation.map(QPointF(rect.x, rect.y))),
                                       toPoint(rotation.map(QPointF(rect.maxX(), rect.y))),
                                       toPoint(rotation.map(QPointF(rect.x, rect.maxY()))),
                                       toPoint(rotation.map(QPointF(rect.maxX(), rect.maxY())))};
    rect = rectEnclosingPoints(corners);
    complete = complete * rotation;
  }
  completeTransform_ = complete;
  // A transform that is not finite (a NaN scale from an empty data range) draws no curve.
  transformedPath_ = QPainterPath();
  transformedPathPending_.reset();
  // A repeated symbol only leaves its transform here, since drawGraphic may stroke it without a
  // mapped path; any other path is mapped at once, so that painting need not do it.
  if (classOfGraphic() == GraphicClass::path && isFiniteTransform(complete)) {
    if (repeatedSymbol_ != nullptr)
      transformedPathPending_ = complete;
    else if (const BezierPath* path = std::get_if<BezierPath>(&graphic()))
      transformedPath_ = complete.map(path->path);
  }
  setBounds(integralRect(rect));
  setRequiresBoundsCalculation(false);
  // A new transform can change the path inside an unchanged rectangle, which the area comparison
  // in drawShadow would not notice.
  invalidateShadow();
}

void DrawElement::drawGraphic(QPainter& painter, const Rect& rect) {
  switch (classOfGraphic()) {
    case GraphicClass::path: {
      // A repeated symbol's path, made or not, has the default ends and joins.
      static const BezierPath repeatedPath;
      const BezierPath& path = repeatedSymbol_ != nullptr ? repeatedPath : std::get<BezierPath>(graphic());
      // The path is already mapped to view coordinates, so the line width is in view units and
      // does not grow with the data scale.
      QPen pen(painter.pen().color(), lineWidth(), Qt::SolidLine, path.lineCap, path.lineJoin);
      pen.setMiterLimit(path.miterLimit);
      // Tried only for an unfilled symbol whose mapping is still pending. When it returns false,
      // transformedPath() below maps the path and clears the pending transform, so later paints
      // use the kept path until the bounds are calculated again.
      if (repeatedSymbol_ != nullptr && transformedPathPending_ && !fillBezierPath() &&
          strokeRepeatedSymbolLines(painter, RepeatedLines{repeatedSymbol_->lines, repeatedSymbol_->at, *transformedPathPending_}, pen))
        break;
      if (fillBezierPath()) painter.fillPath(transformedPath(), painter.brush());
      strokeDensePath(painter, transformedPath(), pen);
      break;
    }
    case GraphicClass::plainString:
    case GraphicClass::attributedString: drawText(painter, rect, rotationAngle_); break;
    default: DrawPrimitive::drawGraphic(painter, rect); break;
  }
}

void DrawElement::setRepeatedSymbolGraphic(std::vector<QLineF> lines, std::vector<QPointF> at) {
  // Keeps both lists of a stored symbol non-empty, which pendingPathBounds relies on when it reads
  // the first point.
  if (lines.empty() || at.empty()) {
    setGraphic(BezierPath{});
    return;
  }
  repeatedSymbol_ = std::make_shared<const RepeatedSymbol>(RepeatedSymbol{std::move(lines), std::move(at)});
  // This does not call graphicChanged, which would reset the symbol stored just above.
  setPendingPathGraphic();
}

// The symbol outlives the making of the path, so drawing from its lines stays possible afterwards.
BezierPath DrawElement::pendingPath() const {
  if (repeatedSymbol_ == nullptr) return {};
  return BezierPath{.path = pathOfRepeatedLines(repeatedSymbol_->lines, repeatedSymbol_->at)};
}

QRectF DrawElement::pendingPathBounds() const {
  if (repeatedSymbol_ == nullptr) return {};
  // Adding a number is monotonic under rounding: the least sum of a symbol's coordinate and the
  // points' is the sum with the least point, as the path's own bounds would find it.
  const std::vector<QPointF>& at = repeatedSymbol_->at;
  double leastX = at.front().x(), mostX = leastX, leastY = at.front().y(), mostY = leastY;
  for (const QPointF& point : at) {
    leastX = std::min(leastX, point.x());
    mostX = std::max(mostX, point.x());
    leastY = std::min(leastY, point.y());
    mostY = std::max(mostY, point.y());
  }
  double minX = 0.0, maxX = 0.0, minY = 0.0, maxY = 0.0;
  bool first = true;
  // The cost is points plus lines, not their product. A line from x -1 to 1 repeated at x 2 and 10
  // spans from 1 to 11.
  for (const QLineF& line : repeatedSymbol_->lines)
    for (const QPointF& end : {line.p1(), line.p2()}) {
      const double lowX = end.x() + leastX, highX = end.x() + mostX;
      const double lowY = end.y() + leastY, highY = end.y() + mostY;
      // The first end replaces the starting zeros; otherwise a path lying wholly between 5 and 7
      // would get 0 as its least coordinate.
      minX = first ? lowX : std::min(minX, lowX);
      maxX = first ? highX : std::max(maxX, highX);
      minY = first ? lowY : std::min(minY, lowY);
      maxY = first ? highY : std::max(maxY, highY);
      first = false;
    }
  return QRectF(minX, minY, maxX - minX, maxY - minY);
}

const QPainterPath& DrawElement::transformedPath() {
  if (transformedPathPending_) {
    if (const auto* path = std::get_if<BezierPath>(&graphic())) transformedPath_ = transformedPathPending_->map(path->path);
    // Cleared so that the mapping happens once for each bounds calculation.
    transformedPathPending_.reset();
  }
  return transformedPath_;
}

std::shared_ptr<DrawElement> DrawElement::copy() const {
  // The cast holds because makeEmpty is overridden to build a DrawElement.
  return std::static_pointer_cast<DrawElement>(DrawPrimitive::copy());
}

void DrawElement::copyInto(DrawPrimitive& copy) const {
  DrawPrimitive::copyInto(copy);
  auto& element = static_cast<DrawElement&>(copy);
  element.setRotationAngle(rotationAngle_);
  element.setRelativeShift(relativeShift_);
  element.setCompleteTransform(completeTransform_);
  // Must follow the base copy, whose setGraphic lets graphicChanged reset the symbol. The symbol
  // is const, so both elements can share it.
  element.repeatedSymbol_ = repeatedSymbol_;
  // The transformed path is not copied; the copy makes its own at its next bounds calculation.
  element.setRequiresBoundsCalculation(true);
}

// The symbol's lines and points get no keys of their own, so a decoded element has a plain graphic
// and no repeated symbol.
void DrawElement::encodeWithCoder(KeyedArchiver& archiver) const {
  encodePrimitiveKeys(archiver);
  archiver.encodeDouble("rotationAngle", rotationAngle_);
  archiver.encodeValue("relativeShift", ArchiveValue(ArchiveValue::Array{relativeShift_.x(), relativeShift_.y()}));
  archiver.encodeValue("completeTransform", archiveValueOfTransform(completeTransform_));
}

Expected<std::shared_ptr<Archivable>> DrawElement::decodeWithCoder(KeyedUnarchiver& unarchiver) {
  auto element = std::make_shared<DrawElement>();
  Expected<void> primitive = element->decodePrimitiveKeys(unarchiver);
  if (!primitive) return unexpected(primitive.error());
  // Entries that are not numbers are left out, so the one size check below catches a missing
  // array, a wrong length and a wrong entry alike: [1, "a"] yields one number where two are asked
  // for.
  auto numbers = [&](std::string_view key, std::size_t count) -> Expected<std::vector<double>> {
    Expected<ArchiveValue> value = unarchiver.decodeValue(key, {});
    if (!value) return unexpected(value.error());
    const ArchiveValue::Array* array = value->arrayValue();
    std::vector<double> result;
    if (array != nullptr && array->size() == count) {
      for (const ArchiveValue& entry : *array)
        if (std::optional<double> number = entry.doubleValue()) result.push_back(*number);
    }
    if (result.size() != count)
      return unexpected(Error::malformedInput(
          fmt::format("{}.\"{}\": not an array of {} numbers", unarchiver.currentPath(), key, count)));
    return result;
  };
  Expected<double> angle = decodeDoubleOr(unarchiver, "rotationAngle", 0.0);
  if (!angle) return unexpected(angle.error());
  std::vector<double> shift{0.0, 0.0};
  // An absent key keeps the zero shift, and below the identity transform; a key that is present
  // but malformed fails the decoding.
  if (unarchiver.containsValueForKey("relativeShift")) {
    Expected<std::vector<double>> decoded = numbers("relativeShift", 2);
    if (!decoded) return unexpected(decoded.error());
    shift = *decoded;
  }
  QTransform transform;
  if (unarchiver.containsValueForKey("completeTransform")) {
    Expected<std::vector<double>> m = numbers("completeTransform", 6);
    if (!m) return unexpected(m.error());
    // The order must match archiveValueOfTransform.
    transform = QTransform((*m)[0], (*m)[1], (*m)[2], (*m)[3], (*m)[4], (*m)[5]);
  }
  element->rotationAngle_ = *angle;
  element->relativeShift_ = QPointF(shift[0], shift[1]);
  element->completeTransform_ = transform;
  // The fields were set without their setters, so the flag is raised here; the first bounds
  // calculation then replaces the decoded transform and makes the transformed path.
  element->setRequiresBoundsCalculation(true);
  return std::shared_ptr<Archivable>(std::move(element));
}

}  // namespace tessivane
