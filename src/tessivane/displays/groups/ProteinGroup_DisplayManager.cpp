// ProteinGroup_DisplayManager - the protein group pane's manager.
#include "tessivane/displays/groups/ProteinGroup_DisplayManager.h"

#include <algorithm>
#include <unordered_map>

#include <QtCore/QMimeData>

#include "platform/core/Log.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/Chromatogram.h"
#include "stored/MolecularReferenceGroup.h"
#include "stored/Peptide.h"
#include "stored/Protein.h"
#include "stored/ProteinGroup.h"
#include "stored/groups/IonVolume.h"
#include "stored/identifications/ProteinQuantityDictionary.h"
#include "tessivane/displays/LogCategory.h"
#include "tessivane/displays/framework/StoredObjectMimeData.h"
#include "tessivane/displays/framework/StoredObjectURI.h"
#include "tessivane/displays/groups/ProteinGroup_Display.h"
#include "tessivane/displays/common/TablePaneParts.h"
#include "tessivane/displays/groups/rules/ProteinTableRules.h"
#include "tessivane/displays/common/QuantityColumnCells.h"
#include "tessivane/displays/common/rules/QuantityColumnIdentifier.h"
#include "tessivane/ui/ArrayControllerModel.h"
#include "tessivane/ui/NamedColors.h"

