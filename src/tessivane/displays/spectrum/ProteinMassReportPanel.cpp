/*
 * Lays out a protein mass report as a rich text document and shows it in a panel sized to fit.
 * showReport lays the runs out twice through layOutReport, first in a scratch document that gives
 * the text's natural size, then in the visible text view. The size and the window's frame go to
 * reportPanelFrame, whose answer becomes the panel's geometry before it is shown. Each call starts
 * from a cleared document, so nothing of an earlier report remains.
 */
#include "tessivane/displays/spectrum/ProteinMassReportPanel.h"

#include <QtGui/QGuiApplication>
#include <QtGui/QTextBlock>
#include <QtGui/QTextCursor>
#include <QtGui/QTextDocument>
#include <QtGui/QTextOption>
#include <QtWidgets/QTextEdit>
#include <QtWidgets/QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace tessivane {

namespace {

using ProteinChargeSeries::ReportRun;
using ProteinChargeSeries::ReportTextStyle;

constexpr double fontScale = 1.22;
constexpr double lineSpacingPercent = 110.0;

// A title returns early and so keeps the default line height; the other styles get proportional
// spacing, and table lines the tab stops as well.
QTextBlockFormat paragraphOf(ReportTextStyle style) {
  QTextBlockFormat format;
  if (style == ReportTextStyle::title) {
    format.setAlignment(Qt::AlignHCenter);
    format.setTopMargin(3.0);
    format.setBottomMargin(5.0);
    return format;
  }
  format.setLineHeight(lineSpacingPercent, QTextBlockFormat::ProportionalHeight);
  if (style == ReportTextStyle::table)
    format.setTabPositions({QTextOption::Tab(20.0, QTextOption::LeftTab), QTextOption::Tab(85.0, QTextOption::DelimiterTab, QChar('.')),
                            QTextOption::Tab(130.0, QTextOption::LeftTab), QTextOption::Tab(250.0, QTextOption::LeftTab),
                            QTextOption::Tab(295.0, QTextOption::DelimiterTab, QChar('.'))});
  return format;
}

// Sizes are in points of the report's layout, one pixel each, as the tab stops are.
QTextCharFormat charactersOf(ReportTextStyle style, int size) {
  QFont font = QGuiApplication::font();
  font.setPixelSize(size);
  font.setBold(style == ReportTextStyle::title);
  QTextCharFormat format;
  format.setFont(font);
  format.setForeground(QColor::fromRgbF(1.0F, 1.0F, 1.0F, 0.75F));
  return format;
}

}  // namespace

ProteinMassReportPanel::ProteinMassReportPanel(QWidget* parent) : QWidget(parent, Qt::Tool), text_(new QTextEdit(this)) {
  setObjectName(QStringLiteral("InfoPanel"));
  setWindowTitle(QStringLiteral("Protein Mass"));
  // Closing only hides the panel, so the same object can be filled and shown again.
  setAttribute(Qt::WA_DeleteOnClose, false);
  auto* layout = new QVBoxLayout(this);
  // The margins take up what the panel adds to the text's size.
  layout->setContentsMargins(12, 17, 13, 17);
  layout->addWidget(text_);
  text_->setReadOnly(true);
  text_->setFrameShape(QFrame::NoFrame);
  // Lines keep their full length, since the panel is sized from the unwrapped text; with wrapping,
  // the table columns could break.
  text_->setLineWrapMode(QTextEdit::NoWrap);
  text_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setStyleSheet(QStringLiteral("#InfoPanel, #InfoPanel QTextEdit { background-color: rgb(38, 38, 40); border: none; }"));
  setAutoFillBackground(true);
  setFocusProxy(text_);
}

void ProteinMassReportPanel::layOutReport(QTextDocument& document, const std::vector<ReportRun>& runs,
                                          double labelFontSize) {
  document.clear();
  document.setDocumentMargin(0.0);
  // A label size of 10 gives 12.2, rounded to 12. The lower bound of 1 is there because QFont
  // takes only pixel sizes above zero.
  const int size = std::max(1, static_cast<int>(std::lround(fontScale * labelFontSize)));
  QTextCursor cursor(&document);
  // A paragraph takes the style of the first run that writes into it, as "\r" ends the one before.
  bool paragraphEmpty = true;
  for (const ReportRun& run : runs) {
    const QTextCharFormat characters = charactersOf(run.style, size);
    // Splitting "Title\r" gives "Title" and an empty piece: the title is written, the second piece
    // opens a new paragraph and writes nothing, and the next run with text sets that paragraph's
    // format.
    const QStringList lines = QString::fromStdString(run.text).split(QChar('\r'));
    for (qsizetype line = 0; line < lines.size(); ++line) {
      if (line > 0) {
        // The new block starts from a plain format, as it would otherwise take over the previous
        // paragraph's alignment, margins and tabs, even when it stays empty.
        cursor.insertBlock(QTextBlockFormat(), characters);
        paragraphEmpty = true;
      }
      if (lines[line].isEmpty()) continue;
      if (paragraphEmpty) cursor.setBlockFormat(paragraphOf(run.style));
      cursor.insertText(lines[line], characters);
      paragraphEmpty = false;
    }
  }
}

void ProteinMassReportPanel::showReport(const std::vector<ReportRun>& runs, double labelFontSize, const QRect& windowFrame,
                                        const QSize& screenSize) {
  // Measured apart from the view, whose own width would bound the layout.
  QTextDocument measured;
  layOutReport(measured, runs, labelFontSize);
  // Rounded up, so that a fraction of a pixel does not cut off the last column or line.
  const QSizeF textSize(std::ceil(measured.idealWidth()), std::ceil(measured.size().height()));
  layOutReport(*text_->document(), runs, labelFontSize);
  const ProteinChargeSeries::PanelFrame window{static_cast<double>(windowFrame.x()), static_cast<double>(windowFrame.y()),
                                               static_cast<double>(windowFrame.width()),
                                               static_cast<double>(windowFrame.height())};
  const ProteinChargeSeries::PanelFrame frame = ProteinChargeSeries::reportPanelFrame(
      textSize.width(), textSize.height(), window, screenSize.width(), screenSize.height());
  // Position and size are rounded separately to whole pixels, and set before show() so that the
  // panel appears in its final place.
  setGeometry(QRect(static_cast<int>(std::lround(frame.x)), static_cast<int>(std::lround(frame.y)),
                    static_cast<int>(std::lround(frame.width)), static_cast<int>(std::lround(frame.height))));
  show();
  raise();
  activateWindow();
}

}  // namespace tessivane
