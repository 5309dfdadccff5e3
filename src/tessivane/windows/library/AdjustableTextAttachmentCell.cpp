/*
 * Sets images into the text of a QTextDocument through Qt's text object interface.
 * attachmentFormat packs the image, its size and its offset into a character format, and
 * registerWith installs one handler in a document's layout. Qt then calls intrinsicSize to reserve
 * room and drawObject to paint. The handler keeps no state: both calls read everything back from
 * the format, so writer and readers must agree on the property keys.
 */
#include "tessivane/windows/library/AdjustableTextAttachmentCell.h"

#include <QtGui/QAbstractTextDocumentLayout>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtGui/QTextDocument>

namespace tessivane {

QTextCharFormat AdjustableTextAttachmentCell::attachmentFormat(const QImage& image, QSizeF size,
                                                               QPointF baseLineOffset) {
  QTextCharFormat format;
  format.setObjectType(objectType);
  format.setProperty(imageProperty, image);
  format.setProperty(QTextFormat::ImageWidth, size.width());
  format.setProperty(QTextFormat::ImageHeight, size.height());
  format.setProperty(baseLineOffsetProperty, baseLineOffset);
  return format;
}

QPointF AdjustableTextAttachmentCell::cellBaselineOffset(const QTextFormat& format) {
  return format.property(baseLineOffsetProperty).toPointF();
}

void AdjustableTextAttachmentCell::registerWith(QTextDocument& document) {
  QAbstractTextDocumentLayout* layout = document.documentLayout();
  // Makes repeated calls harmless: without it each call would add another cell, kept as a child
  // until the document is destroyed.
  if (layout->handlerForObject(objectType) != nullptr) return;
  layout->registerHandler(objectType, new AdjustableTextAttachmentCell(&document));
}

QSizeF AdjustableTextAttachmentCell::intrinsicSize(QTextDocument* /*document*/, int /*position*/,
                                                   const QTextFormat& format) {
  return QSizeF(format.doubleProperty(QTextFormat::ImageWidth), format.doubleProperty(QTextFormat::ImageHeight));
}

// The layout stands an object on the base line (its bottom there); the offset moves it from there.
void AdjustableTextAttachmentCell::drawObject(QPainter* painter, const QRectF& rect, QTextDocument* /*document*/,
                                              int /*position*/, const QTextFormat& format) {
  const QImage image = format.property(imageProperty).value<QImage>();
  if (image.isNull()) return;
  const QPointF offset = cellBaselineOffset(format);
  painter->save();
  painter->setRenderHint(QPainter::SmoothPixmapTransform);
  // The offset counts y upwards but the painter counts it downwards, hence the minus: an offset of
  // -3 draws the image 3 lower. The room reserved by intrinsicSize does not change.
  painter->drawImage(rect.translated(offset.x(), -offset.y()), image);
  painter->restore();
}

}  // namespace tessivane
