/*
 * Keeps the cell last clicked in a peptide table and carries a changed quantity through to what
 * depends on it. Row and column identifier are set first and read later by the actions, which
 * check them against the rows and columns then present. A quantity that is stored or marked leads
 * to the owner computing the peptide's protein again. columns_.beginRedraw() comes before columns
 * are resolved or cells drawn anew, so that quantity groups made in the meantime are found.
 */
#include "tessivane/displays/search/PeptideTableQuantities.h"

#include <QtWidgets/QTableView>

#include "platform/core/Log.h"
#include "stored/Chromatogram.h"
#include "stored/MolecularReferenceGroup.h"
#include "stored/Peptide.h"
#include "stored/Protein.h"
#include "stored/ProteinGroup.h"
#include "stored/groups/IonVolume.h"
#include "tessivane/displays/LogCategory.h"
#include "tessivane/displays/common/QuantityColumnResolution.h"
#include "tessivane/displays/common/rules/QuantityColumnIdentifier.h"
#include "tessivane/displays/framework/StoredObjectURI.h"
#include "tessivane/displays/search/PeptideQuantityColumns.h"
#include "tessivane/displays/search/PeptideTable_Display.h"
#include "tessivane/displays/tables/RestorableTableView.h"
#include "tessivane/ui/ArrayControllerModel.h"

namespace tessivane {

void PeptideTableQuantities::setClickedCell(std::optional<std::size_t> row, std::string column) {
  clickedRow_ = row;
  clickedColumn_ = std::move(column);
}

// A remembered click outranks the selection even when it is out of date: a click on row 7 of 5
// rows gives no row, although row 2 may be selected. The selection counts only when no click is
// known.
std::optional<std::size_t> PeptideTableQuantities::rowOfClickedCell() {
  if (clickedRow_) {
    if (*clickedRow_ >= rows_.count()) return std::nullopt;
    // Callers see this side effect: with rows 1 and 3 selected and a click on row 2, only row 2
    // stays selected.
    if (rows_.selectionIndexes() != Rows::IndexSet{*clickedRow_}) rows_.setSelectionIndexes({*clickedRow_});
    return clickedRow_;
  }
  if (rows_.selectionIndexes().empty()) return std::nullopt;
  return *rows_.selectionIndexes().begin();
}

// A result other than nullptr has a chromatogram, so callers can use chromatogramObject() without
// a test. An empty identifier ends silently, a column without a chromatogram with a log entry.
const ResolvedQuantityColumn* PeptideTableQuantities::clickedQuantityColumn() {
  if (clickedColumn_.empty()) return nullptr;
  columns_.beginRedraw();
  const ResolvedQuantityColumn* column = columns_.resolvedColumn(clickedColumn_);
  if (column == nullptr || column->chromatogramObject() == nullptr) {
    logInfo(displaysLogCategory, "The clicked column shows no quantities of a chromatogram at hand; nothing is done.");
    return nullptr;
  }
  return column;
}

void PeptideTableQuantities::setClickedQuantityAcceptable(bool acceptable) {
  const std::optional<std::size_t> row = rowOfClickedCell();
  // The peptide is settled before the column, so a missing row ends the action without the log
  // entry about the column.
  ManagedObject* peptide = row && *row < rows_.count() ? rows_.objectAtArrangedIndex(*row).get() : nullptr;
  const ResolvedQuantityColumn* column = peptide != nullptr ? clickedQuantityColumn() : nullptr;
  if (column == nullptr) return;
  Chromatogram* chromatogram = column->chromatogramObject();

  // A cell without a quantity has nothing to mark; the protein is computed again either way.
  if (std::shared_ptr<IonVolume> volume = owner_.ionVolumeOfRow(*peptide, *column))
    volume->setAcceptableQuality(acceptable);
  // The cell takes its colour when it is next drawn.
  owner_.recalculateProteinOf(*peptide, *chromatogram);
}

// Common end of both storeQuantity() overloads. Without an identifier no cell is redrawn, but the
// protein is still computed again.
void PeptideTableQuantities::quantityStored(const Expected<std::shared_ptr<IonVolume>>& stored, ManagedObject& peptide,
                                            Chromatogram& chromatogram, const std::optional<std::string>& identifier) {
  if (!stored) {
    logError(displaysLogCategory, "A quantity was not stored: " + stored.error().message());
    return;
  }
  if (identifier) redrawQuantityCell(*identifier, peptide);
  owner_.recalculateProteinOf(peptide, chromatogram);
}

// No ID stands for the plain quantity, which refers to no reference group.
std::optional<ManagedObjectID> PeptideTableQuantities::referenceIDOf(const MolecularReferenceGroup* group) {
  return group != nullptr ? std::optional<ManagedObjectID>(group->objectID()) : std::nullopt;
}

std::optional<ManagedObjectID> PeptideTableQuantities::referenceIDOf(const Peptide& reference) {
  return reference.objectID();
}

// The identifier has to match the one the table model knows the column by, since
// redrawQuantityCell() looks it up there.
std::optional<std::string> PeptideTableQuantities::quantityColumnIdentifierOf(const Chromatogram& chromatogram,
                                                                              const MolecularReferenceGroup* group) {
  return quantityColumnIdentifier(uriOfObject(chromatogram),
                                  group != nullptr ? std::optional<std::string>(uriOfObject(*group)) : std::nullopt);
}

// The quantity is stored under the reference peptide's own ID but shown in the column of its
// protein's group, so the way leads through protein and group.
std::optional<std::string> PeptideTableQuantities::quantityColumnIdentifierOf(const Chromatogram& chromatogram,
                                                                              const Peptide& reference) {
  const Protein* protein = reference.protein();
  const ProteinGroup* group = protein != nullptr ? protein->proteinGroup() : nullptr;
  if (group == nullptr) return std::nullopt;
  return quantityColumnIdentifier(uriOfObject(chromatogram), uriOfObject(*group));
}

void PeptideTableQuantities::redrawQuantityCell(const std::string& identifier, const ManagedObject& peptide) {
  PeptideTable_Display* pane = owner_.peptideTableDisplay();
  if (pane == nullptr) return;
  // A column the table does not have gives a negative index, and there is nothing to redraw.
  const int column = pane->tableModel()->columnIndex(identifier);
  if (column < 0) return;
  columns_.beginRedraw();  // a quantity group made just now is found
  for (std::size_t row = 0; row < rows_.count(); ++row) {
    // Rows are compared by object identity, and the search stops at the first match. The arranged
    // index serves as the model's row.
    if (rows_.objectAtArrangedIndex(row).get() != &peptide) continue;
    RestorableTableView* table = pane->peptideTable();
    table->viewport()->update(table->visualRect(pane->tableModel()->index(static_cast<int>(row), column)));
    return;
  }
}

void PeptideTableQuantities::reloadRowsInColumns(std::vector<std::string_view> columns) {
  columns_.beginRedraw();
  PeptideTable_Display* pane = owner_.peptideTableDisplay();
  if (pane == nullptr) return;
  ArrayControllerModel* model = pane->tableModel();
  std::vector<int> indexes = pane->indexSetOfColumnsWithQuantityValues();
  for (std::string_view column : columns)
    if (const int index = model->columnIndex(column); index >= 0) indexes.push_back(index);
  // A reload of the whole column is as cheap as one of its rows and never misses a row that moved.
  for (int index : indexes) model->reloadColumn(index);
}

}  // namespace tessivane
