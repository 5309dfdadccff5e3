// The preview painted from bytes: lines in sight painted with their highlights, scrolling over lines,
// selection and copying.
#include <gtest/gtest.h>

#include <string>

#include <QtCore/QCoreApplication>
#include <QtGui/QClipboard>
#include <QtGui/QFontMetricsF>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtWidgets/QScrollBar>
#include <QtTest/QTest>

#include "tessivane/windows/import/PreviewTextView.h"

namespace tessivane {
namespace {

constexpr int previewTestMargin = 4;  // the view's margin around the text

std::vector<std::uint8_t> previewBytesOf(std::string_view text) { return {text.begin(), text.end()}; }

class PreviewTextViewTest : public ::testing::Test {
protected:
  PreviewTextViewTest() {
    view.resize(400, 200);
    view.setHighlightColor(QColor(255, 149, 0));
    view.show();
  }

  int lineHeight() const { return static_cast<int>(std::ceil(QFontMetricsF(view.font()).lineSpacing())); }
  qreal advance(const QString& text) const { return QFontMetricsF(view.font()).horizontalAdvance(text); }
  QColor pixelAt(qreal x, int row) {
    const QImage image = view.viewport()->grab().toImage();
    return image.pixelColor(static_cast<int>(x), previewTestMargin + row * lineHeight() + lineHeight() / 2);
  }
  QPoint pointAt(qreal x, int row) const {
    return {static_cast<int>(x), previewTestMargin + row * lineHeight() + lineHeight() / 2};
  }

  PreviewTextView view;
};

TEST_F(PreviewTextViewTest, PaintsTheLinesInSightWithTheirHighlights) {
  // 200,000 short lines; the blanks of the first and of line 150,000 are highlighted.
  std::string bytes;
  for (int line = 0; line < 200'000; ++line) bytes += "ab    cd\n";
  view.setBytes(previewBytesOf(bytes));
  EXPECT_EQ(view.previewText().lineCount(), 200'001u);
  const std::size_t deepLine = 150'000;
  view.setHighlights({{2, 4}, {deepLine * 9 + 2, 4}});
  const qreal blanks = previewTestMargin + advance(QStringLiteral("ab")) + advance(QStringLiteral("    ")) / 2;
  EXPECT_EQ(pixelAt(blanks, 0), QColor(255, 149, 0));
  EXPECT_EQ(pixelAt(blanks, 1), view.palette().color(QPalette::Base)) << "the next line has none";

  // The vertical scroll bar counts lines: the deep line at the top shows its highlight.
  const int visible = (view.viewport()->height() - previewTestMargin) / lineHeight();
  EXPECT_EQ(view.verticalScrollBar()->maximum(), 200'001 - visible);
  view.verticalScrollBar()->setValue(static_cast<int>(deepLine));
  EXPECT_EQ(pixelAt(blanks, 0), QColor(255, 149, 0));
  view.scrollToEnd();
  EXPECT_EQ(view.verticalScrollBar()->value(), view.verticalScrollBar()->maximum());
  view.scrollToTop();
  EXPECT_EQ(view.verticalScrollBar()->value(), 0);
  view.verticalScrollBar()->setValue(100);
  view.setBytes(previewBytesOf(bytes));
  EXPECT_EQ(view.verticalScrollBar()->value(), 0) << "new text shows from its beginning";
}

TEST_F(PreviewTextViewTest, IsAsWideAsItsWidestLine) {
  view.setBytes(previewBytesOf("short\n" + std::string(3'000, 'w') + "\nend"));
  EXPECT_NEAR(view.contentWidth(), advance(QString(3'000, QLatin1Char('w'))), 1.0);
  EXPECT_GT(view.horizontalScrollBar()->maximum(), 0);
  view.setBytes(previewBytesOf("short"));
  EXPECT_EQ(view.horizontalScrollBar()->maximum(), 0);

  // A line of fewer but wider characters than the longest widens the view once it is painted.
  view.setBytes(previewBytesOf(std::string(12, 'i') + "\n" + std::string(10, 'W')));
  ASSERT_LT(view.contentWidth(), advance(QString(10, QLatin1Char('W'))));
  (void)view.viewport()->grab();  // paints the lines in sight
  QCoreApplication::processEvents();
  EXPECT_NEAR(view.contentWidth(), advance(QString(10, QLatin1Char('W'))), 1.0);
}

TEST_F(PreviewTextViewTest, SelectsAndCopiesText) {
  view.setBytes(previewBytesOf("first line\nsecond line\nthird"));
  // Drag from the start of "line" on the first line to behind "second".
  const qreal fromX = previewTestMargin + advance(QStringLiteral("first "));
  const qreal toX = previewTestMargin + advance(QStringLiteral("second"));
  QTest::mousePress(view.viewport(), Qt::LeftButton, {}, pointAt(fromX + 0.4, 0));
  QTest::mouseMove(view.viewport(), pointAt(toX + 0.4, 1));
  QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, pointAt(toX + 0.4, 1));
  EXPECT_EQ(view.selectedText(), QStringLiteral("line\nsecond"));
  QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("line\nsecond"));

  QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, pointAt(previewTestMargin + 2, 2));
  EXPECT_EQ(view.selectedText(), QStringLiteral("third"));
  QTest::keyClick(&view, Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(view.selectedText(), view.text());

  view.setBytes(previewBytesOf("new"));
  EXPECT_FALSE(view.selection().has_value()) << "new bytes drop the selection";
}

}  // namespace
}  // namespace tessivane
