// HairlineSurface - where a one pixel antialiased line may be laid straight into a painter's image.
#include "tessivane/drawing/HairlineSurface.h"

#include <cmath>

#include <QtGui/QImage>
#include <QtGui/QPaintEngine>
#include <QtGui/QPainter>
#include <QtGui/QPen>
#include <QtGui/QRegion>

namespace tessivane {

// The image pointer is borrowed from the painter's device, and the answer holds only while the
// painter's state stays as tested. On none, the stroking functions return false without drawing.
std::optional<HairlineSurface> hairlineSurfaceOf(QPainter& painter, const QPen& pen) {
  QPaintEngine* engine = painter.paintEngine();
  if (engine == nullptr || engine->type() != QPaintEngine::Raster) return std::nullopt;
  QPaintDevice* device = engine->paintDevice();
  // The device type must be settled first, as the static_cast below checks nothing.
  if (device == nullptr || device->devType() != QInternal::Image) return std::nullopt;
  auto* image = static_cast<QImage*>(device);
  // Both formats take 32 bits a pixel, which the stroking code relies on when it divides
  // bytesPerLine by 4.
  if (image->format() != QImage::Format_ARGB32_Premultiplied && image->format() != QImage::Format_RGB32) return std::nullopt;
  if (!painter.testRenderHint(QPainter::Antialiasing) || painter.compositionMode() != QPainter::CompositionMode_SourceOver ||
      painter.opacity() != 1.0 || painter.hasClipping())
    return std::nullopt;
  if (pen.style() != Qt::SolidLine || pen.capStyle() != Qt::FlatCap || pen.widthF() != 1.0 ||
      pen.brush().style() != Qt::SolidPattern)
    return std::nullopt;
  const QRgba64 colour = pen.color().rgba64();
  if (!colour.isOpaque()) return std::nullopt;
  const QTransform toDevice = painter.deviceTransform();
  // Factors of 1 or -1 keep a pen of width 1 one device pixel wide; a scale of 2 would double it.
  if (toDevice.type() > QTransform::TxScale || std::abs(toDevice.m11()) != 1.0 || std::abs(toDevice.m22()) != 1.0)
    return std::nullopt;
  // Larger images are drawn by the engine within a part of them only.
  constexpr int largestSide = 32767;
  if (image->width() > largestSide || image->height() > largestSide) return std::nullopt;
  const QRect deviceRect(0, 0, image->width(), image->height());
  QRect clip = deviceRect;
  const QRegion systemClip = engine->systemClip();
  // An empty region means that no system clip is set, so the whole image stays open.
  if (!systemClip.isEmpty()) {
    if (systemClip.rectCount() != 1) return std::nullopt;
    // The intersection keeps direct pixel writes inside the image even where the system clip
    // reaches past it.
    clip = systemClip.boundingRect() & deviceRect;
  }
  return HairlineSurface{image, clip, toDevice, colour};
}

}  // namespace tessivane
