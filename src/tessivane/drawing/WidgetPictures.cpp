/*
 * Turns a widget into picture bytes through an in-memory buffer: the PDF replays its painting onto
 * a page, the PNG encodes a grab of its pixels.
 */
#include "tessivane/drawing/WidgetPictures.h"

#include <QtCore/QBuffer>
#include <QtGui/QPageSize>
#include <QtGui/QPainter>
#include <QtGui/QPdfWriter>
#include <QtWidgets/QWidget>
#include <algorithm>

namespace tessivane {

QByteArray pdfOfWidget(QWidget& view) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QPdfWriter writer(&buffer);
  // At 72 dots per inch one unit is one point, matching the page size set below.
  writer.setResolution(72);
  writer.setPageMargins(QMarginsF());
  writer.setPageSize(QPageSize(QSizeF(std::max(1, view.width()), std::max(1, view.height())), QPageSize::Point));
  QPainter painter(&writer);
  view.render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
  // The PDF is completed when painting ends, so bytes must be read after this.
  painter.end();
  return bytes;
}

QByteArray pngOfWidget(QWidget& view) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  view.grab().toImage().save(&buffer, "PNG");
  return bytes;
}

}  // namespace tessivane
