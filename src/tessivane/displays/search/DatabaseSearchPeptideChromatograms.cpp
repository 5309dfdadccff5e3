// DatabaseSearchPeptide_DisplayManager - where and when the result's peptides elute: the reset of
// determined retention times, their determination anew in the result's chromatogram, and a
// peptide's peptide chromatogram or m/z chromatogram in the linked chromatogram pane.
#include <memory>
#include <string>

#include "numerics/spectrum/SpectrumModel.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/Chromatogram.h"
#include "stored/DatabaseSearchResult.h"
#include "stored/IonVolumeGroup.h"
#include "stored/PeptideID.h"
#include "stored/identifications/ContainerIonVolumes.h"
#include "tessivane/displays/chromatogram/ChromSpectrum_Display.h"
#include "tessivane/displays/chromatogram/LinkedPanes.h"
#include "tessivane/displays/search/DatabaseSearchPeptide_DisplayManager.h"
#include "tessivane/displays/search/rules/PeptideActionRules.h"

namespace tessivane {
namespace {

constexpr const char* peptideChromatogramNotGenerated = "The peptide chromatogram could not be generated.";
constexpr const char* chromatogramNotGenerated = "The chromatogram could not be generated.";
constexpr const char* resultNotLinked = "The database search result must first be linked to a chromatogram";

std::string sequenceOf(const PeptideID& peptide) { return peptide.sequence().value_or(std::string()); }

}  // namespace

// ---- Retention times

void DatabaseSearchPeptide_DisplayManager::resetDeterminedRetentionTimesAndMZ() {
  DatabaseSearchResult* result = searchResult();
  if (result == nullptr) return;
  deleteIonVolumeGroups(*result->managedObjectContext(), result->ionVolumeGroups());
  for (PeptideID* peptide : result->peptideID()) {
    peptide->setElutionTimeMeasured(0.0);
    peptide->setMzMeasured(0.0);
  }
  reloadRowsInColumns({retentionTimeColumn, mzColumn});
}

void DatabaseSearchPeptide_DisplayManager::deNovoRetentionTimeDeterminationOfSelectedPeptides() {
  if (searchResult() != nullptr) chromatograms().determineRetentionTimesOfSelectedPeptides(groupChromatogram(), false);
}

// ---- Peptide and m/z chromatograms

PeptideActionRules::AlertTexts DatabaseSearchPeptide_DisplayManager::unlinkedChromatogramAlert(
    PeptideActionRules::ChromatogramAction action) const {
  return {.messageText = action == PeptideActionRules::ChromatogramAction::peptideChromatogram
                             ? peptideChromatogramNotGenerated
                             : chromatogramNotGenerated,
          .informativeText = resultNotLinked};
}

void DatabaseSearchPeptide_DisplayManager::displayPeptideChromatogramForPeptide(PeptideID* peptide, Chromatogram* chromatogram) {
  if (peptide == nullptr) return;
  if (peptide->charge().value_or(0) == 0) {
    showWarning(peptideChromatogramNotGenerated, "The peptide " + sequenceOf(*peptide) + " needs to have a charge state assigned");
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
  const std::int64_t charge = *peptide->charge();
  const double mass = PeptideActionRules::peptideMass(*mz, charge);
  if (auto* pane = dynamic_cast<ChromSpectrum_Display*>(ionChromatogramPaneFor(*this, *chromatogram)))
    pane->displayPeptideChromatogramWithChromatogram(chromatogram, mass, charge, 0.0, std::nullopt, nullptr);
}

void DatabaseSearchPeptide_DisplayManager::displayMZChromatogramForPeptide(PeptideID* peptide, Chromatogram* chromatogram) {
  if (peptide == nullptr) return;
  if (chromatogram == nullptr) {
    showWarning(peptideChromatogramNotGenerated, "The peptides must first be linked to a chromatogram");
    return;
  }
  const std::optional<double> mz = peptide->mz();
  const std::shared_ptr<const SpectrumModel> model = chromatogram->spectrumModel();
  const std::optional<Interval> peak = mz && model != nullptr ? model->peakExtensionWithMaximumAtX(*mz, 0.2) : std::nullopt;
  if (!peak) {
    showWarning(chromatogramNotGenerated, mz ? std::string("The chromatogram has no model of its m/z peaks.")
                                             : "The peptide " + sequenceOf(*peptide) + " has no m/z value.");
    return;
  }
  if (auto* pane = dynamic_cast<ChromSpectrum_Display*>(ionChromatogramPaneFor(*this, *chromatogram)))
    pane->displayMZChromatogramWithChromatogram(chromatogram, peak->location, peak->location + peak->length, std::nullopt, nullptr);
}

}  // namespace tessivane
