// ProteinMassReportPanel - the floating panel ("InfoPanel") that reports a protein mass calculation:
// a read-only text view of the report laid out as a document in three styles (a centred bold title,
// text, and table lines with decimal tab stops at 85 and 295 points), in translucent white on a dark
// ground, the font 1.22 times the label font size. Each report replaces the text and places the
// panel centred on the pane's window, kept on the screen. Main thread only.
#pragma once

#include <vector>

#include <QtCore/QRect>
#include <QtWidgets/QWidget>

#include "tessivane/displays/spectrum/rules/ProteinChargeSeries.h"

class QTextDocument;
class QTextEdit;

namespace tessivane {

class ProteinMassReportPanel final : public QWidget {
public:
  explicit ProteinMassReportPanel(QWidget* parent = nullptr);

  // The report as a document of labelFontSize points (scaled by 1.22 and rounded).
  static void layOutReport(QTextDocument& document, const std::vector<ProteinChargeSeries::ReportRun>& runs,
                           double labelFontSize);

  // Shows runs, centred on windowFrame (empty: a zero frame) and kept on a screen of screenSize.
  void showReport(const std::vector<ProteinChargeSeries::ReportRun>& runs, double labelFontSize, const QRect& windowFrame,
                  const QSize& screenSize);
  // The text view (the panel's first responder).
  QTextEdit* textView() const { return text_; }

private:
  QTextEdit* text_;
};

}  // namespace tessivane
