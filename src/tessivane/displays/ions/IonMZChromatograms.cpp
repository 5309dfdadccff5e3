/*
 * Turns an ion's m/z into the m/z range of its peak and has a linked chromatogram pane reconstruct
 * the chromatogram of that range. The range comes from the run's spectrum model, so show() checks
 * ion, run, model and m/z before it asks for a pane. The popover for picking a run is handled
 * apart from that: its caller gets the picked index and decides what to show.
 */
#include "tessivane/displays/ions/IonMZChromatograms.h"

#include <memory>
#include <optional>
#include <string>

#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtWidgets/QTableView>
#include <QtWidgets/QWidget>

#include "numerics/spectrum/SpectrumModel.h"
#include "stored/Chromatogram.h"
#include "stored/ions/ChromatographicIon.h"
#include "tessivane/displays/chromatogram/ChromSpectrumReconstruction.h"
#include "tessivane/displays/chromatogram/ChromSpectrum_Display.h"
#include "tessivane/displays/chromatogram/LinkedPanes.h"
#include "tessivane/displays/framework/ChromatogramChooserPopover.h"
#include "tessivane/displays/framework/DisplayPane_DisplayManager.h"
#include "tessivane/displays/framework/LinkWiring.h"
#include "tessivane/ui/Alert.h"

namespace tessivane {
namespace {

// The share of the m/z peak's height at which its extent ends.
constexpr double mzChromatogramPeakThreshold = 0.2;

}  // namespace

void IonMZChromatograms::showWarning(const QString& message, const QString& informative) {
  auto* alert = new Alert();
  alert->setAlertStyle(Alert::Style::warning);
  alert->setMessageText(message);
  alert->setInformativeText(informative);
  alert->addButtonWithTitle(QStringLiteral("OK"));
  alert->beginSheetModalForWindow(nullptr, nullptr);
}

void IonMZChromatograms::offerRuns(QTableView& table, int row, const std::vector<Chromatogram*>& runs,
                                   std::function<void(int index)> chosen) {
  closeChooser();
  chooser_ = showChromatogramChooserPopover(table, row, runs, std::move(chosen));
}

// The member is cleared before the popover closes, so code that runs during close() already finds
// no open chooser. A popover deleted elsewhere has turned the QPointer null and is skipped.
void IonMZChromatograms::closeChooser() {
  QPointer<QWidget> popover = chooser_;
  chooser_ = nullptr;
  if (popover != nullptr) popover->close();
}

void IonMZChromatograms::show(ChromatographicIon* ion, Chromatogram* chromatogram) {
  if (ion == nullptr) return;
  if (chromatogram == nullptr) {
    showWarning(QStringLiteral("The ion chromatogram could not be generated."),
                QStringLiteral("The ions must first be linked to a chromatogram"));
    return;
  }
  const std::shared_ptr<const SpectrumModel> model = chromatogram->spectrumModel();
  // An m/z of 0 or less counts as no m/z, and the model is not asked for it.
  const std::optional<Interval> peak =
      model != nullptr && ion->mz() > 0.0 ? model->peakExtensionWithMaximumAtX(ion->mz(), mzChromatogramPeakThreshold) : std::nullopt;
  if (!peak) {
    showWarning(QStringLiteral("The ion chromatogram could not be generated."),
                ion->mz() > 0.0 ? QStringLiteral("The chromatogram has no model of its m/z peaks.")
                                : QStringLiteral("The ion has no m/z value."));
    return;
  }
  DisplayPane* pane = ionChromatogramPaneFor(pane_, *chromatogram);
  // The extent is a start and a length: location 499.5 with length 1.0 gives the range 499.5 to
  // 500.5. A null pane or one of another kind fails the cast, and nothing is shown.
  if (auto* chromatogramPane = dynamic_cast<ChromSpectrum_Display*>(pane))
    chromatogramPane->reconstruction().displayMZChromatogramWithChromatogram(chromatogram, peak->location, peak->location + peak->length,
                                                            std::nullopt, nullptr);
}

}  // namespace tessivane
