// DatabaseSearchPeptide_Display - the pane's own actions: the sheet that unlinks the result from
// its fragment spectra (all of it, or by a score threshold or significance level), and the panes of
// a protein group and of a molecular marker group made from the identified sequences.
#include <QtWidgets/QDialog>

#include <optional>
#include <string>

#include "platform/store/ManagedObjectContext.h"
#include "stored/DatabaseSearchResult.h"
#include "tessivane/displays/framework/PeptideUnlinkingSheet.h"
#include "tessivane/displays/search/DatabaseSearchPeptide_Display.h"
#include "tessivane/displays/search/DatabaseSearchPeptide_DisplayManager.h"
#include "tessivane/displays/search/SequenceGroupPanes.h"

namespace tessivane {

// ---- The unlinking sheet

QDialog* DatabaseSearchPeptide_Display::makeUnlinkingSheet() {
  QPointer<DatabaseSearchPeptide_Display> self(this);
  return PeptideUnlinkingSheet::make(*this, QStringLiteral("Unlink Entire Search"), [self](int returnCode) {
    if (self != nullptr) self->unlinkingSheetEnded(returnCode);
  });
}

void DatabaseSearchPeptide_Display::unlinkFragmentSpectra() {
  if (unlinkingSheet_ == nullptr) unlinkingSheet_ = makeUnlinkingSheet();
  PeptideUnlinkingSheet::open(*unlinkingSheet_);
}

void DatabaseSearchPeptide_Display::unlinkingSheetEnded(int returnCode) {
  DatabaseSearchPeptide_DisplayManager* manager = peptideDisplayManager();
  if (manager == nullptr || unlinkingSheet_ == nullptr) return;
  if (returnCode == unlinkAll) {
    manager->unlinkFromAllChromatograms();
    return;
  }
  if (returnCode != unlinkByThreshold) return;
  if (const std::optional<PeptideUnlinkingSheet::Threshold> threshold = PeptideUnlinkingSheet::thresholdOf(*unlinkingSheet_))
    manager->unlinkPeptidesWithThresholdOfType(threshold->text, threshold->type);
}

// ---- Protein group and marker group panes

void DatabaseSearchPeptide_Display::createProteinGroupViewFromSequences() {
  DatabaseSearchPeptide_DisplayManager* manager = peptideDisplayManager();
  DatabaseSearchResult* result = manager != nullptr ? manager->searchResult() : nullptr;
  if (result == nullptr) return;
  SequenceGroupPanes::showProteinGroup(*this, result->createProteinGroup());
}

void DatabaseSearchPeptide_Display::createMolecularMarkerGroupFromSequences() {
  DatabaseSearchPeptide_DisplayManager* manager = peptideDisplayManager();
  DatabaseSearchResult* result = manager != nullptr ? manager->searchResult() : nullptr;
  if (result == nullptr) return;
  if (result->chromatogram() == nullptr) {
    SequenceGroupPanes::alertNoFragmentSpectra();
    return;
  }
  manager->createMolecularMarkerGroupWithCompletionBlock(
      SequenceGroupPanes::showMadeMarkerGroup(*this, result->managedObjectContext()));
}

}  // namespace tessivane
