/*
 * Runs the table of a run's fragment spectra: it orders the rows, fills the cells, filters the
 * list and opens linked panes for a chosen row. The rows live in rows_, whose content is fixed
 * when a run is set and whose arrangement changes with the filter. Simple filters act at once as
 * predicates; intensity and marker filters copy the spectra in slices on the main queue, evaluate
 * them on the default queue and post the passing indexes back. filterGeneration_ ties these steps
 * together, as a raised number makes the results of earlier runs void. Showing a spectrum reads
 * the table's selection, so rows are selected before the display methods are called.
 */
#include "tessivane/displays/markers/Precursor_DisplayManager.h"

#include <algorithm>
#include <chrono>

#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QTableView>

#include "foundations/Sorting.h"
#include "numerics/spectrum/SpectrumModel.h"
#include "platform/archive/KeyedArchiver.h"
#include "platform/archive/KeyedUnarchiver.h"
#include "platform/core/Log.h"
#include "platform/core/ResultIntent.h"
#include "platform/ops/BlockOperation.h"
#include "platform/ops/MainQueue.h"
#include "platform/ops/OperationQueue.h"
#include "stored/Chromatogram.h"
#include "stored/ChromatogramSpectrum.h"
#include "stored/DatabaseSearchResult.h"
#include "stored/FragmentSpectrum.h"
#include "stored/MarkerFragmentGroup.h"
#include "stored/PeptideID.h"
#include "stored/PrecursorSelection.h"
#include "stored/ProteinID.h"
#include "stored/Spectrum.h"
#include "stored/runs/ChromatogramDerivedTraces.h"
#include "stored/runs/ChromatogramTimeLookups.h"
#include "tessivane/displays/LogCategory.h"
#include "tessivane/displays/common/ChromatogramTracePane.h"
#include "tessivane/displays/framework/Link.h"
#include "tessivane/displays/framework/LinkWiring.h"
#include "tessivane/displays/framework/LinkedPaneLocator.h"
#include "tessivane/displays/framework/PaneGridHost.h"
#include "tessivane/displays/framework/PaneGridRows.h"
#include "tessivane/displays/framework/StoredObjectURI.h"
#include "tessivane/displays/markers/Precursor_Display.h"
#include "tessivane/displays/markers/Precursor_DisplayFilter.h"
#include "tessivane/displays/search/DatabaseSearchPeptide_DisplayManager.h"
#include "tessivane/displays/search/DatabaseSearch_DisplayManager.h"
#include "tessivane/displays/search/FragmentSpectrumOpener.h"
#include "tessivane/displays/sequence/Sequence_Display.h"
#include "tessivane/displays/sequence/Sequence_DisplayManager.h"
#include "tessivane/displays/spectrum/FragSpectrum_Display.h"
#include "tessivane/displays/spectrum/PartnerPanes.h"
#include "tessivane/displays/spectrum/Spectrum_DisplayManager.h"
#include "tessivane/displays/spectrum/rules/FragmentPaneRules.h"
#include "tessivane/displays/tables/RestorableTableView.h"

