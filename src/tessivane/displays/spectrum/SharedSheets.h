// SharedSheets - the chromatogram, spectrum and zoom sheets that every pane of the application
// asks with: their fields keep what was typed from one showing to the next, whichever pane showed
// them. Each showing is a dialog of its own, built by the sheet's builder with the fields as last
// left, queued on the asking window's SheetQueue (so a second request on the same window waits for
// the first, and two windows can each show one) and owned by that queue. Every button ends its
// sheet with its return code; the completion of the pane that asked receives it, with the ended
// dialog to read the fields from. No pane is the target of a sheet's buttons, so a sheet outlives
// the pane that showed it harmlessly: the pane's completion only has to find out whether it is
// still there. Main thread only.
#pragma once

#include <functional>
#include <map>
#include <utility>

#include <QtCore/QString>

class QDialog;
class QWidget;

namespace tessivane {

class SharedSheets {
public:
  enum class Sheet { chromatogram, spectrum, zoom };
  // Whose tool tips the chromatogram sheet shows: a map pane's, or a spectrum pane's chromatogram or
  // fragment chromatogram form.
  enum class ChromatogramForm { map, chromatogram, fragment };
  using Completion = std::function<void(int returnCode, const QDialog& sheet)>;

  static constexpr double sheetOpacity = 0.9;
  // The chromatogram sheet's tags.
  static constexpr int lowerMzTag = 1;
  static constexpr int upperMzTag = 2;
  static constexpr int basePeakTag = 3;
  static constexpr int totalIonTag = 4;
  static constexpr int cancelChromatogramTag = 5;
  static constexpr int executeChromatogramTag = 6;
  static constexpr int peakMzTag = 7;
  // The spectrum sheet's.
  static constexpr int startTimeTag = 1;
  static constexpr int endTimeTag = 2;
  static constexpr int cancelSpectrumTag = 3;
  static constexpr int executeSpectrumTag = 4;
  // The zoom sheet's.
  static constexpr int executeZoomTag = 1;
  static constexpr int cancelZoomTag = 2;
  static constexpr int fromXTag = 3;
  static constexpr int toXTag = 4;
  static constexpr int fromYTag = 5;
  static constexpr int toYTag = 6;
  // The return codes of the buttons.
  static constexpr int cancelCode = 0;
  static constexpr int executeCode = 1;
  static constexpr int basePeakCode = 2;
  static constexpr int totalIonCode = 3;

  // The application's sheets.
  static SharedSheets& shared();

  // Queues sheet on window's queue and answers the dialog; showsToolTips: "displayInfoMessages".
  QDialog* begin(Sheet sheet, QWidget* window, bool showsToolTips, Completion completion,
                 ChromatogramForm form = ChromatogramForm::chromatogram);

  // What a field holds now, or last held when its sheet is not shown.
  QString fieldText(Sheet sheet, int tag) const;
  void setFieldText(Sheet sheet, int tag, QString text) { texts_[{sheet, tag}] = std::move(text); }

private:
  QDialog* build(Sheet sheet);
  void keepFieldTexts(QDialog& dialog, Sheet sheet);

  std::map<std::pair<Sheet, int>, QString> texts_;
};

}  // namespace tessivane
