// AdjustableTextAttachmentCell - an image set in running text whose place can be moved from the
// base line, so that a small picture sits at the height of the letters beside it (a negative y
// lowers it). The cell draws the image attachments of the documents it is registered with; an
// attachment is a character in the format attachmentFormat makes.
//
// A QObject with Q_OBJECT only because the text layout finds its handlers by qobject_cast.
#pragma once

#include <QtCore/QObject>
#include <QtCore/QPointF>
#include <QtGui/QTextCharFormat>
#include <QtGui/QTextObjectInterface>

class QTextDocument;

namespace tessivane {

class AdjustableTextAttachmentCell final : public QObject, public QTextObjectInterface {
  Q_OBJECT
  Q_INTERFACES(QTextObjectInterface)

public:
  static constexpr int objectType = QTextFormat::UserObject + 1;
  static constexpr int imageProperty = QTextFormat::UserProperty + 1;
  static constexpr int baseLineOffsetProperty = QTextFormat::UserProperty + 2;

  // The format of an attachment showing image at size (points), moved by baseLineOffset from where
  // it would stand on the base line (y up).
  static QTextCharFormat attachmentFormat(const QImage& image, QSizeF size, QPointF baseLineOffset);
  // The offset an attachment of format stands at: (0, 0) unless set.
  static QPointF cellBaselineOffset(const QTextFormat& format);
  // Makes the attachments of document drawable (once per document; the cell belongs to it).
  static void registerWith(QTextDocument& document);

  QSizeF intrinsicSize(QTextDocument* document, int position, const QTextFormat& format) override;
  void drawObject(QPainter* painter, const QRectF& rect, QTextDocument* document, int position,
                  const QTextFormat& format) override;

private:
  using QObject::QObject;
};

}  // namespace tessivane
