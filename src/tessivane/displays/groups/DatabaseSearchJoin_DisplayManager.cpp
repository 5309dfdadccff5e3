// DatabaseSearchJoin_DisplayManager - the search group pane's manager.
#include "tessivane/displays/groups/DatabaseSearchJoin_DisplayManager.h"

#include <algorithm>
#include <unordered_map>

#include <QtCore/QMimeData>

#include "platform/store/ManagedObjectContext.h"
#include "stored/Chromatogram.h"
#include "stored/DatabaseSearchJoin.h"
#include "stored/DatabaseSearchResult.h"
#include "stored/MolecularReferenceGroup.h"
#include "stored/Peptide.h"
#include "stored/PeptideIDJoined.h"
#include "stored/Protein.h"
#include "stored/ProteinGroup.h"
#include "stored/ProteinIDJoined.h"
#include "stored/groups/IonVolume.h"
#include "stored/identifications/ProteinQuantityDictionary.h"
#include "tessivane/displays/common/QuantityColumnCells.h"
#include "tessivane/displays/common/TablePaneParts.h"
#include "tessivane/displays/common/rules/QuantityColumnIdentifier.h"
#include "tessivane/displays/framework/StoredObjectMimeData.h"
#include "tessivane/displays/framework/StoredObjectURI.h"
#include "tessivane/displays/groups/DatabaseSearchJoin_Display.h"
#include "tessivane/displays/groups/rules/GroupPeptideTitles.h"
#include "tessivane/displays/groups/rules/ProteinTableRules.h"
#include "tessivane/ui/ArrayControllerModel.h"
#include "tessivane/ui/NamedColors.h"