namespace tessivane {

// The state of one background evaluation, handed by shared pointer from slice to slice and then to
// the default queue. The spectra and snapshots run in parallel: snapshots[i] describes spectra[i],
// and next is the index of the first spectrum not copied yet.
struct PrecursorFilterRun {
  std::uint64_t generation = 0;
  PrecursorTableRules::FragmentSpectrumFilter filter;
  std::vector<PrecursorTableRules::MarkerWindow> windows;
  std::vector<ManagedObjectHandle> spectra;
  std::vector<PrecursorTableRules::SpectrumSnapshot> snapshots;
  std::size_t next = 0;
};

namespace {

// Tries text, then integer, then real, and gives an empty archive value for anything else,
// dictionaries included. The caller therefore converts a filter's dictionary entry by entry.
ArchiveValue archiveValueOf(const Value& value) {
  if (const std::string* text = value.stringValue()) return ArchiveValue(*text);
  // The type is checked along with the integer reading, so that a value of another type goes on to
  // the real reading instead of being archived as an integer.
  if (const auto integer = value.integerValue(); integer && value.type() == Value::Type::integer)
    return ArchiveValue(*integer);
  if (const auto real = value.doubleValue()) return ArchiveValue(*real);
  return ArchiveValue();
}

// The way back from the archive, which also descends into nested dictionaries by calling itself.
// Kinds without a counterpart here become an empty Value rather than an error.
Value valueOf(const ArchiveValue& value) {
  if (const std::string* text = value.stringValue()) return Value(*text);
  if (value.kind() == ArchiveValue::Kind::integer) return Value(value.integerValue().value_or(0));
  if (const auto real = value.doubleValue()) return Value(*real);
  if (const ArchiveValue::Dictionary* entries = value.dictionaryValue()) {
    Value::Dictionary dictionary;
    for (const auto& [key, entry] : *entries) dictionary[key] = valueOf(entry);
    return Value(std::move(dictionary));
  }
  return Value();
}

// Gives one entry for each selection, with 0.0 where a selection has no m/z, so the count matches
// the number of selections.
std::vector<double> precursorMZsOf(const FragmentSpectrum& spectrum) {
  std::vector<double> mzs;
  for (const PrecursorSelection* selection : spectrum.precursorSelections())
    mzs.push_back(selection->mz().value_or(0.0));
  return mzs;
}

// Gathers what a background filter reads of a spectrum, so that the evaluation works on the
// snapshot and needs no stored object on the other queue. Called from the main queue.
PrecursorTableRules::SpectrumSnapshot snapshotOf(const FragmentSpectrum& spectrum) {
  PrecursorTableRules::SpectrumSnapshot snapshot;
  snapshot.precursorMZs = precursorMZsOf(spectrum);
  snapshot.identifications = spectrum.peptideIDs().size();
  snapshot.points = spectrum.dataArray();
  snapshot.endX = spectrum.endX();
  return snapshot;
}

// Sorts its own copy by row number. This gives the identifications a stable order, on which both
// the pull-down menu and the default choice of the first one rest.
std::vector<PeptideID*> inStorageOrder(std::vector<PeptideID*> peptides) {
  std::sort(peptides.begin(), peptides.end(), [](const PeptideID* a, const PeptideID* b) {
    return compareSQLRowNumber(*a, *b) == std::strong_ordering::less;
  });
  return peptides;
}

// The first arranged row holding object.
std::optional<std::size_t> rowOf(const ArrangedObjects<ManagedObjectHandle>& rows, const ManagedObject* object) {
  // A linear search through the arrangement, not the content: an object that the filter hides has
  // no row here and gives nullopt.
  for (std::size_t row = 0; row < rows.count(); ++row)
    if (rows.objectAtArrangedIndex(row).get() == object) return row;
  return std::nullopt;
}

// The pane of the data collection's window that shows result as a search result.
DatabaseSearchPeptide_DisplayManager* shownSearchPane(PaneGridHost* host, const DatabaseSearchResult* result) {
  if (host == nullptr || result == nullptr) return nullptr;
  for (const auto& manager : host->visibleViewControllersArray()) {
    auto* search = dynamic_cast<DatabaseSearchPeptide_DisplayManager*>(manager.get());
    if (search != nullptr && search->searchResult() == result) return search;
  }
  return nullptr;
}

// Looks at the first sequence link of the spectrum pane and takes the manager at its source end.
// The answer is null without such a link or when another kind of manager stands there, so callers
// must test it.
Sequence_DisplayManager* sequencePaneOf(const Spectrum_DisplayManager& spectrumPane) {
  const auto found =
      spectrumPane.viewLinks().find(LinkKinds::stringFromTypeOfLinkage(LinkKinds::value(LinkKind::SequenceLink)));
  if (found == spectrumPane.viewLinks().end() || found->second.empty() || found->second.front() == nullptr)
    return nullptr;
  return dynamic_cast<Sequence_DisplayManager*>(found->second.front()->sourceOfLinkManager());
}

// The run's fragment spectra by their lowest precursor m/z (0 without a selection), then in storage
// order. The keys are read once here: a comparison that read the relations again would make each
// rearrangement of a long run take seconds.
std::vector<ManagedObjectHandle> rowsOfRun(const Chromatogram& run) {
  std::vector<std::pair<double, FragmentSpectrum*>> keyed;
  for (SpectrumSingle* spectrum : run.fragmentSpectrum())
    if (auto* fragment = dynamic_cast<FragmentSpectrum*>(spectrum))
      keyed.emplace_back(PrecursorTableRules::lowestPrecursorMZ(precursorMZsOf(*fragment)), fragment);
  // Equal keys fall back to the row number, which keeps the order the same from one load to the
  // next. For example, spectra with lowest m/z 500.3, no selection and 445.2 are listed as no
  // selection (key 0), 445.2, 500.3.
  std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
    if (a.first != b.first) return a.first < b.first;
    return compareSQLRowNumber(*a.second, *b.second) == std::strong_ordering::less;
  });
  std::vector<ManagedObjectHandle> rows;
  rows.reserve(keyed.size());
  for (const auto& [key, spectrum] : keyed) rows.emplace_back(spectrum);
  return rows;
}

}  // namespace

Precursor_DisplayManager::Precursor_DisplayManager(Chromatogram* run)
    : DisplayPane_DisplayManager(std::string(viewNib)) {
  if (run != nullptr) setChromatogram(run);
  // Comes last, so that setting the run during construction does not leave a new pane marked as
  // changed.
  setHasChanges(false);
}

Precursor_DisplayManager::~Precursor_DisplayManager() {
  ++filterGeneration_;  // an evaluation still running finds no manager to answer
  if (focusTimer_ != nullptr) focusTimer_->stop();
}

Chromatogram* Precursor_DisplayManager::chromatogram() const {
  return representedObject().storedObject.as<Chromatogram>();
}

// The content must be set before the filter is applied, because a background filter copies
// rows_.content() when it starts. A null run empties the table but keeps the filter for the next
// run.
void Precursor_DisplayManager::setChromatogram(Chromatogram* run) {
  setRepresentedObject(RepresentedObject{.storedObject = run});
  rows_.setContent(run != nullptr ? rowsOfRun(*run) : std::vector<ManagedObjectHandle>{});
  applyFilter();
  if (Precursor_Display* pane = precursorDisplay()) pane->reloadTable();
  invalidateState();
}

// Does not create the view: the result is null until makeView has run, and callers skip their view
// updates in that case.
Precursor_Display* Precursor_DisplayManager::precursorDisplay() const {
  return dynamic_cast<Precursor_Display*>(viewIfLoaded());
}

// The view is set before awakeFromNib runs, so that precursorDisplay() can already find the pane
// while it sets itself up. Clearing the change mark afterwards keeps that setup from counting as
// an edit.
DisplayPane* Precursor_DisplayManager::makeView() {
  auto* pane = new Precursor_Display(environment().mainThreadQueue());
  setView(pane);
  pane->awakeFromNib(*this);
  setHasChanges(false);
  return pane;
}

// ---- Rows and cells

