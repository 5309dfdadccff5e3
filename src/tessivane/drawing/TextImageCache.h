// TextImageCache - a text's glyphs rendered once into a premultiplied image that later paints blit.
// Blending one ready image costs far less than blending every glyph of a label on every paint, which
// is most of a paint of many labels.
//
// The image is used only where the blit gives exactly the pixels that drawing the glyphs would: the
// raster engine painting into a 32-bit image at a device pixel ratio of 1, a transform that only
// translates, no clip, full opacity and source-over. Widgets are left to the glyphs, since their
// glyphs may be subpixel antialiased, which an image with one alpha per pixel cannot hold. A text
// that starts between pixels left of or above the device's origin is also drawn as glyphs, and so is
// one whose ink reaches the edge of the margin it is rendered with. The image is made again when the
// fractional part of the device position, the render hints or the text colour change, from the second
// paint with the same ones on, so that text that changes at every paint makes no image; a zoom moves
// labels by whole pixels and keeps it. An image holds about 4 bytes per pixel of the text's inked
// box (some 1.7 KB for a 7-digit label at 11 px). Main thread.
#pragma once

#include <functional>
#include <optional>

#include <QtCore/QPoint>
#include <QtCore/QPointF>
#include <QtCore/QSizeF>
#include <QtGui/QColor>
#include <QtGui/QImage>
#include <QtGui/QPainter>

namespace tessivane {

class TextImageCache {
public:
  // Draws the text's glyphs into a painter whose y grows downwards, the text's top-left corner at
  // the given point.
  using Renderer = std::function<void(QPainter&, QPointF)>;

  // Blits the text whose layout box has its top-left corner at topLeft, rendering it first when the
  // image is missing or stale; false, having drawn nothing, when the glyphs are to be drawn.
  // textColor is the colour the text takes where its runs name none.
  bool draw(QPainter& painter, QPointF topLeft, QSizeF size, const QColor& textColor, const Renderer& render);

  // True when painting with painter can blit the image in place of the glyphs.
  static bool paintsLikeGlyphs(const QPainter& painter);

private:
  struct Key {
    QPointF fraction;  // of the device position of the text's top-left corner
    QPainter::RenderHints hints;
    QColor textColor;
    bool operator==(const Key&) const = default;
  };

  std::optional<Key> key_;      // of the image
  std::optional<Key> lastKey_;  // of the last paint, which made no image
  bool blits_ = false;  // false when the ink reached the image's border
  QImage image_;   // the inked part only; null when the text leaves no ink
  QPoint offset_;  // of the image from the whole device pixel of the text's top-left corner
};

}  // namespace tessivane
