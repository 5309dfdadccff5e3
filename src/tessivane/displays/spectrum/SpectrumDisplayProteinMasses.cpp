/*
 * Carries out the protein mass commands of a spectrum pane: masses from selected peaks or from a
 * typed value, clearing them, and reconstructing a protein spectrum from one selected range.
 * Selections are first turned into ions or a single range, and input that does not fit is refused
 * with a warning. The calculations themselves run in the manager's proteinMasses(). Two commands
 * put a sheet into the window's queue and do their work in its callback, when the pane or the
 * sheet may already be gone.
 */
#include "tessivane/displays/spectrum/SpectrumDisplayProteinMasses.h"

#include <QtCore/QPointer>
#include <QtWidgets/QDialog>

#include "platform/core/Log.h"
#include "platform/ops/Operation.h"
#include "platform/settings/UserDefaults.h"
#include "stored/Chromatogram.h"
#include "stored/SpectrumSingle.h"
#include "stored/spectra/SpectrumSinglePointQueries.h"
#include "tessivane/displays/LogCategory.h"
#include "tessivane/displays/spectrum/ProteinMassSheets.h"
#include "tessivane/displays/spectrum/SpectrumDisplaySelections.h"
#include "tessivane/displays/spectrum/SpectrumInfo_DisplayManager.h"
#include "tessivane/displays/spectrum/Spectrum_Display.h"
#include "tessivane/displays/spectrum/SpectrumPaneProteinMasses.h"
#include "tessivane/displays/spectrum/Spectrum_DisplayManager.h"
#include "tessivane/displays/spectrum/rules/ProteinChargeSeries.h"
#include "tessivane/displays/spectrum/rules/ProteinSpectrumAxis.h"
#include "tessivane/ui/Alert.h"
#include "tessivane/ui/SheetQueue.h"

