// PngEncoding - images as PNG bytes.
#include "tessivane/drawing/PngEncoding.h"

#include <QtCore/QBuffer>
#include <QtCore/QByteArray>

namespace tessivane {

Data pngDataOfImage(const QImage& image) {
  if (image.isNull()) return {};
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  // The buffer writes into bytes; if encoding fails, a partly written result is dropped and the
  // caller gets no bytes.
  if (!image.save(&buffer, "PNG")) return {};
  return Data(bytes.begin(), bytes.end());
}

}  // namespace tessivane
