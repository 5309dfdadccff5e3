// PeptideTable_DisplayManager - the quantity cells of the peptide tables: which cell was
// clicked, which quantities count in the proteins' quantities, storing a quantity and what follows
// it, and the actions of the tables' menus handed on.
#include <algorithm>
#include <iterator>

#include "platform/core/Log.h"
#include "stored/Chromatogram.h"
#include "stored/MolecularReferenceGroup.h"
#include "stored/Peptide.h"
#include "stored/Protein.h"
#include "stored/ProteinGroup.h"
#include "stored/groups/IonVolume.h"
#include "tessivane/displays/LogCategory.h"
#include "tessivane/displays/common/rules/QuantityColumnIdentifier.h"
#include "tessivane/displays/framework/StoredObjectURI.h"
#include "tessivane/displays/search/PeptideTable_Display.h"
#include "tessivane/displays/search/PeptideTable_DisplayManager.h"
#include "tessivane/displays/tables/RestorableTableView.h"
#include "tessivane/ui/ArrayControllerModel.h"

namespace tessivane {
namespace {

// The selector of the protein group pane's cell action; its menu items send the shared one.
constexpr std::string_view displayQuantitativeChromatogramOwnSelector = "displayQuantitativeChromatogram:";

constexpr std::string_view tableSelectors[] = {
    displayQuantitativeChromatogramSelector,
    displayQuantitativeChromatogramOwnSelector,
    excludeFromQuantityCalculationSelector,
    includeInQuantityCalculationSelector,
    PeptideTable_DisplayManager::displayPeptideChromatogramSelector,
    PeptideTable_DisplayManager::displayMZChromatogramSelector,
    PeptideTable_DisplayManager::deNovoRetentionTimeDeterminationSelector,
    PeptideTable_DisplayManager::resetDeterminedRetentionTimesSelector,
    PeptideTable_DisplayManager::removeQuantificationsSelector,
    PeptideTable_DisplayManager::unlinkFromChromatogramGroupSelector,
    PeptideTable_DisplayManager::displayIsotopeDistributionWindowSelector,
};

bool needsRows(std::string_view selector) {
  return selector == PeptideTable_DisplayManager::displayPeptideChromatogramSelector ||
         selector == PeptideTable_DisplayManager::displayMZChromatogramSelector;
}

}  // namespace

bool PeptideTable_DisplayManager::respondsToAction(std::string_view selector) const {
  return std::find(std::begin(tableSelectors), std::end(tableSelectors), selector) != std::end(tableSelectors);
}

bool PeptideTable_DisplayManager::validateAction(std::string_view selector) const {
  if (!respondsToAction(selector) || representedGroup() == nullptr) return false;
  if (needsRows(selector)) return rows_.count() > 0;
  if (selector == unlinkFromChromatogramGroupSelector) return !chromatogramGroupChromatograms().empty();
  return true;
}

void PeptideTable_DisplayManager::performAction(std::string_view selector, QObject* /*sender*/) {
  // From the pane's context menu: the row under the menu, the column of the last click.
  if (selector == displayQuantitativeChromatogramSelector || selector == displayQuantitativeChromatogramOwnSelector)
    displayQuantityOfClickedCell(false, nullptr);
  else if (selector == excludeFromQuantityCalculationSelector) eliminatePeptideFromQuantityCalculation();
  else if (selector == includeInQuantityCalculationSelector) includePeptideInQuantityCalculation();
  else if (selector == displayPeptideChromatogramSelector) displayPeptideChromatogram();
  else if (selector == displayMZChromatogramSelector) displayMZChromatogram();
  else if (selector == deNovoRetentionTimeDeterminationSelector) deNovoRetentionTimeDeterminationOfSelectedPeptides();
  else if (selector == resetDeterminedRetentionTimesSelector) resetDeterminedRetentionTimesAndMZ();
  else if (selector == removeQuantificationsSelector) removeQuantifications();
  else if (selector == unlinkFromChromatogramGroupSelector) unlinkFromChromatogramGroup();
  else if (selector == displayIsotopeDistributionWindowSelector) showIsotopeDistributionWindowForPeptides();
}

void PeptideTable_DisplayManager::setClickedCell(std::optional<std::size_t> row, std::string column) {
  clickedRow_ = row;
  clickedColumn_ = std::move(column);
}

void PeptideTable_DisplayManager::quantityCellClicked(const std::string& identifier, std::size_t row,
                                                      std::string_view selector, bool withOption) {
  clickedColumn_ = identifier;
  clickedRow_ = row;
  if (selector == displayQuantitativeChromatogramSelector) displayQuantityOfClickedCell(withOption, nullptr);
  else if (selector == excludeFromQuantityCalculationSelector) setClickedQuantityAcceptable(false);
  else if (selector == includeInQuantityCalculationSelector) setClickedQuantityAcceptable(true);
}

std::optional<std::size_t> PeptideTable_DisplayManager::rowOfClickedCell() {
  if (clickedRow_) {
    if (*clickedRow_ >= rows_.count()) return std::nullopt;
    if (rows_.selectionIndexes() != Rows::IndexSet{*clickedRow_}) rows_.setSelectionIndexes({*clickedRow_});
    return clickedRow_;
  }
  if (rows_.selectionIndexes().empty()) return std::nullopt;
  return *rows_.selectionIndexes().begin();
}

const ResolvedQuantityColumn* PeptideTable_DisplayManager::clickedQuantityColumn() {
  if (clickedColumn_.empty()) return nullptr;
  beginRedraw();
  const ResolvedQuantityColumn* column = resolvedColumn(clickedColumn_);
  if (column == nullptr || column->chromatogramObject() == nullptr) {
    logInfo(displaysLogCategory, "The clicked column shows no quantities of a chromatogram at hand; nothing is done.");
    return nullptr;
  }
  return column;
}

void PeptideTable_DisplayManager::setClickedQuantityAcceptable(bool acceptable) {
  const std::optional<std::size_t> row = rowOfClickedCell();
  ManagedObject* peptide = row ? rowObject(*row) : nullptr;
  const ResolvedQuantityColumn* column = peptide != nullptr ? clickedQuantityColumn() : nullptr;
  if (column == nullptr) return;
  Chromatogram* chromatogram = column->chromatogramObject();

  if (std::shared_ptr<IonVolume> volume = ionVolumeOfRow(*peptide, *column)) volume->setAcceptableQuality(acceptable);
  // The cell takes its colour when it is next drawn.
  recalculateProteinOf(*peptide, *chromatogram);
}

void PeptideTable_DisplayManager::quantityStored(const Expected<std::shared_ptr<IonVolume>>& stored,
                                                 ManagedObject& peptide, Chromatogram& chromatogram,
                                                 const std::optional<std::string>& identifier) {
  if (!stored) {
    logError(displaysLogCategory, "A quantity was not stored: " + stored.error().message());
    return;
  }
  if (identifier) redrawQuantityCell(*identifier, peptide);
  recalculateProteinOf(peptide, chromatogram);
}

std::optional<ManagedObjectID> PeptideTable_DisplayManager::referenceIDOf(const MolecularReferenceGroup* group) {
  return group != nullptr ? std::optional<ManagedObjectID>(group->objectID()) : std::nullopt;
}

std::optional<ManagedObjectID> PeptideTable_DisplayManager::referenceIDOf(const Peptide& reference) {
  return reference.objectID();
}

std::optional<std::string> PeptideTable_DisplayManager::quantityColumnIdentifierOf(const Chromatogram& chromatogram,
                                                                                   const MolecularReferenceGroup* group) {
  return quantityColumnIdentifier(uriOfObject(chromatogram),
                                  group != nullptr ? std::optional<std::string>(uriOfObject(*group)) : std::nullopt);
}

std::optional<std::string> PeptideTable_DisplayManager::quantityColumnIdentifierOf(const Chromatogram& chromatogram,
                                                                                   const Peptide& reference) {
  const Protein* protein = reference.protein();
  const ProteinGroup* group = protein != nullptr ? protein->proteinGroup() : nullptr;
  if (group == nullptr) return std::nullopt;
  return quantityColumnIdentifier(uriOfObject(chromatogram), uriOfObject(*group));
}

void PeptideTable_DisplayManager::redrawQuantityCell(const std::string& identifier, const ManagedObject& peptide) {
  PeptideTable_Display* pane = peptideTableDisplay();
  if (pane == nullptr) return;
  const int column = pane->tableModel()->columnIndex(identifier);
  if (column < 0) return;
  beginRedraw();  // a quantity group made just now is found
  for (std::size_t row = 0; row < rows_.count(); ++row) {
    if (rows_.objectAtArrangedIndex(row).get() != &peptide) continue;
    RestorableTableView* table = pane->peptideTable();
    table->viewport()->update(table->visualRect(pane->tableModel()->index(static_cast<int>(row), column)));
    return;
  }
}

void PeptideTable_DisplayManager::reloadRowsInColumns(std::vector<std::string_view> columns) {
  beginRedraw();
  PeptideTable_Display* pane = peptideTableDisplay();
  if (pane == nullptr) return;
  ArrayControllerModel* model = pane->tableModel();
  std::vector<int> indexes = pane->indexSetOfColumnsWithQuantityValues();
  for (std::string_view column : columns)
    if (const int index = model->columnIndex(column); index >= 0) indexes.push_back(index);
  // A reload of the whole column is as cheap as one of its rows and never misses a row that moved.
  for (int index : indexes) model->reloadColumn(index);
}

}  // namespace tessivane
