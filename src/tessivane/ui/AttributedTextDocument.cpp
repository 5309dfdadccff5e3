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
  const QStringList families = format.fontFamilies().toStringList();
  if (!families.isEmpty()) attributes.fontFamily = families.front().toStdString();
  // Only sizes the text sets itself: the editor's default size is not the text's.
  if (format.hasProperty(QTextFormat::FontPixelSize)) attributes.fontSize = format.intProperty(QTextFormat::FontPixelSize);
  else if (format.hasProperty(QTextFormat::FontPointSize)) attributes.fontSize = format.fontPointSize();
  attributes.bold = format.fontWeight() >= QFont::Bold;
  // Links take the editor's link colour, which is not the text's own.
  if (!format.isAnchor() && format.hasProperty(QTextFormat::ForegroundBrush) && format.foreground().style() != Qt::NoBrush) {
    const QColor color = format.foreground().color().toRgb();
    attributes.color = TextColor{color.redF(), color.greenF(), color.blueF(), color.alphaF()};
  }
  if (format.verticalAlignment() == QTextCharFormat::AlignSuperScript) attributes.baselineOffset = scriptRaise;
  if (format.verticalAlignment() == QTextCharFormat::AlignSubScript) attributes.baselineOffset = -scriptRaise;
  if (format.isAnchor()) attributes.link = format.anchorHref().toStdString();
  return attributes;
}

// Texts written elsewhere end lines with "\r" or "\r\n" (the heading of a new chromatogram's text),
// which HTML would fold into a blank.
AttributedText withLineFeeds(const AttributedText& text) {
  AttributedText converted;
  for (const AttributedText::Run& run : text.runs()) {
    std::string line;
    line.reserve(run.text.size());
    for (std::size_t i = 0; i < run.text.size(); ++i) {
      if (run.text[i] != '\r') line += run.text[i];
      else if (i + 1 >= run.text.size() || run.text[i + 1] != '\n') line += '\n';
    }
    converted.append(line, run.attributes);
  }
  return converted;
}

}  // namespace

void setDocumentText(QTextDocument& document, const AttributedText& text) {
  document.setHtml(attributedTextToHtml(withLineFeeds(text)));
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