FragmentSpectrum* Precursor_DisplayManager::spectrumAtRow(std::size_t row) const {
  // Row numbers come from the table and from stored closures and may be older than the present
  // arrangement, so one past the end gives null instead of reading beyond the rows.
  if (row >= rows_.count()) return nullptr;
  return rows_.objectAtArrangedIndex(row).as<FragmentSpectrum>();
}

std::vector<PeptideID*> Precursor_DisplayManager::identificationsAtRow(std::size_t row) const {
  const FragmentSpectrum* spectrum = spectrumAtRow(row);
  return spectrum != nullptr ? inStorageOrder(spectrum->peptideIDs()) : std::vector<PeptideID*>{};
}

// The number of identifications picks the control: 0 gives plain text, 1 a button that opens the
// spectrum directly, and 2 or more a pull-down to choose among them. A row that no longer exists
// counts as 0.
CellKind Precursor_DisplayManager::precursorCellKind(std::size_t row) const {
  const FragmentSpectrum* spectrum = spectrumAtRow(row);
  const std::size_t identifications = spectrum != nullptr ? spectrum->peptideIDs().size() : 0;
  if (identifications == 0) return CellKind::text;
  return identifications == 1 ? CellKind::button : CellKind::pullDown;
}

// The closures are kept by the table and may be called after this manager is gone, so they hold a
// QPointer and test it. They look the row up at the time of the call and thus follow the current
// filter.
std::vector<ColumnDescriptor> Precursor_DisplayManager::columns() {
  QPointer<Precursor_DisplayManager> self(this);
  const auto spectrum = [self](std::size_t row) { return self != nullptr ? self->spectrumAtRow(row) : nullptr; };
  ColumnDescriptor time;
  time.identifier = std::string(timeColumn);
  time.title = QStringLiteral("Time [min]");
  time.width = 80;
  time.value = [spectrum](std::size_t row) {
    const FragmentSpectrum* shown = spectrum(row);
    // Three decimals, so 12.3456 is shown as 12.346.
    return shown != nullptr ? QString::number(shown->acquisitionTime(), 'f', 3) : QString();
  };
  ColumnDescriptor lowest;
  lowest.identifier = std::string(precursorDescriptionColumn);
  lowest.title = QStringLiteral("Precursor m/z");
  lowest.width = 100;
  lowest.value = [spectrum](std::size_t row) {
    const FragmentSpectrum* shown = spectrum(row);
    // Without this test a spectrum that has no selections would show its sort key, 0.0000, as if
    // it were a measured m/z.
    if (shown == nullptr || shown->precursorSelections().empty()) return QString();
    return QString::number(PrecursorTableRules::lowestPrecursorMZ(precursorMZsOf(*shown)), 'f', 4);
  };
  ColumnDescriptor selections;
  selections.identifier = std::string(precursorSelectionColumn);
  selections.title = QStringLiteral("Precursor Selections");
  selections.value = [spectrum](std::size_t row) {
    const FragmentSpectrum* shown = spectrum(row);
    return shown != nullptr ? QString::fromStdString(shown->precursorSelection()) : QString();
  };
  selections.cellKind = [self](std::size_t row) {
    return self != nullptr ? self->precursorCellKind(row) : CellKind::text;
  };
  selections.foreground = [spectrum](std::size_t row) {
    const FragmentSpectrum* shown = spectrum(row);
    const std::optional<TextColor> colour = shown != nullptr ? shown->colorOfPrecursorMZ() : std::nullopt;
    // An invalid QColor means that the cell has no colour of its own.
    if (!colour) return QColor();
    return QColor::fromRgbF(static_cast<float>(colour->red), static_cast<float>(colour->green),
                            static_cast<float>(colour->blue), static_cast<float>(colour->alpha));
  };
  selections.action = [self](std::size_t row) {
    if (self == nullptr) return;
    // displayFragmentSpectrum takes its spectrum from the selection, so the clicked row has to be
    // selected first.
    self->rows_.setSelectionIndexes({row});
    self->displayFragmentSpectrum();
  };
  // Builds the items when asked, in storage order. Identifications without a sequence are left
  // out, so the menu can be shorter than the number of identifications that made the cell a
  // pull-down.
  selections.menu = [self](std::size_t row) {
    std::vector<CellMenuItem> items;
    if (self == nullptr || self->precursorCellKind(row) != CellKind::pullDown) return items;
    for (PeptideID* peptide : self->identificationsAtRow(row)) {
      const std::optional<std::string> sequence = peptide->sequence();
      if (!sequence) continue;
      ManagedObjectHandle chosen(peptide);
      items.push_back(CellMenuItem{.title = QString::fromStdString(*sequence), .action = [self, row, chosen] {
                                     if (self == nullptr) return;
                                     self->rows_.setSelectionIndexes({row});
                                     // The false keeps the choice exact: if the handle yields no
                                     // peptide by now, the spectrum is shown without one instead
                                     // of with the first identification.
                                     self->displayFragmentSpectrum(chosen.as<PeptideID>(), false);
                                   }});
    }
    return items;
  };
  return {time, lowest, selections};
}

// Selects the row and opens its linked panes. A spectrum hidden by the filter is ignored, and the
// selection stays as it was.
void Precursor_DisplayManager::selectSpectrum(FragmentSpectrum* spectrum) {
  if (const std::optional<std::size_t> row = rowOf(rows_, spectrum)) {
    rows_.setSelectionIndexes({*row});
    displayFragmentSpectrum();
  }
}

