// DatabaseSearchJoinPeptide_DisplayManager - a joined peptide's peptide and m/z chromatograms, the
// join's quantities removed, its determined retention times reset and determined anew.
#include <QtCore/QPointer>

#include <string>
#include <vector>

#include "numerics/spectrum/SpectrumModel.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/Chromatogram.h"
#include "stored/DatabaseSearchJoin.h"
#include "stored/PeptideIDJoined.h"
#include "stored/identifications/ContainerIonVolumes.h"
#include "tessivane/displays/chromatogram/ChromSpectrum_Display.h"
#include "tessivane/displays/chromatogram/LinkedPanes.h"
#include "tessivane/displays/groups/DatabaseSearchJoinPeptide_DisplayManager.h"
#include "tessivane/displays/search/rules/PeptideActionRules.h"

namespace tessivane {
// The checks run in the order charge, chromatogram, m/z, and the first that fails gives the one
// warning, so a peptide lacking both charge and chromatogram is told of the charge. The pane is
// looked up after all of them have passed.
void DatabaseSearchJoinPeptide_DisplayManager::displayPeptideChromatogramForPeptide(PeptideIDJoined* peptide,
                                                                                   Chromatogram* chromatogram) {
  if (peptide == nullptr) return;
  // An absent charge counts as 0 and is refused together with negative ones, so the mass below is
  // computed from a positive charge.
  const std::int64_t charge = peptide->charge().value_or(0);
  if (charge <= 0) {
    const auto texts = GroupPeptideActionRules::missingChargeAlert(peptide->sequence().value_or(""));
    showWarning(texts.messageText, texts.informativeText);
    return;
  }
  if (chromatogram == nullptr) {
    const auto texts = GroupPeptideActionRules::missingChromatogramAlert();
    showWarning(texts.messageText, texts.informativeText);
    return;
  }
  const std::optional<double> mz = peptide->mz();
  if (!mz) {
    showWarning("The peptide chromatogram could not be generated.",
                "The peptide " + peptide->sequence().value_or("") + " has no m/z value.");
    return;
  }
  // The cast gives null when the lookup yields no pane or one of another kind, and then nothing is
  // drawn. The pane is given a mass, worked out from the m/z and the charge, not the m/z itself.
  if (auto* pane = dynamic_cast<ChromSpectrum_Display*>(ionChromatogramPaneFor(*this, *chromatogram)))
    pane->displayPeptideChromatogramWithChromatogram(chromatogram, PeptideActionRules::peptideMass(*mz, charge), charge,
                                                     0.0, std::nullopt, nullptr);
}

void DatabaseSearchJoinPeptide_DisplayManager::displayMZChromatogramForPeptide(PeptideIDJoined* peptide,
                                                                              Chromatogram* chromatogram) {
  if (peptide == nullptr) return;
  if (chromatogram == nullptr) {
    const auto texts = GroupPeptideActionRules::missingChromatogramAlert();
    showWarning(texts.messageText, texts.informativeText);
    return;
  }
  const std::optional<double> mz = peptide->mz();
  const std::shared_ptr<const SpectrumModel> model = chromatogram->spectrumModel();
  // The model is asked only when both the m/z and the model exist, so neither is dereferenced
  // while empty. A model that finds no peak there leads to the warning below as well.
  const std::optional<Interval> peak = mz && model != nullptr ? model->peakExtensionWithMaximumAtX(*mz, GroupPeptideActionRules::mzChromatogramPeakThreshold)
                                                              : std::nullopt;
  if (!peak) {
    showWarning("The chromatogram could not be generated.",
                mz ? std::string("The chromatogram has no model of its m/z peaks.")
                   : "The peptide " + peptide->sequence().value_or("") + " has no m/z value.");
    return;
  }
  // The peak is held as a start and a length, while the pane is given both ends: location 500.2
  // with length 0.1 is passed as 500.2 and 500.3.
  if (auto* pane = dynamic_cast<ChromSpectrum_Display*>(ionChromatogramPaneFor(*this, *chromatogram)))
    pane->displayMZChromatogramWithChromatogram(chromatogram, peak->location, peak->location + peak->length, std::nullopt,
                                                nullptr);
}

void DatabaseSearchJoinPeptide_DisplayManager::removeQuantifications() {
  DatabaseSearchJoin* join = searchJoin();
  if (join == nullptr) return;
  // The joined proteins lose their quantities in the chromatograms of the deleted groups as well.
  join->removeQuantifications();
  reloadRowsInColumns({});
}

// Works on all joined peptides of the group, whatever is selected. The ion volume groups are
// deleted along with the reset, and a cleared value is stored as 0.0, not as an absent one; the
// two columns are reloaded once, after the loop.
void DatabaseSearchJoinPeptide_DisplayManager::resetDeterminedRetentionTimesAndMZ() {
  DatabaseSearchJoin* join = searchJoin();
  if (join == nullptr) return;
  deleteIonVolumeGroups(*join->managedObjectContext(), join->ionVolumeGroups());
  for (PeptideIDJoined* peptide : join->peptideIDsJoined()) {
    peptide->setElutionTimeMeasured(0.0);
    peptide->setMzMeasured(0.0);
  }
  reloadRowsInColumns({retentionTimeColumn, mzColumn});
}

// Does nothing without a search group or without chromatograms to choose from. The selector gets
// just the first selected row, or no row when nothing is selected, and the determination starts
// when a chromatogram has been chosen.
void DatabaseSearchJoinPeptide_DisplayManager::deNovoRetentionTimeDeterminationOfSelectedPeptides() {
  if (searchJoin() == nullptr || chromatogramGroupChromatograms().empty()) return;
  const auto& selection = peptideTableController().selectionIndexes();
  const std::optional<std::size_t> row = selection.empty() ? std::nullopt : std::optional<std::size_t>(*selection.begin());
  // The choice may come after the pane has closed; the guarded pointer is null then and the choice
  // is dropped.
  QPointer<DatabaseSearchJoinPeptide_DisplayManager> self(this);
  chromatograms().showChromatogramSelector(row, [self](Chromatogram* chromatogram) {
    if (self != nullptr) self->chromatograms().determineRetentionTimesOfSelectedPeptides(chromatogram, false);
  });
}

}  // namespace tessivane
