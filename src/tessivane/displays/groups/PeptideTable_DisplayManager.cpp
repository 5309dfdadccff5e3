// PeptideTable_DisplayManager - the peptide tables of groups: rows, quantity columns, sort, archive.
#include "tessivane/displays/groups/PeptideTable_DisplayManager.h"

#include <algorithm>

#include "platform/archive/KeyedArchiver.h"
#include "platform/archive/KeyedUnarchiver.h"
#include "platform/core/Log.h"
#include "platform/settings/UserDefaults.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/text/LocaleNumberSymbols.h"
#include "stored/Chromatogram.h"
#include "stored/MolecularReferenceGroup.h"
#include "stored/ProteinGroup.h"
#include "stored/StoredObject.h"
#include "stored/groups/IonVolume.h"
#include "tessivane/displays/LogCategory.h"
#include "tessivane/displays/framework/PaneGridHost.h"
#include "tessivane/displays/framework/StoredObjectURI.h"
#include "tessivane/displays/groups/PeptideTable_Display.h"
#include "tessivane/displays/search/PeptideRowSort.h"
#include "tessivane/displays/search/rules/QuantityColumnIdentifier.h"
#include "tessivane/displays/search/rules/QuantityColumnPlacement.h"
#include "tessivane/displays/search/rules/QuantityColumnTitle.h"
#include "tessivane/displays/tables/RestorableTableView.h"