// Follows the arrangement, so the result has the table's order and leaves out what the filter
// hides.
std::vector<FragmentSpectrum*> Precursor_DisplayManager::listedFragmentSpectra() const {
  std::vector<FragmentSpectrum*> spectra;
  spectra.reserve(rows_.count());
  for (std::size_t row = 0; row < rows_.count(); ++row)
    if (FragmentSpectrum* spectrum = spectrumAtRow(row)) spectra.push_back(spectrum);
  return spectra;
}

void Precursor_DisplayManager::selectListedFragmentSpectrum(FragmentSpectrum& spectrum) {
  // Unlike selectSpectrum, this moves the selection and scrolls to the row but opens no pane and
  // leaves the focus alone.
  const std::optional<std::size_t> row = rowOf(rows_, &spectrum);
  if (!row) return;
  rows_.setSelectionIndexes({*row});
  Precursor_Display* pane = precursorDisplay();
  RestorableTableView* table = pane != nullptr ? pane->precursorTable() : nullptr;
  if (table != nullptr) table->scrollRowToVisible(*row);
}

// ---- The filter

void Precursor_DisplayManager::setFragmentSpectrumFilter(const Filter& filter) {
  // An equal filter returns early, which spares a running evaluation from being started over and
  // the pane from being marked stale.
  if (filter == filter_) return;
  filter_ = filter;
  // The windows belong to the marker filter alone. They are worked out in setMarkerFragmentFilter,
  // and other kinds must not carry them into a later evaluation.
  if (filter_.kind != Filter::Kind::markerFragments) markerWindows_.clear();
  // The pane's touch strip shows the filter state: it is made anew on the next request.
  if (DisplayPane* pane = viewIfLoaded()) pane->discardTouchBar();
  applyFilter();
  invalidateState();
}

// Checks everything before changing anything: on a false return the filter, its windows and the
// rows are as before, and message, if given, says why. It sets filter_ itself rather than through
// setFragmentSpectrumFilter, so the windows are computed anew even for the group already in use.
bool Precursor_DisplayManager::setMarkerFragmentFilter(MarkerFragmentGroup& group, std::string* message) {
  const std::vector<double> mzs = group.markerFragmentsMZValues();
  if (mzs.empty()) {
    if (message != nullptr) *message = "The marker fragment group holds no fragments; the filter stays as it was.";
    return false;
  }
  Chromatogram* run = chromatogram();
  std::shared_ptr<const SpectrumModel> model = run != nullptr ? run->fragmentSpectrumModel() : nullptr;
  // The model of the fragment spectra is preferred, and the run's general model serves where there
  // is none.
  if (model == nullptr && run != nullptr) model = run->spectrumModel();
  if (model == nullptr) {
    if (message != nullptr)
      *message = "The run has no spectrum model to tell the width of the fragment peaks; the filter stays as it was.";
    return false;
  }
  // One width for each m/z, in the same order, since markerWindows receives the two lists side by
  // side.
  std::vector<double> widths;
  for (double mz : mzs) widths.push_back(model->peakWidthAtX(mz));
  markerWindows_ = PrecursorTableRules::markerWindows(mzs, widths);
  filter_ = Filter::markerFragments(uriOfObject(group));
  if (DisplayPane* pane = viewIfLoaded()) pane->discardTouchBar();
  applyFilter();
  invalidateState();
  return true;
}

void Precursor_DisplayManager::toggleIdentifiedFilter() {
  // Any active filter is switched off, not just the identified one: from an intensity filter the
  // first toggle shows all rows and the second the identified ones.
  setFragmentSpectrumFilter(filter_.isNone() ? Filter::identified() : Filter{});
}

Precursor_DisplayFilterManager* Precursor_DisplayManager::filterViewController() const {
  return filterController_;
}

// Holds at most one filter controller, as a child of this manager. A different one replaces the
// earlier, and null removes the earlier without a successor. Passing the current controller again
// changes nothing.
void Precursor_DisplayManager::addFilterViewController(Precursor_DisplayFilterManager* controller) {
  if (filterController_ != nullptr && filterController_ != controller) {
    Precursor_DisplayFilterManager* earlier = filterController_;
    filterController_ = nullptr;
    earlier->setParent(nullptr);
    // Deletion waits for the event loop, so a controller that is replaced from within its own call
    // can still return from it.
    earlier->deleteLater();
  }
  if (controller != nullptr && controller != filterController_) {
    controller->setParent(this);
    filterController_ = controller;
  }
}

// Gives the controller back without deleting it: once its parent is cleared, the caller has to see
// to its lifetime. A controller that is not a child of this manager is ignored.
void Precursor_DisplayManager::removeFilterViewController(Precursor_DisplayFilterManager* controller) {
  if (controller == nullptr || controller->parent() != this) return;
  controller->setParent(nullptr);
  if (filterController_ == controller) filterController_ = nullptr;
}

void Precursor_DisplayManager::applyFilter() {
  // Raised for every kind of filter, so that an evaluation started earlier can no longer replace
  // the rows, even when the new filter needs no background work.
  ++filterGeneration_;
  const bool wasFiltering = filtering_;
  filtering_ = false;
  switch (filter_.kind) {
    case Filter::Kind::none:
      rows_.setFilterPredicate({});
      break;
    case Filter::Kind::identified:
      rows_.setFilterPredicate([](const ManagedObjectHandle& row) {
        const auto* spectrum = row.as<FragmentSpectrum>();
        return spectrum != nullptr && !spectrum->peptideIDs().empty();
      });
      break;
    case Filter::Kind::precursorSelection: {
      // The stored selection is looked up once here and not for each row. If the URI leads to no
      // object, the predicate refuses every row and the table is empty.
      ManagedObjectHandle selection(environment().objectOfURI(filter_.uri));
      rows_.setFilterPredicate([selection](const ManagedObjectHandle& row) {
        const auto* spectrum = row.as<FragmentSpectrum>();
        if (spectrum == nullptr || selection.get() == nullptr) return false;
        const std::vector<PrecursorSelection*> selections = spectrum->precursorSelections();
        return std::find(selections.begin(), selections.end(), selection.get()) != selections.end();
      });
      break;
    }
    case Filter::Kind::intensity:
    case Filter::Kind::markerFragments:
      startBackgroundFilter(markerWindows_);
      // Returns before the indicator is stopped, because the new evaluation has just started it.
      // applyPassing stops it when the rows are in.
      return;
  }
  if (wasFiltering)
    if (Precursor_Display* pane = precursorDisplay()) pane->stopActivityIndicator();
}

