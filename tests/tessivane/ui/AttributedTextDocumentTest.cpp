// Attributed text into an editor's document and back: the look of each run survives, and line ends
// written as CR or CRLF become line feeds instead of blanks.
#include <gtest/gtest.h>

#include <QtGui/QTextDocument>

#include "tessivane/ui/AttributedTextDocument.h"

namespace tessivane::testing {
namespace {

TEST(AttributedTextDocument, RunsKeepTheirLookThroughTheDocument) {
  TextAttributes bold;
  bold.bold = true;
  bold.fontSize = 18.0;
  TextAttributes red;
  red.color = TextColor{1.0, 0.0, 0.0, 1.0};
  TextAttributes linked;
  linked.link = "https://example.org/run?a=1&b=2";
  TextAttributes raised;
  raised.baselineOffset = 4.0;
  TextAttributes family;
  family.fontFamily = "DejaVu Serif";
  const AttributedText::Run runs[] = {{"Heading", bold}, {"red <b>not markup</b>", red}, {"a link", linked},
                                      {"2+", raised},     {"serif", family}};
  for (const AttributedText::Run& run : runs) {
    SCOPED_TRACE(run.text);
    AttributedText text("plain ");
    text.append(run.text, run.attributes);
    QTextDocument document;
    setDocumentText(document, text);
    EXPECT_EQ(attributedTextOfDocument(document), text);
  }
}

TEST(AttributedTextDocument, LineEndsOfAnyKindBecomeParagraphsJoinedByLineFeeds) {
  struct Case {
    const char* stored;
    const char* read;
  };
  const Case cases[] = {{"one\rtwo", "one\ntwo"}, {"one\r\ntwo", "one\ntwo"}, {"one\ntwo\n\nthree", "one\ntwo\n\nthree"}, {"", ""}};
  for (const Case& c : cases) {
    QTextDocument document;
    setDocumentText(document, AttributedText(c.stored));
    EXPECT_EQ(attributedTextOfDocument(document).string(), c.read) << c.stored;
  }
}

}  // namespace
}  // namespace tessivane::testing