namespace tessivane {

namespace {

// Read anew for each sheet, so a changed setting takes effect with the next one.
bool showsSheetToolTips() { return UserDefaults::standard().boolForKey("displayInfoMessages"); }

// A warning shown application-modal, as the refusals of these commands are.
void warnApplicationModal(const char* message, const QString& information) {
  // The null window makes the alert application-modal instead of a sheet on the pane's window. The
  // empty callback means that nothing waits for the answer.
  auto* alert = new Alert();
  alert->setAlertStyle(Alert::Style::warning);
  alert->setMessageText(QString::fromUtf8(message));
  alert->setInformativeText(information);
  alert->addButtonWithTitle(QStringLiteral("OK"));
  alert->beginSheetModalForWindow(nullptr, [](int) {});
}

constexpr const char* massRefusal = "The protein mass can not be calculated.";
constexpr const char* spectrumRefusal = "The protein spectrum can not be reconstructed.";

}  // namespace

SpectrumDisplayProteinMasses::SpectrumDisplayProteinMasses(Spectrum_Display& pane, Spectrum_DisplayManager& manager,
                                                           SpectrumDisplaySelections& selections)
    : pane_(pane), manager_(manager), selections_(selections) {}

// Gives at most one ion for each selected range, in the order of the ranges. Neighbouring ranges
// can yield the same point, which is why calculateProteinMass filters the result.
std::vector<XYPoint> SpectrumDisplayProteinMasses::ionsOfSelections() const {
  std::vector<XYPoint> ions;
  const SpectrumSingle* shown = manager_.spectrum();
  if (shown == nullptr) return ions;
  for (const Interval& range : selections_.getSelectionRanges()) {
    // Exactly two extrema are needed to take the second; with any other count the fallback below
    // is used.
    const std::vector<XYPoint> extrema = yExtremaBetweenXAndX(*shown, range.location, range.end(), SpectrumSingle::drawingPurpose);
    if (extrema.size() == 2) {
      ions.push_back(extrema[1]);
      continue;
    }
    // The fallback looks from the middle of the range: a location of 500 with a length of 2
    // searches around 501. A point at 0, 0 is taken as none found, and the range then adds no ion.
    const XYPoint closest = closestPointToXValue(*shown, range.location + range.length / 2.0, SpectrumSingle::drawingPurpose);
    if (closest.x != 0.0 || closest.y != 0.0) ions.push_back(closest);
  }
  return ions;
}

// Checks twice, since two ranges do not guarantee two ions: both may lead to the same peak, or one
// to none. The first refusal leaves ions empty, so the size test further down stops that case as
// well.
void SpectrumDisplayProteinMasses::calculateProteinMass() {
  std::vector<XYPoint> ions;
  if (selections_.getSelectionRanges().size() < 2) {
    warnApplicationModal(massRefusal, QStringLiteral("At least two peaks have to be selected to calculate a protein mass "
                                                     "from multiply charged ions."));
  } else {
    ions = ProteinChargeSeries::distinctIons(ionsOfSelections());
    if (ions.size() < 2)
      warnApplicationModal(massRefusal, QStringLiteral("At least two different peaks have to be selected to calculate a "
                                                       "protein mass from multiply charged ions."));
  }
  // The selections go after a refusal too. The ions are copies made before this, so they remain
  // usable.
  selections_.removeAllSelections();
  if (ions.size() < 2) return;
  manager_.proteinMasses().projectProteinMassFromIons(ions);
  manager_.infoDisplayManager().drawInfoLabels();
}

// The labels are redrawn after the masses are cleared, so that they follow the new state.
void SpectrumDisplayProteinMasses::deleteProjectedProteinMasses() {
  manager_.setProjectedProteinMasses(std::nullopt);
  manager_.infoDisplayManager().drawInfoLabels();
}

// Returns as soon as the sheet is queued; the mass is projected later, in the callback.
void SpectrumDisplayProteinMasses::defineProjectedProteinMass() {
  QDialog* sheet = ProteinMassSheets::makeProteinMassSheet(showsSheetToolTips());
  SheetQueue::forWindow(pane_.window()).enqueue(
      sheet, [this, pane = QPointer<Spectrum_Display>(&pane_), sheet = QPointer<QDialog>(sheet)](int returnCode) {
        // The pane is tested before manager_ is used, because it may have been closed while the
        // sheet was open or waiting. Any return code but the execute one counts as a dismissal.
        if (pane == nullptr || sheet == nullptr || returnCode != ProteinMassSheets::executeCode) return;
        const std::optional<double> mass = ProteinMassSheets::fieldNumber(*sheet, ProteinMassSheets::massTag);
        if (!mass) {
          logInfo(displaysLogCategory, "The typed protein mass is no number; the projected masses stay.");
          return;
        }
        manager_.proteinMasses().projectTypedProteinMass(*mass);
      });
}

// The norm protein is kept in the chromatogram of the shown spectrum and not in the pane. Without
// such a chromatogram nothing happens.
void SpectrumDisplayProteinMasses::resetNormProtein() {
  if (Chromatogram* run = pane_.chromatogramOfShownSpectrum()) run->setNormProteinID(nullptr);
}

// Needs exactly one selected range, with separate messages for none and for several. Unlike
// calculateProteinMass it leaves the selections in place.
void SpectrumDisplayProteinMasses::defineProteinMassReconstruction() {
  const std::vector<Interval> ranges = selections_.getSelectionRanges();
  if (ranges.size() != 1) {
    warnApplicationModal(spectrumRefusal,
                         ranges.empty() ? QStringLiteral("The data range the protein spectrum should be reconstructed "
                                                         "from must be selected first.")
                                        : QStringLiteral("Only one data range must be selected for the reconstruction of "
                                                         "a protein spectrum."));
    return;
  }
  // The callback captures a copy of the range, so selecting something else while the sheet is open
  // does not alter what is reconstructed. Its location also determines the lowest mass passed to
  // the sheet.
  const Interval range = ranges.front();
  QDialog* sheet = ProteinMassSheets::makeReconstructionSheet(ProteinSpectrumAxis::lowestMass(range.location), showsSheetToolTips());
  SheetQueue::forWindow(pane_.window()).enqueue(
      sheet, [this, pane = QPointer<Spectrum_Display>(&pane_), sheet = QPointer<QDialog>(sheet), range](int returnCode) {
        if (pane == nullptr || sheet == nullptr || returnCode != ProteinMassSheets::executeCode) return;
        const std::optional<double> lower = ProteinMassSheets::fieldNumber(*sheet, ProteinMassSheets::lowerMassTag);
        const std::optional<double> upper = ProteinMassSheets::fieldNumber(*sheet, ProteinMassSheets::upperMassTag);
        // One field without a number is enough to refuse. The sheet's work ends there, and the
        // user has to call the command again.
        if (!lower || !upper) {
          warnApplicationModal(spectrumRefusal, QStringLiteral("Both masses of the range must be numbers."));
          return;
        }
        // A failed reconstruction comes back as an error value, whose description becomes the text
        // of the warning.
        const Expected<SpectrumSingle*> made = manager_.proteinMasses().reconstructProteinSpectrum(*lower, *upper, range.location, range.end());
        if (!made) warnApplicationModal(spectrumRefusal, QString::fromStdString(made.error().description()));
      });
}

// Does nothing when the manager holds no operation.
void SpectrumDisplayProteinMasses::stopReconstruction() {
  if (const std::shared_ptr<Operation>& running = manager_.reconstructionOperation()) running->cancel();
}

}  // namespace tessivane
