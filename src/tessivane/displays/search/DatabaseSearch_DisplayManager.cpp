/*
 * Feeds the protein table of the search result pane: its rows, columns, sort orders, quantity
 * cells and their colours. The result's protein identifications sit as handles in one row
 * controller, proteins_, and the column closures fetch a cell's protein by its row in the current
 * sort order when the table asks for it. A quantity column is known by its identifier alone, which
 * is resolved against the result's object context for each value, colour or sort. The overrides
 * that change quantities or peptide links let the base class do its work first and then make the
 * affected protein cells be read again.
 */
#include "tessivane/displays/search/DatabaseSearch_DisplayManager.h"

#include <algorithm>
#include <unordered_map>

#include "foundations/Sorting.h"
#include "platform/settings/UserDefaults.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/Chromatogram.h"
#include "stored/DatabaseSearchResult.h"
#include "stored/FragmentSpectrum.h"
#include "stored/MolecularReferenceGroup.h"
#include "stored/Peptide.h"
#include "stored/PeptideID.h"
#include "stored/Protein.h"
#include "stored/ProteinGroup.h"
#include "stored/ProteinID.h"
#include "stored/groups/IonVolume.h"
#include "tessivane/displays/common/QuantityColumnCells.h"
#include "tessivane/displays/common/rules/QuantityColumnIdentifier.h"
#include "tessivane/displays/common/rules/QuantityOrder.h"
#include "tessivane/displays/framework/StoredObjectURI.h"
#include "tessivane/displays/search/DatabaseSearch_Display.h"
#include "tessivane/displays/tables/RestorableTableView.h"
#include "tessivane/ui/NamedColors.h"

