// DensePathStroking - stroking a polyline far denser than the pixels it covers.
#include "tessivane/drawing/DensePathStroking.h"

#include <algorithm>
#include <array>
#include <cmath>

#include <QtGui/QPaintEngine>
#include <QtGui/QPainter>
#include <QtGui/QPen>

namespace tessivane {
namespace {

// Below this many elements a path is stroked as it is: reducing it would save less than it costs.
constexpr int smallestDensePath = 4096;

// The points of one device column of a run of lines, by their index in the path.
class ColumnBucket {
public:
  void start(int index, const QPointF& point, double column) {
    column_ = column;
    first_ = lowest_ = highest_ = last_ = index;
    lowestY_ = highestY_ = point.y();
  }
  double column() const { return column_; }
  void add(int index, const QPointF& point) {
    if (point.y() < lowestY_) lowestY_ = point.y(), lowest_ = index;
    if (point.y() > highestY_) highestY_ = point.y(), highest_ = index;
    last_ = index;
  }
  // Appends the bucket's points after its first (already in the envelope) in path order.
  void appendTo(QPainterPath& envelope, const QPainterPath& path) const {
    std::array<int, 3> rest{lowest_, highest_, last_};
    std::sort(rest.begin(), rest.end());
    int previous = first_;
    for (int index : rest) {
      if (index == previous) continue;
      const QPainterPath::Element& element = path.elementAt(index);
      envelope.lineTo(element.x, element.y);
      previous = index;
    }
  }

private:
  double column_ = 0.0;
  int first_ = 0, lowest_ = 0, highest_ = 0, last_ = 0;
  double lowestY_ = 0.0, highestY_ = 0.0;
};

bool hairlineOnRaster(const QPainter& painter, const QPen& pen) {
  const QPaintEngine* engine = painter.paintEngine();
  if (engine == nullptr || engine->type() != QPaintEngine::Raster) return false;
  if (pen.style() != Qt::SolidLine) return false;
  const QTransform device = painter.deviceTransform();
  const double scale = pen.isCosmetic() ? 1.0 : std::max(std::abs(device.m11()), std::abs(device.m22()));
  return pen.widthF() * scale <= 1.0;
}

}  // namespace

std::optional<QPainterPath> columnEnvelopeOfPolyline(const QPainterPath& path, const QTransform& toDevice) {
  const int count = path.elementCount();
  if (count < 3 || toDevice.type() > QTransform::TxScale) return std::nullopt;
  QPainterPath envelope;
  envelope.setFillRule(path.fillRule());
  ColumnBucket bucket;
  bool inRun = false;
  for (int index = 0; index < count; ++index) {
    const QPainterPath::Element& element = path.elementAt(index);
    if (element.isCurveTo() || element.type == QPainterPath::CurveToDataElement) return std::nullopt;
    const QPointF point(element.x, element.y);
    const double column = std::floor(toDevice.m11() * point.x() + toDevice.dx());
    if (!std::isfinite(column) || !std::isfinite(point.y())) return std::nullopt;
    if (element.isMoveTo()) {
      if (inRun) bucket.appendTo(envelope, path);
      envelope.moveTo(point);
    } else if (column == bucket.column()) {
      bucket.add(index, point);
      continue;
    } else {
      bucket.appendTo(envelope, path);
      envelope.lineTo(point);
    }
    bucket.start(index, point, column);
    inRun = true;
  }
  if (inRun) bucket.appendTo(envelope, path);
  if (envelope.elementCount() >= count) return std::nullopt;
  return envelope;
}

void strokeDensePath(QPainter& painter, const QPainterPath& path, const QPen& pen) {
  if (path.elementCount() >= smallestDensePath && hairlineOnRaster(painter, pen)) {
    if (std::optional<QPainterPath> envelope = columnEnvelopeOfPolyline(path, painter.deviceTransform())) {
      painter.strokePath(*envelope, pen);
      return;
    }
  }
  painter.strokePath(path, pen);
}

}  // namespace tessivane
