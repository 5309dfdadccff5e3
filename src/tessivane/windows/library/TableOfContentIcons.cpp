// TableOfContentIcons - the icons of the source list's rows, drawn in code.
#include "tessivane/windows/library/TableOfContentIcons.h"

#include <QtGui/QLinearGradient>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

#include <array>

namespace tessivane {
namespace {

// Paints a source list icon as a coloured rounded tile with a white mark on it. The name without
// its suffix picks the colour and the mark, and the suffix only decides between a plain and a
// shaded tile, so both variants share one table row. Shapes are laid out in a 20 by 20 box and
// scaled to the requested size. Each call paints a new image.
constexpr std::string_view flatSuffix = "-17";

struct IconStyle {
  std::string_view name;
  QRgb colour;
};

// A name added here also needs a branch in drawMark, or it gets the mark of the last branch, which
// serves DataCollection-Icon.
constexpr std::array<IconStyle, 6> styles{{
    {"Spectrum-Icon", 0xff3a78c2},
    {"Chromatogram-Icon", 0xff2e9a5a},
    {"DatabaseSearch-Icon", 0xffc2703a},
    {"Table-Icon", 0xff7a5ab8},
    {"ObjectStore-Icon", 0xff8a8a8a},
    {"DataCollection-Icon", 0xffc29a2e},
}};

// The mark of each kind inside its tile, in a 20 x 20 box.
void drawMark(QPainter& painter, std::string_view name) {
  QPainterPath mark;
  if (name == "Spectrum-Icon") {
    // Four vertical lines rise from y 16, with y growing downwards. The one at 8 reaches 5; the
    // others end at 11 - x / 4, so 9.75 at x 5 and 7.5 at x 14.
    for (double x : {5.0, 8.0, 11.0, 14.0}) {
      mark.moveTo(x, 16);
      mark.lineTo(x, x == 8.0 ? 5 : 11 - x / 4);
    }
  } else if (name == "Chromatogram-Icon") {
    mark.moveTo(3, 15);
    mark.cubicTo(7, 15, 8, 4, 10, 4);
    mark.cubicTo(12, 4, 13, 15, 17, 15);
  } else if (name == "DatabaseSearch-Icon") {
    mark.addEllipse(QPointF(9, 9), 4, 4);
    mark.moveTo(12, 12);
    mark.lineTo(16, 16);
  } else if (name == "Table-Icon") {
    for (double y : {6.0, 10.0, 14.0}) {
      mark.moveTo(4, y);
      mark.lineTo(16, y);
    }
    mark.moveTo(9, 4);
    mark.lineTo(9, 16);
  } else if (name == "ObjectStore-Icon") {
    mark.addRect(QRectF(4, 7, 12, 9));
    mark.moveTo(4, 7);
    mark.lineTo(7, 4);
    mark.lineTo(13, 4);
    mark.lineTo(16, 7);
  } else {
    mark.addRect(QRectF(4, 6, 12, 9));
    mark.moveTo(4, 6);
    mark.lineTo(8, 4);
    mark.lineTo(12, 4);
  }
  painter.setPen(QPen(Qt::white, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  painter.setBrush(Qt::NoBrush);
  painter.drawPath(mark);
}

}  // namespace

QImage TableOfContentIcons::image(std::string_view name, QSizeF size) {
  const bool flat = name.ends_with(flatSuffix);
  const std::string_view base = flat ? name.substr(0, name.size() - flatSuffix.size()) : name;
  const IconStyle* style = nullptr;
  for (const IconStyle& candidate : styles) {
    if (candidate.name == base) style = &candidate;
  }
  // An unknown name or an empty size gives a null image, which callers can test with isNull().
  if (style == nullptr || size.isEmpty()) return {};

  // Twice the pixels with a device pixel ratio of 2: a size of 17 by 17 makes 34 by 34 pixels,
  // while the painter still works in 17 units, scaled by 0.85 from the box.
  QImage image((size * 2).toSize(), QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(2);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.scale(size.width() / 20.0, size.height() / 20.0);
  // The margin of one unit leaves room for the outline, half of which falls outside the tile.
  const QRectF tile(1, 1, 18, 18);
  const QColor colour = QColor::fromRgba(style->colour);
  if (flat) {
    painter.setBrush(colour);
  } else {
    QLinearGradient shade(tile.topLeft(), tile.bottomLeft());
    shade.setColorAt(0, colour.lighter(140));
    shade.setColorAt(1, colour.darker(130));
    painter.setBrush(shade);
  }
  painter.setPen(flat ? Qt::NoPen : QPen(colour.darker(160), 0.8));
  painter.drawRoundedRect(tile, 3.5, 3.5);
  drawMark(painter, base);
  return image;
}

}  // namespace tessivane