namespace tessivane {
// Feeds the protein table of a group's pane: it holds the group's proteins as rows, describes the
// columns, works out the text and colour of quantity cells, and sorts, drags and deletes rows. A
// cell goes from its row to the protein, from its column identifier to a chromatogram and optional
// reference, and from both to the decoded quantity. Those intermediate results are cached for one
// redraw generation, so code that changes quantities or row order calls beginRedraw. The pane is
// looked up at each use and may be absent; the rows exist without it.
ProteinGroup_DisplayManager::ProteinGroup_DisplayManager(ProteinGroup* group)
    : ProteinGroupPeptide_DisplayManager(group, std::string(proteinViewNib)) {
  readProteinRows();
}

ProteinGroup_DisplayManager::~ProteinGroup_DisplayManager() {
  // The pane may still exist while the manager is being destroyed. Its table has to let go here,
  // before the row controller it reads from is destroyed along with the members.
  if (ProteinGroup_Display* pane = proteinGroupDisplay()) pane->detachProteinTable();
}

ProteinGroup_Display* ProteinGroup_DisplayManager::proteinGroupDisplay() const {
  // Gives nullptr while no view is loaded, and also when the view is of another class, so callers
  // check the result before touching the pane.
  return dynamic_cast<ProteinGroup_Display*>(viewIfLoaded());
}

// False when the protein has no arranged row or the selection is not accepted. The selection lives
// in the row controller, so the call succeeds without a pane too; only the scrolling needs the
// table.
bool ProteinGroup_DisplayManager::selectProtein(ManagedObject& protein) {
  const std::optional<std::size_t> row = TablePaneParts::arrangedRowOf(proteins_, &protein);
  if (!row || !proteins_.setSelectionIndexes({*row})) return false;
  ProteinGroup_Display* pane = proteinGroupDisplay();
  if (RestorableTableView* table = pane != nullptr ? pane->proteinTable() : nullptr) table->scrollRowToVisible(*row);
  return true;
}

DisplayPane* ProteinGroup_DisplayManager::makeView() {
  return loadPane<ProteinGroup_Display>(*this);
}

void ProteinGroup_DisplayManager::showsGroup() {
  ProteinGroupPeptide_DisplayManager::showsGroup();
  // The rows are a snapshot of the group's proteins, so they are read again once the base class
  // has dealt with the group.
  readProteinRows();
}

void ProteinGroup_DisplayManager::readProteinRows() {
  std::vector<ManagedObjectHandle> handles;
  if (ProteinGroup* group = proteinGroup())
    for (Protein* protein : group->proteins())
      if (!protein->isDeleted()) handles.emplace_back(protein);  // deleted but not yet saved
  // Set even when the list is empty: without a group, the rows of the previous one must not stay
  // in the table.
  proteins_.setContent(std::move(handles));
}

// Gives nullptr for a row past the end or an object that is no protein. The cell closures rely on
// this and answer with an empty text for such a row.
Protein* ProteinGroup_DisplayManager::proteinAtRow(std::size_t row) const {
  if (row >= proteins_.count()) return nullptr;
  return dynamic_cast<Protein*>(proteins_.objectAtArrangedIndex(row).get());
}

std::optional<std::size_t> ProteinGroup_DisplayManager::rowOfProtein(const Protein* protein) const {
  return TablePaneParts::arrangedRowOf(proteins_, protein);
}

// ---- Columns

std::vector<ColumnDescriptor> ProteinGroup_DisplayManager::proteinColumns() {
  std::vector<ColumnDescriptor> columns;
  // The closure keeps the key as a view and the manager as a bare pointer. Pass only a key whose
  // characters outlive the column, and do not call the columns after the manager is gone.
  const auto text = [this](std::string_view key) {
    return [this, key](std::size_t row) -> QString {
      Protein* protein = proteinAtRow(row);
      if (protein == nullptr) return {};
      const std::optional<std::string> value = key == nameColumn ? protein->name() : protein->info();
      return QString::fromStdString(value.value_or(std::string()));
    };
  };
  columns.push_back(ColumnDescriptor{.identifier = std::string(nameColumn), .title = QStringLiteral("Protein"),
                                     .value = text(nameColumn), .sortKey = std::string(nameColumn)});
  columns.push_back(ColumnDescriptor{.identifier = std::string(infoColumn), .title = QStringLiteral("Info"),
                                     .value = text(infoColumn), .sortKey = std::string(infoColumn)});
  columns.push_back(ColumnDescriptor{.identifier = std::string(peptidesColumn),
                                     .title = QStringLiteral("Peptides"),
                                     .value = [this](std::size_t row) -> QString {
                                       Protein* protein = proteinAtRow(row);
                                       return protein != nullptr ? QString::number(protein->numberOfPeptides()) : QString();
                                     },
                                     .sortKey = std::string(peptidesColumn)});
  return columns;
}

void ProteinGroup_DisplayManager::quantityColumnAdded(const std::string& identifier, const QString& title,
                                                      QuantityReferenceKind reference, int position) {
  // The protein table gets its counterpart of a peptide quantity column under the same identifier,
  // which the cell closures later use to find the resolved column again. Kinds for which
  // proteinColumnForPeptideColumn gives nothing add no column.
  ProteinGroup_Display* pane = proteinGroupDisplay();
  if (pane == nullptr) return;
  const std::optional<ProteinQuantityColumn> made =
      proteinColumnForPeptideColumn(identifier, reference, GroupTableKind::proteinGroup);
  if (!made) return;
  pane->proteinQuantityTable().addQuantityColumn(
      identifier, title, *made, [this, identifier](std::size_t row) { return proteinCellText(identifier, row); },
      [this, identifier](std::size_t row) { return proteinCellColour(identifier, row); }, position);
}

void ProteinGroup_DisplayManager::quantityColumnsOfChromatogramRemoved(const std::string& chromatogramURI) {
  if (ProteinGroup_Display* pane = proteinGroupDisplay()) pane->proteinQuantityTable().removeColumnsOfChromatogram(chromatogramURI);
}

void ProteinGroup_DisplayManager::quantityColumnsLaidOut() {
  if (ProteinGroup_Display* pane = proteinGroupDisplay()) pane->proteinQuantityTable().layOutColumns(proteinAutosaveName);
}

// ---- Cells

void ProteinGroup_DisplayManager::forgetStaleFacts() {
  // All cached facts belong to one value of redrawGeneration(). When it differs, everything is
  // dropped together and the normalising setting is read anew, so the cells of one generation
  // never mix normalised and plain values.
  if (factsGeneration_ == redrawGeneration()) return;
  factsGeneration_ = redrawGeneration();
  columnFacts_.clear();
  cellFacts_.clear();
  quantities_.clear();
  normalising_ = displayNormalizedProteinQuantities();
}

// The pointer leads into the cache and is good only until the facts are next dropped; don't keep
// it beyond the current cell.
const ProteinGroup_DisplayManager::ColumnFacts* ProteinGroup_DisplayManager::columnFacts(const std::string& identifier) {
  forgetStaleFacts();
  auto found = columnFacts_.find(identifier);
  if (found == columnFacts_.end()) {
    std::optional<ColumnFacts> facts;
    const ResolvedQuantityColumn* column = resolvedColumn(identifier);
    if (Chromatogram* chromatogram = column != nullptr ? column->chromatogramObject() : nullptr) {
      facts = ColumnFacts{.chromatogram = chromatogram, .normProtein = chromatogram->normProtein()};
      // A reference that is no molecular reference group (another entity, or gone) leaves the
      // chromatogram's own key.
      if (column->referenceID && column->referenceKind == QuantityReferenceKind::molecularReferenceGroup)
        if (ManagedObjectContext* context = chromatogram->managedObjectContext())
          facts->reference = context->existingObjectWithID(*column->referenceID).value_or(nullptr);
    }
    // An identifier without a column or chromatogram is stored as an empty entry, so the failed
    // lookup is not repeated for every row.
    found = columnFacts_.emplace(identifier, facts).first;
  }
  return found->second ? &*found->second : nullptr;
}

// Decoding is done once per protein and generation, however many quantity columns ask. The entry
// is keyed by the protein's address, not by its row.
const ProteinQuantityMap& ProteinGroup_DisplayManager::quantitiesOf(const Protein& protein) {
  forgetStaleFacts();
  auto found = quantities_.find(&protein);
  if (found == quantities_.end()) found = quantities_.emplace(&protein, decodedProteinQuantities(protein.quantity(), protein)).first;
  return found->second;
}

ProteinGroup_DisplayManager::CellFacts& ProteinGroup_DisplayManager::cellFacts(const std::string& identifier, std::size_t row) {
  forgetStaleFacts();
  // Creates an empty entry on first use. Cells are kept by row position rather than by protein, so
  // any change of the row order needs a new generation, as sortProteins begins one.
  return cellFacts_[identifier][row];
}

std::optional<double> ProteinGroup_DisplayManager::proteinQuantity(const std::string& identifier, std::size_t row) {
  Protein* protein = proteinAtRow(row);
  const ColumnFacts* facts = protein != nullptr ? columnFacts(identifier) : nullptr;
  if (facts == nullptr) return std::nullopt;
  std::optional<double> value = storedProteinQuantity(quantitiesOf(*protein), facts->chromatogram, facts->reference);
  // With normalising on, the value is divided by the norm protein's quantity in the same
  // chromatogram and reference: 6.0 against 2.0 gives 3.0, and the norm protein itself gives 1.0.
  // If the norm quantity is missing, zero or negative, the value stays undivided.
  if (value && normalising_ && facts->normProtein != nullptr) {
    const std::optional<double> normValue =
        facts->normProtein == protein
            ? value
            : storedProteinQuantity(quantitiesOf(*facts->normProtein), facts->chromatogram, facts->reference);
    if (normValue && *normValue > 0.0) value = *value / *normValue;
  }
  return tessivane::proteinCellValue(value);
}

QString ProteinGroup_DisplayManager::proteinCellText(const std::string& identifier, std::size_t row) {
  // This reference is held while proteinQuantity runs, which checks the generation again. Nothing
  // on that path may begin a redraw, or the cache would be cleared under it.
  CellFacts& cell = cellFacts(identifier, row);
  // The namespace has to be spelled out in the call below: inside the class, the plain name finds
  // this member function instead of the free one.
  if (!cell.text)
    cell.text = QString::fromStdString(
        tessivane::proteinCellText(GroupTableKind::proteinGroup, quantityFormatter(), proteinQuantity(identifier, row)));
  return *cell.text;
}

QColor ProteinGroup_DisplayManager::proteinCellColour(const std::string& identifier, std::size_t row) {
  CellFacts& cell = cellFacts(identifier, row);
  if (cell.colour) return *cell.colour;
  QColor colour = NamedColors::color(NamedColor::textColor);
  Protein* protein = proteinAtRow(row);
  const ResolvedQuantityColumn* column = protein != nullptr ? resolvedColumn(identifier) : nullptr;
  if (column != nullptr)
    for (Peptide* peptide : protein->peptides())
      if (std::shared_ptr<IonVolume> volume = ionVolumeOfRow(*peptide, *column)) {
        // The first peptide with an ion volume in this column decides and the search ends there.
        // If the first has none, the second a plain one and the third a normalised one, the cell
        // keeps the text colour.
        if (volume->isNormalized()) colour = quantityColour(QuantityColour::normalisedGreen);
        break;
      }
  // The default colour is cached as well, so a protein without ion volumes is not searched again
  // in this generation.
  cell.colour = colour;
  return colour;
}

void ProteinGroup_DisplayManager::sortProteins(const std::string& key, bool ascending) {
  // Cached cells are tied to row positions, which the sort is about to change.
  beginRedraw();
  using Descriptor = Rows::SortDescriptor;
  if (std::optional<std::string> identifier = quantityIdentifierOfSortKey(key)) {
    // Each protein's stored quantity is read once; a protein without one sorts first.
    proteins_.setSortDescriptors({TablePaneParts::storedQuantitySort<Protein>(proteins_, key, ascending, *identifier)});
    return;
  }
  // Compares in ascending terms only; the direction is handed over separately in the descriptor.
  // Objects that are no proteins come before proteins and are equal among themselves.
  const auto compare = [key](const ManagedObjectHandle& a, const ManagedObjectHandle& b) {
    auto* left = dynamic_cast<const Protein*>(a.get());
    auto* right = dynamic_cast<const Protein*>(b.get());
    if (left == nullptr || right == nullptr) return left == right ? 0 : (left == nullptr ? -1 : 1);
    if (key == peptidesColumn) {
      const auto l = left->numberOfPeptides();
      const auto r = right->numberOfPeptides();
      return l == r ? 0 : (l < r ? -1 : 1);
    }
    // Any key other than info or peptides compares names. A missing text counts as empty and so
    // comes first, and the comparison is bytewise: "Zeta" sorts before "alpha".
    const std::string l = (key == infoColumn ? left->info() : left->name()).value_or(std::string());
    const std::string r = (key == infoColumn ? right->info() : right->name()).value_or(std::string());
    return l.compare(r) < 0 ? -1 : (l == r ? 0 : 1);
  };
  proteins_.setSortDescriptors({Descriptor{.key = key, .ascending = ascending, .compare = compare}});
}

// ---- Editing

void ProteinGroup_DisplayManager::removeObjectsAtArrangedObjectIndexes(const std::set<std::size_t>& indexes, Table table) {
  ProteinGroup* group = proteinGroup();
  if (group == nullptr) return;
  Rows& rows = table == Table::proteins ? proteins_ : peptideTableController();
  // The objects are collected before any row is removed, because the indexes mean nothing
  // afterwards. Indexes past the end are skipped.
  std::vector<ManagedObject*> taken;
  std::set<std::size_t> existing;
  for (std::size_t index : indexes)
    if (index < rows.count()) {
      existing.insert(index);
      if (ManagedObject* object = rows.objectAtArrangedIndex(index).get()) taken.push_back(object);
    }
  rows.removeObjectsAtArrangedObjectIndexes(existing);
  // The announcements of both counts enclose the whole deletion and are closed in reverse order
  // below. An early return between them would leave observers with an unfinished change.
  group->willChangeValueForKey(ProteinGroup::Keys::numberOfProteins);
  group->willChangeValueForKey(ProteinGroup::Keys::numberOfPeptides);
  for (ManagedObject* object : taken) {
    // A deleted protein's peptides go with it: the peptide table lets go of them first.
    if (auto* protein = dynamic_cast<Protein*>(object)) {
      // Peptide rows are matched by object, not by position, since the two tables are sorted
      // independently. When peptides are being deleted, this branch is not taken.
      std::set<std::size_t> peptideRows;
      const std::vector<Peptide*> peptides = protein->peptides();
      for (std::size_t row = 0; row < peptideTableController().count(); ++row)
        if (std::find(peptides.begin(), peptides.end(), peptideTableController().objectAtArrangedIndex(row).get()) !=
            peptides.end())
          peptideRows.insert(row);
      peptideTableController().removeObjectsAtArrangedObjectIndexes(std::move(peptideRows));
    }
    if (Expected<void> deleted = object->managedObjectContext()->deleteObject(object); !deleted)
      logError(displaysLogCategory, "A row was not deleted: " + deleted.error().message());
  }
  // The delete rules run now (as they would at the end of the event), so that a deleted protein's
  // peptides leave the peptide table too.
  if (!taken.empty())
    if (Expected<void> processed = group->managedObjectContext()->processPendingChanges(); !processed)
      logError(displaysLogCategory, "Deleted rows were not processed: " + processed.error().message());
  // Set before the changes are announced as done, so an observer that reads a count in response
  // already finds the group marked.
  group->setRequiresMembersCount(true);
  group->didChangeValueForKey(ProteinGroup::Keys::numberOfPeptides);
  group->didChangeValueForKey(ProteinGroup::Keys::numberOfProteins);
  if (ProteinGroup_Display* pane = proteinGroupDisplay()) pane->displayTitleOfContent();
}

std::unique_ptr<QMimeData> ProteinGroup_DisplayManager::pasteboardWriterForProteinRows(
    const std::vector<std::size_t>& rows) const {
  std::vector<ManagedObject*> proteins;
  for (std::size_t row : rows)
    if (Protein* protein = proteinAtRow(row)) proteins.push_back(protein);
  // Without a single protein among the rows, there is nothing to drag and no mime data is made.
  if (proteins.empty()) return nullptr;
  return StoredObjectMimeData::provided(proteins, PasteboardKind::drag);
}

void ProteinGroup_DisplayManager::recalculateProteinQuantities() {
  ProteinGroup* group = proteinGroup();
  if (group == nullptr) return;
  // Goes through the group's proteins, not the table's rows. The new generation must follow the
  // recalculation and precede the reload, otherwise the reloaded cells could show cached texts.
  for (Protein* protein : group->proteins()) protein->recalculateAllProteinQuantities();
  beginRedraw();
  if (ProteinGroup_Display* pane = proteinGroupDisplay()) pane->proteinQuantityTable().reloadData();
}

void ProteinGroup_DisplayManager::reloadProteinQuantityColumns() {
  ProteinGroup_Display* pane = proteinGroupDisplay();
  if (pane == nullptr) return;
  beginRedraw();
  pane->proteinQuantityTable().reloadQuantityColumns();
}

void ProteinGroup_DisplayManager::removeQuantifications() {
  // The base class removes first, so the protein columns reloaded next read what is left.
  ProteinGroupPeptide_DisplayManager::removeQuantifications();
  reloadProteinQuantityColumns();
}

void ProteinGroup_DisplayManager::setIonVolumeValue(double value, Peptide& peptide, std::int64_t type,
                                                    Chromatogram& chromatogram, MolecularReferenceGroup* group) {
  ProteinGroupPeptide_DisplayManager::setIonVolumeValue(value, peptide, type, chromatogram, group);
  ProteinGroup_Display* pane = proteinGroupDisplay();
  if (pane == nullptr) return;
  // Rebuilds the identifier from the chromatogram and the optional reference group. It has to
  // match the one the column was added under, or the changed cell is not found.
  const std::string identifier = quantityColumnIdentifier(
      uriOfObject(chromatogram), group != nullptr ? std::optional<std::string>(uriOfObject(*group)) : std::nullopt);
  // The peptide's protein may have no row here, in which case redrawCell receives an empty row.
  // The cached facts are given up only if it reports true.
  if (pane->proteinQuantityTable().redrawCell(identifier, rowOfProtein(peptide.protein()))) beginRedraw();
}

}  // namespace tessivane
