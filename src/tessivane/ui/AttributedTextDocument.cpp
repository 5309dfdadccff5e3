#include "tessivane/ui/AttributedTextDocument.h"

#include <QtGui/QTextBlock>
#include <QtGui/QTextDocument>

#include "tessivane/ui/AttributedTextHtml.h"

namespace tessivane {
namespace {

// The raise of super- and subscripts in points, which the editor shows by position only.
constexpr double scriptRaise = 4.0;

TextAttributes attributesOfFormat(const QTextCharFormat& format) {
  TextAttributes attributes;
  const QFont font = format.font();
  const QStringList families = format.fontFamilies().toStringList();
  if (!families.isEmpty()) attributes.fontFamily = families.front().toStdString();
  if (font.pixelSize() > 0) attributes.fontSize = font.pixelSize();
  else if (format.hasProperty(QTextFormat::FontPointSize)) attributes.fontSize = format.fontPointSize();
  attributes.bold = format.fontWeight() >= QFont::Bold;
  if (format.hasProperty(QTextFormat::ForegroundBrush) && format.foreground().style() != Qt::NoBrush) {
    const QColor color = format.foreground().color().toRgb();
    attributes.color = TextColor{color.redF(), color.greenF(), color.blueF(), color.alphaF()};
  }
  if (format.verticalAlignment() == QTextCharFormat::AlignSuperScript) attributes.baselineOffset = scriptRaise;
  if (format.verticalAlignment() == QTextCharFormat::AlignSubScript) attributes.baselineOffset = -scriptRaise;
  if (format.isAnchor()) attributes.link = format.anchorHref().toStdString();
  return attributes;
}

}  // namespace

void setDocumentText(QTextDocument& document, const AttributedText& text) {
  document.setHtml(attributedTextToHtml(text));
  document.clearUndoRedoStacks();
}

AttributedText attributedTextOfDocument(const QTextDocument& document) {
  AttributedText text;
  for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
    if (block != document.begin()) text.append("\n", attributesOfFormat(block.charFormat()));
    for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
      const QTextFragment part = fragment.fragment();
      if (!part.isValid()) continue;
      // The editor keeps line breaks inside a paragraph as U+2028.
      const QString content = part.text().replace(QChar::LineSeparator, QLatin1Char('\n'));
      text.append(content.toStdString(), attributesOfFormat(part.charFormat()));
    }
  }
  return text;
}

}  // namespace tessivane
