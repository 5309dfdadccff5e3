/*
 * Paints each button picture from plain lines, rectangles and curves laid out on an 18 by 18 grid.
 * icon() prepares a transparent pixmap and one pen, then draw() picks the shape for the image; the
 * shapes take colour and width from that pen alone. inkPoint() repeats coordinates of those shapes
 * by hand, so a shape that is moved needs its point there checked too.
 */
#include "tessivane/ui/TouchStripIcons.h"

#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtGui/QPixmap>

namespace tessivane::TouchStripIcons {

namespace {

constexpr qreal stroke = 2.0;

void drawTrash(QPainter& painter) {
  painter.drawLine(QPointF(3, 4), QPointF(15, 4));      // the lid
  painter.drawLine(QPointF(7, 2), QPointF(11, 2));      // its handle
  painter.drawRect(QRectF(5, 5, 8, 11));                // the can
  painter.drawLine(QPointF(9, 8), QPointF(9, 13));      // a rib
}

void drawEye(QPainter& painter) {
  QPainterPath lids;
  lids.moveTo(1, 9);
  // A quadratic curve goes only halfway to its control point: from y 9 with the control at 0, the
  // upper lid peaks at 4.5, and the lower one at 13.5.
  lids.quadTo(9, 0, 17, 9);
  lids.quadTo(9, 18, 1, 9);
  painter.drawPath(lids);
  // Set only after the lids are drawn, or the whole eye would be filled.
  painter.setBrush(painter.pen().color());
  painter.drawEllipse(QPointF(9, 9), 2.5, 2.5);  // the pupil
}

void drawList(QPainter& painter) {
  for (qreal y : {4.0, 9.0, 14.0}) {
    painter.drawLine(QPointF(2, y), QPointF(3, y));
    painter.drawLine(QPointF(6, y), QPointF(16, y));
  }
}

void drawIcons(QPainter& painter) {
  for (qreal x : {3.0, 10.0})
    for (qreal y : {3.0, 10.0}) painter.drawRect(QRectF(x, y, 5, 5));
}

void drawInfo(QPainter& painter) {
  painter.drawEllipse(QPointF(9, 9), 7.5, 7.5);
  painter.drawLine(QPointF(9, 8), QPointF(9, 13));
  // The pen's round cap turns the point into a dot two units wide.
  painter.drawPoint(QPointF(9, 5));
}

void drawSidebar(QPainter& painter) {
  painter.drawRect(QRectF(2, 3, 14, 12));
  painter.drawLine(QPointF(7, 3), QPointF(7, 15));
  painter.setBrush(painter.pen().color());
  painter.drawRect(QRectF(2, 3, 5, 12));  // the side pane
}

void drawPlusOrMinus(QPainter& painter, bool plus) {
  painter.drawLine(QPointF(3, 9), QPointF(15, 9));
  if (plus) painter.drawLine(QPointF(9, 3), QPointF(9, 15));
}

void draw(QPainter& painter, TouchBarImage image) {
  switch (image) {
    case TouchBarImage::none: break;
    case TouchBarImage::deleteTemplate: drawTrash(painter); break;
    case TouchBarImage::quickLook: drawEye(painter); break;
    case TouchBarImage::add: drawPlusOrMinus(painter, true); break;
    case TouchBarImage::remove: drawPlusOrMinus(painter, false); break;
    case TouchBarImage::listView: drawList(painter); break;
    case TouchBarImage::iconView: drawIcons(painter); break;
    case TouchBarImage::getInfo: drawInfo(painter); break;
    case TouchBarImage::sidebar: drawSidebar(painter); break;
  }
}

}  // namespace

QIcon icon(TouchBarImage image, const QColor& ink, qreal devicePixelRatio) {
  if (image == TouchBarImage::none) return QIcon();
  // At a ratio of 2 this is 36 by 36 real pixels; with the ratio set on the pixmap, the shapes
  // still draw in 0 to 18.
  QPixmap pixmap(QSize(side, side) * devicePixelRatio);
  pixmap.setDevicePixelRatio(devicePixelRatio);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(ink, stroke, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  draw(painter, image);
  painter.end();
  return QIcon(pixmap);
}

QPointF inkPoint(TouchBarImage image) {
  switch (image) {
    case TouchBarImage::none: break;
    case TouchBarImage::deleteTemplate: return QPointF(9, 4);
    case TouchBarImage::quickLook: return QPointF(9, 9);
    case TouchBarImage::add:
    case TouchBarImage::remove: return QPointF(9, 9);
    case TouchBarImage::listView: return QPointF(11, 9);
    case TouchBarImage::iconView: return QPointF(5.5, 3);
    case TouchBarImage::getInfo: return QPointF(9, 11);
    case TouchBarImage::sidebar: return QPointF(4.5, 9);
  }
  // Reached for none, which has no ink: the middle, (9, 9).
  return QPointF(side / 2.0, side / 2.0);
}

}  // namespace tessivane::TouchStripIcons
