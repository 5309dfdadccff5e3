// PasteboardType - the MIME types under which the system's pasteboard and drag types travel:
// "application/x-tessivane.<TypeName>" for its own names ("DisplayPaneView", "IonGroupLinkage"),
// "text/plain;charset=utf-8" for plain text, and the picture types. Comparing two types is
// comparing these strings.
#pragma once

#include <string_view>

#include <QtCore/QString>

namespace tessivane {

inline constexpr std::string_view plainTextPasteboardName = "public.utf8-plain-text";
inline constexpr std::string_view pdfMimeType = "application/pdf";
inline constexpr std::string_view pngMimeType = "image/png";

// The MIME type of a pasteboard type name.
QString pasteboardType(std::string_view name);
bool pasteboardTypesEqual(const QString& first, const QString& second);

}  // namespace tessivane
