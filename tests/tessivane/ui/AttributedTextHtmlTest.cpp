// Tests of attributed text shown as HTML: text is escaped, links and looks carried over.
#include <gtest/gtest.h>

#include <QtGui/QTextDocument>

#include "tessivane/ui/AttributedTextHtml.h"

namespace tessivane {
namespace {

// Converts a text of one plain run and one bold, linked run to HTML, then checks it in two ways: a
// QTextDocument parses it back for the characters, and string searches look for the escaped link
// and the styles.
TEST(AttributedTextHtml, TextIsEscapedAndRunsKeepTheirLinkAndLook) {
  AttributedText text("a <b> & \"c\"\n");
  TextAttributes linked;
  linked.fontSize = 11;
  linked.bold = true;
  linked.link = "https://example.org/?a=1&b=\"2\"";
  text.append("here", linked);
  QString html = attributedTextToHtml(text);
  QTextDocument document;
  document.setHtml(html);
  EXPECT_EQ(document.toPlainText().toStdString(), "a <b> & \"c\"\nhere");
  EXPECT_TRUE(html.contains(QStringLiteral("href=\"https://example.org/?a=1&amp;b=&quot;2&quot;\"")))
      << html.toStdString();
  EXPECT_TRUE(html.contains(QStringLiteral("font-size:11px"))) << html.toStdString();
  EXPECT_TRUE(html.contains(QStringLiteral("font-weight:bold"))) << html.toStdString();
  // Bold is expected as a style, so a b tag here would be text that went through unescaped.
  EXPECT_FALSE(html.contains(QStringLiteral("<b>"))) << html.toStdString();
}

}  // namespace
}  // namespace tessivane