// The spectra are copied on the main queue a slice at a time, the filter is evaluated on the
// default queue, and the passing rows are swapped in on the main queue.
void Precursor_DisplayManager::startBackgroundFilter(std::vector<PrecursorTableRules::MarkerWindow> windows) {
  auto run = std::make_shared<PrecursorFilterRun>();
  run->generation = filterGeneration_;
  run->filter = filter_;
  run->windows = std::move(windows);
  // Takes the whole content and not the filtered arrangement, so a new filter does not narrow the
  // previous one and the resulting indexes count content rows.
  run->spectra = rows_.content();
  run->snapshots.reserve(run->spectra.size());
  filtering_ = true;
  if (Precursor_Display* pane = precursorDisplay()) pane->startActivityIndicator();
  QPointer<Precursor_DisplayManager> self(this);
  // Even the first slice is posted, so the caller finishes its own updates before any copying
  // begins.
  self->environment().mainThreadQueue().post([self, run] {
    if (self != nullptr) self->snapshotSlice(run);
  });
}

void Precursor_DisplayManager::snapshotSlice(std::shared_ptr<PrecursorFilterRun> run) {
  // Ends a superseded run between slices. Nothing needs undoing, as the copies go with the last
  // reference to the run.
  if (run->generation != filterGeneration_) return;
  const auto started = std::chrono::steady_clock::now();
  const auto budget = std::chrono::duration<double, std::milli>(snapshotSliceMilliseconds);
  while (run->next < run->spectra.size()) {
    const FragmentSpectrum* spectrum = run->spectra[run->next].as<FragmentSpectrum>();
    // A handle without a fragment spectrum still gets an empty snapshot. Skipping it would shift
    // the later ones, and index i would then name the wrong row.
    run->snapshots.push_back(spectrum != nullptr ? snapshotOf(*spectrum) : PrecursorTableRules::SpectrumSnapshot{});
    ++run->next;
    // The time is tested after a copy, so each slice moves on by at least one spectrum and the run
    // ends even if a single copy exceeds the budget.
    if (std::chrono::steady_clock::now() - started > budget) break;
  }
  QPointer<Precursor_DisplayManager> self(this);
  // The rest is posted rather than looped over, which lets other work on the main queue run
  // between two slices.
  if (run->next < run->spectra.size()) {
    self->environment().mainThreadQueue().post([self, run] {
      if (self != nullptr) self->snapshotSlice(run);
    });
    return;
  }
  auto evaluate = std::make_shared<BlockOperation>([self, run] {
    auto passing = std::make_shared<std::vector<std::size_t>>(
        PrecursorTableRules::passingRows(run->filter, run->snapshots, run->windows));
    // The copies of the points and the spectra's handles are freed here: freeing tens of thousands
    // of them on the main thread would hold it for milliseconds. Nothing else reads them now.
    std::vector<PrecursorTableRules::SpectrumSnapshot>().swap(run->snapshots);
    std::vector<ManagedObjectHandle>().swap(run->spectra);
    self->environment().mainThreadQueue().post([self, run, passing] {
      // The generation is tested once more, since the filter or the run may have changed during
      // the evaluation, and the indexes would then refer to other rows.
      if (self == nullptr || run->generation != self->filterGeneration_) return;
      self->applyPassing(std::move(*passing));
    });
  });
  ignoreResult(OperationQueue::defaultQueue().addOperation(std::move(evaluate)),
               "the default queue refuses operations only while the process ends");
}

// The rows stand in content order (the run's order is made once, without sort descriptors), so the
// evaluated content indexes, ascending, are the arrangement itself: no stored object is looked up
// again, and no pass over all rows holds the main queue.
void Precursor_DisplayManager::applyPassing(std::vector<std::size_t> passing) {
  // Brings the indexes into the form an arrangement needs: within the content, ascending and
  // without repeats. With 5 rows, the list 3, 1, 3, 7 becomes 1, 3. Sorting has to come before
  // unique, which drops neighbouring duplicates only.
  const std::size_t rows = rows_.content().size();
  std::erase_if(passing, [rows](std::size_t index) { return index >= rows; });
  if (!std::is_sorted(passing.begin(), passing.end())) std::sort(passing.begin(), passing.end());
  passing.erase(std::unique(passing.begin(), passing.end()), passing.end());
  rows_.setArrangedContentIndexes(std::move(passing));
  filtering_ = false;
  if (Precursor_Display* pane = precursorDisplay()) pane->stopActivityIndicator();
}

// ---- Linked displays