namespace tessivane {
namespace {

// Marks a sort key as belonging to a quantity column. addProteinQuantityColumn puts it before the
// column identifier and sortProteinRows cuts it off again, so the key "quantity.X" sorts by the
// column X.
constexpr std::string_view quantitySortPrefix = "quantity.";

NumberFormatter proteinNumberFormatter(int fractionDigits) {
  NumberFormatter formatter;
  formatter.setMaximumFractionDigits(fractionDigits);
  return formatter;
}

QString proteinText(const std::string& text) {
  return QString::fromStdString(text);
}

// What a protein row is sorted by: a number (none sorts first ascending) or a text.
struct ProteinSortValue {
  // Stays empty when the protein lacks the value, when the quantity column can't be resolved, and
  // when the sort key is unknown.
  std::optional<double> number{};
  // Filled for the name and description keys; other keys leave it empty and compare the number.
  std::string text{};
};

}  // namespace

// Maps the former view name to the current one and passes other names through unchanged. It is
// called while the base class is still waiting for its arguments, so it must not touch any state
// of the object.
std::string DatabaseSearch_DisplayManager::currentNibName(std::string_view nib) {
  return nib == formerResultViewNib ? std::string(resultViewNib) : std::string(nib);
}

DatabaseSearch_DisplayManager::DatabaseSearch_DisplayManager(DatabaseSearchResult* result, std::string_view nib)
    : DatabaseSearchPeptide_DisplayManager(result, currentNibName(nib)),
      proteinScoreFormatter_(proteinNumberFormatter(2)),
      massFormatter_(proteinNumberFormatter(2)) {
  // Virtual calls made while the base class is being constructed do not reach this class's
  // readRows, so the protein rows have to be read here.
  readProteinRows();
}

// The table's column closures hold a raw pointer to this manager, and the pane may still exist at
// this point. The protein table is therefore detached while the manager's members are still alive.
DatabaseSearch_DisplayManager::~DatabaseSearch_DisplayManager() {
  if (auto* pane = dynamic_cast<DatabaseSearch_Display*>(viewIfLoaded())) pane->detachProteinTable();
}

DisplayPane* DatabaseSearch_DisplayManager::makeView() {
  return loadPane<DatabaseSearch_Display>(*this);
}

DatabaseSearch_Display* DatabaseSearch_DisplayManager::resultDisplay() {
  return dynamic_cast<DatabaseSearch_Display*>(viewIfLoaded());
}

void DatabaseSearch_DisplayManager::readRows() {
  DatabaseSearchPeptide_DisplayManager::readRows();
  readProteinRows();
}

// Fills the table from the result, or empties it when there is no result. Each reading also puts
// the sort back to score, highest first, in place of whatever order was chosen before.
void DatabaseSearch_DisplayManager::readProteinRows() {
  std::vector<ManagedObjectHandle> handles;
  if (DatabaseSearchResult* result = searchResult())
    for (ProteinID* protein : result->proteinID()) handles.emplace_back(protein);
  // The content must be set before sorting, because sortProteinRows collects its sort values from
  // the rows it finds in the controller.
  proteins_.setContent(std::move(handles));
  sortProteinRows(std::string(scoreColumn), false);
}

// The row counts in the sorted order, not in the order of the content. A row past the end gives
// null, as may a handle without a protein, so callers check the result before using it.
ProteinID* DatabaseSearch_DisplayManager::proteinAtRow(std::size_t row) const {
  if (row >= proteins_.count()) return nullptr;
  return proteins_.objectAtArrangedIndex(row).as<ProteinID>();
}

// ---- The protein table

std::vector<ColumnDescriptor> DatabaseSearch_DisplayManager::proteinColumns() {
  // The reader is a plain function pointer, so the lambdas passed for it can't capture anything.
  // The identifier doubles as the sort key, which means that a new column also needs its branch in
  // sortProteinRows.
  const auto textColumn = [this](std::string_view identifier, const char* title,
                                 std::string (*read)(const ProteinID&)) {
    return ColumnDescriptor{.identifier = std::string(identifier),
                            .title = QString::fromUtf8(title),
                            .value =
                                [this, read](std::size_t row) {
                                  const ProteinID* protein = proteinAtRow(row);
                                  return protein != nullptr ? proteinText(read(*protein)) : QString();
                                },
                            .sortKey = std::string(identifier)};
  };
  // Gives each cell twice: as formatted text and as the unrounded number. A score of 12.3456 is
  // shown with at most two fraction digits while its object value stays 12.3456. A missing value
  // becomes an empty text and nil, not 0. The formatter is held by pointer and must outlive the
  // column.
  const auto numberColumn = [this](std::string_view identifier, const char* title, const NumberFormatter* formatter,
                                   std::optional<double> (*read)(const ProteinID&)) {
    return ColumnDescriptor{
        .identifier = std::string(identifier),
        .title = QString::fromUtf8(title),
        .value =
            [this, formatter, read](std::size_t row) {
              const ProteinID* protein = proteinAtRow(row);
              const std::optional<double> value = protein != nullptr ? read(*protein) : std::nullopt;
              return value ? proteinText(formatter->stringFromNumber(*value)) : QString();
            },
        .objectValue =
            [this, read](std::size_t row) {
              const ProteinID* protein = proteinAtRow(row);
              const std::optional<double> value = protein != nullptr ? read(*protein) : std::nullopt;
              return value ? CellValue::ofNumber(*value) : CellValue::nil();
            },
        .sortKey = std::string(identifier)};
  };
  // Static because the columns keep pointers to these formatters after the function has returned;
  // the score and mass formatters are members for the same reason.
  static const NumberFormatter countFormatter = proteinNumberFormatter(0);
  static const NumberFormatter coverageFormatter = proteinNumberFormatter(1);
  std::vector<ColumnDescriptor> columns;
  columns.push_back(textColumn(nameColumn, "Protein", [](const ProteinID& protein) { return proteinTitle(protein); }));
  columns.push_back(numberColumn(scoreColumn, "Score", &proteinScoreFormatter_,
                                 [](const ProteinID& protein) { return protein.score(); }));
  columns.push_back(
      numberColumn(massColumn, "Mass", &massFormatter_, [](const ProteinID& protein) { return protein.mass(); }));
  columns.push_back(numberColumn(matchesColumn, "Matches", &countFormatter, [](const ProteinID& protein) {
    // Widens the count to a double but keeps an absent one absent, so that its cell stays empty
    // instead of showing 0.
    const std::optional<std::int32_t> matches = protein.numberOfMatches();
    return matches ? std::optional<double>(*matches) : std::nullopt;
  }));
  columns.push_back(numberColumn(coverageColumn, "Coverage", &coverageFormatter,
                                 [](const ProteinID& protein) { return protein.sequenceCoverage(); }));
  columns.push_back(textColumn(descriptionColumn, "Description", [](const ProteinID& protein) {
    return protein.proteinDescription().value_or(std::string());
  }));
  return columns;
}

namespace {

// The reference object of a resolved column, fetched: none for a plain column or one that is gone.
const ManagedObject* referenceObjectOf(const ResolvedQuantityColumn& column, ManagedObjectContext& context) {
  if (column.isPlain() || !column.referenceID) return nullptr;
  Expected<ManagedObject*> found = context.existingObjectWithID(*column.referenceID);
  return found ? *found : nullptr;
}

}  // namespace

// Tells "no quantity" from "quantity zero": nothing comes back when the row, the context, the
// column or its chromatogram is missing, or when the protein has no ion volume there.
std::optional<double> DatabaseSearch_DisplayManager::proteinQuantityInColumn(std::string_view identifier,
                                                                             std::size_t row) {
  const ProteinID* protein = proteinAtRow(row);
  DatabaseSearchResult* result = searchResult();
  ManagedObjectContext* context = result != nullptr ? result->managedObjectContext() : nullptr;
  if (protein == nullptr || context == nullptr) return std::nullopt;
  const std::optional<ResolvedQuantityColumn> column = resolveQuantityColumn(identifier, *context, result);
  Chromatogram* chromatogram = column ? column->chromatogramObject() : nullptr;
  if (chromatogram == nullptr) return std::nullopt;
  const ManagedObject* reference = referenceObjectOf(*column, *context);
  if (!protein->ionVolumeInChromatogram(chromatogram, reference)) return std::nullopt;
  // Negative quantities are shown as zero: -3 gives 0 and 5 stays 5.
  return std::max(0.0, protein->normalizedIonVolumeInChromatogram(chromatogram, reference));
}

// Only columns with a reference are coloured by their volumes; plain columns, unresolved ones and
// proteins without a volume get the standard text colour.
QColor DatabaseSearch_DisplayManager::proteinQuantityColour(std::string_view identifier, std::size_t row) {
  const QColor standard = NamedColors::color(NamedColor::textColor);
  const ProteinID* protein = proteinAtRow(row);
  DatabaseSearchResult* result = searchResult();
  ManagedObjectContext* context = result != nullptr ? result->managedObjectContext() : nullptr;
  if (protein == nullptr || context == nullptr) return standard;
  const std::optional<ResolvedQuantityColumn> column = resolveQuantityColumn(identifier, *context, result);
  if (!column || column->isPlain() || !column->referenceID) return standard;
  const Chromatogram* chromatogram = column->chromatogramObject();
  // The first peptide with a volume in this column decides for the whole protein, and later ones
  // are not looked at. If the first peptide has no volume, the second a normalized one and the
  // third one that isn't, the second sets the colour.
  for (const PeptideID* peptide : protein->peptideID()) {
    const std::shared_ptr<IonVolume> volume = peptide->ionVolumeFor(chromatogram, column->referenceID);
    if (volume == nullptr) continue;
    if (!volume->isNormalized()) return standard;
    QuantityCellFacts facts = quantityCellFactsOf(volume.get());
    facts.acceptableQuality = true;  // the protein's quantity has no quality of its own
    return quantityColour(quantityCellStyle(facts, true).colour);
  }
  return standard;
}

// Passes the leading sort, or an empty key and descending when the table is unsorted, to the
// header click rule and applies the sort it returns.
void DatabaseSearch_DisplayManager::mouseDownInProteinNameHeader(bool optionHeld) {
  std::string currentKey;
  bool ascending = false;
  if (!proteins_.sortDescriptors().empty()) {
    currentKey = proteins_.sortDescriptors().front().key;
    ascending = proteins_.sortDescriptors().front().ascending;
  }
  const ProteinTableSort sort = proteinTableSortAfterHeaderClick(currentKey, ascending, optionHeld);
  sortProteinRows(sort.key, sort.ascending);
}

// Reads each protein's sort value once and lets the comparison look it up, so that comparing two
// rows needs neither column resolution nor a quantity calculation. The values are a snapshot: when
// quantities change later, the order follows them only after this is called again.
void DatabaseSearch_DisplayManager::sortProteinRows(const std::string& key, bool ascending) {
  // Shared because the comparison stays with the row controller after this function returns, and
  // copies of it should use the same map.
  auto values = std::make_shared<std::unordered_map<ManagedObjectID, ProteinSortValue>>();
  const bool quantityKey = key.starts_with(quantitySortPrefix);
  std::optional<ResolvedQuantityColumn> column;
  const ManagedObject* reference = nullptr;
  DatabaseSearchResult* result = searchResult();
  if (quantityKey && result != nullptr && result->managedObjectContext() != nullptr) {
    // Resolved once for the whole table. If it fails, every protein's number stays empty.
    column = resolveQuantityColumn(std::string_view(key).substr(quantitySortPrefix.size()),
                                   *result->managedObjectContext(), result);
    if (column) reference = referenceObjectOf(*column, *result->managedObjectContext());
  }
  for (const ManagedObjectHandle& handle : proteins_.content()) {
    const auto* protein = handle.as<ProteinID>();
    if (protein == nullptr) continue;
    ProteinSortValue value;
    if (quantityKey) {
      Chromatogram* chromatogram = column ? column->chromatogramObject() : nullptr;
      // Without an ion volume the number stays empty, so a missing quantity is not sorted as if it
      // were zero.
      if (chromatogram != nullptr && protein->ionVolumeInChromatogram(chromatogram, reference))
        value.number = protein->normalizedIonVolumeInChromatogram(chromatogram, reference);
    } else if (key == nameColumn) {
      value.text = proteinTitle(*protein);
    } else if (key == descriptionColumn) {
      value.text = protein->proteinDescription().value_or("");
    } else if (key == storageOrderSortKey) {
      // Row numbers go through the same double as the other numeric keys, which holds whole
      // numbers exactly up to 2^53.
      value.number = static_cast<double>(static_cast<std::uint64_t>(sqlRowNumber(*protein)));
    } else if (key == scoreColumn) {
      value.number = protein->score();
    } else if (key == massColumn) {
      value.number = protein->mass();
    } else if (key == matchesColumn) {
      if (std::optional<std::int32_t> matches = protein->numberOfMatches()) value.number = *matches;
    } else if (key == coverageColumn) {
      value.number = protein->sequenceCoverage();
    }
    // Keyed by object ID, the one thing the comparison can get from a handle without fetching the
    // protein.
    values->emplace(protein->objectID(), std::move(value));
  }
  // Decided once per sort, so both sides of a comparison read the same field.
  const bool byText = key == nameColumn || key == descriptionColumn;
  const auto compare = [values, byText](const ManagedObjectHandle& a, const ManagedObjectHandle& b) {
    const auto valueOf = [&values](const ManagedObjectHandle& handle) -> const ProteinSortValue* {
      if (!handle.objectID()) return nullptr;
      auto found = values->find(*handle.objectID());
      return found != values->end() ? &found->second : nullptr;
    };
    const ProteinSortValue* left = valueOf(a);
    const ProteinSortValue* right = valueOf(b);
    // A row without an entry comes before one with an entry: left missing and right present gives
    // 0 - 1 = -1. Two missing rows count as equal, which keeps the comparison consistent.
    if (left == nullptr || right == nullptr)
      return static_cast<int>(left != nullptr) - static_cast<int>(right != nullptr);
    if (!byText) return compareQuantities(left->number, right->number);
    // Compares bytes, not letters of a language, so capitals come before small letters: "Zeta"
    // sorts ahead of "alpha".
    return left->text.compare(right->text) < 0 ? -1 : left->text == right->text ? 0 : 1;
  };
  // Replaces the whole list, so the table has one sort key at a time. The comparison is written
  // for ascending order and the direction is handed over separately.
  proteins_.setSortDescriptors({ProteinRows::SortDescriptor{.key = key, .ascending = ascending, .compare = compare}});
}

// Gives the columns as they are laid out in the table, as a copy that stays valid while columns
// are being added or removed; empty while no pane is loaded.
std::vector<std::string> DatabaseSearch_DisplayManager::proteinColumnIdentifiersInOrder() const {
  auto* pane = dynamic_cast<DatabaseSearch_Display*>(viewIfLoaded());
  if (pane == nullptr) return {};
  const RestorableTableView* table = pane->proteinIDTable();
  std::vector<std::string> identifiers;
  for (int position = 0; position < table->columnCountInOrder(); ++position)
    identifiers.push_back(table->columnIdentifierAt(position));
  return identifiers;
}

// ---- Column operations

void DatabaseSearch_DisplayManager::quantityColumnsLaidOut() {
  DatabaseSearchPeptide_DisplayManager::quantityColumnsLaidOut();
  DatabaseSearch_Display* pane = resultDisplay();
  if (pane == nullptr) return;
  RestorableTableView* table = pane->proteinIDTable();
  // A name the table already has is kept; the default applies only to a table without one.
  const std::string autosave = table->autosaveName().empty() ? std::string(proteinAutosaveName) : table->autosaveName();
  // Attached after the base class has handled the layout, when the quantity columns are in place
  // for the autosave to work on.
  table->setColumnAutosave(&UserDefaults::standard(), autosave);
  table->resizeTable();
}

bool DatabaseSearch_DisplayManager::addProteinQuantityColumn(const std::string& identifier, const QString& title,
                                                             int position) {
  // An identifier already in the table is refused, because columns are looked up by identifier and
  // a second one could not be told apart.
  DatabaseSearch_Display* pane = resultDisplay();
  if (pane == nullptr || pane->proteinTableModel() == nullptr ||
      pane->proteinTableModel()->columnIndex(identifier) >= 0)
    return false;
  ColumnDescriptor column{
      .identifier = identifier,
      .title = title,
      .toolTip = [title] { return title; },
      .value =
          [this, identifier](std::size_t row) {
            // The closures keep their own copy of the identifier and work out the quantity at each
            // call, so a cell shows a changed quantity as soon as it is read again.
            return QString::fromStdString(
                quantityCellText(quantityFormatter(), proteinQuantityInColumn(identifier, row)));
          },
      .objectValue =
          [this, identifier](std::size_t row) {
            const std::optional<double> value = proteinQuantityInColumn(identifier, row);
            return value ? CellValue::ofNumber(*value) : CellValue::nil();
          },
      .sortKey = std::string(quantitySortPrefix) + identifier,
      .sortsDescendingFirst = true,
      .foreground = [this, identifier](std::size_t row) { return proteinQuantityColour(identifier, row); },
  };
  pane->insertProteinColumn(std::move(column), position);
  return true;
}

void DatabaseSearch_DisplayManager::quantityColumnAdded(const std::string& identifier, const QString& title,
                                                        QuantityReferenceKind /*reference*/, int position) {
  // The kind of reference isn't needed, since the identifier is enough to resolve the reference
  // object. The result is dropped because a column that is already there needs no further work.
  addProteinQuantityColumn(identifier, title, position);
}

void DatabaseSearch_DisplayManager::quantityColumnsOfChromatogramRemoved(const std::string& chromatogramURI) {
  DatabaseSearchPeptide_DisplayManager::quantityColumnsOfChromatogramRemoved(chromatogramURI);
  DatabaseSearch_Display* pane = resultDisplay();
  if (pane == nullptr) return;
  // One chromatogram can have several columns, a plain one and others with a reference, and each
  // of them goes. The loop runs over a copy of the identifiers, so removing columns does not
  // disturb it.
  for (const std::string& identifier : proteinColumnIdentifiersInOrder())
    if (isColumnOfChromatogram(identifier, chromatogramURI)) pane->removeProteinColumn(identifier);
}

// ---- Overrides that update the protein table

bool DatabaseSearch_DisplayManager::displayFragmentSpectrum(FragmentSpectrum* spectrum, PeptideID* peptide,
                                                            QWidget* focusView) {
  // The base class decides whether the spectrum was shown, and its answer is returned whatever
  // happens to the selections below.
  const bool shown = DatabaseSearchPeptide_DisplayManager::displayFragmentSpectrum(spectrum, peptide, focusView);
  // A peptide of another result has no protein in this table, so there is nothing to select.
  if (!shown || peptide == nullptr || peptide->databaseSearchResult() != searchResult()) return shown;
  const std::vector<ProteinID*> proteins = peptide->proteinID();
  if (proteins.empty()) return shown;
  // Any one of its proteins; the one first in storage order, so that the choice is repeatable.
  const ProteinID* chosen = *std::min_element(
      proteins.begin(), proteins.end(),
      [](const ProteinID* a, const ProteinID* b) { return compareSQLRowNumber(*a, *b) == std::strong_ordering::less; });
  std::optional<std::size_t> proteinRow;
  for (std::size_t row = 0; row < proteins_.count(); ++row)
    if (proteins_.objectAtArrangedIndex(row).get() == chosen) proteinRow = row;
  // The protein is selected before the peptide is looked for, so that the search runs over the
  // peptide rows as that selection leaves them. If the selection is refused, the peptide selection
  // is left alone too.
  if (!proteinRow || !proteins_.setSelectionIndexes({*proteinRow})) return shown;
  Rows& peptides = peptideTableController();
  for (std::size_t row = 0; row < peptides.count(); ++row)
    if (peptides.objectAtArrangedIndex(row).get() == peptide) peptides.setSelectionIndexes({row});
  return shown;
}

// Redraws one cell for each protein that contains the peptide: a peptide shared by two listed
// proteins redraws two cells. Nothing happens if the column isn't in the table.
void DatabaseSearch_DisplayManager::redrawProteinsOfPeptide(const std::string& identifier, const PeptideID& peptide) {
  DatabaseSearch_Display* pane = resultDisplay();
  ArrayControllerModel* model = pane != nullptr ? pane->proteinTableModel() : nullptr;
  const int column = model != nullptr ? model->columnIndex(identifier) : -1;
  if (column < 0) return;
  const std::vector<ProteinID*> proteins = peptide.proteinID();
  for (std::size_t row = 0; row < proteins_.count(); ++row) {
    const ManagedObject* shown = proteins_.objectAtArrangedIndex(row).get();
    if (std::find(proteins.begin(), proteins.end(), shown) == proteins.end()) continue;
    // Uses the row of proteins_ as the row of the model, so both must keep the same order.
    const QModelIndex cell = model->index(static_cast<int>(row), column);
    emit model->dataChanged(cell, cell);
  }
}

void DatabaseSearch_DisplayManager::setIonVolumeValue(double value, PeptideID& peptide, std::int64_t type,
                                                      Chromatogram& chromatogram, MolecularReferenceGroup* group) {
  // The value has to be stored before the redraw, since the protein cells calculate their quantity
  // when they are read.
  DatabaseSearchPeptide_DisplayManager::setIonVolumeValue(value, peptide, type, chromatogram, group);
  const std::string uri = uriOfObject(chromatogram);
  // Without a group the value belongs to the chromatogram's plain column; with one, to the column
  // of that chromatogram and group.
  redrawProteinsOfPeptide(
      group != nullptr ? quantityColumnIdentifier(uri, uriOfObject(*group)) : quantityColumnIdentifier(uri), peptide);
}

void DatabaseSearch_DisplayManager::setIonVolumeValue(double value, PeptideID& peptide, std::int64_t type,
                                                      Chromatogram& chromatogram, Peptide& reference) {
  DatabaseSearchPeptide_DisplayManager::setIonVolumeValue(value, peptide, type, chromatogram, reference);
  // Columns are named after a protein group, not a peptide, so the way goes from the reference
  // peptide over its protein to the group. Where either is missing the base class has still been
  // given the value, but no protein column is redrawn.
  const Protein* protein = reference.protein();
  const ProteinGroup* group = protein != nullptr ? protein->proteinGroup() : nullptr;
  if (group == nullptr) return;
  redrawProteinsOfPeptide(quantityColumnIdentifier(uriOfObject(chromatogram), uriOfObject(*group)), peptide);
}

// Reloads whole quantity columns, for changes that can't be tied to a single peptide. The other
// columns hold no quantities and are left as they are.
void DatabaseSearch_DisplayManager::reloadProteinQuantities() {
  DatabaseSearch_Display* pane = resultDisplay();
  if (pane == nullptr || pane->proteinTableModel() == nullptr) return;
  for (int column : pane->indexSetOfProteinColumnsWithQuantityValues()) pane->proteinTableModel()->reloadColumn(column);
}

void DatabaseSearch_DisplayManager::removeQuantifications() {
  DatabaseSearchPeptide_DisplayManager::removeQuantifications();
  // Comes after the base class has removed the quantifications, so that the cells are read in
  // their new state.
  reloadProteinQuantities();
}

void DatabaseSearch_DisplayManager::unlinkPeptidesWithThresholdOfType(std::string_view thresholdText,
                                                                      std::string_view type) {
  DatabaseSearchPeptide_DisplayManager::unlinkPeptidesWithThresholdOfType(thresholdText, type);
  // A threshold can unlink many peptides at once, so the quantity columns are reloaded as a whole
  // instead of cell by cell.
  reloadProteinQuantities();
}

}  // namespace tessivane
