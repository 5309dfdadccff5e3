// IonGroup_DisplayManager - the ion group, its rows, the clipboard, the links and the charge states.
#include "tessivane/displays/ions/IonGroup_DisplayManager.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>

#include "foundations/ErrorDomains.h"
#include "foundations/ErrorSupport.h"
#include "foundations/ProcessServices.h"
#include "foundations/ProgressWindowOnMainThread.h"
#include "foundations/TerminationHold.h"
#include "operations/ions/ChargeStateDeterminationOperation.h"
#include "platform/archive/KeyedArchiver.h"
#include "platform/archive/KeyedUnarchiver.h"
#include "platform/core/Log.h"
#include "platform/core/ResultIntent.h"
#include "platform/ops/BlockOperation.h"
#include "platform/ops/MainQueue.h"
#include "platform/ops/OperationQueue.h"
#include "platform/progress/ProgressManager.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/Chromatogram.h"
#include "stored/ChromatogramGroup.h"
#include "stored/IonGroup.h"
#include "stored/IonVolumeGroup.h"
#include "stored/Peptide.h"
#include "stored/groups/IonVolume.h"
#include "stored/ions/ChromatographicNormIon.h"
#include "stored/ions/IonQuantification.h"
#include "tessivane/displays/ErrorCodes.h"
#include "tessivane/displays/LogCategory.h"
#include "tessivane/displays/common/PaneErrorAlert.h"
#include "tessivane/displays/common/TablePaneParts.h"
#include "tessivane/displays/common/rules/QuantityColumnIdentifier.h"
#include "tessivane/displays/framework/StoredObjectURI.h"
#include "tessivane/displays/graph/rules/ColumnValuesCoding.h"
#include "tessivane/displays/ions/IonGroup_Display.h"
#include "tessivane/displays/tables/RestorableTableView.h"
#include "tessivane/ui/Alert.h"
#include "tessivane/ui/PasteboardItems.h"
#include "tessivane/ui/PasteboardType.h"

