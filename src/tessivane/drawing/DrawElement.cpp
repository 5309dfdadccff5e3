// DrawElement - shift, rotation and the complete transform of a drawable.
#include "tessivane/drawing/DrawElement.h"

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

}  // namespace

void DrawElement::setRotationAngle(double angle) {
  if (angle == rotationAngle_) return;
  rotationAngle_ = angle;
  setRequiresBoundsCalculation(true);
  invalidateShadow();
}

void DrawElement::setRelativeShift(QPointF shift) {
  if (shift.x() == relativeShift_.x() && shift.y() == relativeShift_.y()) return;
  relativeShift_ = shift;
  setRequiresBoundsCalculation(true);
  invalidateShadow();
}

void DrawElement::setCompleteTransform(const QTransform& transform) {
  if (transform == completeTransform_) return;
  completeTransform_ = transform;
  setRequiresBoundsCalculation(true);
}

void DrawElement::calculateBounds() {
  DrawPrimitive::calculateBounds();
  Rect rect = DrawPrimitive::bounds();
  QTransform complete = dataToViewTransform();
  if (relativeShift_.x() != 0.0 || relativeShift_.y() != 0.0) {
    const double dx = relativeShift_.x() * rect.width;
    const double dy = relativeShift_.y() * rect.height;
    complete = complete * QTransform::fromTranslate(dx, dy);
    rect.x += dx;
    rect.y += dy;
  }
  if (rotationAngle_ != 0.0) {
    const double cx = rect.x + rect.width / 2.0;
    const double cy = rect.y + rect.height / 2.0;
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
  const BezierPath* path = std::get_if<BezierPath>(&graphic());
  transformedPath_ = QPainterPath();
  transformedPathPending_.reset();
  if (path != nullptr && classOfGraphic() == GraphicClass::path && isFiniteTransform(complete)) {
    if (repeatedSymbol_ != nullptr)
      transformedPathPending_ = complete;
    else
      transformedPath_ = complete.map(path->path);
  }
  setBounds(integralRect(rect));
  setRequiresBoundsCalculation(false);
  invalidateShadow();
}

void DrawElement::drawGraphic(QPainter& painter, const Rect& rect) {
  switch (classOfGraphic()) {
    case GraphicClass::path: {
      const BezierPath& path = std::get<BezierPath>(graphic());
      QPen pen(painter.pen().color(), lineWidth(), Qt::SolidLine, path.lineCap, path.lineJoin);
      pen.setMiterLimit(path.miterLimit);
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

void DrawElement::setRepeatedSymbol(std::vector<QLineF> lines, std::vector<QPointF> at) {
  repeatedSymbol_ = std::make_shared<const RepeatedSymbol>(RepeatedSymbol{std::move(lines), std::move(at)});
  setRequiresBoundsCalculation(true);
}

const QPainterPath& DrawElement::transformedPath() {
  if (transformedPathPending_) {
    if (const auto* path = std::get_if<BezierPath>(&graphic())) transformedPath_ = transformedPathPending_->map(path->path);
    transformedPathPending_.reset();
  }
  return transformedPath_;
}

std::shared_ptr<DrawElement> DrawElement::copy() const {
  return std::static_pointer_cast<DrawElement>(DrawPrimitive::copy());
}

void DrawElement::copyInto(DrawPrimitive& copy) const {
  DrawPrimitive::copyInto(copy);
  auto& element = static_cast<DrawElement&>(copy);
  element.setRotationAngle(rotationAngle_);
  element.setRelativeShift(relativeShift_);
  element.setCompleteTransform(completeTransform_);
  element.repeatedSymbol_ = repeatedSymbol_;
  element.setRequiresBoundsCalculation(true);
}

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
  if (unarchiver.containsValueForKey("relativeShift")) {
    Expected<std::vector<double>> decoded = numbers("relativeShift", 2);
    if (!decoded) return unexpected(decoded.error());
    shift = *decoded;
  }
  QTransform transform;
  if (unarchiver.containsValueForKey("completeTransform")) {
    Expected<std::vector<double>> m = numbers("completeTransform", 6);
    if (!m) return unexpected(m.error());
    transform = QTransform((*m)[0], (*m)[1], (*m)[2], (*m)[3], (*m)[4], (*m)[5]);
  }
  element->rotationAngle_ = *angle;
  element->relativeShift_ = QPointF(shift[0], shift[1]);
  element->completeTransform_ = transform;
  element->setRequiresBoundsCalculation(true);
  return std::shared_ptr<Archivable>(std::move(element));
}

}  // namespace tessivane
