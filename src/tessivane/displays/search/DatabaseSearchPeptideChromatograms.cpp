/*
 * Shows where an identified peptide elutes by handing a mass or an m/z range to the reconstruction
 * of the linked chromatogram pane. Both display methods follow the same path: they return silently
 * without a peptide, check each value they need and stop at the first missing one with a warning,
 * and only then ask for the pane. The peptide chromatogram is made from mass and charge, the m/z
 * chromatogram from the extent of a peak in the run's spectrum model. The class keeps only a
 * reference to the pane manager, which must outlive it.
 */
#include "tessivane/displays/search/DatabaseSearchPeptideChromatograms.h"

#include <memory>
#include <string>

#include "numerics/spectrum/SpectrumModel.h"
#include "stored/Chromatogram.h"
#include "stored/PeptideID.h"
#include "tessivane/displays/chromatogram/ChromSpectrumReconstruction.h"
#include "tessivane/displays/chromatogram/ChromSpectrum_Display.h"
#include "tessivane/displays/chromatogram/LinkedPanes.h"
#include "tessivane/displays/search/PeptideTable_DisplayManager.h"
#include "tessivane/displays/search/rules/PeptideActionRules.h"

namespace tessivane {
namespace {

constexpr const char* peptideChromatogramNotGenerated = "The peptide chromatogram could not be generated.";
constexpr const char* chromatogramNotGenerated = "The chromatogram could not be generated.";
constexpr const char* resultNotLinked = "The database search result must first be linked to a chromatogram";

// A peptide without a sequence gives empty text, so the warnings can still be put together.
std::string sequenceOf(const PeptideID& peptide) {
  return peptide.sequence().value_or(std::string());
}

constexpr auto showWarning = &PeptideTable_DisplayManager::showWarning;

}  // namespace

// ---- Peptide and m/z chromatograms

PeptideActionRules::AlertTexts DatabaseSearchPeptideChromatograms::unlinkedChromatogramAlert(
    PeptideActionRules::ChromatogramAction action) {
  // Any action other than the peptide chromatogram gets the general message.
  return {.messageText = action == PeptideActionRules::ChromatogramAction::peptideChromatogram
                             ? peptideChromatogramNotGenerated
                             : chromatogramNotGenerated,
          .informativeText = resultNotLinked};
}

void DatabaseSearchPeptideChromatograms::displayPeptideChromatogram(PeptideID* peptide, Chromatogram* chromatogram) {
  if (peptide == nullptr) return;
  // An absent charge and a charge of 0 are treated alike. This test comes before the chromatogram
  // test, so a peptide lacking both is reported for its charge.
  if (peptide->charge().value_or(0) == 0) {
    showWarning(peptideChromatogramNotGenerated,
                "The peptide " + sequenceOf(*peptide) + " needs to have a charge state assigned");
    return;
  }
  if (chromatogram == nullptr) {
    showWarning(peptideChromatogramNotGenerated, "The peptides must first be linked to a chromatogram");
    return;
  }
  const std::optional<double> mz = peptide->mz();
  if (!mz) {
    showWarning(peptideChromatogramNotGenerated, "The peptide " + sequenceOf(*peptide) + " has no m/z value.");
    return;
  }
  // The charge can be dereferenced because the test above has already returned for an absent one.
  const std::int64_t charge = *peptide->charge();
  const double mass = PeptideActionRules::peptideMass(*mz, charge);
  // The pane is looked up only after all checks, so a warning leaves the panes as they are. If the
  // result is no ChromSpectrum_Display, the cast gives null and nothing is drawn.
  if (auto* pane = dynamic_cast<ChromSpectrum_Display*>(ionChromatogramPaneFor(pane_, *chromatogram)))
    pane->reconstruction().displayPeptideChromatogramWithChromatogram(chromatogram, mass, charge, 0.0, std::nullopt,
                                                                      nullptr);
}

void DatabaseSearchPeptideChromatograms::displayMZChromatogram(PeptideID* peptide, Chromatogram* chromatogram) {
  if (peptide == nullptr) return;
  if (chromatogram == nullptr) {
    showWarning(peptideChromatogramNotGenerated, "The peptides must first be linked to a chromatogram");
    return;
  }
  const std::optional<double> mz = peptide->mz();
  // The shared pointer keeps the model alive while its peak is looked up.
  const std::shared_ptr<const SpectrumModel> model = chromatogram->spectrumModel();
  // The model is asked only when both the m/z and the model exist; otherwise peak stays empty and
  // the warning below covers the case.
  const std::optional<Interval> peak =
      mz && model != nullptr ? model->peakExtensionWithMaximumAtX(*mz, 0.2) : std::nullopt;
  if (!peak) {
    // Three cases meet here. A missing m/z is named as such, while a missing model and a model
    // that finds no peak at this m/z share the other text.
    showWarning(chromatogramNotGenerated, mz ? std::string("The chromatogram has no model of its m/z peaks.")
                                             : "The peptide " + sequenceOf(*peptide) + " has no m/z value.");
    return;
  }
  // The peak comes as start and length but the reconstruction is given start and end: a location
  // of 499.5 with a length of 0.25 becomes 499.5 to 499.75.
  if (auto* pane = dynamic_cast<ChromSpectrum_Display*>(ionChromatogramPaneFor(pane_, *chromatogram)))
    pane->reconstruction().displayMZChromatogramWithChromatogram(chromatogram, peak->location,
                                                                 peak->location + peak->length, std::nullopt, nullptr);
}

}  // namespace tessivane
