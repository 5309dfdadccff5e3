// PeptideTable_DisplayManager - the peptide tables: rows, quantity columns, sort, actions, isotope
// distributions, archive.
#include "tessivane/displays/search/PeptideTable_DisplayManager.h"

#include <QtWidgets/QWidget>

#include <algorithm>
#include <iterator>

#include "foundations/ProcessServices.h"
#include "platform/archive/KeyedArchiver.h"
#include "platform/archive/KeyedUnarchiver.h"
#include "platform/core/Log.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/Chromatogram.h"
#include "stored/FragmentSpectrum.h"
#include "stored/PeptideID.h"
#include "stored/StoredObject.h"
#include "stored/groups/IonVolume.h"
#include "stored/identifications/ContainerIonVolumes.h"
#include "tessivane/displays/LogCategory.h"
#include "tessivane/displays/common/rules/QuantityColumnIdentifier.h"
#include "tessivane/displays/framework/DisplayPane.h"
#include "tessivane/displays/framework/PaneEnvironment.h"
#include "tessivane/displays/framework/PaneGridHost.h"
#include "tessivane/displays/framework/StoredObjectURI.h"
#include "tessivane/displays/search/PeptideRowSort.h"
#include "tessivane/displays/search/PeptideTable_Display.h"
#include "tessivane/ui/Alert.h"

