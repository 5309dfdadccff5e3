// ProteinGroupPeptide_Display - the peptide pane of a protein group.
#include "tessivane/displays/groups/ProteinGroupPeptide_Display.h"

#include <QtWidgets/QTextEdit>

#include "stored/Chromatogram.h"
#include "stored/ProteinGroup.h"
#include "tessivane/displays/groups/ProteinGroupPeptide_DisplayManager.h"

namespace tessivane {

ProteinGroupPeptide_Display::ProteinGroupPeptide_Display(QWidget* parent)
    : PeptideTable_Display(peptideViewType, QStringLiteral("peptideTable"), parent) {
  peptideTable()->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
}

void ProteinGroupPeptide_Display::addQuantityColumnsOfGroup(PeptideTable_DisplayManager& manager) {
  auto* groupManager = dynamic_cast<ProteinGroupPeptide_DisplayManager*>(&manager);
  ProteinGroup* group = groupManager != nullptr ? groupManager->proteinGroup() : nullptr;
  if (group == nullptr) return;
  for (Chromatogram* chromatogram : group->allIonVolumeChromatograms()) manager.addIonTableColumnForChromatogram(chromatogram);
  manager.sortRows(std::string(ProteinGroupPeptide_DisplayManager::monoisotopicMassColumn), true);
}

void ProteinGroupPeptide_Display::cellEditEnded(QWidget* editor) {
  auto* field = qobject_cast<QTextEdit*>(editor);
  auto* manager = dynamic_cast<ProteinGroupPeptide_DisplayManager*>(peptideTableManager());
  if (field != nullptr && manager != nullptr) manager->textDidEndEditing(field->toPlainText().toStdString());
}

}  // namespace tessivane
