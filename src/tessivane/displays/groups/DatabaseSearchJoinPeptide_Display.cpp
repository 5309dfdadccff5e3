// DatabaseSearchJoinPeptide_Display - the peptide pane of a search group.
#include "tessivane/displays/groups/DatabaseSearchJoinPeptide_Display.h"

#include "stored/Chromatogram.h"
#include "stored/ChromatogramGroup.h"
#include "stored/DatabaseSearchJoin.h"
#include "tessivane/displays/groups/DatabaseSearchJoinPeptide_DisplayManager.h"

namespace tessivane {

DatabaseSearchJoinPeptide_Display::DatabaseSearchJoinPeptide_Display(QWidget* parent)
    : PeptideTable_Display(peptideViewType, QStringLiteral("peptideIDTable"), parent) {}

void DatabaseSearchJoinPeptide_Display::addQuantityColumnsOfGroup(PeptideTable_DisplayManager& manager) {
  auto* joinManager = dynamic_cast<DatabaseSearchJoinPeptide_DisplayManager*>(&manager);
  DatabaseSearchJoin* join = joinManager != nullptr ? joinManager->searchJoin() : nullptr;
  if (join == nullptr) return;
  // A join has no chromatogram of its own: the group's chromatograms are the ones it is linked to.
  if (ChromatogramGroup* group = join->chromatogramGroup())
    for (Chromatogram* chromatogram : group->chromatograms()) manager.addIonTableColumnForChromatogram(chromatogram);
  manager.sortRows(std::string(DatabaseSearchJoinPeptide_DisplayManager::scoreColumn), false);
}

}  // namespace tessivane