namespace tessivane {
namespace {

// The selector of the protein group pane's cell action; its menu items send the shared one.
constexpr std::string_view displayQuantitativeChromatogramOwnSelector = "displayQuantitativeChromatogram:";

// Every selector listed here has a branch in performAction, and the two must stay in step:
// validateAction refuses whatever is missing from this list, and a listed selector without a
// branch would be enabled yet do nothing.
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

// These two need at least one row in the table. A selection is not asked for.
bool needsRows(std::string_view selector) {
  return selector == PeptideTable_DisplayManager::displayPeptideChromatogramSelector ||
         selector == PeptideTable_DisplayManager::displayMZChromatogramSelector;
}

}  // namespace

// quantityColumns_ receives *this while the manager is still under construction, so its
// constructor may keep the reference but cannot reach overrides of derived managers through it.
PeptideTable_DisplayManager::PeptideTable_DisplayManager(std::string nibName, std::string_view groupURIKey,
                                                         std::string_view autosaveName)
    : DisplayPane_DisplayManager(std::move(nibName)), groupURIKey_(groupURIKey), quantityColumns_(*this, autosaveName) {}

PeptideTable_DisplayManager::~PeptideTable_DisplayManager() {
  // The rows and the columns' closures go before the base lets go of the pane, whose table shows them.
  if (PeptideTable_Display* pane = peptideTableDisplay()) pane->detachTable();
}

// Null while no pane is loaded, and also when the loaded view is some other kind of pane; callers
// test the result before use.
PeptideTable_Display* PeptideTable_DisplayManager::peptideTableDisplay() const {
  return dynamic_cast<PeptideTable_Display*>(viewIfLoaded());
}

// ---- The group and its rows

StoredObject* PeptideTable_DisplayManager::representedGroup() const {
  return representedObject().storedObject.as<StoredObject>();
}

// The order matters. readRows asks representedGroup() for its peptides, so the group is set first.
// Resolved columns are dropped before the rows are read because readRows may sort by a quantity
// column, and would otherwise sort the new rows by a column resolved for the previous group.
// showsGroup() runs last, when the rows are in place. A null group is allowed and leaves the table
// empty.
void PeptideTable_DisplayManager::showGroup(StoredObject* group) {
  setRepresentedObject(RepresentedObject{.storedObject = group});
  quantityColumns_.forgetResolvedColumns();
  readRows();
  showsGroup();
}

void PeptideTable_DisplayManager::readRows() {
  std::vector<ManagedObjectHandle> handles;
  // Without a group the list stays empty, and setting it still clears the rows of the group shown
  // before.
  if (representedGroup() != nullptr)
    for (ManagedObject* peptide : peptidesOfGroup())
      if (!peptide->isDeleted()) handles.emplace_back(peptide);  // deleted but not yet saved
  rows_.setContent(std::move(handles));
  // Rows read anew take their place in the order shown: what it sorts by is read again for them.
  if (!rows_.sortDescriptors().empty()) {
    // Copies, not references: sortRows takes the key by reference and replaces the very
    // descriptors it would point into. Only the first descriptor is carried over, as sortRows sets
    // exactly one.
    const std::string key = rows_.sortDescriptors().front().key;
    const bool ascending = rows_.sortDescriptors().front().ascending;
    sortRows(key, ascending);
  }
}

// row counts in the order shown, after sorting, not in the order of the content. An index past the
// end gives null: with 3 rows, row 3 does. Table callbacks and the selection loops rely on this
// and test for null.
ManagedObject* PeptideTable_DisplayManager::rowObject(std::size_t row) const {
  if (row >= rows_.count()) return nullptr;
  return rows_.objectAtArrangedIndex(row).get();
}

// The host is told only when another pane is active, so repeated clicks in the active pane change
// nothing. A pane outside a grid host has no active state to set.
void PeptideTable_DisplayManager::mouseClickedInTable() {
  DisplayPane* pane = viewIfLoaded();
  PaneGridHost* host = pane != nullptr ? pane->gridHost() : nullptr;
  if (host != nullptr && host->activeView() != pane) host->setActiveView(pane);
}

// An empty informative text is left unset. The sheet is begun without a window, and nothing here
// depends on the answer.
void PeptideTable_DisplayManager::showWarning(const std::string& message, const std::string& informative) {
  auto* alert = new Alert();
  alert->setAlertStyle(Alert::Style::warning);
  alert->setMessageText(QString::fromStdString(message));
  if (!informative.empty()) alert->setInformativeText(QString::fromStdString(informative));
  alert->addButtonWithTitle(QStringLiteral("OK"));
  alert->beginSheetModalForWindow(nullptr, nullptr);
}

// A failed start is only logged. The caller gets no return value, so it must not assume that the
// operation is running or that completion will follow.
void PeptideTable_DisplayManager::startWithCompletion(const ProcessServices& services, const std::shared_ptr<Operation>& operation,
                                                      const std::shared_ptr<Operation>& completion) const {
  if (Expected<void> started = environment().startOperation(services, operation, completion); !started)
    logError(displaysLogCategory, "An operation of the peptide pane could not be started: " + started.error().description());
}

// Lets the isotope actions start operations through this manager's environment. The closure holds
// a bare this, so it may be called only while the manager lives.
PeptideIsotopeActions::Starter PeptideTable_DisplayManager::operationStarter() const {
  return [this](const ProcessServices& services, const std::shared_ptr<Operation>& operation,
                const std::shared_ptr<Operation>& completion) { startWithCompletion(services, operation, completion); };
}

// ---- Links to runs

Expected<bool> PeptideTable_DisplayManager::linkToChromatogram(Chromatogram* chromatogram, bool deletingCurrentQuantities,
                                                               bool keepRetentionTimesStatic) {
  // linkAnswer supplies the Error that the link call fills in and turns flag and error into one
  // Expected<bool>.
  return linkAnswer([&](Error* error) {
    return groupLinks().linkToChromatogram(chromatogram, deletingCurrentQuantities, keepRetentionTimesStatic, error);
  });
}

// ---- Peptide and m/z chromatograms

void PeptideTable_DisplayManager::displayPeptideChromatogram() { chromatograms_.displayPeptideChromatogram(); }

void PeptideTable_DisplayManager::displayMZChromatogram() { chromatograms_.displayMZChromatogram(); }

// ---- Actions

bool PeptideTable_DisplayManager::respondsToAction(std::string_view selector) const {
  return std::find(std::begin(tableSelectors), std::end(tableSelectors), selector) != std::end(tableSelectors);
}

// An unknown selector or a missing group disables everything first. For a group without peptides,
// the two chromatogram displays are then disabled while removing quantifications stays enabled;
// unlinking depends on the chromatogram group having chromatograms, not on the rows.
bool PeptideTable_DisplayManager::validateAction(std::string_view selector) const {
  if (!respondsToAction(selector) || representedGroup() == nullptr) return false;
  if (needsRows(selector)) return rows_.count() > 0;
  if (selector == unlinkFromChromatogramGroupSelector) return !chromatogramGroupChromatograms().empty();
  return true;
}

// Does not validate: callers are expected to have asked validateAction. An unknown selector falls
// through the chain without effect. The false passed for the quantity display is its withOption
// argument, which a menu command cannot supply.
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

void PeptideTable_DisplayManager::quantityCellClicked(const std::string& identifier, std::size_t row,
                                                      std::string_view selector, bool withOption) {
  // Recorded before anything else, since the calls below take their row and column from this
  // clicked cell and not from arguments. It is recorded even when the selector matches none of
  // them, so that a later menu command finds the right column.
  quantities_.setClickedCell(row, identifier);
  if (selector == displayQuantitativeChromatogramSelector) displayQuantityOfClickedCell(withOption, nullptr);
  else if (selector == excludeFromQuantityCalculationSelector) quantities_.setClickedQuantityAcceptable(false);
  else if (selector == includeInQuantityCalculationSelector) quantities_.setClickedQuantityAcceptable(true);
}

// ---- Quantity columns

ColumnDescriptor PeptideTable_DisplayManager::quantityColumnDescriptor(QuantityColumnSource source) {
  return makeQuantityColumnDescriptor(std::move(source));
}

// Without a group there are no quantities to remove, but the chromatogram's columns still go.
void PeptideTable_DisplayManager::removeIonTableColumnForChromatogram(Chromatogram* chromatogram) {
  if (chromatogram == nullptr) return;
  if (representedGroup() != nullptr) removeQuantitiesOfGroup(*chromatogram);
  removeColumnsOfChromatogram(chromatogram);
}

// Linked chromatograms are gathered before any is removed, so no removal happens during the walk
// over linkedChromatograms(). Duplicates are dropped so that each is removed once. With A, B, A
// linked and B, C about to be deleted, the list becomes A, B and only B loses its quantities and
// columns; C is not linked here and is passed over.
void PeptideTable_DisplayManager::dataLibraryObjectsWillBeDeleted(const std::vector<ManagedObject*>& objects) {
  if (representedGroup() == nullptr) return;
  std::vector<Chromatogram*> linked;
  for (Chromatogram* chromatogram : linkedChromatograms())
    if (std::find(linked.begin(), linked.end(), chromatogram) == linked.end()) linked.push_back(chromatogram);
  for (Chromatogram* chromatogram : linked)
    if (std::find(objects.begin(), objects.end(), chromatogram) != objects.end())
      removeIonTableColumnForChromatogram(chromatogram);
}

// ---- Cells

ManagedObjectContext* PeptideTable_DisplayManager::quantityContext() const {
  // Null without a group; the context is the group's own, so changes to quantities land where the
  // group lives.
  StoredObject* group = representedGroup();
  return group != nullptr ? group->managedObjectContext() : nullptr;
}

// Null has several causes that the caller cannot tell apart: the row is past the end, the column
// cannot be resolved, or the peptide has no volume in it. The column is not resolved at all when
// there is no peptide.
std::shared_ptr<IonVolume> PeptideTable_DisplayManager::ionVolumeInColumn(std::string_view identifier, std::size_t row) {
  const ManagedObject* peptide = rowObject(row);
  const ResolvedQuantityColumn* column = peptide != nullptr ? resolvedColumn(std::string(identifier)) : nullptr;
  return column != nullptr ? ionVolumeOfRow(*peptide, *column) : nullptr;
}

// Only rows that are PeptideID objects have a volume here; any other row object gives null, which
// the sort treats as a row without a value.
std::shared_ptr<IonVolume> PeptideTable_DisplayManager::ionVolumeOfRow(const ManagedObject& peptide,
                                                                       const ResolvedQuantityColumn& column) {
  const auto* identification = dynamic_cast<const PeptideID*>(&peptide);
  return identification != nullptr ? peptideIonVolumeInColumn(*identification, column) : nullptr;
}

bool PeptideTable_DisplayManager::rowCountsInColumn(const ManagedObject& peptide,
                                                    const ResolvedQuantityColumn& column) const {
  // Rows whose reference peptide lies outside a protein group come after rows without a value.
  const auto* identification = dynamic_cast<const PeptideID*>(&peptide);
  // A row that is not a PeptideID has no reference peptide to test, so it counts.
  return identification == nullptr || peptideCountsInColumn(*identification, column);
}

// Reads one value per row into a table keyed by object ID, then hands the table to the sort
// descriptor. For 1000 rows this means 1000 reads, where reading inside the comparisons would
// repeat the lookup of ion volumes many times over.
void PeptideTable_DisplayManager::sortRows(const std::string& key, bool ascending) {
  beginRedraw();
  // Each row's value is read once; the comparisons look them up.
  PeptideSortValues values;
  // The key alone decides the kind of sort: one that parses as a quantity column identifier sorts
  // by quantity, any other goes to sortValueOfRow. If a quantity column cannot be resolved, its
  // rows keep default values and do not fall back to the other kind.
  const bool quantityKey = parseQuantityColumnIdentifier(key).has_value();
  const ResolvedQuantityColumn* quantityColumn = quantityKey ? resolvedColumn(key) : nullptr;
  for (const ManagedObjectHandle& handle : rows_.content()) {
    const ManagedObject* peptide = handle.get();
    if (peptide == nullptr) continue;
    PeptideSortValue value;
    if (quantityKey) {
      if (quantityColumn != nullptr) {
        std::shared_ptr<IonVolume> volume = ionVolumeOfRow(*peptide, *quantityColumn);
        // A missing volume stays empty and does not become 0, so the sort can tell a row without a
        // value from one whose normalized value is 0.
        value.quantity.value = volume ? std::optional<double>(volume->normalizedValue()) : std::nullopt;
        value.quantity.hasReference = rowCountsInColumn(*peptide, *quantityColumn);
      }
    } else {
      SortValue read = sortValueOfRow(*peptide, key);
      value.number = read.number;
      value.text = std::move(read.text);
    }
    values.emplace(peptide->objectID(), std::move(value));
  }
  // The descriptor takes the values along, so the order reflects them as read just now. A quantity
  // that changes later affects the order only when sortRows runs again, as readRows makes it do.
  rows_.setSortDescriptors({peptideRowSort(key, ascending, quantityKey, std::move(values))});
}

// ---- Retention times

void PeptideTable_DisplayManager::resetMeasuredTimesAndMZ(ManagedObjectContext& context,
                                                          const std::vector<IonVolumeGroup*>& groups,
                                                          const std::vector<PeptideID*>& peptides,
                                                          std::string_view mzColumn) {
  // The volume groups go first, then the peptides' measured time and m/z return to zero; the
  // reload comes last so that the cells read the reset values. The caller names the m/z column,
  // while the retention time column is fixed.
  deleteIonVolumeGroups(context, groups);
  for (PeptideID* peptide : peptides) {
    peptide->setElutionTimeMeasured(0.0);
    peptide->setMzMeasured(0.0);
  }
  reloadRowsInColumns({retentionTimeColumn, mzColumn});
}

// ---- Isotope distributions

void PeptideTable_DisplayManager::showIsotopeDistributionWindowForPeptides() {
  ManagedObject* group = representedGroup();
  if (group == nullptr) return;
  std::vector<ManagedObject*> peptides;
  // No selection means all rows. With 5 rows and rows 1 and 3 selected, two peptides are passed;
  // with none selected, all five are, in the order shown.
  if (!rows_.selectionIndexes().empty()) {
    for (std::size_t row : rows_.selectionIndexes())
      if (ManagedObject* peptide = rowObject(row)) peptides.push_back(peptide);
  } else {
    for (std::size_t row = 0; row < rows_.count(); ++row)
      if (ManagedObject* peptide = rowObject(row)) peptides.push_back(peptide);
  }
  // The group's own chromatogram, then those of its chromatogram group, each once.
  std::vector<Chromatogram*> chromatograms;
  // For an own chromatogram A and a group holding B, A, C the result is A, B, C. The group's own
  // one stays first wherever the chromatogram group lists it.
  if (Chromatogram* own = groupChromatogram()) chromatograms.push_back(own);
  for (Chromatogram* member : chromatogramGroupChromatograms())
    if (std::find(chromatograms.begin(), chromatograms.end(), member) == chromatograms.end()) chromatograms.push_back(member);
  // Shares ownership with the manager but points at its IsotopeClusterDisplay part, so whoever
  // keeps the opener keeps the manager alive. The manager must itself be held by a shared_ptr, or
  // shared_from_this throws.
  const std::shared_ptr<IsotopeClusterDisplay> opener(shared_from_this(), static_cast<IsotopeClusterDisplay*>(this));
  PeptideIsotopeActions::showIsotopeDistributionWindow(*group, peptides, chromatograms, opener, viewIfLoaded(),
                                                       environment().windowServices, operationStarter());
}

void PeptideTable_DisplayManager::createMolecularMarkerGroupFrom(
    ManagedObject& search, bool searchGroup, std::function<void(const ManagedObjectID& groupID)> completion) {
  PeptideIsotopeActions::createMolecularMarkerGroup(search, searchGroup, viewIfLoaded(), environment().windowServices,
                                                    std::move(completion), operationStarter());
}

// A pane can be loaded without being in a window, and its window can be hidden; all three
// conditions must hold.
bool PeptideTable_DisplayManager::isShownInWindow() const {
  const DisplayPane* pane = viewIfLoaded();
  return pane != nullptr && pane->window() != nullptr && pane->window()->isVisible();
}

Expected<void> PeptideTable_DisplayManager::displayIsotopicDistribution(ManagedObject& ion,
                                                                       MolecularReferenceGroup* referenceGroup,
                                                                       Chromatogram& chromatogram) {
  const std::optional<PeptideIsotopeActions::PeptideIon> facts = isotopeIonOf(ion, chromatogram);
  // An ion from which no peptide facts can be read for this chromatogram is returned as an error;
  // no window is opened and no alert is shown from here.
  if (!facts) return unexpected(PeptideIsotopeActions::withoutPeptideError());
  return PeptideIsotopeActions::displayIsotopicDistribution(*this, *facts, referenceGroup, chromatogram);
}

// ---- Archive and pasteboard

void PeptideTable_DisplayManager::encodeState(KeyedArchiver& archiver) const {
  DisplayPane_DisplayManager::encodeState(archiver);
  // IDs are permanent from insert on, so an unsaved group is named as it will be found later.
  if (const StoredObject* group = representedGroup()) archiver.encodeUrl(groupURIKey_, Url{uriOfObject(*group)});
}

// Three outcomes differ. No key: the pane was saved without a group and opens empty, without a
// warning. A key that cannot be decoded: the error is returned and the pane keeps its present
// group. A URI that leads to no suitable group: a warning is logged, the pane is marked as not
// restorable and opens empty, yet the call succeeds.
Expected<void> PeptideTable_DisplayManager::decodeState(KeyedUnarchiver& unarchiver) {
  if (Expected<void> base = DisplayPane_DisplayManager::decodeState(unarchiver); !base) return base;
  StoredObject* group = nullptr;
  if (unarchiver.containsValueForKey(groupURIKey_)) {
    Expected<Url> uri = unarchiver.decodeUrl(groupURIKey_);
    if (!uri) return unexpected(uri.error());
    ManagedObject* object = environment().objectOfURI(uri->absoluteString);
    // An object that exists but is of the wrong kind for this pane is treated like one that was
    // not found.
    if (isRepresentableGroup(object)) group = dynamic_cast<StoredObject*>(object);
    if (group == nullptr) {
      logWarning(displaysLogCategory, "A peptide pane names the " + std::string(representedKind()) + " \"" +
                                          uri->absoluteString +
                                          "\", which this store does not hold; the pane was not restored.");
      setCouldNotBeRestored(true);
    }
  }
  showGroup(group);
  // Comes after showGroup, so that showing the restored group does not leave the pane marked as
  // changed.
  setHasChanges(false);
  return {};
}

// Uses the same key and URI form as encodeState but leaves out the base state. Without a group the
// archive holds no entry.
Data PeptideTable_DisplayManager::pasteboardData() const {
  KeyedArchiver archiver;
  if (const StoredObject* group = representedGroup()) archiver.encodeUrl(groupURIKey_, Url{uriOfObject(*group)});
  return archiver.encodedData();
}

// Only the pane's linkage type is served; any other type gets empty data.
Data PeptideTable_DisplayManager::pasteboardPropertyListForType(std::string_view type) const {
  return type == linkageType() ? pasteboardData() : Data{};
}

// The identifier doubles as the sort key, so it is what sortRows later passes to sortValueOfRow.
// The formatter is kept as a bare pointer and must outlive the column. Text and object value each
// call valueOf anew.
ColumnDescriptor PeptideTable_DisplayManager::numberColumn(std::string_view identifier, const char* title,
                                                           const NumberFormatter* formatter,
                                                           std::function<std::optional<double>(std::size_t)> valueOf) {
  return ColumnDescriptor{.identifier = std::string(identifier),
                          .title = QString::fromUtf8(title),
                          .value =
                              [valueOf, formatter](std::size_t row) {
                                const std::optional<double> value = valueOf(row);
                                // An absent value shows as an empty cell, not as 0.
                                return value ? QString::fromStdString(formatter->stringFromNumber(*value)) : QString();
                              },
                          .objectValue =
                              [valueOf](std::size_t row) {
                                const std::optional<double> value = valueOf(row);
                                return value ? CellValue::ofNumber(*value) : CellValue::nil();
                              },
                          .sortKey = std::string(identifier)};
}

// The returned closure runs for each menu request and reads the spectra of that row at that
// moment. It keeps this and a view of selector, so both the manager and the selector's characters
// must outlive it.
std::function<std::vector<CellMenuItem>(std::size_t)> PeptideTable_DisplayManager::fragmentSpectrumMenu(
    std::function<std::vector<FragmentSpectrum*>(std::size_t)> spectraOf, std::function<QString(std::size_t)> sequenceOf,
    std::function<void(std::size_t, FragmentSpectrum*)> open, std::string_view selector) {
  return [this, spectraOf = std::move(spectraOf), sequenceOf = std::move(sequenceOf), open = std::move(open),
          selector](std::size_t row) {
    std::vector<CellMenuItem> items;
    const std::vector<FragmentSpectrum*> spectra = spectraOf(row);
    // With no spectrum or a single one there is nothing to choose between, and the empty list
    // means no menu items; three spectra give three items.
    if (spectra.size() < 2) return items;
    // Every item reads the sequence; they differ in the spectrum they open.
    for (FragmentSpectrum* spectrum : spectra) {
      // A handle is kept in place of the bare pointer, so the spectrum is looked up when the item
      // is chosen, not when the menu is built. The enabled state, by contrast, is fixed while
      // building.
      ManagedObjectHandle shown(spectrum);
      items.push_back(CellMenuItem{.title = sequenceOf(row),
                                   .action = [open, row, shown] { open(row, shown.as<FragmentSpectrum>()); },
                                   .enabled = validateAction(selector)});
    }
    return items;
  };
}

}  // namespace tessivane
