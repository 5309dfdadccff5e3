// IonMZChromatograms - the m/z chromatograms of an ion pane's ions: the popover that offers the
// runs of the ion group's chromatogram group under a row, and an ion's m/z chromatogram (the
// extent of its m/z peak in the run's model of peaks) in the chromatogram pane linked
// "IonChromatogram", made at the second place of the first row when missing. What cannot be shown
// is told in a warning. Main thread only.
#pragma once

#include <functional>
#include <vector>

#include <QtCore/QPointer>

class QString;
class QTableView;
class QWidget;

namespace tessivane {

class Chromatogram;
class ChromatographicIon;
class DisplayPane_DisplayManager;

class IonMZChromatograms {
public:
  // pane is the ion pane's manager, whose links lead to the chromatogram pane.
  explicit IonMZChromatograms(DisplayPane_DisplayManager& pane) : pane_(pane) {}
  ~IonMZChromatograms() { closeChooser(); }
  IonMZChromatograms(const IonMZChromatograms&) = delete;
  IonMZChromatograms& operator=(const IonMZChromatograms&) = delete;

  // ion's m/z chromatogram in run; nothing without ion, a warning without run, without an m/z or
  // without a model of the run's m/z peaks.
  void show(ChromatographicIon* ion, Chromatogram* run);
  // The popover of runs under row of table (one open at a time); chosen gets the picked index, or
  // -1 when it closes without a pick.
  void offerRuns(QTableView& table, int row, const std::vector<Chromatogram*>& runs, std::function<void(int index)> chosen);
  void closeChooser();
  // The popover while it is open, else nullptr.
  QWidget* chooser() const { return chooser_; }

  static void showWarning(const QString& message, const QString& informative);

private:
  DisplayPane_DisplayManager& pane_;
  QPointer<QWidget> chooser_;
};

}  // namespace tessivane
