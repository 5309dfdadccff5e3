/*
 * Paints two small button pictures with QPainter instead of loading image files. A picture's size
 * in points is looked up by name, a transparent image is made at the scale factor, and a painter
 * scaled alike is passed to the paint function for that name. Both paint functions draw the same
 * split frame first and then place their glyphs as fractions of the size, in points.
 */
#include "tessivane/windows/library/AssistantIcons.h"

#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

#include "tessivane/windows/library/rules/ViewBoxHelp.h"

namespace tessivane {
namespace {

constexpr double assistantIconScale = 2.0;

// A two-part button: a light rounded frame split in the middle, with a glyph drawn in each half.
void paintSegmentedButton(QPainter& painter, const QSizeF& size) {
  // The inset of half a point keeps the outline, 1 point wide, wholly inside the image: at a width
  // of 36 it runs from 0.5 to 35.5 and its ink reaches 0 and 36.
  const QRectF frame(0.5, 0.5, size.width() - 1.0, size.height() - 1.0);
  painter.setPen(QPen(QColor(120, 128, 140), 1.0));
  painter.setBrush(QColor(236, 238, 242));
  painter.drawRoundedRect(frame, 3.0, 3.0);
  painter.drawLine(QPointF(size.width() / 2, 0.5), QPointF(size.width() / 2, size.height() - 0.5));
}

void paintListGraphicsToggle(QPainter& painter, const QSizeF& size) {
  paintSegmentedButton(painter, size);
  const QColor ink(60, 66, 78);
  painter.setPen(QPen(ink, 1.4, Qt::SolidLine, Qt::RoundCap));
  const double half = size.width() / 2;
  for (int line = 0; line < 3; ++line) {
    const double y = size.height() * (0.3 + 0.2 * line);
    painter.drawLine(QPointF(half * 0.28, y), QPointF(half * 0.72, y));
  }
  painter.setPen(Qt::NoPen);
  painter.setBrush(ink);
  const double cell = size.height() * 0.2;
  // At 36 by 18 points a cell is 3.6 wide and the step 5.4, so columns start at 23.4 and 28.8,
  // rows at 4.5 and 9.9.
  for (int row = 0; row < 2; ++row)
    for (int column = 0; column < 2; ++column)
      painter.drawRect(
          QRectF(half + half * 0.3 + column * cell * 1.5, size.height() * 0.25 + row * cell * 1.5, cell, cell));
}

void paintAddCutButton(QPainter& painter, const QSizeF& size) {
  paintSegmentedButton(painter, size);
  painter.setPen(QPen(QColor(60, 66, 78), 1.6, Qt::SolidLine, Qt::RoundCap));
  const double half = size.width() / 2;
  const double middle = size.height() / 2;
  const double arm = size.height() * 0.25;
  painter.drawLine(QPointF(half / 2 - arm, middle), QPointF(half / 2 + arm, middle));
  painter.drawLine(QPointF(half / 2, middle - arm), QPointF(half / 2, middle + arm));
  painter.drawLine(QPointF(half * 1.5 - arm, middle), QPointF(half * 1.5 + arm, middle));
}

}  // namespace

QSizeF AssistantIcons::sizeInPoints(std::string_view name) {
  if (name == ViewBoxHelp::listGraphicsToggleImage) return {36, 18};
  if (name == ViewBoxHelp::addCutButtonImage) return {32, 16};
  return {};
}

QImage AssistantIcons::image(std::string_view name) {
  const QSizeF size = sizeInPoints(name);
  // An unknown name has the empty size and ends here, so the else branch below can only mean the
  // add and cut button. A further name needs its own branch there as well as a size.
  if (size.isEmpty()) return {};
  QImage image((size * assistantIconScale).toSize(), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.scale(assistantIconScale, assistantIconScale);
  if (name == ViewBoxHelp::listGraphicsToggleImage)
    paintListGraphicsToggle(painter, size);
  else
    paintAddCutButton(painter, size);
  painter.end();
  return image;
}

}  // namespace tessivane
