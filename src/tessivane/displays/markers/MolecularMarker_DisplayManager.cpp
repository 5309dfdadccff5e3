/*
 * Feeds a marker table and a fragment table from one stored group of markers and turns clicks,
 * menu selectors and script calls into edits, spectra and chromatograms. An edit changes the
 * stored objects first and then calls readMarkerRows(), which rebuilds markers_, carries the
 * selection over and refills the fragment rows; the title follows last. The selection in markers_
 * is the state that most actions start from. Work on per-run columns, spectra, chromatograms and
 * quantities is handed to columns_, spectra_, chromatograms_ and quantities_. The table columns
 * hold closures into this object, so the tables have to be detached before it dies.
 */
#include "tessivane/displays/markers/MolecularMarker_DisplayManager.h"

#include <algorithm>
#include <cmath>

#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtWidgets/QWidget>

#include "platform/core/Log.h"
#include "platform/core/ResultIntent.h"
#include "platform/core/Uuid.h"
#include "platform/ops/BlockOperation.h"
#include "platform/ops/MainQueue.h"
#include "platform/settings/UserDefaults.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/Chromatogram.h"
#include "stored/FragmentSpectrum.h"
#include "stored/MarkerFragmentGroup.h"
#include "stored/MolecularMarker.h"
#include "stored/MolecularMarkerGroup.h"
#include "stored/markers/MarkerMultipleSelectionChromatogramOperation.h"
#include "tessivane/displays/LogCategory.h"
#include "tessivane/displays/chromatogram/ChromSpectrum_Display.h"
#include "tessivane/displays/framework/DisplayPane.h"
#include "tessivane/displays/framework/StoredObjectMimeData.h"
#include "tessivane/displays/common/rules/TablePaneRules.h"
#include "tessivane/displays/markers/DetectionDisc.h"
#include "tessivane/displays/markers/MolecularMarker_Display.h"
#include "tessivane/displays/markers/rules/MarkerChromatogramRules.h"
#include "tessivane/displays/ions/rules/IonGroupPaneRules.h"
#include "tessivane/displays/markers/rules/MarkerColumnRules.h"
#include "tessivane/displays/markers/rules/MarkerGroupPaneRules.h"
#include "tessivane/displays/tables/RestorableTableView.h"
#include "tessivane/ui/ModifierMap.h"
#include "tessivane/ui/NamedColors.h"
#include "tessivane/ui/PromisedMimeData.h"