namespace tessivane {
DatabaseSearchJoin_DisplayManager::DatabaseSearchJoin_DisplayManager(DatabaseSearchJoin* join)
    : DatabaseSearchJoinPeptide_DisplayManager(join, std::string(joinViewNib)) {
  // A virtual call made while the base constructor runs can't reach this class's overrides, and
  // proteins_ and searches_ are built only after it. The rows are therefore read here, once both
  // lists exist.
  readJoinRows();
}

DatabaseSearchJoin_DisplayManager::~DatabaseSearchJoin_DisplayManager() {
  // The pane's column closures hold this manager and read proteins_ and searches_. Members are
  // destroyed only after the destructor body, so the tables are detached while both lists are
  // still there.
  if (DatabaseSearchJoin_Display* pane = joinDisplay()) pane->detachJoinTables();
}

DatabaseSearchJoin_Display* DatabaseSearchJoin_DisplayManager::joinDisplay() const {
  // Null when no view is loaded or when the view is of another class. The callers in this class
  // test for that and then skip the pane's part, so the manager also works without a pane.
  return dynamic_cast<DatabaseSearchJoin_Display*>(viewIfLoaded());
}

DisplayPane* DatabaseSearchJoin_DisplayManager::makeView() {
  return loadPane<DatabaseSearchJoin_Display>(*this, [this] { viewDidLoad(); });
}

void DatabaseSearchJoin_DisplayManager::showsGroup() {
  DatabaseSearchJoinPeptide_DisplayManager::showsGroup();
  // The base class knows nothing of the two lists held here, so a change of group has to refill
  // them separately. Without this the tables would go on showing the former group's searches and
  // proteins.
  readJoinRows();
}

void DatabaseSearchJoin_DisplayManager::readJoinRows() {
  std::vector<ManagedObjectHandle> proteins;
  std::vector<ManagedObjectHandle> searches;
  // Without a join both vectors stay empty and are still passed on below, which clears the tables
  // instead of leaving the former rows in them.
  if (DatabaseSearchJoin* join = searchJoin()) {
    // Proteins already marked as deleted get no row, so the protein table can hold fewer rows than
    // the join has proteins.
    for (ProteinIDJoined* protein : join->proteinIDsJoined())
      if (!protein->isDeleted()) proteins.emplace_back(protein);
    for (DatabaseSearchResult* result : join->databaseSearchResults()) searches.emplace_back(result);
  }
  proteins_.setContent(std::move(proteins));
  searches_.setContent(std::move(searches));
}

ProteinIDJoined* DatabaseSearchJoin_DisplayManager::proteinAtRow(std::size_t row) const {
  // Rows are arranged indexes, counted after sorting, and not positions in the join. With 5 rows,
  // 4 is the last valid one and 5 gives null. Cells, drags and removals rely on this check instead
  // of testing the range themselves.
  if (row >= proteins_.count()) return nullptr;
  return dynamic_cast<ProteinIDJoined*>(proteins_.objectAtArrangedIndex(row).get());
}

std::optional<std::size_t> DatabaseSearchJoin_DisplayManager::rowOfProtein(const ProteinIDJoined* protein) const {
  return TablePaneParts::arrangedRowOf(proteins_, protein);
}

std::string DatabaseSearchJoin_DisplayManager::titleOfContent() const {
  DatabaseSearchJoin* join = searchJoin();
  return searchGroupTitle(join != nullptr ? std::optional<std::string>(join->contentName()) : std::nullopt);
}

// ---- Columns

std::vector<ColumnDescriptor> DatabaseSearchJoin_DisplayManager::proteinColumns() {
  // One factory serves both text columns. The inner closure copies the flag, because the parameter
  // is gone by the time a cell asks for its text. It also holds this manager, so the columns must
  // not be used after it.
  const auto text = [this](bool accession) {
    return [this, accession](std::size_t row) -> QString {
      ProteinIDJoined* protein = proteinAtRow(row);
      if (protein == nullptr) return {};
      return QString::fromStdString((accession ? protein->proteinAccession() : protein->proteinDescription()).value_or(""));
    };
  };
  // Each sort key equals its column's identifier. sortProteins() tells the two text columns apart
  // by comparing the key with descriptionColumn, so the two must stay in step.
  return {ColumnDescriptor{.identifier = std::string(accessionColumn), .title = QStringLiteral("Accession"),
                           .value = text(true), .sortKey = std::string(accessionColumn)},
          ColumnDescriptor{.identifier = std::string(descriptionColumn), .title = QStringLiteral("Description"),
                           .value = text(false), .sortKey = std::string(descriptionColumn)}};
}

std::vector<ColumnDescriptor> DatabaseSearchJoin_DisplayManager::searchColumns() {
  return {ColumnDescriptor{.identifier = std::string(searchNameColumn),
                           .title = QStringLiteral("Search"),
                           .value = [this](std::size_t row) -> QString {
                             if (row >= searches_.count()) return {};
                             auto* result = dynamic_cast<DatabaseSearchResult*>(searches_.objectAtArrangedIndex(row).get());
                             return result != nullptr ? QString::fromStdString(result->databaseSearchResultName())
                                                      : QString();
                           }}};
}

void DatabaseSearchJoin_DisplayManager::quantityColumnAdded(const std::string& identifier, const QString& title,
                                                            QuantityReferenceKind reference, int position) {
  DatabaseSearchJoin_Display* pane = joinDisplay();
  if (pane == nullptr) return;
  // The rule may give no protein column for a peptide column. The peptide table then has a column
  // without a counterpart here, and nothing is added.
  const std::optional<ProteinQuantityColumn> made =
      proteinColumnForPeptideColumn(identifier, reference, GroupTableKind::searchGroup);
  if (!made) return;
  // The closures copy the identifier, since the parameter is only a reference. They look up the
  // protein and the resolved column on each call, so after a new sort the same closures give the
  // values of the protein now in that row.
  pane->proteinQuantityTable().addQuantityColumn(
      identifier, title, *made, [this, identifier](std::size_t row) { return proteinCellText(identifier, row); },
      [this, identifier](std::size_t row) { return proteinCellColour(identifier, row); }, position);
}

void DatabaseSearchJoin_DisplayManager::quantityColumnsOfChromatogramRemoved(const std::string& chromatogramURI) {
  if (DatabaseSearchJoin_Display* pane = joinDisplay()) pane->proteinQuantityTable().removeColumnsOfChromatogram(chromatogramURI);
}

void DatabaseSearchJoin_DisplayManager::quantityColumnsLaidOut() {
  if (DatabaseSearchJoin_Display* pane = joinDisplay()) pane->proteinQuantityTable().layOutColumns(proteinAutosaveName);
}

// ---- Cells

std::optional<double> DatabaseSearchJoin_DisplayManager::proteinQuantity(const std::string& identifier, std::size_t row) {
  // Each lookup depends on the one before: row to protein, identifier to column, column to
  // chromatogram. A gap anywhere leaves the chromatogram null, and the single test below covers
  // them all.
  ProteinIDJoined* protein = proteinAtRow(row);
  const ResolvedQuantityColumn* column = protein != nullptr ? resolvedColumn(identifier) : nullptr;
  Chromatogram* chromatogram = column != nullptr ? column->chromatogramObject() : nullptr;
  if (chromatogram == nullptr) return std::nullopt;
  // Only a molecular reference group or a protein group names a reference; anything else leaves
  // the chromatogram's own key.
  const ManagedObject* reference = nullptr;
  // An object that can't be fetched also leaves the reference null, so the value is then read as
  // for a column without a reference.
  if (column->referenceID && column->referenceKind != QuantityReferenceKind::none)
    if (ManagedObjectContext* context = protein->managedObjectContext())
      reference = context->existingObjectWithID(*column->referenceID).value_or(nullptr);
  std::optional<double> value = protein->ionVolumeInChromatogram(chromatogram, reference);
  // Normalising divides by the norm protein's value for the same chromatogram and reference. A
  // protein at 300 with a norm at 150 gives 2. If the norm has no value, or one that is zero or
  // negative, the protein's own value stays undivided.
  if (value && displayNormalizedProteinQuantities())
    if (ProteinID* norm = chromatogram->normProteinID()) {
      // The norm protein's own row reuses the value just read instead of reading it again, so a
      // positive value there comes out as 1.
      const std::optional<double> normValue = norm == protein ? value : norm->ionVolumeInChromatogram(chromatogram, reference);
      if (normValue && *normValue > 0.0) value = *value / *normValue;
    }
  // The cell rule is applied last, to the quotient if there is one, so the division above works on
  // the values as stored.
  return proteinCellValue(value);
}

QString DatabaseSearchJoin_DisplayManager::proteinCellText(const std::string& identifier, std::size_t row) {
  // The namespace qualifier is needed: inside this class the plain name finds the member function,
  // which hides the free function that formats the value.
  return QString::fromStdString(
      tessivane::proteinCellText(GroupTableKind::searchGroup, quantityFormatter(), proteinQuantity(identifier, row)));
}

QColor DatabaseSearchJoin_DisplayManager::proteinCellColour(const std::string& identifier, std::size_t row) {
  const QColor text = NamedColors::color(NamedColor::textColor);
  ProteinIDJoined* protein = proteinAtRow(row);
  const ResolvedQuantityColumn* column = protein != nullptr ? resolvedColumn(identifier) : nullptr;
  // Only reference columns take the colour of a peptide's normalised quantity.
  if (column == nullptr || column->isPlain()) return text;
  // The first peptide with a quantity in this column decides, and later ones are not looked at. If
  // the first has none, the second a plain one and the third a normalised one, the cell keeps the
  // text colour.
  for (PeptideIDJoined* peptide : protein->peptideIDsJoined())
    if (std::shared_ptr<IonVolume> volume = ionVolumeOfRow(*peptide, *column))
      return volume->isNormalized() ? quantityColour(QuantityColour::normalisedGreen) : text;
  return text;
}

void DatabaseSearchJoin_DisplayManager::sortProteins(const std::string& key, bool ascending) {
  beginRedraw();
  using Descriptor = Rows::SortDescriptor;
  if (std::optional<std::string> identifier = quantityIdentifierOfSortKey(key)) {
    // Each protein's stored quantity is read once; a protein without one sorts first.
    proteins_.setSortDescriptors({TablePaneParts::storedQuantitySort<ProteinIDJoined>(proteins_, key, ascending, *identifier)});
    return;
  }
  // Any key other than the description's sorts by accession, an unknown one included.
  const bool accession = key != descriptionColumn;
  const auto compare = [accession](const ManagedObjectHandle& a, const ManagedObjectHandle& b) {
    auto* left = dynamic_cast<const ProteinIDJoined*>(a.get());
    auto* right = dynamic_cast<const ProteinIDJoined*>(b.get());
    // Rows that are not joined proteins compare equal to each other and lower than any protein,
    // which keeps the order consistent whichever way round two rows are compared.
    if (left == nullptr || right == nullptr) return left == right ? 0 : (left == nullptr ? -1 : 1);
    // Missing text counts as empty and so comes first in ascending order. The comparison goes
    // character by character, not by number: "P10" comes before "P9".
    const std::string l = (accession ? left->proteinAccession() : left->proteinDescription()).value_or("");
    const std::string r = (accession ? right->proteinAccession() : right->proteinDescription()).value_or("");
    return l == r ? 0 : (l < r ? -1 : 1);
  };
  proteins_.setSortDescriptors({Descriptor{.key = key, .ascending = ascending, .compare = compare}});
}

// ---- Editing

void DatabaseSearchJoin_DisplayManager::removeSelectedSearches() {
  DatabaseSearchJoin* join = searchJoin();
  if (join == nullptr) return;
  std::vector<DatabaseSearchResult*> selected;
  for (std::size_t row : searches_.selectionIndexes())
    if (row < searches_.count())
      if (auto* result = dynamic_cast<DatabaseSearchResult*>(searches_.objectAtArrangedIndex(row).get()))
        selected.push_back(result);
  join->removeDatabaseSearchResultsFromJoin(selected);
  join->refreshMembersCount();
  if (DisplayPane* pane = viewIfLoaded()) pane->displayTitleOfContent();
}

void DatabaseSearchJoin_DisplayManager::recalculateProteinQuantities() {
  DatabaseSearchJoin* join = searchJoin();
  if (join == nullptr) return;
  // This goes through the join's own proteins and not the table's rows, so neither the sorting nor
  // the selection affects what is recalculated. The table is reloaded once, after the last
  // protein.
  for (ProteinIDJoined* protein : join->proteinIDsJoined()) protein->recalculateAllProteinQuantities();
  beginRedraw();
  if (DatabaseSearchJoin_Display* pane = joinDisplay()) pane->proteinQuantityTable().reloadData();
}

void DatabaseSearchJoin_DisplayManager::removeSelectedProteins() {
  DatabaseSearchJoin* join = searchJoin();
  if (join == nullptr) return;
  std::vector<ProteinIDJoined*> selected;
  // The proteins are collected before the join is changed, because the selected rows are indexes
  // into the present arrangement and mean nothing once rows have gone.
  for (std::size_t row : proteins_.selectionIndexes())
    if (ProteinIDJoined* protein = proteinAtRow(row)) selected.push_back(protein);
  join->removeJoinedProteins(selected);
  join->refreshMembersCount();
  // The list is a copy of the join's proteins made earlier, so it is read again after the removal
  // to drop the rows that left.
  readJoinRows();
  if (DisplayPane* pane = viewIfLoaded()) pane->displayTitleOfContent();
}

bool DatabaseSearchJoin_DisplayManager::displayFragmentSpectrum(FragmentSpectrum* spectrum, PeptideIDJoined* peptide,
                                                                QWidget* focusView) {
  // The result of the base call is returned on every path. Selecting the rows is an extra that can
  // stop early without changing the answer.
  const bool shown = DatabaseSearchJoinPeptide_DisplayManager::displayFragmentSpectrum(spectrum, peptide, focusView);
  DatabaseSearchJoin* join = searchJoin();
  if (!shown || join == nullptr || peptide == nullptr || peptide->databaseSearchJoin() != join) return shown;
  const std::optional<std::size_t> proteinRow = rowOfProtein(peptide->proteinIDJoined());
  if (!proteinRow) return shown;
  // If the protein is already the only one selected, the peptide selection is left as it is.
  if (proteins_.selectionIndexes() == std::set<std::size_t>{*proteinRow}) return shown;
  if (!proteins_.setSelectionIndexes({*proteinRow})) return shown;
  Rows& peptides = peptideTableController();
  // The peptide's row is looked up only after the protein selection is set, so the index fits the
  // peptide rows as they stand then.
  if (const std::optional<std::size_t> row = TablePaneParts::arrangedRowOf(peptides, peptide)) peptides.setSelectionIndexes({*row});
  return shown;
}

std::unique_ptr<QMimeData> DatabaseSearchJoin_DisplayManager::pasteboardWriterForProteinRows(
    const std::vector<std::size_t>& rows) const {
  std::vector<ManagedObject*> proteins;
  for (std::size_t row : rows)
    if (ProteinIDJoined* protein = proteinAtRow(row)) proteins.push_back(protein);
  // Rows without a protein were skipped above. If none is left the result is null, not an empty
  // drag.
  if (proteins.empty()) return nullptr;
  return StoredObjectMimeData::provided(proteins, PasteboardKind::drag);
}

void DatabaseSearchJoin_DisplayManager::redrawProteinCell(const std::string& identifier, const ProteinIDJoined* protein) {
  DatabaseSearchJoin_Display* pane = joinDisplay();
  if (pane != nullptr && pane->proteinQuantityTable().redrawCell(identifier, rowOfProtein(protein))) beginRedraw();
}

void DatabaseSearchJoin_DisplayManager::setIonVolumeValue(double value, PeptideIDJoined& peptide, std::int64_t type,
                                                          Chromatogram& chromatogram, MolecularReferenceGroup* group) {
  DatabaseSearchJoinPeptide_DisplayManager::setIonVolumeValue(value, peptide, type, chromatogram, group);
  // The identifier must be composed just as the column's was, from the chromatogram and, if there
  // is one, the group, or the cell won't be found. It is redrawn after the base call, when the new
  // value has been handed over.
  redrawProteinCell(quantityColumnIdentifier(uriOfObject(chromatogram),
                                             group != nullptr ? std::optional<std::string>(uriOfObject(*group)) : std::nullopt),
                    peptide.proteinIDJoined());
}

void DatabaseSearchJoin_DisplayManager::setIonVolumeValue(double value, PeptideIDJoined& peptide, std::int64_t type,
                                                          Chromatogram& chromatogram, Peptide& reference) {
  DatabaseSearchJoinPeptide_DisplayManager::setIonVolumeValue(value, peptide, type, chromatogram, reference);
  // The protein column is named by a protein group, not by a peptide, so the reference is followed
  // to its protein and on to that protein's group. If either is missing, the identifier is made
  // from the chromatogram alone.
  Protein* protein = reference.protein();
  ProteinGroup* group = protein != nullptr ? protein->proteinGroup() : nullptr;
  redrawProteinCell(quantityColumnIdentifier(uriOfObject(chromatogram),
                                             group != nullptr ? std::optional<std::string>(uriOfObject(*group)) : std::nullopt),
                    peptide.proteinIDJoined());
}

void DatabaseSearchJoin_DisplayManager::removeQuantifications() {
  DatabaseSearchJoinPeptide_DisplayManager::removeQuantifications();
  DatabaseSearchJoin_Display* pane = joinDisplay();
  if (pane == nullptr || pane->proteinTableModel() == nullptr) return;
  beginRedraw();
  pane->proteinQuantityTable().reloadQuantityColumns();
}

void DatabaseSearchJoin_DisplayManager::zeroOutQuantityOfPeptide() {
  const std::optional<std::size_t> row = quantities().rowOfClickedCell();
  // Each lookup is made only if the one before succeeded, so a click outside a quantity cell ends
  // at the test below with nothing changed.
  const ResolvedQuantityColumn* column = row ? quantities().clickedQuantityColumn() : nullptr;
  PeptideIDJoined* peptide = row ? peptideAtRow(*row) : nullptr;
  Chromatogram* chromatogram = column != nullptr ? column->chromatogramObject() : nullptr;
  if (peptide == nullptr || chromatogram == nullptr) return;
  const std::string identifier = quantities().clickedColumn();
  std::shared_ptr<IonVolume> current = peptide->ionVolumeFor(chromatogram, column->referenceID);
  // The type of the present quantity is carried over, so zeroing changes the value and not how it
  // was quantified. A cell without a quantity yet is stored with type 0.
  const std::uint64_t type = current != nullptr ? current->typeOfQuantification() : 0;
  // If storing fails, the method stops before any redraw or recalculation, so the protein is not
  // computed from a value that was never stored.
  if (Expected<std::shared_ptr<IonVolume>> stored = peptide->setIonVolumeValue(0.0, type, *chromatogram, column->referenceID);
      !stored)
    return;
  quantities().redrawQuantityCell(identifier, *peptide);
  if (ProteinIDJoined* protein = peptide->proteinIDJoined()) {
    // The protein cell shows a stored quantity, so it has to be computed again before it is
    // redrawn. Peptide and protein cells share one identifier.
    protein->calculateQuantityForChromatogram(chromatogram);
    redrawProteinCell(identifier, protein);
  }
}

ColumnDescriptor DatabaseSearchJoin_DisplayManager::quantityColumnDescriptor(QuantityColumnSource source) {
  // Copied before the source is moved into the base call, after which its identifier can no longer
  // be relied on.
  const std::string identifier = source.identifier;
  ColumnDescriptor column = DatabaseSearchJoinPeptide_DisplayManager::quantityColumnDescriptor(std::move(source));
  // The base's menu is moved into the new closure, which calls it first and then adds its own
  // item. Assigning a menu without this would lose the base's items.
  column.menu = [this, identifier, cellMenu = std::move(column.menu)](std::size_t row) {
    std::vector<CellMenuItem> items = cellMenu ? cellMenu(row) : std::vector<CellMenuItem>{};
    items.push_back(CellMenuItem{.title = QStringLiteral("Zero out Peptide Quantity"),
                                 .action =
                                     [this, row, identifier] {
                                       // The zeroing takes no arguments and works on the clicked
                                       // cell, so the cell this menu was made for must be set
                                       // first.
                                       setClickedCell(row, identifier);
                                       zeroOutQuantityOfPeptide();
                                     },
                                 .selector = std::string(zeroOutQuantityOfPeptideSelector)});
    return items;
  };
  return column;
}

bool DatabaseSearchJoin_DisplayManager::respondsToAction(std::string_view selector) const {
  return selector == zeroOutQuantityOfPeptideSelector || DatabaseSearchJoinPeptide_DisplayManager::respondsToAction(selector);
}

void DatabaseSearchJoin_DisplayManager::performAction(std::string_view selector, QObject* sender) {
  // A selector handled here must also be accepted by respondsToAction().
  if (selector == zeroOutQuantityOfPeptideSelector) zeroOutQuantityOfPeptide();
  else DatabaseSearchJoinPeptide_DisplayManager::performAction(selector, sender);
}

}  // namespace tessivane
