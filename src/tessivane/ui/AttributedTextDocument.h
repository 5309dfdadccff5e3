// AttributedTextDocument - the one place where attributed text becomes the document of a rich-text
// editor and the edited document becomes attributed text again: font family and pixel size, bold,
// colour, super- and subscript and links survive the round trip; paragraphs are joined by "\n".
#pragma once

#include "platform/text/AttributedText.h"

class QTextDocument;

namespace tessivane {

// Replaces the content of document by text (the document's undo history is cleared).
void setDocumentText(QTextDocument& document, const AttributedText& text);
AttributedText attributedTextOfDocument(const QTextDocument& document);

}  // namespace tessivane