namespace tessivane {
namespace {

constexpr std::string_view chargeStatesBeganReason = "Determining charge states";
constexpr std::string_view chargeStatesEndedReason = "Charge state determination finished";
constexpr std::string_view plainTextTypeName = "public.utf8-plain-text";

// QByteArray copies the bytes here, so the result stays valid after the Data it came from is gone.
// The clipboard closures below depend on this, since they keep the array after the copying method
// has returned.
QByteArray bytesOf(const Data& data) {
  return QByteArray(reinterpret_cast<const char*>(data.data()), static_cast<qsizetype>(data.size()));
}

// The size is passed on because a string_view need not end in a null byte, and a text that
// contains one would otherwise be cut short there.
QByteArray bytesOf(std::string_view text) { return QByteArray(text.data(), static_cast<qsizetype>(text.size())); }

}  // namespace

IonGroup_DisplayManager::IonGroup_DisplayManager(IonGroup* group)
    : DisplayPane_DisplayManager(std::string(ionGroupViewNib)),
      focusHandBack_([this] {
        // The pane is looked up at each call and not captured, because makeView creates it only
        // after this constructor has run. Until then both pointers of the target are null.
        IonGroup_Display* pane = ionGroupDisplay();
        return TableFocusHandBack::Target{.pane = pane, .table = pane != nullptr ? pane->ionTable() : nullptr};
      }) {
  // The change mark is cleared last, so that a manager just built on a group counts as unchanged
  // whatever setIonGroup did on the way.
  if (group != nullptr) setIonGroup(group);
  setHasChanges(false);
}

// The group's pointer back to its manager is cleared only if it still names this one. If another
// manager has taken the same group over in the meantime, its entry must stay.
IonGroup_DisplayManager::~IonGroup_DisplayManager() {
  quantities_.mzChromatograms().closeChooser();
  if (IonGroup* group = ionGroup(); group != nullptr && group->displayManager() == this) group->setDisplayManager(nullptr);
  // The rows and the columns' closures go before the base lets go of the pane, whose table shows them.
  if (IonGroup_Display* pane = ionGroupDisplay()) pane->detachTable();
}

// setView goes before awakeFromNib because ionGroupDisplay() finds the pane through
// viewIfLoaded(). A column method of this manager called while the pane sets itself up would
// otherwise see no pane and return without doing anything.
DisplayPane* IonGroup_DisplayManager::makeView() {
  auto* pane = new IonGroup_Display();
  setView(pane);
  pane->awakeFromNib(*this);
  return pane;
}

IonGroup* IonGroup_DisplayManager::ionGroup() const { return representedObject().storedObject.as<IonGroup>(); }

// Gives null as long as no view is loaded and never creates one. Each caller has to test for that,
// because the group can be set, edited and archived without a pane.
IonGroup_Display* IonGroup_DisplayManager::ionGroupDisplay() const { return dynamic_cast<IonGroup_Display*>(viewIfLoaded()); }

// The order matters: the former group lets go of this manager and its columns leave the table
// while it is still the represented object, and readRows comes after setRepresentedObject because
// it reads the group from there. A null group is allowed and leaves an empty table.
void IonGroup_DisplayManager::setIonGroup(IonGroup* group) {
  IonGroup* former = ionGroup();
  if (former != nullptr) {
    if (former->displayManager() == this) former->setDisplayManager(nullptr);
    removeDynamicColumns();
  }
  setRepresentedObject(RepresentedObject{.storedObject = group});
  if (group != nullptr) group->setDisplayManager(this);
  readRows();
  invalidateState();
}

void IonGroup_DisplayManager::removeDynamicColumns() {
  IonGroup_Display* pane = ionGroupDisplay();
  if (pane == nullptr) return;
  // The loop runs over a list of identifiers made beforehand, so taking a column out does not
  // shift the positions still to be visited. The fixed columns stay, because they are neither the
  // charge state column nor parse as quantity columns.
  for (const std::string& identifier : columnIdentifiersInOrder())
    if (identifier == ionChargeStateColumn || parseQuantityColumnIdentifier(identifier)) pane->removeColumn(identifier);
}

// Reads the group's ions again and keeps the selection by ion and not by row number, since rows
// move when ions come or go. With rows 1 and 3 selected and the ion of row 0 removed, the same two
// ions are found at rows 0 and 2 if the order is otherwise unchanged. Ions are compared by
// pointer, so an ion that comes back as a new object is no longer selected.
void IonGroup_DisplayManager::readRows() {
  std::vector<std::shared_ptr<ChromatographicIon>> selected;
  for (std::size_t row : rows_.selectionIndexes()) selected.push_back(ionAtRow(row));
  IonGroup* group = ionGroup();
  std::vector<std::shared_ptr<ChromatographicIon>> ions;
  // A deleted group is treated like no group: its ions are not asked for and the table becomes
  // empty.
  if (group != nullptr && !group->isDeleted()) ions = group->ionSet();
  rows_.setContent(std::move(ions));
  Rows::IndexSet kept;
  for (std::size_t row = 0; row < rows_.count(); ++row)
    if (std::find(selected.begin(), selected.end(), rows_.objectAtArrangedIndex(row)) != selected.end()) kept.insert(row);
  if (!kept.empty()) rows_.setSelectionIndexes(std::move(kept));
}

std::shared_ptr<ChromatographicIon> IonGroup_DisplayManager::ionAtRow(std::size_t row) const {
  // A row past the end gives null and no error. With three rows, row 3 is already outside. The
  // column closures rely on this when the table asks for a row that has just gone.
  return row < rows_.count() ? rows_.objectAtArrangedIndex(row) : nullptr;
}

// ---- Columns

std::vector<std::string> IonGroup_DisplayManager::columnIdentifiersInOrder() const {
  IonGroup_Display* pane = ionGroupDisplay();
  if (pane == nullptr) return {};
  const RestorableTableView* table = pane->ionTable();
  std::vector<std::string> identifiers;
  for (int position = 0; position < table->columnCountInOrder(); ++position)
    identifiers.push_back(table->columnIdentifierAt(position));
  return identifiers;
}

std::vector<ColumnDescriptor> IonGroup_DisplayManager::fixedColumns() {
  // Builds the descriptor of one number column from a reader and a writer. The closures keep the
  // manager and look the ion up by row at each call, so they follow sorting and new content
  // without being rebuilt. They must not be called after the manager is gone, which is why the
  // destructor detaches the table.
  const auto number = [this](std::string_view identifier, const char* title, auto read, auto write, int fractionDigits) {
    return ColumnDescriptor{
        .identifier = std::string(identifier),
        .title = QString::fromUtf8(title),
        .value =
            [this, read, fractionDigits](std::size_t row) {
              const std::shared_ptr<ChromatographicIon> ion = ionAtRow(row);
              // The text is rounded for display only: with four digits 500.27 is shown as
              // 500.2700, while objectValue hands on the stored number in full.
              return ion != nullptr ? QString::number(read(*ion), 'f', fractionDigits) : QString();
            },
        .objectValue =
            [this, read](std::size_t row) {
              const std::shared_ptr<ChromatographicIon> ion = ionAtRow(row);
              return ion != nullptr ? CellValue::ofNumber(read(*ion)) : CellValue::nil();
            },
        // Typed into the cell (a row added empty is filled so); a text that is no number leaves
        // the value as it was.
        .setValue =
            [this, write](std::size_t row, const QString& text) {
              bool isNumber = false;
              const double value = text.trimmed().toDouble(&isNumber);
              const std::shared_ptr<ChromatographicIon> ion = ionAtRow(row);
              if (ion == nullptr || !isNumber || !std::isfinite(value)) return;
              write(*ion, value);
              ionsEditedInPlace();
            },
        .sortKey = std::string(identifier)};
  };
  std::vector<ColumnDescriptor> columns;
  columns.push_back(number(
      ionMzColumn, "m/z", [](const ChromatographicIon& ion) { return ion.mz(); },
      [](ChromatographicIon& ion, double value) { ion.setMz(value); }, 4));
  columns.push_back(number(
      ionRetentionTimeColumn, "Retention Time", [](const ChromatographicIon& ion) { return ion.retentionTime(); },
      [](ChromatographicIon& ion, double value) { ion.setRetentionTime(value); }, 2));
  columns.push_back(ColumnDescriptor{.identifier = std::string(ionSequenceColumn),
                                     .title = QStringLiteral("Sequence"),
                                     .value =
                                         [this](std::size_t row) {
                                           const std::shared_ptr<ChromatographicIon> ion = ionAtRow(row);
                                           IonGroup* group = ionGroup();
                                           // The peptide is looked up through the context of the
                                           // group, so without a group there is no sequence to
                                           // show. An ion without a peptide and a peptide without
                                           // a sequence both give an empty cell.
                                           Peptide* peptide = ion != nullptr && group != nullptr
                                                                  ? ion->peptideIn(*group->managedObjectContext())
                                                                  : nullptr;
                                           return peptide != nullptr ? QString::fromStdString(peptide->sequence().value_or(""))
                                                                     : QString();
                                         },
                                     .sortKey = std::string(ionSequenceColumn)});
  return columns;
}

void IonGroup_DisplayManager::sortRows(const std::string& key, bool ascending) {
  // The run behind a quantity column is resolved once, before the sort, and not again for each
  // ion. For any other key it stays null, and the reader below then answers from the ion itself or
  // gives no value.
  Chromatogram* run = parseQuantityColumnIdentifier(key) ? quantities_.chromatogramOfColumn(key) : nullptr;
  // An ion without a quantity comes before one with a quantity, so after it when sorted descending.
  rows_.setSortDescriptors({TablePaneParts::storedValueSort(
      rows_, key, ascending, [&key, run](const std::shared_ptr<ChromatographicIon>& ion) -> std::optional<double> {
        if (key == ionMzColumn) return ion->mz();
        if (key == ionRetentionTimeColumn) return ion->retentionTime();
        if (key == ionChargeStateColumn) return static_cast<double>(ion->chargeState());
        if (run != nullptr)
          if (const std::shared_ptr<IonVolume> volume = ion->ionVolumeFor(run)) return volume->normalizedValue();
        return std::nullopt;
      })});
}

bool IonGroup_DisplayManager::addIonTableColumnForChromatogram(Chromatogram* chromatogram) {
  return quantities_.addColumnForChromatogram(chromatogram);
}

void IonGroup_DisplayManager::removeIonTableColumnForChromatogram(Chromatogram* chromatogram) {
  quantities_.removeColumnForChromatogram(chromatogram);
}

// A missing run and a run without a name are told apart: the first passes nullopt to the title,
// the second an empty string. The count comes from the group and not from the rows, so the title
// is right only if it is shown again after the group has changed.
std::string IonGroup_DisplayManager::titleOfContent() const {
  IonGroup* group = ionGroup();
  if (group == nullptr) return {};
  Chromatogram* run = group->chromatogram();
  return ionGroupPaneTitle(group->kindOfObject(), static_cast<std::int64_t>(group->ionSet().size()),
                           run != nullptr ? std::optional<std::string>(run->chromatogramName().value_or(std::string()))
                                          : std::nullopt);
}

bool IonGroup_DisplayManager::hasMSMSChromatogramMenu() const {
  IonGroup* group = ionGroup();
  Chromatogram* run = group != nullptr ? group->chromatogram() : nullptr;
  // A run whose fragmentation flag was never set counts as one without parallel fragmentation.
  return run != nullptr && run->parallelFragmentation().value_or(false);
}

std::string IonGroup_DisplayManager::kindOfObject() const {
  IonGroup* group = ionGroup();
  return group != nullptr ? group->kindOfObject() : std::string();
}

std::string IonGroup_DisplayManager::objectName() const {
  IonGroup* group = ionGroup();
  return group != nullptr ? group->objectName() : std::string();
}

// Only the m/z chromatogram command has a condition here: a group with its own run and at least
// one row. A run that is reached only through the chromatogram group is not enough. Every other
// selector is accepted.
bool IonGroup_DisplayManager::validateMenuItem(std::string_view selector) const {
  if (selector == displayMZChromatogramSelector) {
    IonGroup* group = ionGroup();
    return group != nullptr && group->chromatogram() != nullptr && rows_.count() > 0;
  }
  return true;
}

// The group's own run comes first, then the members of its chromatogram group, each run once. With
// the own run B and the members A, B and C the result is B, A, C. The list is a copy, so callers
// can remove columns or links while they go through it.
std::vector<Chromatogram*> IonGroup_DisplayManager::linkedChromatograms() const {
  std::vector<Chromatogram*> runs;
  IonGroup* group = ionGroup();
  if (group == nullptr) return runs;
  if (Chromatogram* run = group->chromatogram()) runs.push_back(run);
  if (ChromatogramGroup* members = group->chromatogramGroup())
    for (Chromatogram* run : members->chromatograms())
      if (std::find(runs.begin(), runs.end(), run) == runs.end()) runs.push_back(run);
  return runs;
}

// ---- The clipboard

void IonGroup_DisplayManager::copyObjectsAtArrangedObjectIndexes(const std::set<std::size_t>& indexes) {
  // Each ion becomes one clipboard item that offers the same ion in several types. A type the ion
  // has no data for is left out, and so is an ion that has none at all.
  std::vector<PasteboardItems::PromisedItem> items;
  for (std::size_t row : indexes) {
    std::shared_ptr<ChromatographicIon> ion = ionAtRow(row);
    if (ion == nullptr) continue;
    PasteboardItems::PromisedItem item;
    for (std::string_view type : ChromatographicIon::writableTypesForPasteboard(ChromatographicIon::generalPasteboardName)) {
      const std::optional<Data> data = ion->pasteboardPropertyListForType(type);
      if (!data) continue;
      // The bytes are made now and the closure only hands them out. What is pasted later is
      // therefore the ion as it was when copied, even if it has been edited or removed since.
      const QByteArray bytes = bytesOf(*data);
      item.emplace_back(pasteboardType(type), [bytes] { return bytes; });
    }
    if (!item.empty()) items.push_back(std::move(item));
  }
  // With nothing to offer, the clipboard keeps what it held before.
  if (items.empty()) return;
  // The clipboard takes ownership of the mime data, hence the release().
  QGuiApplication::clipboard()->setMimeData(PasteboardItems::promisedMimeData(std::move(items)).release());
}

// Each column becomes one clipboard item with one value for every row of the table, whatever rows
// are selected. A missing quantity is written as 0 and not skipped, because a paste assigns values
// by position: with no quantity in the second of three rows, the list still has three entries and
// the third stays with its own row.
void IonGroup_DisplayManager::copyArrangedObjectValuesAtColumns(const std::vector<std::string>& columnsInTableOrder) {
  if (columnsInTableOrder.empty()) return;
  std::vector<PasteboardItems::PromisedItem> items;
  for (const std::string& column : columnsInTableOrder) {
    std::vector<double> values;
    values.reserve(rows_.count());
    for (std::size_t row = 0; row < rows_.count(); ++row) {
      const ChromatographicIon& ion = *rows_.objectAtArrangedIndex(row);
      if (column == ionMzColumn) values.push_back(ion.mz());
      else if (column == ionRetentionTimeColumn) values.push_back(ion.retentionTime());
      else if (column == ionNormQuantityColumn) {
        const auto* normIon = dynamic_cast<const ChromatographicNormIon*>(&ion);
        values.push_back(normIon != nullptr ? normIon->normQuantity() : 0.0);
      } else if (parseQuantityColumnIdentifier(column)) {
        const std::shared_ptr<IonVolume> volume = quantities_.ionVolumeInColumn(column, row);
        values.push_back(volume != nullptr ? copiedQuantity(*volume) : 0.0);
      } else values.push_back(0.0);
    }
    // Both forms carry the same values: the archive is offered under the column type, the text as
    // plain text for programs that do not know that type.
    const QByteArray archive = bytesOf(columnValuesArchive(values));
    const QByteArray text = bytesOf(columnValuesText(values));
    items.push_back({{pasteboardType(columnValuesPasteboardName), [archive] { return archive; }},
                     {pasteboardType(plainTextTypeName), [text] { return text; }}});
  }
  QGuiApplication::clipboard()->setMimeData(PasteboardItems::promisedMimeData(std::move(items)).release());
}

// The blocks that run after a link ask this before they touch the table. After a cancelled
// quantification they add no columns and do not read the rows again.
bool IonGroup_DisplayManager::showsQuantitiesOf(const IonQuantification& finished) const { return !finished.isCancelled(); }

// This is the same normalized value by which sortRows orders a quantity column, so copied numbers
// follow the order of the sorted rows.
double IonGroup_DisplayManager::copiedQuantity(const IonVolume& volume) const { return volume.normalizedValue(); }

void IonGroup_DisplayManager::replaceArrangedObjectValuesAtColumns(
    const std::vector<std::string>& columnsInTableOrder, const std::vector<std::optional<std::vector<double>>>& items) {
  IonGroup* group = ionGroup();
  if (group == nullptr || columnsInTableOrder.empty() || items.empty()) return;
  bool changed = false;
  // The plan pairs each target column with the index of a pasted item. An item without values is
  // passed over, and its column keeps what it has.
  for (const IonColumnPaste& paste : ionColumnPastePlan(columnsInTableOrder, items.size())) {
    const std::optional<std::vector<double>>& values = items[paste.item];
    if (!values) continue;
    // The shorter side decides: five values pasted into three rows fill the three rows and the
    // last two values are dropped, while two values leave the third row as it was. A paste into
    // columns never adds ions.
    const std::size_t count = std::min(values->size(), rows_.count());
    for (std::size_t row = 0; row < count; ++row) {
      ChromatographicIon& ion = *rows_.objectAtArrangedIndex(row);
      if (paste.key == ionMzColumn) ion.setMz((*values)[row]);
      else if (paste.key == ionRetentionTimeColumn) ion.setRetentionTime((*values)[row]);
      else if (auto* normIon = dynamic_cast<ChromatographicNormIon*>(&ion)) normIon->setNormQuantity((*values)[row]);
    }
    changed = changed || count > 0;
  }
  // The group and the table are told once, after all columns are written, so that no reload
  // happens between one value and the next.
  if (changed) ionsEditedInPlace();
}

// To be called after writing directly into ions of the group: it tells the group of the change and
// makes the table ask for its cells again. The rows are not read again, because the set of ions is
// the same.
void IonGroup_DisplayManager::ionsEditedInPlace() {
  if (IonGroup* group = ionGroup()) group->ionsDidChangeInPlace();
  if (IonGroup_Display* pane = ionGroupDisplay(); pane != nullptr && pane->tableModel() != nullptr)
    pane->tableModel()->reloadData();
}

// Turns text lines into ions, adds them in one call and returns how many were taken. A refused
// line does not stop the others. Without a group nothing is parsed and the result is 0.
std::size_t IonGroup_DisplayManager::addIonsFromTextLines(const std::vector<std::string>& lines) {
  IonGroup* group = ionGroup();
  if (group == nullptr) return 0;
  ChromatographicIonSet ions;
  std::size_t refused = 0;
  for (const std::string& line : lines) {
    const Data bytes(line.begin(), line.end());
    std::shared_ptr<ChromatographicIon> ion = pastedIon(bytes, ChromatographicIon::stringType);
    // A line that names no m/z (a header, words, other characters than ASCII) is no ion.
    const std::size_t tab = line.find('\t');
    // Without a tab, find gives npos and substr returns the whole line, so a line that holds only
    // an m/z is tested like one with more fields.
    const std::string first = line.substr(0, tab);
    // Only the first field has to contain a digit: a line with a name, a tab and 12 is refused
    // although a number follows. The null test must stay first, because mzValue is read through
    // the pointer. The cast is needed where char is signed, since bytes above 0x7F would be
    // negative there and pass the comparison unnoticed.
    if (ion == nullptr || first.find_first_of("0123456789") == std::string::npos || ion->mzValue() == 0.0 ||
        std::any_of(line.begin(), line.end(), [](char c) { return static_cast<unsigned char>(c) > 0x7F; })) {
      ++refused;
      continue;
    }
    ions.push_back(std::move(ion));
  }
  if (refused > 0)
    logWarning(displaysLogCategory, std::to_string(refused) + " pasted lines name no m/z value and were not taken as ions.");
  if (!ions.empty()) group->addIons(ions);
  group->refreshMembersCount();
  readRows();
  if (IonGroup_Display* pane = ionGroupDisplay()) pane->displayTitleOfContent();
  return ions.size();
}

void IonGroup_DisplayManager::removeObjectsAtArrangedObjectIndexes(const std::set<std::size_t>& indexes) {
  IonGroup* group = ionGroup();
  if (group == nullptr) return;
  ChromatographicIonSet ions;
  // The ions are collected before anything is removed, because the row numbers hold only for the
  // present arrangement. Indexes outside the table are dropped, and if none is left the group is
  // not touched.
  for (std::size_t row : indexes)
    if (std::shared_ptr<ChromatographicIon> ion = ionAtRow(row)) ions.push_back(std::move(ion));
  if (ions.empty()) return;
  group->removeIons(ions);
  group->refreshMembersCount();
  readRows();
  if (IonGroup_Display* pane = ionGroupDisplay()) pane->displayTitleOfContent();
}

// A value of 0 means not given: the ion then keeps what makeIon put there. The values are set
// before addIon, so the group receives the ion already filled in. Returns null without a group,
// else the ion just added.
std::shared_ptr<ChromatographicIon> IonGroup_DisplayManager::addIonWithMzAndTime(double mz, double time) {
  IonGroup* group = ionGroup();
  if (group == nullptr) return nullptr;
  std::shared_ptr<ChromatographicIon> ion = makeIon();
  if (mz != 0.0) ion->setMz(mz);
  if (time != 0.0) ion->setRetentionTime(time);
  // Count, rows and title follow the change in this order, as they do after a paste and a removal.
  // The title comes last and takes its number of ions from the group.
  group->addIon(ion);
  group->refreshMembersCount();
  readRows();
  if (IonGroup_Display* pane = ionGroupDisplay()) pane->displayTitleOfContent();
  return ion;
}

// ---- Charge states

void IonGroup_DisplayManager::start(const ProcessServices& services, const std::shared_ptr<Operation>& operation,
                                    const std::shared_ptr<Operation>& completion) const {
  // A failure to start is logged and goes no further: the method returns nothing, so its caller
  // cannot tell.
  if (Expected<void> started = environment().startOperation(services, operation, completion); !started)
    logError(displaysLogCategory, "An operation of the ion group pane could not be started: " + started.error().description());
}

void IonGroup_DisplayManager::presentError(const Error& error) {
  presentPaneError(error, viewIfLoaded());
}

void IonGroup_DisplayManager::determineChargeStatesFromChromatogram(Chromatogram* chromatogram) {
  IonGroup* group = ionGroup();
  if (group == nullptr || chromatogram == nullptr) return;
  ManagedObjectContext& context = *group->managedObjectContext();
  // The store is saved first because the operation is given only object IDs and works in a context
  // of its own, where unsaved edits of this context are not visible. If saving fails the user is
  // told and nothing is started.
  if (Expected<void> saved = context.save(); !saved) {
    logError(displaysLogCategory, std::string(chargeStatePresaveMessage) + " Reason: " + saved.error().description());
    presentError(customErrorWithDomainCodeErrorMessage(saved.error(), std::string(tessivaneErrorDomain),
                                                       chargeStateErrorCode, std::string(chargeStatePresaveMessage)));
    return;
  }
  const std::optional<ProcessServices> services = ProcessServices::of(context);
  if (!services) {
    logError(displaysLogCategory, "Charge states cannot be determined: the program's services are not available.");
    return;
  }
  quantities_.addIonTableColumnForChargeStateFromChromatogram(chromatogram);
  std::shared_ptr<ProgressManager> progress = makeProgressWindowManagerOnMainThread(*services);
  progress->setMessageText(std::string(chargeStateProgressMessage));
  // IDs are passed instead of the objects, since a managed object belongs to its context and the
  // operation uses a different one.
  auto operation = std::make_shared<ChargeStateDeterminationOperation>(
      *services, ChargeStateDeterminationRequest{.chromatogramID = chromatogram->objectID(),
                                                 .ionGroupID = group->objectID(),
                                                 .progressManager = progress});
  // The completion block shares this hold, which keeps it alive after this method has returned and
  // until the block resets it. The block is mutable for that reset.
  auto hold = std::make_shared<TerminationHold>(services->delegate(), chargeStatesBeganReason, chargeStatesEndedReason);
  // The pane may be closed or the group deleted while the operation runs, so the block keeps a
  // QPointer, a handle and a weak pointer and tests them when it runs. None of them keeps its
  // object alive.
  QPointer<IonGroup_DisplayManager> self(this);
  ManagedObjectHandle shown(group);
  std::weak_ptr<ChargeStateDeterminationOperation> ran(operation);
  auto completion = std::make_shared<BlockOperation>([self, shown, ran, hold]() mutable {
    const std::shared_ptr<ChargeStateDeterminationOperation> done = ran.lock();
    // The pane may show another group by now, and the result of the former one must not be
    // reported there. The hold is released in either case, because the reset stands outside this
    // condition.
    if (done != nullptr && self != nullptr && self->ionGroup() == shown.get())
      self->finishChargeStateDetermination(*done, done->numberOfDeterminedChargeStates());
    hold.reset();
  });
  start(*services, operation, completion);
}

// Ends a run in one of three ways. One error is shown under the general message, several are
// joined into a summary, and both end the method before the rows are read. Otherwise the rows are
// read again and a report is shown. A cancelled run takes this last way too, without its errors
// being looked at and without a save.
void IonGroup_DisplayManager::finishChargeStateDetermination(const Operation& operation, std::uint64_t determined) {
  IonGroup* group = ionGroup();
  if (group == nullptr) return;
  if (!operation.isCancelled()) {
    const std::vector<Error> errors = operation.errors();
    if (errors.size() == 1) {
      presentError(customErrorWithDomainCodeErrorMessage(errors.front(), std::string(tessivaneErrorDomain),
                                                         chargeStateErrorCode, std::string(chargeStateOneErrorMessage)));
      return;
    }
    if (errors.size() > 1) {
      if (std::optional<Error> summary =
              customErrorFromErrorsCodeErrorMessage(errors, chargeStateErrorCode, std::string(chargeStateErrorsMessage)))
        presentError(*summary);
      return;
    }
    // A failed save is shown but does not end the method: the rows are still read again and the
    // report still follows.
    if (Expected<void> saved = group->managedObjectContext()->save(); !saved)
      presentError(customErrorWithDomainCodeErrorMessage(saved.error(), std::string(tessivaneErrorDomain),
                                                         chargeStateErrorCode, std::string(chargeStateNotSavedMessage)));
  }
  // The operation stored the charges in its own context: the rows are read again from the merge.
  readRows();
  if (IonGroup_Display* pane = ionGroupDisplay(); pane != nullptr && pane->tableModel() != nullptr)
    pane->tableModel()->reloadData();
  const ChargeStateReport report = chargeStateReport(operation.isCancelled(), determined, group->ionSet().size());
  auto* alert = new Alert();
  alert->setAlertStyle(Alert::Style::informational);
  alert->setMessageText(QString::fromStdString(report.title));
  if (!report.informative.empty()) alert->setInformativeText(QString::fromStdString(report.informative));
  alert->addButtonWithTitle(QStringLiteral("OK"));
  alert->beginSheetModalForWindow(viewIfLoaded(), nullptr);
}

// ---- Links

bool IonGroup_DisplayManager::linkToChromatogram(Chromatogram* chromatogram, bool deletingCurrentQuantities) {
  // True means that the quantification was started, not that it has finished; the columns change
  // later, in the block below. An error is shown here, while a null operation returns false with
  // no message from this method.
  IonGroup* group = ionGroup();
  if (group == nullptr || chromatogram == nullptr || chromatogram->managedObjectContext() == nullptr) return false;
  // The former run has to be noted before the link is made, because afterwards the group names the
  // new one. It is kept as a handle, since the run may be deleted before the block uses it.
  ManagedObjectHandle previous(group->chromatogram());
  Expected<std::shared_ptr<IonQuantification>> started = group->linkToChromatogram(chromatogram, deletingCurrentQuantities);
  if (!started) {
    presentError(started.error());
    return false;
  }
  if (*started == nullptr) return false;
  std::weak_ptr<IonQuantification> operation = *started;
  QPointer<IonGroup_DisplayManager> self(this);
  ManagedObjectHandle linked(chromatogram);
  auto columns = std::make_shared<BlockOperation>([self, operation, linked, previous] {
    const std::shared_ptr<IonQuantification> finished = operation.lock();
    // An operation that no longer exists counts as finished, so the columns are still brought up
    // to date. Only one that is still there and was cancelled holds them back.
    if (self == nullptr || (finished != nullptr && !self->showsQuantitiesOf(*finished))) return;
    // Fetched again: either run may have gone while the ions were quantified.
    auto* now = linked.as<Chromatogram>();
    if (IonGroup_Display* pane = self->ionGroupDisplay()) pane->displayTitleOfContent();
    auto* before = previous.as<Chromatogram>();
    // Linking again to the same run keeps its column; only the column of a different former run is
    // taken out.
    if (before != nullptr && before != now) self->removeIonTableColumnForChromatogram(before);
    self->addIonTableColumnForChromatogram(now);
    self->readRows();
    if (now != nullptr) self->ionsQuantified({now});
  });
  // The dependency is set before the block is queued, otherwise the block could run before the
  // quantities exist. It goes to the main queue because it changes the table.
  ignoreResult(columns->addDependency(*started), "a new operation takes dependencies");
  ignoreResult(environment().mainThreadQueue().addOperation(std::move(columns)), "the main queue refuses operations only while the process ends");
  return true;
}

bool IonGroup_DisplayManager::linkToChromatogramGroup(ChromatogramGroup* chromatograms, bool deletingCurrentQuantities) {
  IonGroup* group = ionGroup();
  if (group == nullptr || chromatograms == nullptr || chromatograms->managedObjectContext() == nullptr) return false;
  // The runs of the former chromatogram group are noted before the link replaces it. If quantities
  // are to be deleted, their columns go at once and those of the new members come when the
  // quantification ends: from A and B to B and C, first A and B are removed, then B and C are
  // added.
  std::vector<ManagedObjectHandle> former;
  if (ChromatogramGroup* current = group->chromatogramGroup())
    for (Chromatogram* run : current->chromatograms()) former.emplace_back(run);
  Expected<std::shared_ptr<IonQuantification>> started = group->linkToChromatogramGroup(chromatograms, deletingCurrentQuantities);
  if (!started) {
    presentError(started.error());
    return false;
  }
  // Refused (the group's run is no member; the user was told): the columns stay as they are.
  if (*started == nullptr) return false;
  // The quantities of the former group's runs are gone once the link is taken: so are their columns.
  if (deletingCurrentQuantities)
    for (const ManagedObjectHandle& run : former) removeIonTableColumnForChromatogram(run.as<Chromatogram>());
  std::weak_ptr<IonQuantification> operation = *started;
  QPointer<IonGroup_DisplayManager> self(this);
  ManagedObjectHandle linked(chromatograms);
  auto columns = std::make_shared<BlockOperation>([self, operation, linked] {
    const std::shared_ptr<IonQuantification> finished = operation.lock();
    auto* members = linked.as<ChromatogramGroup>();
    // If the chromatogram group has been deleted in the meantime there are no members to show, and
    // the table is left alone.
    if (self == nullptr || members == nullptr || (finished != nullptr && !self->showsQuantitiesOf(*finished))) return;
    for (Chromatogram* run : members->chromatograms()) self->addIonTableColumnForChromatogram(run);
    self->readRows();
    self->ionsQuantified(members->chromatograms());
  });
  ignoreResult(columns->addDependency(*started), "a new operation takes dependencies");
  ignoreResult(environment().mainThreadQueue().addOperation(std::move(columns)), "the main queue refuses operations only while the process ends");
  return true;
}

void IonGroup_DisplayManager::unlinkIonGroup() {
  IonGroup* group = ionGroup();
  if (group == nullptr) return;
  // The quantities and the linked runs are read before any link is cut. Once the run and the
  // chromatogram group are set to null further down, linkedChromatograms would return nothing and
  // the columns could not be found by run.
  const std::vector<IonVolumeGroup*> quantities = group->ionVolumeGroups();
  for (Chromatogram* run : linkedChromatograms()) removeIonTableColumnForChromatogram(run);
  ManagedObjectContext& context = *group->managedObjectContext();
  // Observers of the represented object hear of the deleted quantities and the cleared ions as one
  // change. The two calls must stay paired, so nothing between them may return early; a quantity
  // that cannot be deleted is reported and the loop goes on.
  willChangeValueForKey("representedObject");
  for (IonVolumeGroup* quantity : quantities)
    if (Expected<void> deleted = context.deleteObject(quantity); !deleted) presentError(deleted.error());
  // The measured values are reset along with the quantities, while the m/z and retention time that
  // the table shows and edits are not written here.
  for (const std::shared_ptr<ChromatographicIon>& ion : group->ionSet()) {
    ion->setMzMeasured(0.0);
    ion->setElutionTimeMeasured(0.0);
  }
  group->ionsDidChangeInPlace();
  didChangeValueForKey("representedObject");
  group->setChromatogramGroup(nullptr);
  group->setChromatogram(nullptr);
  // Any column left from quantities of other runs goes with them.
  if (IonGroup_Display* pane = ionGroupDisplay())
    for (const std::string& identifier : columnIdentifiersInOrder())
      if (parseQuantityColumnIdentifier(identifier)) pane->removeColumn(identifier);
  readRows();
  if (IonGroup_Display* pane = ionGroupDisplay()) pane->displayTitleOfContent();
  // A failed save is logged and shown, but nothing is rolled back: the group stays unlinked in
  // memory and the columns stay removed.
  if (Expected<void> saved = context.save(); !saved) {
    logError(displaysLogCategory, "Could not save the store when unlinking an ion group. Reason: " + saved.error().description());
    presentError(customErrorWithDomainCodeErrorMessage(saved.error(), std::string(tessivaneErrorDomain),
                                                       DisplaysErrorCodes::code("ionGroupUnlinkNotSaved"),
                                                       "Could not save the store when unlinking an ion group."));
  }
}

// Runs before the deletion, while the run pointers can still be used to find the columns. Only
// runs linked to this group matter; other objects in the list are ignored.
void IonGroup_DisplayManager::dataLibraryObjectsWillBeDeleted(const std::vector<ManagedObject*>& objects) {
  for (Chromatogram* run : linkedChromatograms())
    if (std::find(objects.begin(), objects.end(), run) != objects.end()) removeIonTableColumnForChromatogram(run);
}

// ---- Archive and pasteboard

void IonGroup_DisplayManager::encodeState(KeyedArchiver& archiver) const {
  DisplayPane_DisplayManager::encodeState(archiver);
  // IDs are permanent from insert on, so an unsaved group is named as it will be found later.
  if (const IonGroup* group = ionGroup()) archiver.encodeUrl(ionGroupURIKey, Url{uriOfObject(*group)});
}

// An error from the base or an unreadable address is returned, and the pane keeps its present
// group. A missing key is no error and gives an empty pane. A group that cannot be found is no
// error either: the pane is marked as not restored and the method still succeeds.
Expected<void> IonGroup_DisplayManager::decodeState(KeyedUnarchiver& unarchiver) {
  if (Expected<void> base = DisplayPane_DisplayManager::decodeState(unarchiver); !base) return base;
  IonGroup* group = nullptr;
  if (unarchiver.containsValueForKey(ionGroupURIKey)) {
    Expected<Url> uri = unarchiver.decodeUrl(ionGroupURIKey);
    if (!uri) return unexpected(uri.error());
    // The cast also turns away an address that leads to an object of another kind, which is then
    // handled like one that is not found.
    group = dynamic_cast<IonGroup*>(environment().objectOfURI(uri->absoluteString));
    if (group == nullptr) {
      logWarning(displaysLogCategory, "An ion group pane names the group \"" + uri->absoluteString +
                                          "\", which this store does not hold; the pane was not restored.");
      setCouldNotBeRestored(true);
    }
  }
  setIonGroup(group);
  // Must follow setIonGroup, so that a pane just restored does not count as changed.
  setHasChanges(false);
  return {};
}

// Holds only the address of the group, under the same key as the saved state but without the state
// of the base class. Without a group the archive is made all the same, with no entry.
Data IonGroup_DisplayManager::pasteboardData() const {
  KeyedArchiver archiver;
  if (const IonGroup* group = ionGroup()) archiver.encodeUrl(ionGroupURIKey, Url{uriOfObject(*group)});
  return archiver.encodedData();
}

// The selectors listed here have to match the branches of performAction. One that is named only
// here would be accepted and then do nothing, because performAction ignores a selector it does not
// know.
bool IonGroup_DisplayManager::respondsToAction(std::string_view selector) const {
  return selector == zeroOutSelector || selector == displayQuantitativeSelector || selector == displayMZChromatogramSelector;
}

void IonGroup_DisplayManager::performAction(std::string_view selector, QObject* /*sender*/) {
  if (selector == zeroOutSelector) quantities_.zeroOutQuantityOfIon();
  else if (selector == displayQuantitativeSelector) quantities_.displayQuantitativePrecursorChromatogram(false, false);
  else if (selector == displayMZChromatogramSelector) quantities_.displayMZChromatogram();
}

}  // namespace tessivane
