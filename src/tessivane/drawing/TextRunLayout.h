// TextRunLayout - lays out attributed text for drawing: runs measured with their fonts, each raised
// or lowered by its baseline offset (super- and subscripts), lines broken at "\n". The same layout
// gives the size of the text and draws it, so bounds and pictures agree.
//
// Sizes are in device-independent pixels; a font size is a pixel size ("system font 11" is 11 px).
// Runs without a colour take the text colour of the appearance current when drawn, so a layout may be
// kept across appearance changes; each run keeps its prepared glyphs, and the whole text is kept as an
// image where blitting it paints the same pixels. Main thread.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include <QtCore/QSizeF>
#include <QtCore/QString>
#include <QtGui/QColor>
#include <QtGui/QFont>
#include <QtGui/QPen>
#include <QtGui/QStaticText>

#include "platform/text/AttributedText.h"
#include "tessivane/drawing/TextImageCache.h"

class QPainter;

namespace tessivane {

class TextRunLayout {
public:
  // The size of the system font when attributes name none.
  static constexpr double defaultFontPixelSize = 11.0;

  explicit TextRunLayout(const AttributedText& text);
  TextRunLayout(const QString& text, const TextAttributes& attributes);

  // The layout of the text, shared with every other asker of the same text in the same look while
  // the application font stays: a picture made again (labels and axes drawn anew) measures the text
  // and prepares its glyphs once. Drawings of a shared layout keep their images themselves (draw
  // with a TextImageCache of their own), so that a new drawing paints its glyphs first, as it would
  // with a layout of its own. Main thread.
  static std::shared_ptr<const TextRunLayout> shared(const AttributedText& text);
  static std::shared_ptr<const TextRunLayout> shared(const QString& text, const TextAttributes& attributes);

  QSizeF size() const { return size_; }

  // Draws with the top-left corner at topLeft, in a painter whose y grows downwards.
  void draw(QPainter& painter, QPointF topLeft) const;
  // The same, keeping the text's image in image in place of the layout's own.
  void draw(QPainter& painter, QPointF topLeft, TextImageCache& image) const;

  static QFont fontFor(const TextAttributes& attributes);

private:
  struct PlacedRun {
    QStaticText text;
    QFont font;
    std::optional<QPen> pen;  // from the run's colour; none takes the appearance's text colour
    QPointF topLeft;  // from the layout's top-left corner
  };

  void layOut(const std::vector<std::pair<QString, TextAttributes>>& runs);
  void drawGlyphs(QPainter& painter, QPointF topLeft, const QColor& textColor) const;

  std::vector<PlacedRun> runs_;
  QSizeF size_;
  bool takesTextColor_ = false;  // some run names no colour
  mutable TextImageCache image_;
};

}  // namespace tessivane
