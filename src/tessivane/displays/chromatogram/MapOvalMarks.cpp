#include "tessivane/displays/chromatogram/MapOvalMarks.h"

#include <cmath>

#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

#include "tessivane/drawing/BezierPath.h"
#include "tessivane/drawing/DensePathStroking.h"
#include "tessivane/drawing/DrawingGeometry.h"

namespace tessivane {

namespace {

// Positions within a device pixel that get stamps of their own, per axis.
constexpr int phasesPerPixel = 8;
// Larger ovals are few and drawn as paths.
constexpr double largestStampedOval = 256.0;

QRectF ovalRectF(Point centre, DataExtent size) {
  const Rect oval = ovalRect(centre, size);
  return QRectF(oval.x, oval.y, oval.width, oval.height);
}

// The whole device pixel at or before a coordinate and the phase past it, in eighths of a pixel.
std::pair<double, int> pixelAndPhase(double coordinate) {
  double pixel = std::floor(coordinate);
  auto phase = static_cast<int>(std::lround((coordinate - pixel) * phasesPerPixel));
  if (phase == phasesPerPixel) {
    phase = 0;
    pixel += 1.0;
  }
  return {pixel, phase};
}

bool isPlainScale(const QTransform& transform) {
  return transform.type() <= QTransform::TxScale && isFiniteTransform(transform);
}

}  // namespace

MapOvalMarks::MapOvalMarks(std::vector<Point> centres, DataExtent size, const Color& colour, DrawContainer* layer)
    : centres_(std::move(centres)), size_(size) {
  QPainterPath path;
  for (const Point& centre : centres_) path.addEllipse(ovalRectF(centre, size_));
  setGraphic(BezierPath{.path = path});
  setFillBezierPath(true);
  setLineWidth(0.0);
  setColor(colour);
  setDrawView(layer);
}

void MapOvalMarks::copyInto(DrawPrimitive& copy) const {
  DrawElement::copyInto(copy);
  auto& marks = static_cast<MapOvalMarks&>(copy);
  marks.centres_ = centres_;
  marks.size_ = size_;
}

void MapOvalMarks::drawGraphic(QPainter& painter, const Rect& bounds) {
  if (centres_.empty()) return;
  const QTransform toDevice = completeTransform() * painter.deviceTransform();
  const QSizeF deviceSize = toDevice.mapRect(ovalRectF(centres_.front(), size_)).size();
  const bool stampable = fillBezierPath() && lineWidth() == 0.0 && isPlainScale(toDevice) && !deviceSize.isEmpty() &&
                         deviceSize.width() <= largestStampedOval && deviceSize.height() <= largestStampedOval;
  if (!stampable) {
    DrawElement::drawGraphic(painter, bounds);
    return;
  }
  painter.save();
  // Stamps go to whole device pixels: the painter keeps only what maps its logical coordinates
  // onto the device (the widget's offset, the pixel ratio).
  painter.setWorldTransform(QTransform());
  const QTransform deviceOfLogical = painter.deviceTransform();
  if (!isPlainScale(deviceOfLogical) || deviceOfLogical.m11() != deviceOfLogical.m22() ||
      deviceOfLogical.m11() <= 0.0) {
    painter.restore();
    DrawElement::drawGraphic(painter, bounds);
    return;
  }
  const QTransform logicalOfDevice = deviceOfLogical.inverted();
  for (const Point& centre : centres_) {
    const QRectF oval = toDevice.mapRect(ovalRectF(centre, size_));
    const auto [x, phaseX] = pixelAndPhase(oval.left());
    const auto [y, phaseY] = pixelAndPhase(oval.top());
    const QImage& image = stamp(painter, deviceSize, deviceOfLogical.m11(), phaseX, phaseY);
    painter.drawImage(logicalOfDevice.map(QPointF(x - 1.0, y - 1.0)), image);
  }
  painter.restore();
}

const QImage& MapOvalMarks::stamp(QPainter& painter, QSizeF deviceSize, double pixelRatio, int phaseX, int phaseY) {
  const QRgb fill = painter.brush().color().rgba();
  const QRgb stroke = painter.pen().color().rgba();
  if (deviceSize != stampSize_ || fill != stampFill_ || stroke != stampStroke_ || pixelRatio != stampRatio_) {
    stamps_.clear();
    stampSize_ = deviceSize;
    stampFill_ = fill;
    stampStroke_ = stroke;
    stampRatio_ = pixelRatio;
  }
  auto [found, made] = stamps_.try_emplace({phaseX, phaseY});
  if (!made) return found->second;
  // A pixel of margin on each side takes in the outline's antialiased edge.
  QImage image(static_cast<int>(std::ceil(deviceSize.width())) + 3,
               static_cast<int>(std::ceil(deviceSize.height())) + 3, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter onImage(&image);
  onImage.setRenderHint(QPainter::Antialiasing, true);
  QPainterPath oval;
  oval.addEllipse(QRectF(1.0 + static_cast<double>(phaseX) / phasesPerPixel,
                         1.0 + static_cast<double>(phaseY) / phasesPerPixel, deviceSize.width(), deviceSize.height()));
  // As an element fills and outlines its path (a line width of 0 is the thinnest line).
  const BezierPath& path = std::get<BezierPath>(graphic());
  QPen pen(painter.pen().color(), 0.0, Qt::SolidLine, path.lineCap, path.lineJoin);
  pen.setMiterLimit(path.miterLimit);
  onImage.fillPath(oval, painter.brush());
  strokeDensePath(onImage, oval, pen);
  onImage.end();
  image.setDevicePixelRatio(pixelRatio);
  found->second = std::move(image);
  return found->second;
}

}  // namespace tessivane
