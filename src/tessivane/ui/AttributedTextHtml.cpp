// AttributedTextHtml - runs of attributed text as HTML spans.
#include "tessivane/ui/AttributedTextHtml.h"

#include <QtCore/QStringList>

namespace tessivane {
namespace {

// Turns attributed text into HTML, run by run. Each run's text is escaped, put in an anchor when
// it has a link, and then in a span when its attributes give any style; runs without style go in
// bare. The style helper answers the declarations joined by semicolons, and an empty string means
// that no span is needed.
QString styleOf(const TextAttributes& attributes) {
  QStringList style;
  if (!attributes.fontFamily.empty())
    style << QStringLiteral("font-family:'%1'").arg(QString::fromStdString(attributes.fontFamily).toHtmlEscaped());
  if (attributes.fontSize > 0.0) style << QStringLiteral("font-size:%1px").arg(attributes.fontSize);
  if (attributes.bold) style << QStringLiteral("font-weight:bold");
  if (attributes.color) {
    const TextColor& color = *attributes.color;
    style << QStringLiteral("color:rgba(%1,%2,%3,%4)")
                 .arg(qRound(color.red * 255))
                 .arg(qRound(color.green * 255))
                 .arg(qRound(color.blue * 255))
                 .arg(color.alpha);
  }
  if (attributes.baselineOffset > 0.0) style << QStringLiteral("vertical-align:super");
  if (attributes.baselineOffset < 0.0) style << QStringLiteral("vertical-align:sub");
  return style.join(QLatin1Char(';'));
}

}  // namespace

QString attributedTextToHtml(const AttributedText& text) {
  QString html;
  for (const AttributedText::Run& run : text.runs()) {
    // Escaping comes first, or the "<" of each "<br>" would be escaped too: "a<b", a line feed and
    // "c" become "a&lt;b<br>c".
    QString content = QString::fromStdString(run.text).toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>"));
    if (!run.attributes.link.empty()) {
      content = QStringLiteral("<a href=\"%1\">%2</a>")
                    .arg(QString::fromStdString(run.attributes.link).toHtmlEscaped(), content);
    }
    QString style = styleOf(run.attributes);
    // Both arguments go in with one call, so a "%1" in the run's own text stays as it is.
    html += style.isEmpty() ? content : QStringLiteral("<span style=\"%1\">%2</span>").arg(style, content);
  }
  return html;
}

}  // namespace tessivane
