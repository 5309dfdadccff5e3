/*
 * Turns pasteboard names into MIME types, "items" into "application/x-tessivane.items", and
 * compares types regardless of case, so "IMAGE/PNG" equals "image/png".
 */
#include "tessivane/ui/PasteboardType.h"

namespace tessivane {

QString pasteboardType(std::string_view name) {
  if (name == plainTextPasteboardName) return QStringLiteral("text/plain;charset=utf-8");
  return QStringLiteral("application/x-tessivane.") +
         QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
}

bool pasteboardTypesEqual(const QString& first, const QString& second) {
  return first.compare(second, Qt::CaseInsensitive) == 0;
}

}  // namespace tessivane
