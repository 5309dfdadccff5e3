#include "tessivane/displays/spectrum/ProteinMassReportPanel.h"

#include <QtGui/QTextBlock>
#include <QtGui/QTextCursor>
#include <QtGui/QTextDocument>
#include <QtGui/QTextOption>
#include <QtWidgets/QTextEdit>
#include <QtWidgets/QVBoxLayout>
#include <cmath>

namespace tessivane {

namespace {

using ProteinChargeSeries::ReportRun;
using ProteinChargeSeries::ReportTextStyle;

constexpr double fontScale = 1.22;
constexpr double lineSpacingPercent = 110.0;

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

QTextCharFormat charactersOf(ReportTextStyle style, double pointSize) {
  QTextCharFormat format;
  format.setFontPointSize(pointSize);
  format.setFontWeight(style == ReportTextStyle::title ? QFont::Bold : QFont::Normal);
  format.setForeground(QColor::fromRgbF(1.0F, 1.0F, 1.0F, 0.75F));
  return format;
}

}  // namespace

ProteinMassReportPanel::ProteinMassReportPanel(QWidget* parent) : QWidget(parent, Qt::Tool), text_(new QTextEdit(this)) {
  setObjectName(QStringLiteral("InfoPanel"));
  setWindowTitle(QStringLiteral("Protein Mass"));
  setAttribute(Qt::WA_DeleteOnClose, false);
  auto* layout = new QVBoxLayout(this);
  // The margins take up what the panel adds to the text's size.
  layout->setContentsMargins(12, 17, 13, 17);
  layout->addWidget(text_);
  text_->setReadOnly(true);
  text_->setFrameShape(QFrame::NoFrame);
  text_->setLineWrapMode(QTextEdit::NoWrap);
  setStyleSheet(QStringLiteral("ProteinMassReportPanel, QTextEdit { background-color: rgb(38, 38, 40); }"));
  setAutoFillBackground(true);
  setFocusProxy(text_);
}

void ProteinMassReportPanel::layOutReport(QTextDocument& document, const std::vector<ReportRun>& runs,
                                          double labelFontSize) {
  document.clear();
  document.setDocumentMargin(0.0);
  const double pointSize = std::round(fontScale * labelFontSize);
  QTextCursor cursor(&document);
  bool firstBlock = true;
  for (const ReportRun& run : runs) {
    const QTextCharFormat characters = charactersOf(run.style, pointSize);
    const QStringList lines = QString::fromStdString(run.text).split(QChar('\r'));
    for (qsizetype line = 0; line < lines.size(); ++line) {
      if (line > 0) cursor.insertBlock(paragraphOf(run.style), characters);
      else if (firstBlock) cursor.setBlockFormat(paragraphOf(run.style));
      firstBlock = false;
      if (!lines[line].isEmpty()) cursor.insertText(lines[line], characters);
    }
  }
}

void ProteinMassReportPanel::showReport(const std::vector<ReportRun>& runs, double labelFontSize, const QRect& windowFrame,
                                        const QSize& screenSize) {
  layOutReport(*text_->document(), runs, labelFontSize);
  const QSizeF textSize = text_->document()->size();
  const ProteinChargeSeries::PanelFrame window{static_cast<double>(windowFrame.x()), static_cast<double>(windowFrame.y()),
                                               static_cast<double>(windowFrame.width()),
                                               static_cast<double>(windowFrame.height())};
  const ProteinChargeSeries::PanelFrame frame = ProteinChargeSeries::reportPanelFrame(
      textSize.width(), textSize.height(), window, screenSize.width(), screenSize.height());
  setGeometry(QRect(static_cast<int>(std::lround(frame.x)), static_cast<int>(std::lround(frame.y)),
                    static_cast<int>(std::lround(frame.width)), static_cast<int>(std::lround(frame.height))));
  show();
  raise();
  activateWindow();
}

}  // namespace tessivane
