// TextImageCache - rendering a text once and blitting it.
#include "tessivane/drawing/TextImageCache.h"

#include <algorithm>
#include <cmath>

#include <QtGui/QPaintEngine>

namespace tessivane {
namespace {

// Ink may reach beyond the layout box (accents, italic overhangs): the text is rendered with a margin
// of half its height and the image trimmed to the ink.
constexpr double largestInkMargin = 64.0;
// A text larger than this is drawn as glyphs rather than kept as an image.
constexpr double largestImagePixels = 1 << 22;

// The smallest rectangle holding every pixel with ink in area, which lies at the image's origin; empty
// without ink. A premultiplied pixel without ink is zero.
QRect inkedRect(const QImage& image, const QRect& area) {
  const int width = area.width();
  int left = width;
  int right = -1;
  int top = -1;
  int bottom = -1;
  for (int y = 0; y < area.height(); ++y) {
    const auto* line = reinterpret_cast<const quint32*>(image.constScanLine(y));
    quint32 ink = 0;
    for (int x = 0; x < width; ++x) ink |= line[x];
    if (ink == 0) continue;
    int first = 0;
    while (line[first] == 0) ++first;
    int last = width - 1;
    while (line[last] == 0) --last;
    left = std::min(left, first);
    right = std::max(right, last);
    if (top < 0) top = y;
    bottom = y;
  }
  return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

// The image texts are rendered into before their ink is copied out. Kept from text to text, since
// each new image costs a paint engine of its own, which costs far more than rendering a label.
QImage& scratchCanvas(QSize size) {
  static QImage canvas;
  if (canvas.width() < size.width() || canvas.height() < size.height())
    canvas = QImage(std::max(canvas.width(), size.width()), std::max(canvas.height(), size.height()),
                    QImage::Format_ARGB32_Premultiplied);
  return canvas;
}

}  // namespace

bool TextImageCache::paintsLikeGlyphs(const QPainter& painter) {
  QPaintEngine* engine = painter.paintEngine();
  QPaintDevice* device = painter.device();
  if (engine == nullptr || engine->type() != QPaintEngine::Raster || device == nullptr ||
      device->devType() != QInternal::Image || engine->paintDevice() != device)
    return false;
  const auto* image = static_cast<const QImage*>(device);
  const bool thirtyTwoBits =
      image->format() == QImage::Format_ARGB32_Premultiplied || image->format() == QImage::Format_RGB32;
  return thirtyTwoBits && image->devicePixelRatio() == 1.0 && !painter.hasClipping() && painter.opacity() == 1.0 &&
         painter.compositionMode() == QPainter::CompositionMode_SourceOver &&
         painter.deviceTransform().type() <= QTransform::TxTranslate;
}

bool TextImageCache::draw(QPainter& painter, QPointF topLeft, QSizeF size, const QColor& textColor,
                          const Renderer& render) {
  if (!paintsLikeGlyphs(painter)) return false;
  const QTransform& device = painter.deviceTransform();
  const QPointF origin(topLeft.x() + device.dx(), topLeft.y() + device.dy());
  constexpr double largestPosition = 1 << 24;
  if (!(std::abs(origin.x()) < largestPosition && std::abs(origin.y()) < largestPosition)) return false;
  const QPointF whole(std::floor(origin.x()), std::floor(origin.y()));
  const QPointF fraction(origin.x() - whole.x(), origin.y() - whole.y());
  // Left of or above the device's origin the engine places glyphs of a text that starts between
  // pixels differently; a text on a whole pixel is placed alike everywhere.
  const bool beforeOrigin = origin.x() < 0.0 || origin.y() < 0.0;
  if (beforeOrigin && (fraction.x() != 0.0 || fraction.y() != 0.0)) return false;
  const double margin = std::min(std::ceil(size.height() / 2.0), largestInkMargin) + 2.0;
  if ((size.width() + 2.0 * margin) * (size.height() + 2.0 * margin) > largestImagePixels) return false;
  const Key key{fraction, painter.renderHints(), textColor};
  if (!key_ || !(*key_ == key)) {
    // A text painted once (a readout that changes on every paint) is not worth an image.
    if (!(lastKey_ && *lastKey_ == key)) {
      lastKey_ = key;
      return false;
    }
    // The image's painter takes the target's translation less whole pixels, so that each glyph lands
    // on the same fraction of a pixel as it would in the target.
    const QRect area(0, 0, static_cast<int>(std::ceil(size.width() + 2.0 * margin)),
                     static_cast<int>(std::ceil(size.height() + 2.0 * margin)));
    QImage& canvas = scratchCanvas(area.size());
    {
      QPainter imagePainter(&canvas);
      imagePainter.setCompositionMode(QPainter::CompositionMode_Source);
      imagePainter.fillRect(area, Qt::transparent);
      imagePainter.setCompositionMode(QPainter::CompositionMode_SourceOver);
      imagePainter.setClipRect(area);
      imagePainter.setRenderHints(imagePainter.renderHints(), false);
      imagePainter.setRenderHints(key.hints, true);
      imagePainter.setLayoutDirection(painter.layoutDirection());
      imagePainter.setTransform(
          QTransform::fromTranslate(device.dx() - (whole.x() - margin), device.dy() - (whole.y() - margin)));
      render(imagePainter, topLeft);
    }
    const QRect ink = inkedRect(canvas, area);
    // Ink up to the border may have been cut off: such a text keeps to its glyphs.
    blits_ = ink.isEmpty() || area.adjusted(1, 1, -1, -1).contains(ink);
    image_ = ink.isEmpty() || !blits_ ? QImage() : canvas.copy(ink);
    offset_ = ink.topLeft() - QPoint(static_cast<int>(margin), static_cast<int>(margin));
    key_ = key;
  }
  if (!blits_) return false;
  // The point is given in the painter's coordinates; the engine rounds it to the whole device pixel.
  if (!image_.isNull())
    painter.drawImage(QPointF(whole.x() + offset_.x() - device.dx(), whole.y() + offset_.y() - device.dy()), image_);
  return true;
}

}  // namespace tessivane