namespace tessivane {
// groupURIKey_ and autosaveName_ are kept as string views, so the text passed in must outlive the
// manager; string constants do. The decimal separator is read once here, so quantities keep that
// separator for the manager's whole life.
PeptideTable_DisplayManager::PeptideTable_DisplayManager(std::string nibName, std::string_view groupURIKey,
                                                         std::string_view autosaveName)
    : DisplayPane_DisplayManager(std::move(nibName)),
      groupURIKey_(groupURIKey),
      autosaveName_(autosaveName),
      quantityFormatter_(quantityValueFormatter(userDecimalSeparator())) {}

PeptideTable_DisplayManager::~PeptideTable_DisplayManager() {
  // The rows and the columns' closures go before the base lets go of the pane, whose table shows them.
  if (PeptideTable_Display* pane = peptideTableDisplay()) pane->detachTable();
}

// Asks for the view only if it is loaded and never causes it to be made. The result is nullptr
// before loading and also for a view of another class, and the column methods take that as their
// signal to do nothing.
PeptideTable_Display* PeptideTable_DisplayManager::peptideTableDisplay() const {
  return dynamic_cast<PeptideTable_Display*>(viewIfLoaded());
}

// ---- The group and its rows

StoredObject* PeptideTable_DisplayManager::representedGroup() const {
  return representedObject().storedObject.as<StoredObject>();
}

// The represented object is set first because readRows and showsGroup both read the group from it.
// The resolved columns are dropped before the rows are read, since each holds the ion volume group
// of the previous group and readRows may sort by one of them. A null group leaves an empty table.
void PeptideTable_DisplayManager::showGroup(StoredObject* group) {
  setRepresentedObject(RepresentedObject{.storedObject = group});
  resolvedColumns_.clear();
  readRows();
  showsGroup();
}

void PeptideTable_DisplayManager::readRows() {
  std::vector<ManagedObjectHandle> handles;
  if (representedGroup() != nullptr)
    for (ManagedObject* peptide : peptidesOfGroup())
      if (!peptide->isDeleted()) handles.emplace_back(peptide);  // deleted but not yet saved
  rows_.setContent(std::move(handles));
  // Rows read anew take their place in the order shown: what it sorts by is read again for them.
  if (!rows_.sortDescriptors().empty()) {
    // Key and direction are copied out, because sortRows replaces the very descriptors they come
    // from while it still uses the key.
    const std::string key = rows_.sortDescriptors().front().key;
    const bool ascending = rows_.sortDescriptors().front().ascending;
    sortRows(key, ascending);
  }
}

// The row counts in the order shown, not in the order the peptides were read. A row past the end
// gives nullptr, as does a handle whose peptide is gone, so callers need one null check for both.
ManagedObject* PeptideTable_DisplayManager::rowObject(std::size_t row) const {
  if (row >= rows_.count()) return nullptr;
  return rows_.objectAtArrangedIndex(row).get();
}

void PeptideTable_DisplayManager::mouseClickedInTable() {
  DisplayPane* pane = viewIfLoaded();
  PaneGridHost* host = pane != nullptr ? pane->gridHost() : nullptr;
  // The host is told only when another pane is active, so repeated clicks in the active pane do
  // not set it again.
  if (host != nullptr && host->activeView() != pane) host->setActiveView(pane);
}

// ---- Quantity columns

std::vector<std::string> PeptideTable_DisplayManager::columnIdentifiersInOrder() const {
  // Returns copies of the identifiers in the order the table shows them, so a caller may add or
  // remove columns while it walks the list.
  PeptideTable_Display* pane = peptideTableDisplay();
  if (pane == nullptr) return {};
  const RestorableTableView* table = pane->peptideTable();
  std::vector<std::string> identifiers;
  for (int position = 0; position < table->columnCountInOrder(); ++position)
    identifiers.push_back(table->columnIdentifierAt(position));
  return identifiers;
}

// Builds the identifiers of up to three columns: the plain one, one against the molecular
// reference group and one against the protein group. The shared placement rule then compares them
// with the columns present and says what to insert where. A chromatogram with a molecular
// reference but no protein group asks for two identifiers, and the third stays unset.
void PeptideTable_DisplayManager::addIonTableColumnForChromatogram(Chromatogram* chromatogram) {
  PeptideTable_Display* pane = peptideTableDisplay();
  if (chromatogram == nullptr || pane == nullptr) return;
  const std::string uri = uriOfObject(*chromatogram);
  MolecularReferenceGroup* molecular = chromatogram->molecularReferenceGroup();
  // Tables without protein reference columns leave this null, so no protein group identifier
  // enters the request.
  ProteinGroup* proteinGroup = hasProteinReferenceColumns() ? chromatogram->referenceProteinGroup() : nullptr;
  ChromatogramColumnRequest request{.plainIdentifier = quantityColumnIdentifier(uri)};
  if (molecular != nullptr) request.molecularReferenceIdentifier = quantityColumnIdentifier(uri, uriOfObject(*molecular));
  if (proteinGroup != nullptr) request.proteinGroupIdentifier = quantityColumnIdentifier(uri, uriOfObject(*proteinGroup));
  for (const ColumnInsertion& insertion : quantityColumnInsertions(columnIdentifiersInOrder(), request)) {
    const int position = static_cast<int>(insertion.position);
    // The identifier tells which column an insertion stands for. What matches neither of the first
    // two is the protein group column, whose group is then known to be set, as its identifier was
    // requested only in that case.
    if (insertion.identifier == request.plainIdentifier) addChromatogramIonTableColumnForChromatogram(chromatogram);
    else if (insertion.identifier == request.molecularReferenceIdentifier)
      addIonTableColumnForChromatogram(chromatogram, molecular, position);
    else addProteinReferenceColumn(chromatogram, proteinGroup, position);
  }
  RestorableTableView* table = pane->peptideTable();
  // The pane's own name is used only when the table has none yet.
  const std::string autosave = table->autosaveName().empty() ? std::string(autosaveName_) : table->autosaveName();
  table->setColumnAutosave(&UserDefaults::standard(), autosave);
  table->resizeTable();
  quantityColumnsLaidOut();
}

// The plain column has no reference URI, and its place is the fixed plainQuantityColumnPosition
// rather than one handed in by the caller.
bool PeptideTable_DisplayManager::addChromatogramIonTableColumnForChromatogram(Chromatogram* chromatogram) {
  if (chromatogram == nullptr) return false;
  const std::string title = quantityColumnTitle(chromatogram->chromatogramName(), QuantityReferenceKind::none);
  return addQuantityColumn(chromatogram, std::nullopt, title, QuantityReferenceKind::none,
                           static_cast<int>(plainQuantityColumnPosition));
}

// The group's URI goes into the identifier and its name only into the title, so two reference
// groups with equal names still get separate columns.
bool PeptideTable_DisplayManager::addIonTableColumnForChromatogram(Chromatogram* chromatogram,
                                                                 MolecularReferenceGroup* group, int position) {
  if (chromatogram == nullptr || group == nullptr) return false;
  const std::string title =
      quantityColumnTitle(chromatogram->chromatogramName(), QuantityReferenceKind::molecularReferenceGroup, group->name());
  return addQuantityColumn(chromatogram, uriOfObject(*group), title, QuantityReferenceKind::molecularReferenceGroup,
                           position);
}

bool PeptideTable_DisplayManager::addProteinReferenceColumn(Chromatogram* chromatogram, ProteinGroup* group,
                                                            int position) {
  if (chromatogram == nullptr || group == nullptr) return false;
  const std::string title =
      quantityColumnTitle(chromatogram->chromatogramName(), QuantityReferenceKind::proteinGroup, group->name());
  return addQuantityColumn(chromatogram, uriOfObject(*group), title, QuantityReferenceKind::proteinGroup, position);
}

// All three kinds of quantity column end here. The identifier is built from the chromatogram's URI
// and, if given, the reference's URI; it names the column in the table, keys the resolved column
// cache and serves as the sort key. The caller must have checked chromatogram, which is
// dereferenced without a test.
bool PeptideTable_DisplayManager::addQuantityColumn(Chromatogram* chromatogram,
                                                    const std::optional<std::string>& referenceURI,
                                                    const std::string& title, QuantityReferenceKind reference,
                                                    int position) {
  PeptideTable_Display* pane = peptideTableDisplay();
  if (pane == nullptr) return false;
  const std::string identifier = quantityColumnIdentifier(
      uriOfObject(*chromatogram), referenceURI ? std::optional<std::string_view>(*referenceURI) : std::nullopt);
  // The table model is asked, not the cache, because the cache fills only when a cell or a sort
  // needs the column. Adding the same chromatogram and reference twice thus leaves one column and
  // returns false the second time.
  if (pane->tableModel()->columnIndex(identifier) >= 0) return false;
  // The closures hold this and a copy of the identifier, and the formatter is a pointer to a
  // member. The column must therefore be gone before the manager is, which the destructor sees to
  // through detachTable.
  QuantityColumnSource source{
      .identifier = identifier,
      .title = QString::fromStdString(title),
      .plain = reference == QuantityReferenceKind::none,
      .volumeAt = [this, identifier](std::size_t row) { return ionVolumeInColumn(identifier, row); },
      .click =
          [this, identifier](std::size_t row, bool changing) {
            // Noted before the call, because quantityCellClicked is given the row but not the
            // column.
            clickedColumn_ = identifier;
            quantityCellClicked(row, displayQuantitativeChromatogramSelector, changing);
          },
      .menuChoice =
          [this, identifier](std::size_t row, std::string_view selector, bool withOption) {
            clickedColumn_ = identifier;
            quantityCellClicked(row, selector, withOption);
          },
      .validate = [this](std::string_view selector) { return validateAction(selector); },
      .formatter = &quantityFormatter_};
  // Copied now, since the source is moved into the descriptor on the next line and the title is
  // needed once more after that.
  const QString columnTitle = source.title;
  pane->insertColumn(quantityColumnDescriptor(std::move(source)), position);
  quantityColumnAdded(identifier, columnTitle, reference, position);
  return true;
}

ColumnDescriptor PeptideTable_DisplayManager::quantityColumnDescriptor(QuantityColumnSource source) {
  return makeQuantityColumnDescriptor(std::move(source));
}

// Without a represented group there are no quantities to delete, and only the columns go. The
// quantities are removed first, while the chromatogram's columns are still in place.
void PeptideTable_DisplayManager::removeIonTableColumnForChromatogram(Chromatogram* chromatogram) {
  if (chromatogram == nullptr) return;
  if (representedGroup() != nullptr) removeQuantitiesOfGroup(*chromatogram);
  removeColumnsOfChromatogram(chromatogram);
}

void PeptideTable_DisplayManager::removeColumnsOfChromatogram(Chromatogram* chromatogram) {
  if (chromatogram == nullptr) return;
  const std::string uri = uriOfObject(*chromatogram);
  // Done before the pane is looked up, so that no resolved column of this chromatogram stays
  // behind when the view is not loaded.
  std::erase_if(resolvedColumns_, [&uri](const auto& entry) { return isColumnOfChromatogram(entry.first, uri); });
  PeptideTable_Display* pane = peptideTableDisplay();
  if (pane == nullptr) return;
  // The loop walks a copied list, so removing a column does not shift the positions still to come.
  // The plain column and the reference columns all match by the chromatogram's URI.
  for (const std::string& identifier : columnIdentifiersInOrder())
    if (isColumnOfChromatogram(identifier, uri)) pane->removeColumn(identifier);
  quantityColumnsOfChromatogramRemoved(uri);
}

// Runs before the deletion, while the chromatograms can still give their URIs. Only chromatograms
// that are both linked to the group and among objects are handled; everything else in the list is
// passed over.
void PeptideTable_DisplayManager::dataLibraryObjectsWillBeDeleted(const std::vector<ManagedObject*>& objects) {
  if (representedGroup() == nullptr) return;
  std::vector<Chromatogram*> linked;
  // A chromatogram can be named twice, as the group's own and as a member of its chromatogram
  // group. Linked as A, B, A the list becomes A, B, so A's quantities are removed once. The list
  // is complete before the first removal, which may change the links.
  for (Chromatogram* chromatogram : linkedChromatograms())
    if (std::find(linked.begin(), linked.end(), chromatogram) == linked.end()) linked.push_back(chromatogram);
  for (Chromatogram* chromatogram : linked)
    if (std::find(objects.begin(), objects.end(), chromatogram) != objects.end())
      removeIonTableColumnForChromatogram(chromatogram);
}

// ---- Cells

const ResolvedQuantityColumn* PeptideTable_DisplayManager::resolvedColumn(const std::string& identifier) {
  StoredObject* group = representedGroup();
  ManagedObjectContext* context = group != nullptr ? group->managedObjectContext() : nullptr;
  if (context == nullptr) return nullptr;
  // A new entry starts at generation 0 while redrawGeneration_ starts at 1, so its first use
  // always resolves. With both at 5, the kept column is returned; after beginRedraw makes it 6,
  // the next cell resolves again and the other cells of that redraw reuse the result.
  CachedColumn& cached = resolvedColumns_[identifier];
  if (cached.generation != redrawGeneration_) {
    cached.column = resolveQuantityColumn(identifier, *context, nullptr);
    if (cached.column)
      if (Chromatogram* chromatogram = cached.column->chromatogramObject())
        cached.column->ionVolumeGroup = ionVolumeGroupOf(*chromatogram);
    // Set also when nothing was resolved, so a column whose chromatogram cannot be found is looked
    // up once per redraw and not once per cell.
    cached.generation = redrawGeneration_;
  }
  // Points into the map entry, so it holds only until the entry is erased or resolved again in a
  // later redraw. Callers use it at once and do not keep it.
  return cached.column ? &*cached.column : nullptr;
}

std::shared_ptr<IonVolume> PeptideTable_DisplayManager::ionVolumeInColumn(std::string_view identifier, std::size_t row) {
  // The peptide is checked first, so an empty row costs no column lookup.
  const ManagedObject* peptide = rowObject(row);
  const ResolvedQuantityColumn* column = peptide != nullptr ? resolvedColumn(std::string(identifier)) : nullptr;
  return column != nullptr ? ionVolumeOfRow(*peptide, *column) : nullptr;
}

// By default each row counts, so the hasReference flag separates no rows unless a subclass
// overrides this.
bool PeptideTable_DisplayManager::rowCountsInColumn(const ManagedObject& /*peptide*/,
                                                    const ResolvedQuantityColumn& /*column*/) const {
  return true;
}

void PeptideTable_DisplayManager::sortRows(const std::string& key, bool ascending) {
  // Starts a new generation, so the sort reads the quantities through a freshly resolved column
  // and not one kept from an earlier drawing.
  beginRedraw();
  // Each row's value is read once; the comparisons look them up.
  PeptideSortValues values;
  const bool quantityKey = parseQuantityColumnIdentifier(key).has_value();
  // If the key names a quantity column that cannot be resolved, every row keeps an empty sort
  // value; the key is not tried as an ordinary column.
  const ResolvedQuantityColumn* quantityColumn = quantityKey ? resolvedColumn(key) : nullptr;
  for (const ManagedObjectHandle& handle : rows_.content()) {
    const ManagedObject* peptide = handle.get();
    // A row whose peptide is gone has no object ID to file a value under, so the sort gets none
    // for it.
    if (peptide == nullptr) continue;
    PeptideSortValue value;
    if (quantityKey) {
      if (quantityColumn != nullptr) {
        std::shared_ptr<IonVolume> volume = ionVolumeOfRow(*peptide, *quantityColumn);
        // A missing ion volume stays nullopt and does not become 0, which keeps "not quantified"
        // apart from a measured zero.
        value.quantity.value = volume ? std::optional<double>(volume->normalizedValue()) : std::nullopt;
        value.quantity.hasReference = rowCountsInColumn(*peptide, *quantityColumn);
      }
    } else {
      SortValue read = sortValueOfRow(*peptide, key);
      value.number = read.number;
      value.text = std::move(read.text);
    }
    // Filed by object ID and not by row, because the rows change places while the values are in
    // use.
    values.emplace(peptide->objectID(), std::move(value));
  }
  rows_.setSortDescriptors({peptideRowSort(key, ascending, quantityKey, std::move(values))});
}

// ---- Archive and pasteboard

void PeptideTable_DisplayManager::encodeState(KeyedArchiver& archiver) const {
  DisplayPane_DisplayManager::encodeState(archiver);
  // IDs are permanent from insert on, so an unsaved group is named as it will be found later.
  if (const StoredObject* group = representedGroup()) archiver.encodeUrl(groupURIKey_, Url{uriOfObject(*group)});
}

// A failure in the base state or an unreadable URL is returned as an error. An archive without the
// key is no error and shows an empty pane. A URL whose object is not found or is of the wrong kind
// is logged and flagged, yet the call succeeds with an empty pane.
Expected<void> PeptideTable_DisplayManager::decodeState(KeyedUnarchiver& unarchiver) {
  if (Expected<void> base = DisplayPane_DisplayManager::decodeState(unarchiver); !base) return base;
  StoredObject* group = nullptr;
  if (unarchiver.containsValueForKey(groupURIKey_)) {
    Expected<Url> uri = unarchiver.decodeUrl(groupURIKey_);
    if (!uri) return unexpected(uri.error());
    ManagedObject* object = environment().objectOfURI(uri->absoluteString);
    if (isRepresentableGroup(object)) group = dynamic_cast<StoredObject*>(object);
    if (group == nullptr) {
      logWarning(displaysLogCategory, "A peptide pane names the group \"" + uri->absoluteString +
                                          "\", which this store does not hold; the pane was not restored.");
      setCouldNotBeRestored(true);
    }
  }
  showGroup(group);
  // Comes after showGroup, so that nothing done while restoring counts as a change by the user.
  setHasChanges(false);
  return {};
}

// Uses the same key as encodeState but skips the base state. With no group the archive is still
// made, only without that key.
Data PeptideTable_DisplayManager::pasteboardData() const {
  KeyedArchiver archiver;
  if (const StoredObject* group = representedGroup()) archiver.encodeUrl(groupURIKey_, Url{uriOfObject(*group)});
  return archiver.encodedData();
}

Data PeptideTable_DisplayManager::pasteboardPropertyListForType(std::string_view type) const {
  return type == linkageType() ? pasteboardData() : Data{};
}

// Text and object value both come from valueOf: the text goes through the formatter, while the
// object value keeps the unrounded number. A row with nullopt gives an empty string and nil, not
// 0. The identifier is copied, so the view passed in need not outlive the call.
ColumnDescriptor PeptideTable_DisplayManager::numberColumn(std::string_view identifier, const char* title,
                                                           const NumberFormatter* formatter,
                                                           std::function<std::optional<double>(std::size_t)> valueOf) {
  return ColumnDescriptor{.identifier = std::string(identifier),
                          .title = QString::fromUtf8(title),
                          .value =
                              [valueOf, formatter](std::size_t row) {
                                const std::optional<double> value = valueOf(row);
                                return value ? QString::fromStdString(formatter->stringFromNumber(*value)) : QString();
                              },
                          .objectValue =
                              [valueOf](std::size_t row) {
                                const std::optional<double> value = valueOf(row);
                                return value ? CellValue::ofNumber(*value) : CellValue::nil();
                              },
                          .sortKey = std::string(identifier)};
}

}  // namespace tessivane