void Precursor_DisplayManager::displayFragmentSpectrum(PeptideID* peptide, bool anyIdentification) {
  // Works on the lowest selected row when several are selected. Without a peptide,
  // anyIdentification decides whether the row's first identification in storage order is taken or
  // the spectrum is shown with none.
  const auto& selection = rows_.selectionIndexes();
  if (selection.empty()) return;
  FragmentSpectrum* spectrum = spectrumAtRow(*selection.begin());
  if (spectrum == nullptr) return;
  if (peptide == nullptr && anyIdentification) {
    const std::vector<PeptideID*> identifications = identificationsAtRow(*selection.begin());
    if (!identifications.empty()) peptide = identifications.front();
  }
  Precursor_Display* pane = precursorDisplay();
  displayFragmentSpectrumWithPeptideID(spectrum, peptide, pane != nullptr ? pane->precursorTable() : nullptr);
}

// Shows the spectrum first, then the sequence beside it, then selects the matching rows of a
// search pane that is on view, and at last starts the timer that returns the focus. A null
// peptide, or one without a sequence, skips the sequence step.
void Precursor_DisplayManager::displayFragmentSpectrumWithPeptideID(FragmentSpectrum* spectrum, PeptideID* peptide,
                                                                    QWidget* focusView) {
  if (spectrum == nullptr) return;
  PaneGridHost* host = parentViewController();
  const std::optional<std::string> sequence = peptide != nullptr ? peptide->sequence() : std::nullopt;
  DatabaseSearchPeptide_DisplayManager* searchPane =
      peptide != nullptr ? shownSearchPane(host, peptide->databaseSearchResult()) : nullptr;
  // A shown search result's fragment spectrum pane is shared rather than a second one made.
  const auto isFragmentPane = [](const DisplayPane* pane) { return paneIsExactly<FragSpectrum_Display>(pane); };
  // Sharing is tried only while this table has no fragment pane of its own linked. The link is
  // made before the spectrum is shown, so that it is already in place when the opener is called.
  if (LinkedPaneLocator::linkedPane(viewLinks(), LinkKind::PrecursorLink, isFragmentPane) == nullptr &&
      searchPane != nullptr)
    if (DisplayPane* shared =
            LinkedPaneLocator::linkedPane(searchPane->viewLinks(), LinkKind::PrecursorLink, isFragmentPane))
      if (!Link::make(this, shared->displayManager())->registerForLink(LinkKinds::value(LinkKind::PrecursorLink), true))
        logWarning(displaysLogCategory,
                   "The search result's fragment spectrum pane could not be linked to the precursor table.");
  Spectrum_DisplayManager* spectrumPane = FragmentSpectrumOpener::showInFragmentSpectrumPane(*this, *spectrum);
  if (spectrumPane == nullptr) return;
  Sequence_DisplayManager* sequencePane = sequencePaneOf(*spectrumPane);
  if (sequence) {
    FragmentSpectrumOpener::showSequenceBeside(*this, *spectrumPane, sequence, spectrum->managedObjectContext(),
                                               FragmentSpectrumOpener::NewSequenceValue::stored);
    // Looked up again because the call above may have made the sequence pane, in which case the
    // earlier answer was null.
    sequencePane = sequencePaneOf(*spectrumPane);
    if (Sequence_Display* shown = sequencePane != nullptr ? sequencePane->sequenceDisplay() : nullptr)
      rememberOrRestoreFragmentIonSelection(true, shown->fragmentIonTable());
    // The protein is selected before the peptide is looked up, so the peptide's row number is
    // taken from the peptide table as it stands after that change.
    if (auto* result = dynamic_cast<DatabaseSearch_DisplayManager*>(searchPane)) {
      const std::vector<ProteinID*> proteins = peptide->proteinID();
      if (!proteins.empty())
        if (const auto row = rowOf(result->proteinTableController(), proteins.front()))
          result->proteinTableController().setSelectionIndexes({*row});
    }
    if (searchPane != nullptr)
      if (const auto row = rowOf(searchPane->peptideTableController(), peptide))
        searchPane->peptideTableController().setSelectionIndexes({*row});
  } else if (Sequence_Display* shown = sequencePane != nullptr ? sequencePane->sequenceDisplay() : nullptr) {
    // No sequence to show, so the ion table's choice is put aside until a spectrum with one comes.
    rememberOrRestoreFragmentIonSelection(false, shown->fragmentIonTable());
  }
  startFocusTimer(focusView);
}

