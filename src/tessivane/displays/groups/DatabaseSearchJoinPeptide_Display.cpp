// DatabaseSearchJoinPeptide_Display - the peptide pane of a search group.
#include "tessivane/displays/groups/DatabaseSearchJoinPeptide_Display.h"

#include <QtWidgets/QDialog>
#include <QtWidgets/QMenu>

#include <optional>

#include "stored/Chromatogram.h"
#include "stored/ChromatogramGroup.h"
#include "stored/DatabaseSearchJoin.h"
#include "tessivane/displays/framework/PeptideUnlinkingSheet.h"
#include "tessivane/displays/groups/DatabaseSearchJoinPeptide_DisplayManager.h"
#include "tessivane/displays/search/DatabaseSearchPeptide_Display.h"
#include "tessivane/ui/SentAction.h"

namespace tessivane {

DatabaseSearchJoinPeptide_Display::DatabaseSearchJoinPeptide_Display(QWidget* parent)
    : PeptideTable_Display(peptideViewType, QStringLiteral("peptideIDTable"), parent) {
  setAcceptDrops(true);  // search result and protein group panes
}

void DatabaseSearchJoinPeptide_Display::addQuantityColumnsOfGroup(PeptideTable_DisplayManager& manager) {
  auto* joinManager = dynamic_cast<DatabaseSearchJoinPeptide_DisplayManager*>(&manager);
  DatabaseSearchJoin* join = joinManager != nullptr ? joinManager->searchJoin() : nullptr;
  if (join == nullptr) return;
  // A join has no chromatogram of its own: the group's chromatograms are the ones it is linked to.
  if (ChromatogramGroup* group = join->chromatogramGroup())
    for (Chromatogram* chromatogram : group->chromatograms()) manager.addIonTableColumnForChromatogram(chromatogram);
  manager.sortRows(std::string(DatabaseSearchJoinPeptide_DisplayManager::scoreColumn), false);
}

std::vector<AssistantEntry> DatabaseSearchJoinPeptide_Display::generateAssistantInfoText() {
  std::vector<AssistantEntry> entries = DisplayPane::generateAssistantInfoText();
  for (AssistantEntry& entry : DatabaseSearchPeptide_Display::peptideTableAssistantEntries()) entries.push_back(std::move(entry));
  setAssistantInfo(entries);
  generateContextMenu();
  return entries;
}

QMenu* DatabaseSearchJoinPeptide_Display::addToContextMenu(QMenu* menu) {
  if (menu == nullptr) return nullptr;
  static constexpr MenuCommand rowCommands[] = {
      {"Delete Peptides", DatabaseSearchJoinPeptide_DisplayManager::removeSelectedPeptidesSelector},
      {"Fragment Spectrum", DatabaseSearchJoinPeptide_DisplayManager::displayFragmentSpectrumSelector},
  };
  if (hasPeptideRowItems()) paneCommandItems().add(*menu, rowCommands);
  return PeptideTable_Display::addToContextMenu(menu);
}

std::span<const MenuCommand> DatabaseSearchJoinPeptide_Display::joinCommands() {
  static constexpr MenuCommand commands[] = {
      {"Protein Group from Sequences", createProteinGroupViewFromSequencesSelector},
      {"Marker Group from Sequences...", createMolecularMarkerGroupFromSequencesSelector},
      {"Unlink Fragment Spectra...", unlinkFragmentSpectraSelector},
      {"Replace Amino Acids...", replaceAminoAcidsSelector},
      {"Isotope Distribution...", PeptideTable_DisplayManager::displayIsotopeDistributionWindowSelector},
  };
  return commands;
}

std::vector<MenuCommand> DatabaseSearchJoinPeptide_Display::paneCommands() const {
  std::vector<MenuCommand> commands;
  if (dropPane() == GroupPaneDropRules::Pane::searchGroupPeptides) commands.push_back(searchGroupViewCommand);
  commands.insert(commands.end(), joinCommands().begin(), joinCommands().end());
  return commands;
}

void DatabaseSearchJoinPeptide_Display::unlinkFragmentSpectra() {
  if (unlinkingSheet_ == nullptr) {
    QPointer<DatabaseSearchJoinPeptide_Display> self(this);
    unlinkingSheet_ = PeptideUnlinkingSheet::make(*this, QStringLiteral("Unlink Entire Search Group"), [self](int returnCode) {
      if (self != nullptr) self->unlinkingSheetEnded(returnCode);
    });
  }
  PeptideUnlinkingSheet::open(*unlinkingSheet_);
}

void DatabaseSearchJoinPeptide_Display::unlinkingSheetEnded(int returnCode) {
  auto* manager = dynamic_cast<DatabaseSearchJoinPeptide_DisplayManager*>(peptideTableManager());
  if (manager == nullptr || unlinkingSheet_ == nullptr) return;
  if (returnCode == PeptideUnlinkingSheet::all) {
    manager->unlinkFromAllChromatograms();
    return;
  }
  if (returnCode != PeptideUnlinkingSheet::byThreshold) return;
  if (const std::optional<PeptideUnlinkingSheet::Threshold> threshold = PeptideUnlinkingSheet::thresholdOf(*unlinkingSheet_))
    manager->unlinkPeptidesWithThresholdOfType(threshold->text, threshold->type);
}

}  // namespace tessivane