namespace tessivane {
namespace {

// Three-way comparison in which an unset value sorts before a set one. Unset against 2 gives -1, 3
// against 2 gives 1, and two unset values are equal, so rows without a value stay together at one
// end of the table.
template <typename Value>
int compareOptional(const std::optional<Value>& a, const std::optional<Value>& b) {
  if (a == b) return 0;
  if (!a) return -1;
  if (!b) return 1;
  return *a < *b ? -1 : 1;
}

// The order of two markers by a column's key; markers gone sort first.
int compareMarkers(const std::string& key, const ManagedObjectHandle& left, const ManagedObjectHandle& right) {
  const auto* a = left.as<MolecularMarker>();
  const auto* b = right.as<MolecularMarker>();
  // The difference of the two tests gives the order when at least one marker is gone: gone against
  // present is 0 - 1 = -1, present against gone is 1, and two gone ones are 0.
  if (a == nullptr || b == nullptr) return (a != nullptr) - (b != nullptr);
  if (key == MolecularMarker_DisplayManager::mzColumn) return compareOptional(a->mzValue(), b->mzValue());
  if (key == MolecularMarker_DisplayManager::chargeColumn) return compareOptional(a->charge(), b->charge());
  if (key == MolecularMarker_DisplayManager::sequenceColumn) return compareOptional(a->sequence(), b->sequence());
  // The name is also the order for a key that matches none of the three above, so an unknown key
  // still sorts the rows instead of leaving them without an order.
  return compareOptional(a->name(), b->name());
}

// An unset text and an empty one look the same in a cell; compareOptional() still tells them apart
// when sorting.
QString textOf(const std::optional<std::string>& text) { return text ? QString::fromStdString(*text) : QString(); }

}  // namespace

MolecularMarker_DisplayManager::MolecularMarker_DisplayManager(MolecularMarkerGroup* group)
    : MolecularMarker_DisplayManager(group, std::string(viewNib)) {}

// The focus target is worked out inside the lambda at each call and no pane pointer is kept,
// because the manager exists before makeView() creates its pane. Without a pane both members of
// the target are null.
MolecularMarker_DisplayManager::MolecularMarker_DisplayManager(MolecularMarkerGroup* group, std::string nib)
    : MarkerFragmentGroup_DisplayManager(group, std::move(nib)), focusHandBack_([this] {
        MolecularMarker_Display* pane = markerDisplay();
        return TableFocusHandBack::Target{.pane = pane, .table = pane != nullptr ? pane->molecularMarkerTable() : nullptr};
      }) {
  // Gives the rows a name order, ascending, before the first content arrives. sortMarkers() asks
  // columns_, which is usable here because members are constructed before the constructor's body
  // runs.
  sortMarkers(std::string(nameColumn), true);
}

// The destructor's body runs before the members are destroyed, so the tables let go while markers_
// still exists. Without this, column closures that capture this manager could be called after it
// is gone. It asks viewIfLoaded(), and the cast of a null view simply yields null.
MolecularMarker_DisplayManager::~MolecularMarker_DisplayManager() {
  if (auto* pane = dynamic_cast<MolecularMarker_Display*>(viewIfLoaded())) pane->detachTables();
}

DisplayPane* MolecularMarker_DisplayManager::makeView() {
  auto* pane = new MolecularMarker_Display(environment().mainThreadQueue());
  // Set before the pane wakes up, since markerDisplay() finds the pane through view() and the pane
  // is handed this manager in the next step.
  setView(pane);
  pane->awakeFromNib(*this);
  // Read once the tables follow the rows, so that they show the selection too.
  readMarkerRows();
  columns_.addColumnsOfGroupsChromatograms();
  // Cleared last: filling the tables and adding the columns is no edit by the user, and a change
  // flagged by one of the steps above would otherwise stay set.
  setHasChanges(false);
  return pane;
}

// Null when the represented object is not a marker group. The edits below test for this and do
// nothing then.
MolecularMarkerGroup* MolecularMarker_DisplayManager::molecularMarkerGroup() const {
  return representedObject().storedObject.as<MolecularMarkerGroup>();
}

MolecularMarker_Display* MolecularMarker_DisplayManager::markerDisplay() {
  return dynamic_cast<MolecularMarker_Display*>(view());
}

// A class derived from MolecularMarkerGroup is accepted as well, since the cast tests the dynamic
// type.
bool MolecularMarker_DisplayManager::showsObject(const ManagedObject& object) const {
  return dynamic_cast<const MolecularMarkerGroup*>(&object) != nullptr;
}

// ---- Rows

MolecularMarker* MolecularMarker_DisplayManager::markerAtRow(std::size_t row) const {
  // Rows are positions in the arranged (sorted) order. A row past the end gives nullptr, as does a
  // handle that holds no marker, which lets the column closures below answer for a stale row with
  // an empty cell.
  return row < markers_.count() ? markers_.objectAtArrangedIndex(row).as<MolecularMarker>() : nullptr;
}

// Searches the arranged rows by identity. A marker's place depends on the sort order, so its row
// has to be looked up again after each change of the rows and can't be kept.
std::optional<std::size_t> MolecularMarker_DisplayManager::rowOfMarker(const MolecularMarker* marker) const {
  if (marker == nullptr) return std::nullopt;
  for (std::size_t row = 0; row < markers_.count(); ++row)
    if (markers_.objectAtArrangedIndex(row).get() == marker) return row;
  return std::nullopt;
}

MolecularMarker* MolecularMarker_DisplayManager::firstSelectedMarker() const {
  // The set is ordered, so its first element is the topmost selected row: with rows 5 and 2
  // selected, the marker of row 2 is returned.
  const std::set<std::size_t>& selected = markers_.selectionIndexes();
  return selected.empty() ? nullptr : markerAtRow(*selected.begin());
}

// Needs exactly one selected row according to markers_; otherwise there is no fragment group to
// show. A marker that has no fragment group also yields nullptr.
MarkerFragmentGroup* MolecularMarker_DisplayManager::shownFragmentGroup() const {
  const std::optional<std::size_t> row = markers_.singleSelectionIndex();
  const MolecularMarker* marker = row ? markerAtRow(*row) : nullptr;
  return marker != nullptr ? marker->markerFragmentGroup() : nullptr;
}

// Rebuilds the rows from the group and keeps the same markers selected, although the selection is
// stored as row numbers. With A, B, C shown and C selected (row 2), removing A puts C at row 1,
// and the selection becomes {1}. Markers that are no longer shown drop out of it.
void MolecularMarker_DisplayManager::readMarkerRows() {
  // These pointers are only compared with the new rows further down, not followed, so a marker
  // deleted in the meantime does no harm here.
  std::vector<ManagedObject*> selected;
  for (std::size_t row : markers_.selectionIndexes())
    if (MolecularMarker* marker = markerAtRow(row)) selected.push_back(marker);
  std::vector<ManagedObjectHandle> shown;
  for (MolecularMarker* marker : markersShown()) shown.emplace_back(marker);
  markers_.setContent(std::move(shown));
  // The row numbers are worked out after setContent(), because the new content decides which row
  // each marker has.
  std::set<std::size_t> rows;
  for (std::size_t row = 0; row < markers_.count(); ++row)
    if (std::find(selected.begin(), selected.end(), markers_.objectAtArrangedIndex(row).get()) != selected.end())
      rows.insert(row);
  markers_.setSelectionIndexes(std::move(rows));
  // Comes before the fragment rows are read, because which fragments are shown depends on the
  // selected marker.
  keepASelection();
  readFragmentRows();
}

// Without a group the list is empty, so readMarkerRows() then clears the table.
std::vector<MolecularMarker*> MolecularMarker_DisplayManager::markersShown() const {
  const MolecularMarkerGroup* group = molecularMarkerGroup();
  return group != nullptr ? group->molecularMarkers() : std::vector<MolecularMarker*>{};
}

// A table with markers is never left without a selection: row 0 is taken when nothing is selected.
// The count test keeps an empty table from getting a selection of a row it doesn't have.
void MolecularMarker_DisplayManager::keepASelection() {
  if (markers_.selectionIndexes().empty() && markers_.count() > 0) markers_.setSelectionIndexes({0});
}

void MolecularMarker_DisplayManager::markerSelectionDidChange() {
  keepASelection();
  readFragmentRows();
}

void MolecularMarker_DisplayManager::sortMarkers(const std::string& key, bool ascending) {
  // Keys of per-run columns are offered to columns_ first, since compareMarkers() knows just the
  // fixed columns and would sort such a key by name.
  if (std::optional<MarkerRows::SortDescriptor> byRun = columns_.runColumnSort(key, ascending)) {
    markers_.setSortDescriptors({std::move(*byRun)});
    return;
  }
  // The comparator holds its own copy of the key, as it is called again whenever the rows are
  // arranged, long after the argument has gone.
  markers_.setSortDescriptors({MarkerRows::SortDescriptor{
      .key = key, .ascending = ascending, .compare = [key](const ManagedObjectHandle& a, const ManagedObjectHandle& b) {
        return compareMarkers(key, a, b);
      }}});
}

// Each closure fetches the marker for its row when the cell is asked for, so the columns needn't
// be rebuilt when rows are sorted, added or removed. They reach the manager through the captured
// this, which ties their lifetime to it.
std::vector<ColumnDescriptor> MolecularMarker_DisplayManager::markerColumns() {
  const auto marker = [this](std::size_t row) { return markerAtRow(row); };
  ColumnDescriptor name{.identifier = std::string(nameColumn), .title = QStringLiteral("Name")};
  name.value = [marker](std::size_t row) {
    const MolecularMarker* shown = marker(row);
    return shown != nullptr ? textOf(shown->name()) : QString();
  };
  name.setValue = [marker](std::size_t row, const QString& text) {
    if (MolecularMarker* shown = marker(row)) shown->setName(text.toStdString());
  };
  name.sortKey = std::string(nameColumn);
  // Blue marks a marker with a fragment spectrum of its own, matching the click on the name, which
  // shows that spectrum.
  name.foreground = [marker](std::size_t row) {
    const MolecularMarker* shown = marker(row);
    return NamedColors::color(shown != nullptr && shown->fragmentSpectrum() != nullptr ? NamedColor::systemBlue
                                                                                        : NamedColor::textColor);
  };

  ColumnDescriptor mz{.identifier = std::string(mzColumn), .title = QStringLiteral("m/z")};
  // The text is rounded to four decimals while objectValue below gives the full number: a value of
  // 500.123456 is displayed as 500.1235 but handed on unrounded.
  mz.value = [marker](std::size_t row) {
    const MolecularMarker* shown = marker(row);
    return shown != nullptr && shown->mzValue() ? QString::number(*shown->mzValue(), 'f', 4) : QString();
  };
  mz.objectValue = [marker](std::size_t row) {
    const MolecularMarker* shown = marker(row);
    return shown != nullptr && shown->mzValue() ? CellValue::ofNumber(*shown->mzValue()) : CellValue::nil();
  };
  // A text that is no number leaves the value as it was.
  mz.setValue = [marker](std::size_t row, const QString& text) {
    bool isNumber = false;
    const double value = text.trimmed().toDouble(&isNumber);
    if (MolecularMarker* shown = marker(row); shown != nullptr && isNumber && std::isfinite(value)) shown->setMzValue(value);
  };
  mz.sortKey = std::string(mzColumn);

  ColumnDescriptor charge{.identifier = std::string(chargeColumn), .title = QStringLiteral("Charge")};
  charge.value = [marker](std::size_t row) {
    const MolecularMarker* shown = marker(row);
    return shown != nullptr && shown->charge() ? QString::number(*shown->charge()) : QString();
  };
  charge.setValue = [marker](std::size_t row, const QString& text) {
    bool isNumber = false;
    // toInt() takes whole numbers alone: " -2 " is stored as -2, whereas "2.5", "2+" and an empty
    // text fail and leave the charge as it was.
    const int value = text.trimmed().toInt(&isNumber);
    if (MolecularMarker* shown = marker(row); shown != nullptr && isNumber) shown->setCharge(value);
  };
  charge.sortKey = std::string(chargeColumn);

  ColumnDescriptor sequence{.identifier = std::string(sequenceColumn), .title = QStringLiteral("Sequence")};
  sequence.value = [marker](std::size_t row) {
    const MolecularMarker* shown = marker(row);
    return shown != nullptr ? textOf(shown->sequence()) : QString();
  };
  sequence.setValue = [marker](std::size_t row, const QString& text) {
    // Surrounding blanks are cut off so that they neither become part of the sequence nor move the
    // row when sorting by it. A name, in contrast, is stored exactly as typed.
    if (MolecularMarker* shown = marker(row)) shown->setSequence(text.trimmed().toStdString());
  };
  sequence.sortKey = std::string(sequenceColumn);
  return {std::move(name), std::move(mz), std::move(charge), std::move(sequence)};
}

std::optional<std::string> MolecularMarker_DisplayManager::addTableColumnForChromatogram(Chromatogram* chromatogram) {
  return columns_.addTableColumnForChromatogram(chromatogram);
}

void MolecularMarker_DisplayManager::removeTableColumnForChromatogram(Chromatogram* chromatogram) {
  columns_.removeTableColumnForChromatogram(chromatogram);
}

std::vector<ColumnDescriptor> MolecularMarker_DisplayManager::fragmentColumns() {
  // Takes over the inherited columns and replaces just the text colour of the m/z column.
  std::vector<ColumnDescriptor> columns = MarkerFragmentGroup_DisplayManager::fragmentColumns();
  for (ColumnDescriptor& column : columns)
    if (column.identifier == fragmentMZColumn)
      column.foreground = [this](std::size_t row) {
        const MolecularMarkerGroup* group = molecularMarkerGroup();
        const bool linked = group != nullptr && !group->chromatograms().empty();
        // Zero counts as positive here, so a new fragment from addFragment(), whose m/z is 0.0, is
        // already blue when the group has a linked chromatogram. The row is checked against the
        // count first because the table may ask for a row that has just gone.
        const bool positive = row < markerFragmentsController().count() && markerFragmentsController().objectAtArrangedIndex(row)->mzValue() >= 0;
        return NamedColors::color(linked && positive ? NamedColor::systemBlue : NamedColor::textColor);
      };
  return columns;
}

// ---- Editing

void MolecularMarker_DisplayManager::removeObjectsAtArrangedObjectIndexes(const std::set<std::size_t>& indexes, Table table) {
  MolecularMarkerGroup* group = molecularMarkerGroup();
  ManagedObjectContext* context = group != nullptr ? group->managedObjectContext() : nullptr;
  if (context == nullptr) return;
  if (table == Table::fragments) {
    // The indexes are rows of the fragment table, and the fragments are taken out of the group
    // that belongs to the topmost selected marker.
    MolecularMarker* marker = firstSelectedMarker();
    MarkerFragmentGroup* fragments = marker != nullptr ? marker->markerFragmentGroup() : nullptr;
    // Collected in full before the first one is removed, since each removal could shift the rows
    // behind it and make the remaining indexes point at other fragments.
    MarkerFragmentSet removed;
    for (std::size_t row : indexes)
      if (row < markerFragmentsController().count()) removed.push_back(markerFragmentsController().objectAtArrangedIndex(row));
    if (fragments != nullptr && !removed.empty()) fragments->removeMarkerFragments(removed);
  } else if (table == Table::markers) {
    // The markers are noted before their rows go. With rows 0 and 1 to be removed, row 0 would
    // hold the former row 2 afterwards, and the wrong marker would be deleted.
    std::vector<MolecularMarker*> removed;
    for (std::size_t row : indexes)
      if (MolecularMarker* marker = markerAtRow(row)) removed.push_back(marker);
    // The rows leave the table before the objects are deleted, so the table has no row left that
    // refers to a deleted marker.
    markers_.removeObjectsAtArrangedObjectIndexes(indexes);
    for (MolecularMarker* marker : removed)
      ignoreResult(context->deleteObject(marker), "a marker of the group's own context is always deletable");
  }
  // The pending deletions are carried out before the members are counted and the rows read again;
  // in the other order both could still take in what was just removed.
  ignoreResult(context->processPendingChanges(), "pending deletions of markers break no delete rule");
  group->refreshMembersCount();
  readMarkerRows();
  showTitle();
}

void MolecularMarker_DisplayManager::removeArrangedMarkerFragmentsAtIndexes(const std::set<std::size_t>& indexes) {
  removeObjectsAtArrangedObjectIndexes(indexes, Table::fragments);
}

// Returns nullptr, with the group unchanged, when there is no group, no context or the insertion
// fails. Otherwise the marker joins the group, gets its default name and appears in the table.
// With select false, the earlier selection is carried over by readMarkerRows().
MolecularMarker* MolecularMarker_DisplayManager::addMarker(bool select) {
  MolecularMarkerGroup* group = molecularMarkerGroup();
  ManagedObjectContext* context = group != nullptr ? group->managedObjectContext() : nullptr;
  if (context == nullptr) return nullptr;
  Expected<MolecularMarker*> made = context->insertNewObject<MolecularMarker>("MolecularMarker");
  if (!made || *made == nullptr) {
    // A result that holds a null pointer is a success without an error to ask, so error() is
    // called just for a real failure and the text stays empty otherwise.
    logWarning(displaysLogCategory, "A new marker could not be made: " + (made ? std::string() : made.error().message()));
    return nullptr;
  }
  MolecularMarker* marker = *made;
  // Read before the marker joins: a count of 0 is counted afresh when read.
  const std::int64_t markers = group->numberOfMarkers().value_or(0);
  marker->setMolecularMarkerGroup(group);
  group->setNumberOfMarkers(markers + 1);
  // A failure here is tolerated: the marker then stays without a fragment group, and addFragment()
  // makes one when it is first needed.
  if (Expected<MarkerFragmentGroup*> fragments = context->insertNewObject<MarkerFragmentGroup>("MarkerFragmentGroup");
      fragments && *fragments != nullptr)
    marker->setMarkerFragmentGroup(*fragments);
  marker->setName(std::string(newMarkerName));
  readMarkerRows();
  // The row can be looked up only after readMarkerRows() has put the new marker into the sort
  // order; it needn't be the last row. The new selection replaces the earlier one.
  if (select) {
    if (std::optional<std::size_t> row = rowOfMarker(marker)) markers_.setSelectionIndexes({*row});
  }
  showTitle();
  return marker;
}

// Appends a fragment with m/z 0.0 for the user to fill in, first giving the marker a fragment
// group if it has none. Returns nullptr without a context or when that group can't be made, and
// then no fragment has been added.
std::shared_ptr<MarkerFragment> MolecularMarker_DisplayManager::addFragment(MolecularMarker& marker) {
  MolecularMarkerGroup* group = molecularMarkerGroup();
  ManagedObjectContext* context = group != nullptr ? group->managedObjectContext() : nullptr;
  if (context == nullptr) return nullptr;
  MarkerFragmentGroup* fragments = marker.markerFragmentGroup();
  if (fragments == nullptr) {
    Expected<MarkerFragmentGroup*> made = context->insertNewObject<MarkerFragmentGroup>("MarkerFragmentGroup");
    if (!made || *made == nullptr) return nullptr;
    marker.setMarkerFragmentGroup(*made);
    fragments = *made;
  }
  // The fragment is tied to its group by the group's object ID, so the group has to exist before
  // the fragment is built.
  auto fragment = std::make_shared<MarkerFragment>(0.0, context, Uuid::random(), fragments->objectID());
  // Read before the fragment joins, for the same reason as the marker count in addMarker(): a
  // stored 5 becomes 6, and a count taken afresh afterwards might already include the new fragment
  // and end up one too high.
  const std::int64_t counted = group->numberOfMarkerFragments().value_or(0);
  fragments->addMarkerFragment(fragment);
  group->setNumberOfMarkerFragments(counted + 1);
  // The fragment has no row until the rows are read again, so it is selected after that.
  readFragmentRows();
  selectFragment(fragment);
  showTitle();
  return fragment;
}

void MolecularMarker_DisplayManager::copyObjectsAtArrangedObjectIndexes(const std::set<std::size_t>& indexes) {
  std::vector<ManagedObject*> copied;
  for (std::size_t row : indexes)
    if (MolecularMarker* marker = markerAtRow(row)) copied.push_back(marker);
  // With nothing to copy, the clipboard keeps what it holds.
  if (copied.empty()) return;
  // The clipboard takes ownership of the data, hence release(). When nothing could be written the
  // pointer is null and the clipboard is left alone.
  if (std::unique_ptr<PromisedMimeData> data = StoredObjectMimeData::written(copied, PasteboardKind::general))
    QGuiApplication::clipboard()->setMimeData(data.release());
}

// Returns how many markers joined the group; 0 also stands for a missing group or context and for
// data without any format.
std::size_t MolecularMarker_DisplayManager::pasteMarkers(const QMimeData* data) {
  MolecularMarkerGroup* group = molecularMarkerGroup();
  ManagedObjectContext* context = group != nullptr ? group->managedObjectContext() : nullptr;
  if (context == nullptr || data == nullptr || data->formats().isEmpty()) return 0;
  std::size_t added = 0;
  // Asks for objects of the marker entity in the group's own context, as a marker can't be related
  // to a group of another context. What isn't a marker is skipped and not counted.
  for (ManagedObject* object : StoredObjectMimeData::read(data, "MolecularMarker", PasteboardKind::general, *context))
    if (auto* marker = dynamic_cast<MolecularMarker*>(object)) {
      marker->setMolecularMarkerGroup(group);
      ++added;
    }
  // The members are counted as a whole after the loop, as pasted markers can bring fragments with
  // them, which a plain "+ 1" per marker would miss.
  group->refreshMembersCount();
  readMarkerRows();
  showTitle();
  return added;
}

// ---- Small services

QImage MolecularMarker_DisplayManager::infoImageWithColor(const std::optional<QColor>& colour) {
  return DetectionDisc::imageWithColor(colour.value_or(NamedColors::color(NamedColor::textColor)));
}

double MolecularMarker_DisplayManager::splitViewConstrainSplitPosition(double proposed, double height) {
  return constrainSplitPosition(proposed, height);
}

std::string MolecularMarker_DisplayManager::titleOfContent() const {
  // Unset values are given defaults, so a group without a name or counts gets a title built from
  // an empty name and zeros.
  MolecularMarkerGroup* group = molecularMarkerGroup();
  if (group == nullptr) return {};
  return MarkerGroupPaneRules::markerGroupTitle(group->kindOfObject(), group->name().value_or(std::string()),
                                                group->numberOfMarkers().value_or(0),
                                                group->numberOfMarkerFragments().value_or(0));
}

// ---- Fragment spectra and isotope patterns

void MolecularMarker_DisplayManager::displayFragmentSpectrum() {
  MolecularMarker* marker = firstSelectedMarker();
  if (marker == nullptr) return;
  MolecularMarker_Display* pane = markerDisplay();
  spectra_.showOwnSpectrum(*marker, pane != nullptr ? pane->molecularMarkerTable() : nullptr);
}

void MolecularMarker_DisplayManager::displayMultipleSelectionFragmentSpectrum() {
  const std::set<std::size_t>& selected = molecularMarkersController().selectionIndexes();
  // The topmost selected row stands for the whole selection; if it has no marker, nothing happens.
  if (selected.empty() || markerAtRow(*selected.begin()) == nullptr) return;
  const std::size_t row = *selected.begin();
  const std::vector<Chromatogram*> runs = chromatograms_.chromatogramGroupChromatograms();
  MolecularMarker_Display* pane = markerDisplay();
  if (pane != nullptr && !runs.empty()) pane->molecularMarkerTable()->scrollTo(pane->markerModel()->index(static_cast<int>(row), 0));
  // The number of linked runs decides: nothing, the run itself, or a chooser. The direct case uses
  // runs.front(), so runChoice() must not return it for 0 runs.
  switch (MarkerChromatogramRules::runChoice(runs.size())) {
    case MarkerChromatogramRules::RunChoice::nothing: return;
    case MarkerChromatogramRules::RunChoice::direct:
      displayMultipleSelectionFragmentSpectrumFor(markerAtRow(row), runs.front(),
                                                  pane != nullptr ? pane->molecularMarkerTable() : nullptr);
      return;
    case MarkerChromatogramRules::RunChoice::chooser: chromatograms_.openChooser(ChooserPurpose::fragmentSpectrum, Table::markers, row); return;
  }
}

void MolecularMarker_DisplayManager::displayMultipleSelectionFragmentSpectrumFor(MolecularMarker* marker,
                                                                                 Chromatogram* chromatogram,
                                                                                 QWidget* focusView) {
  MolecularMarkerGroup* group = molecularMarkerGroup();
  spectra_.showSpectrumInRun(marker, chromatogram, group != nullptr ? group->managedObjectContext() : nullptr, focusView);
}

// Uses the selected markers, or every marker in the table when none is selected.
void MolecularMarker_DisplayManager::showIsotopeDistributionWindowForMarkers() {
  MolecularMarkerGroup* group = molecularMarkerGroup();
  if (group == nullptr) return;
  std::vector<ManagedObject*> markers;
  const MarkerRows& rows = molecularMarkersController();
  if (!rows.selectionIndexes().empty()) {
    for (std::size_t row : rows.selectionIndexes())
      if (MolecularMarker* marker = markerAtRow(row)) markers.push_back(marker);
  } else {
    for (std::size_t row = 0; row < rows.count(); ++row)
      if (MolecularMarker* marker = markerAtRow(row)) markers.push_back(marker);
  }
  // This pointer shares ownership of the whole manager but points at its IsotopeClusterDisplay
  // part, so the manager stays alive as long as the opener is held. shared_from_this() requires
  // that a shared pointer already owns the manager.
  const std::shared_ptr<IsotopeClusterDisplay> opener(shared_from_this(), static_cast<IsotopeClusterDisplay*>(this));
  MarkerSpectra::showIsotopeDistributionWindow(*group, markers, opener, viewIfLoaded(), environment());
}

// Looks at the pane that is there and doesn't ask for one through view(). A widget without a
// parent is its own window(), so it is the visibility test that tells a pane on screen from one
// that is merely loaded.
bool MolecularMarker_DisplayManager::isShownInWindow() const {
  const DisplayPane* pane = viewIfLoaded();
  return pane != nullptr && pane->window() != nullptr && pane->window()->isVisible();
}

Expected<void> MolecularMarker_DisplayManager::displayIsotopicDistribution(ManagedObject& ion,
                                                                          MolecularReferenceGroup* referenceGroup,
                                                                          Chromatogram& chromatogram) {
  return spectra_.displayIsotopicDistribution(ion, referenceGroup, chromatogram);
}

// ---- Characterisation

void MolecularMarker_DisplayManager::characterizeMarkersInChromatograms(const std::vector<Chromatogram*>& chromatograms,
                                                                        bool deletingCurrentSpectra) {
  MolecularMarkerGroup* group = molecularMarkerGroup();
  if (chromatograms.empty() || group == nullptr) return;
  // The columns are added before the work starts, so that the results have a place to appear in.
  // They remain even if no operation is started.
  for (Chromatogram* chromatogram : chromatograms) addTableColumnForChromatogram(chromatogram);
  std::shared_ptr<MarkerMultipleSelectionChromatogramOperation> started =
      group->characterizeMarkersInChromatograms(chromatograms, deletingCurrentSpectra);
  if (started == nullptr) return;
  // The operation may finish after the manager is gone. A QPointer becomes null when its object is
  // destroyed, whereas a captured this would dangle; it also doesn't keep the manager alive.
  QPointer<MolecularMarker_DisplayManager> self(this);
  auto resort = std::make_shared<BlockOperation>([self] {
    if (self == nullptr) return;
    // New results can change the order when the rows are sorted by a run's column, so the rows are
    // arranged first and the table is reloaded afterwards.
    self->molecularMarkersController().rearrangeObjects();
    if (MolecularMarker_Display* pane = self->markerDisplay(); pane != nullptr && pane->markerModel() != nullptr)
      pane->markerModel()->reloadData();
  });
  // The dependency is set before the operation is queued; queued first, it could run before any
  // result exists. If the dependency is refused, the refresh is dropped. The main queue is used
  // because the tables may be touched on the main thread alone.
  if (!resort->addDependency(started)) return;
  ignoreResult(environment().mainThreadQueue().addOperation(resort), "the main queue takes operations while the program runs");
}

// ---- The selectors of the marker's chromatograms

void MolecularMarker_DisplayManager::displayMarkerMZChromatogram() { chromatograms_.displayMarkerMZChromatogram(); }
void MolecularMarker_DisplayManager::displayFragmentChromatogram() { chromatograms_.displayFragmentChromatogram(); }
void MolecularMarker_DisplayManager::displayCorrelationMarkerChromatogram(bool option) {
  chromatograms_.displayCorrelationMarkerChromatogram(option);
}
void MolecularMarker_DisplayManager::overlayFragmentChromatogram() { chromatograms_.overlayFragmentChromatogram(); }
void MolecularMarker_DisplayManager::overlayAllFragmentChromatograms() { chromatograms_.overlayAllFragmentChromatograms(); }

// ---- Script commands

namespace {

// Scripts name stored objects only, so a fragment never comes from them.
MarkerChromatogramRules::ScriptFacts scriptFacts(const MolecularMarkerGroup* group, ManagedObject* ion, Chromatogram* chromatogram) {
  using MarkerChromatogramRules::ScriptIon;
  // Without a group the list is empty, so the chromatogram counts as not linked.
  const std::vector<Chromatogram*> runs = group != nullptr ? group->chromatograms() : std::vector<Chromatogram*>{};
  // Gathers plain facts so that the rules can decide without touching stored objects. An ion that
  // is null is missing, a marker is a marker, and any other object, such as a chromatogram passed
  // by mistake, is other.
  return MarkerChromatogramRules::ScriptFacts{
      .ion = ion == nullptr ? ScriptIon::missing : (dynamic_cast<MolecularMarker*>(ion) != nullptr ? ScriptIon::marker : ScriptIon::other),
      .hasChromatogram = chromatogram != nullptr,
      .chromatogramLinked = chromatogram != nullptr && std::find(runs.begin(), runs.end(), chromatogram) != runs.end(),
      .chromatogramName = chromatogram != nullptr ? chromatogram->chromatogramName().value_or(std::string()) : std::string(),
      .quantificationByMS = UserDefaults::standard().boolForKey(MolecularMarker::quantificationByMSKey)};
}

}  // namespace

MolecularMarker_DisplayManager::ScriptOutcome MolecularMarker_DisplayManager::showMarkerQuantificationChromatogram(
    ManagedObject* ion, ManagedObject* chromatogram) {
  // An object that is no chromatogram becomes null here and is therefore judged by the rules as if
  // none had been given.
  auto* run = dynamic_cast<Chromatogram*>(chromatogram);
  // The check comes first: on an error its text is returned with a null first member and nothing
  // is displayed. Otherwise the error stays empty.
  if (std::optional<std::string> error = MarkerChromatogramRules::quantificationScriptError(scriptFacts(molecularMarkerGroup(), ion, run)))
    return {nullptr, std::move(error)};
  return {quantities_.displayQuantitativePrecursorChromatogramForMarker(dynamic_cast<MolecularMarker*>(ion), nullptr, 0, run, false), std::nullopt};
}

MolecularMarker_DisplayManager::ScriptOutcome MolecularMarker_DisplayManager::showMarkerFragmentCorrelationChromatograms(
    ManagedObject* ion, ManagedObject* chromatogram) {
  auto* run = dynamic_cast<Chromatogram*>(chromatogram);
  if (std::optional<std::string> error = MarkerChromatogramRules::correlationScriptError(scriptFacts(molecularMarkerGroup(), ion, run)))
    return {nullptr, std::move(error)};
  return {chromatograms_.displayMarkerFragmentCorrelationFor(dynamic_cast<MolecularMarker*>(ion), run, true), std::nullopt};
}

// ---- Clicks and actions

void MolecularMarker_DisplayManager::restorableStateChanged() {
  if (MolecularMarker_Display* pane = markerDisplay()) pane->restorableStateChanged();
}

void MolecularMarker_DisplayManager::setClickedColumn(Table table, std::string identifier) {
  // The two tables keep separate clicked columns, so a click in one doesn't overwrite the other's.
  if (table == Table::markers) clickedMarkerColumn_ = std::move(identifier);
  else if (table == Table::fragments) clickedFragmentColumn_ = std::move(identifier);
}

const std::string& MolecularMarker_DisplayManager::clickedColumn(Table table) const {
  return table == Table::fragments ? clickedFragmentColumn_ : clickedMarkerColumn_;
}

void MolecularMarker_DisplayManager::cellClicked(Table table, const std::string& identifier, bool option) {
  // Stored before anything is dispatched, so that an action asking clickedColumn() sees the column
  // of this click and not that of the one before.
  setClickedColumn(table, identifier);
  if (table == Table::fragments) {
    // The fixed m/z column is compared by name; other identifiers are parsed as per-run columns,
    // of which just the fragment quantities react to a click.
    if (identifier == fragmentMZColumn) overlayFragmentChromatogram();
    else if (const auto parsed = MarkerColumnRules::parseFragmentTableColumn(identifier);
             parsed && parsed->kind == MarkerColumnRules::Kind::fragmentQuantity)
      quantities_.displayQuantitativeFragmentChromatogram(option);
    return;
  }
  if (identifier == nameColumn) {
    // The name of a marker with a fragment spectrum of its own is a button that shows it.
    displayFragmentSpectrum();
    return;
  }
  const std::optional<MarkerColumnRules::ParsedColumn> parsed = MarkerColumnRules::parseMarkerTableColumn(identifier);
  // An identifier that doesn't parse as a per-run column has no click action, so the click ends
  // here with the column merely remembered.
  if (!parsed) return;
  // The kind of the run's column picks the chromatogram: a time overlays the fragments, a
  // detection shows the correlation, and a quantity, the marker's or a reference's, shows the
  // precursor. Option matters for the last two.
  if (parsed->kind == MarkerColumnRules::Kind::markerTime) overlayAllFragmentChromatograms();
  else if (parsed->kind == MarkerColumnRules::Kind::markerDetection) displayCorrelationMarkerChromatogram(option);
  else if (parsed->kind == MarkerColumnRules::Kind::markerQuantity || parsed->kind == MarkerColumnRules::Kind::referenceQuantity)
    quantities_.displayQuantitativePrecursorChromatogram(option);
}

namespace {

// MolecularMarker_Display declares four of these strings too (the marker m/z, fragment
// chromatogram, multiple selection spectrum and isotope distribution selectors). Both spellings
// must stay equal, as selectors are matched by their text.
constexpr std::string_view displayMarkerMZChromatogramSelector = "displayMarkerMZChromatogram:";
constexpr std::string_view displayFragmentChromatogramSelector = "displayFragmentChromatogram:";
constexpr std::string_view displayCorrelationMarkerChromatogramSelector = "displayCorrelationMarkerChromatogram:";
constexpr std::string_view overlayFragmentChromatogramSelector = "overlayFragmentChromatogram:";
constexpr std::string_view overlayAllFragmentChromatogramsSelector = "overlayAllFragmentChromatograms:";
constexpr std::string_view displayQuantitativePrecursorSelector = "displayQuantitativePrecursorChromatogram:";
constexpr std::string_view displayQuantitativePrecursorChangingSelector =
    "displayQuantitativePrecursorChromatogramChangingTypeOfQuantification:";
constexpr std::string_view displayQuantitativeFragmentSelector = "displayQuantitativeFragmentChromatogram:";
constexpr std::string_view displayQuantitativeFragmentChangingSelector =
    "displayQuantitativeFragmentChromatogramChangingTypeOfQuantification:";
constexpr std::string_view eliminateMarkerSelector = "eliminateMarkerFromQuantityCalculation:";
constexpr std::string_view includeMarkerSelector = "includeMarkerInQuantityCalculation:";
constexpr std::string_view eliminateFragmentSelector = "eliminateFragmentFromQuantityCalculation:";
constexpr std::string_view includeFragmentSelector = "includeFragmentInQuantityCalculation:";
constexpr std::string_view displayFragmentSpectrumSelector = "displayFragmentSpectrum:";
constexpr std::string_view displayMultipleSelectionFragmentSpectrumSelector = "displayMultipleSelectionFragmentSpectrum:";
constexpr std::string_view displayIsotopeDistributionWindowSelector = "displayIsotopeDistributionWindow:";

// Must list the same selectors as the chain in performAction(). One missing here is reported as
// unknown unless the base class knows it; one missing there is passed to the base class although
// it was announced as handled.
constexpr std::string_view managerSelectors[] = {
    displayMarkerMZChromatogramSelector,     displayFragmentChromatogramSelector,
    displayCorrelationMarkerChromatogramSelector, overlayFragmentChromatogramSelector,
    overlayAllFragmentChromatogramsSelector, displayQuantitativePrecursorSelector,
    displayQuantitativePrecursorChangingSelector, displayQuantitativeFragmentSelector,
    displayQuantitativeFragmentChangingSelector,  eliminateMarkerSelector,
    includeMarkerSelector,                   eliminateFragmentSelector,
    includeFragmentSelector,                 displayFragmentSpectrumSelector,
    displayMultipleSelectionFragmentSpectrumSelector, displayIsotopeDistributionWindowSelector,
};

}  // namespace

bool MolecularMarker_DisplayManager::respondsToAction(std::string_view selector) const {
  for (std::string_view known : managerSelectors)
    if (selector == known) return true;
  return MarkerFragmentGroup_DisplayManager::respondsToAction(selector);
}

void MolecularMarker_DisplayManager::performAction(std::string_view selector, QObject* sender) {
  // A menu item of the alternative kind (its Option variant) asks for the other quantification, as
  // an Option click on a cell does.
  const bool option = ModifierMap::current().option;
  // The two ChangingTypeOfQuantification selectors pass true whether or not Option is down, so
  // they do what the plain quantity selectors do with Option held. The include and eliminate
  // selectors share one setter per table and differ in the flag. What matches nothing goes to the
  // base class.
  if (selector == displayMarkerMZChromatogramSelector) displayMarkerMZChromatogram();
  else if (selector == displayFragmentChromatogramSelector) displayFragmentChromatogram();
  else if (selector == displayCorrelationMarkerChromatogramSelector) displayCorrelationMarkerChromatogram(option);
  else if (selector == overlayFragmentChromatogramSelector) overlayFragmentChromatogram();
  else if (selector == overlayAllFragmentChromatogramsSelector) overlayAllFragmentChromatograms();
  else if (selector == displayQuantitativePrecursorSelector) quantities_.displayQuantitativePrecursorChromatogram(option);
  else if (selector == displayQuantitativePrecursorChangingSelector) quantities_.displayQuantitativePrecursorChromatogram(true);
  else if (selector == displayQuantitativeFragmentSelector) quantities_.displayQuantitativeFragmentChromatogram(option);
  else if (selector == displayQuantitativeFragmentChangingSelector) quantities_.displayQuantitativeFragmentChromatogram(true);
  else if (selector == eliminateMarkerSelector) quantities_.setMarkerQuantityAcceptable(false);
  else if (selector == includeMarkerSelector) quantities_.setMarkerQuantityAcceptable(true);
  else if (selector == eliminateFragmentSelector) quantities_.setFragmentQuantityAcceptable(false);
  else if (selector == includeFragmentSelector) quantities_.setFragmentQuantityAcceptable(true);
  else if (selector == displayFragmentSpectrumSelector) displayFragmentSpectrum();
  else if (selector == displayMultipleSelectionFragmentSpectrumSelector) displayMultipleSelectionFragmentSpectrum();
  else if (selector == displayIsotopeDistributionWindowSelector) showIsotopeDistributionWindowForMarkers();
  else MarkerFragmentGroup_DisplayManager::performAction(selector, sender);
}

}  // namespace tessivane