// Stepping through unidentified spectra clears the ion table's selection but keeps it in mind, so
// that the next identified spectrum shows the same fragment ions chosen.
void Precursor_DisplayManager::rememberOrRestoreFragmentIonSelection(bool restoring, QWidget* sequenceTable) {
  auto* table = dynamic_cast<QTableView*>(sequenceTable);
  QItemSelectionModel* selection = table != nullptr ? table->selectionModel() : nullptr;
  if (selection == nullptr || table->model() == nullptr) return;
  QAbstractItemModel* model = table->model();
  if (restoring) {
    // Columns go first because their ClearAndSelect empties the selection; the rows are then added
    // with Select. In the other order the remembered rows would be wiped out.
    if (fragmentColumns_) {
      QItemSelection columns;
      for (int column : *fragmentColumns_)
        if (column < model->columnCount())
          columns.select(model->index(0, column), model->index(std::max(model->rowCount() - 1, 0), column));
      selection->select(columns, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Columns);
    }
    if (fragmentRows_)
      for (int row : *fragmentRows_)
        if (row < model->rowCount())
          selection->select(model->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // The remembered choice is used once. Stepping on to another identified spectrum then leaves
    // alone what the user has selected since.
    fragmentColumns_.reset();
    fragmentRows_.reset();
    return;
  }
  std::set<int> columns;
  for (const QModelIndex& index : selection->selectedColumns()) columns.insert(index.column());
  std::set<int> rows;
  for (const QModelIndex& index : selection->selectedRows()) rows.insert(index.row());
  // Only a choice that is not empty replaces the remembered one. On the second unidentified
  // spectrum in a row the selection is already cleared, and storing that would lose the ions
  // chosen before.
  if (!columns.empty()) fragmentColumns_ = columns;
  if (!rows.empty()) fragmentRows_ = rows;
  if (!columns.empty() || !rows.empty()) selection->clearSelection();
}

bool Precursor_DisplayManager::focusTimerIsRunning() const {
  return focusTimer_ != nullptr && focusTimer_->isActive();
}

// Starts the watch afresh: a further display while the timer runs takes over with its own target
// and a full count of ticks. The timer is made once, as a child of this manager, and used again.
void Precursor_DisplayManager::startFocusTimer(QWidget* focusView) {
  focusTarget_ = focusView;
  lastFocus_ = nullptr;
  focusTicks_ = 0;
  if (focusTimer_ == nullptr) {
    focusTimer_ = new QTimer(this);
    focusTimer_->setInterval(focusTickMilliseconds);
    connect(focusTimer_, &QTimer::timeout, this, [this] { focusTick(); });
  }
  focusTimer_->start();
}

// The panes made for a display take the focus while they are set up; once the focus has stayed
// where it is for a tick, it goes back to the table (or the view asked for).
void Precursor_DisplayManager::focusTick() {
  ++focusTicks_;
  Precursor_Display* pane = precursorDisplay();
  // Gives up when there is no pane, when the pane is its own top-level window or is hidden, or
  // when the focus has not settled within focusTickLimit ticks.
  if (pane == nullptr || pane->window() == pane || !pane->isVisible() || focusTicks_ >= focusTickLimit) {
    focusTimer_->stop();
    return;
  }
  QWidget* current = QApplication::focusWidget();
  // With no focused widget there is nothing to compare, so the next tick tries again; the tick
  // still counts towards the limit.
  if (current == nullptr) return;
  // Takes two ticks with the same widget. If the focus is on A at tick 1 and on B at ticks 2 and
  // 3, it is moved at tick 3.
  if (current != lastFocus_) {
    lastFocus_ = current;
    return;
  }
  focusTimer_->stop();
  QWidget* target = focusTarget_ != nullptr ? focusTarget_.data() : pane->precursorTable();
  DisplayPane* owner = nullptr;
  // Climbs from the target to the nearest enclosing display pane, which the host is told to make
  // active before the widget itself gets the focus.
  for (QWidget* up = target; up != nullptr && owner == nullptr; up = up->parentWidget())
    owner = dynamic_cast<DisplayPane*>(up);
  if (PaneGridHost* host = parentViewController(); host != nullptr && owner != nullptr) host->setActiveView(owner);
  if (target != nullptr && target->focusPolicy() != Qt::NoFocus) target->setFocus(Qt::OtherFocusReason);
}

// ---- Archive, pasteboard, actions

bool Precursor_DisplayManager::hasMSMSChromatogramMenu() const {
  const Chromatogram* run = chromatogram();
  return run != nullptr && run->parallelFragmentation().value_or(false);
}

std::string Precursor_DisplayManager::titleOfContent() const {
  const Chromatogram* run = chromatogram();
  return run != nullptr ? "Precursors of " + run->objectName() : std::string();
}

std::string Precursor_DisplayManager::objectName() const {
  const Chromatogram* run = chromatogram();
  return run != nullptr ? run->objectName() : std::string();
}

// Writes the base state, then the run's URI and the filter as a dictionary of plain values.
// Without a run or an archivable filter the key is left out, and decodeState treats a missing key
// as none.
void Precursor_DisplayManager::encodeState(KeyedArchiver& archiver) const {
  DisplayPane_DisplayManager::encodeState(archiver);
  // IDs are permanent from insert on, so a new run is named as it will be found later.
  if (const Chromatogram* run = chromatogram()) archiver.encodeUrl(chromatogramURIKey, Url{uriOfObject(*run)});
  if (const std::optional<Value::Dictionary> filter = PrecursorTableRules::archivedFilter(filter_)) {
    ArchiveValue::Dictionary archived;
    for (const auto& [key, value] : *filter) archived[key] = archiveValueOf(value);
    archiver.encodeValue(filterKey, ArchiveValue(std::move(archived)));
  }
}

// A run that cannot be found is no error of decoding: it is logged, the pane is marked as not
// restorable and the method still succeeds. An archive without the run's key is accepted silently.
// Only a failure of the base class is returned.
Expected<void> Precursor_DisplayManager::decodeState(KeyedUnarchiver& unarchiver) {
  if (Expected<void> base = DisplayPane_DisplayManager::decodeState(unarchiver); !base) return base;
  Chromatogram* run = nullptr;
  if (unarchiver.containsValueForKey(chromatogramURIKey)) {
    Expected<Url> uri = unarchiver.decodeUrl(chromatogramURIKey);
    if (uri) run = dynamic_cast<Chromatogram*>(environment().objectOfURI(uri->absoluteString));
    if (run == nullptr) {
      logWarning(displaysLogCategory, "A precursor table pane names no run of this store; the pane was not restored.");
      setCouldNotBeRestored(true);
    }
  }
  // Only a record of plain values is read; anything else is no filter.
  filter_ = {};
  if (unarchiver.containsValueForKey(filterKey))
    if (Expected<ArchiveValue> archived = unarchiver.decodeValue(filterKey, AllowedTypes{}); archived)
      filter_ = PrecursorTableRules::filterFromArchive(valueOf(*archived));
  fragmentColumns_.reset();
  fragmentRows_.reset();
  // Comes after the filter has been read, since applyFilter works from filter_. The steps are done
  // here rather than through setChromatogram, which would also invalidate the state that is just
  // being restored.
  if (run != nullptr) {
    setRepresentedObject(RepresentedObject{.storedObject = run});
    rows_.setContent(rowsOfRun(*run));
    applyFilter();
  }
  setHasChanges(false);
  return {};
}

Data Precursor_DisplayManager::pasteboardData() const {
  // The pasteboard carries the same record as a saved pane, so decodeState can read both.
  KeyedArchiver archiver;
  encodeState(archiver);
  return archiver.encodedData();
}

bool Precursor_DisplayManager::respondsToAction(std::string_view selector) const {
  return selector == toggleIdentifiedFilterSelector || selector == displayPrecursorChromatogramSelector ||
         DisplayPane_DisplayManager::respondsToAction(selector);
}

bool Precursor_DisplayManager::validateAction(std::string_view selector) const {
  // The chromatogram command needs a selected row, because performAction takes the lowest one; the
  // filter toggle needs only a run.
  if (selector == displayPrecursorChromatogramSelector) return !rows_.selectionIndexes().empty();
  if (selector == toggleIdentifiedFilterSelector) return chromatogram() != nullptr;
  return DisplayPane_DisplayManager::validateAction(selector);
}

void Precursor_DisplayManager::performAction(std::string_view selector, QObject* sender) {
  if (selector == toggleIdentifiedFilterSelector)
    toggleIdentifiedFilter();
  else if (selector == displayPrecursorChromatogramSelector) {
    if (!rows_.selectionIndexes().empty()) displayPrecursorChromatogram(*rows_.selectionIndexes().begin());
  } else {
    DisplayPane_DisplayManager::performAction(selector, sender);
  }
}

// ---- The precursor ion chromatogram of a row

void Precursor_DisplayManager::displayPrecursorChromatogram(std::size_t row) {
  FragmentSpectrum* spectrum = spectrumAtRow(row);
  if (spectrum == nullptr) return;
  if (rows_.selectionIndexes() != std::set<std::size_t>{row}) rows_.setSelectionIndexes({row});
  const std::vector<PrecursorSelection*> selections = spectrum->precursorSelections();
  Chromatogram* run = spectrum->chromatogram();
  // The trace is for one m/z, so a spectrum with no selection or with several shows nothing. The
  // row is selected all the same.
  if (selections.size() != 1 || run == nullptr) return;
  // Time and m/z in full precision: a float would move m/z 1000 by 6e-5.
  const double time = spectrum->startX2().value_or(spectrum->acquisitionTime());
  const double precursorMZ = selections.front()->mz().value_or(0.0);
  const Spectrum* survey = spectrumAtTimePoint(*run, time);
  // The width of the range comes from the survey spectrum's peak at the precursor m/z; without a
  // survey spectrum or such a peak, the rule is given nullopt and works from the m/z alone.
  const FragmentPaneRules::MzRange range = FragmentPaneRules::precursorChromatogramRange(
      precursorMZ, survey != nullptr ? survey->peakExtensionWithMaximumAtX(precursorMZ) : std::nullopt);

  Precursor_Display* pane = precursorDisplay();
  // The test refuses precursor tables, so a table at one end of the link is not taken for the
  // chromatogram pane.
  DisplayPane* target = LinkedPaneLocator::linkedPane(
      viewLinks(), LinkKind::PrecursorChrom,
      [](const DisplayPane* end) { return dynamic_cast<const Precursor_Display*>(end) == nullptr; });
  bool made = false;
  if (target == nullptr) {
    PaneGridHost* host = parentViewController();
    if (host == nullptr || pane == nullptr) return;
    const FragmentPaneRules::PanePlace place =
        FragmentPaneRules::precursorChromatogramPlace(pane->viewLocationInWindow(), paneCountsOfRows(*host));
    // Having no place and getting no placeholder trace both end as null here, so the one test
    // below covers the two cases before any pane is made.
    ChromatogramSpectrum* emptyTrace =
        place.kind != FragmentPaneRules::PanePlace::Kind::none ? nullChromatogram(*run) : nullptr;
    if (emptyTrace == nullptr) {
      logInfo(displaysLogCategory,
              "No precursor chromatogram was shown: the precursor table has no place in a window.");
      return;
    }
    auto manager = makeManager<Spectrum_DisplayManager>(
        environment(), std::string(Spectrum_DisplayManager::chromSpectrumViewNib), emptyTrace);
    // The host is set as parent before the pane is inserted, so the manager already knows its host
    // while its view is added.
    manager->setParentViewController(host);
    if (place.kind == FragmentPaneRules::PanePlace::Kind::newFirstRow)
      host->addViewOfViewControllerAsRowBeforeRow(manager, 0);
    else
      host->addViewOfViewControllerAsColumnBeforeColumnInRow(manager, place.column, place.row);
    // Linking is what lets the next call find this pane and reuse it. If it fails, the trace is
    // still shown, and a warning is logged.
    if (!Link::make(this, manager.get())->registerForLink(LinkKinds::value(LinkKind::PrecursorChrom), true))
      logWarning(displaysLogCategory, "The precursor chromatogram could not be linked to the precursor table.");
    target = manager->view();
    made = true;
  }
  ChromatogramTracePane* trace = chromatogramPaneOf(target);
  if (trace == nullptr) return;
  trace->displayChromatogramFromXToX(range.from, range.to, time, nullptr);
  // Only a pane made in this call is laid out again, with its present size, now that its trace has
  // been set; a reused pane keeps its layout.
  if (made) target->resizeSubviewsWithOldSize(target->boundsSize());
}

}  // namespace tessivane
