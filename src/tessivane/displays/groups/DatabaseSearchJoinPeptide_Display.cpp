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
  if (hasPeptideRowItems()) {
    addManagerItem(*menu, QStringLiteral("Delete Peptides"), DatabaseSearchJoinPeptide_DisplayManager::removeSelectedPeptidesSelector);
    addManagerItem(*menu, QStringLiteral("Fragment Spectrum"), DatabaseSearchJoinPeptide_DisplayManager::displayFragmentSpectrumSelector);
  }
  QPointer<DatabaseSearchJoinPeptide_Display> self(this);
  QAction* action = menu->addAction(QStringLiteral("Unlink Fragment Spectra\u2026"));
  connect(menu, &QMenu::aboutToShow, action, [self, action] {
    auto* manager = self != nullptr ? dynamic_cast<DatabaseSearchJoinPeptide_DisplayManager*>(self->peptideTableManager()) : nullptr;
    action->setEnabled(manager != nullptr && manager->searchJoin() != nullptr);
  });
  connect(action, &QAction::triggered, this, [self] {
    if (self != nullptr) self->unlinkFragmentSpectra();
  });
  addActionItem(*menu, QStringLiteral("Create Protein Group"), createProteinGroupViewFromSequencesSelector,
                [self] { return self.data(); });
  addActionItem(*menu, QStringLiteral("Create Molecular Marker Group"), createMolecularMarkerGroupFromSequencesSelector,
                [self] { return self.data(); });
  return PeptideTable_Display::addToContextMenu(menu);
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
