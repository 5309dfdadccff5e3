/*
 * Serves the rows of a precursor list group's pane from three sorted controllers: the group's
 * precursor lists, the candidates of the selected list and the group's marker fragments. Building
 * the pane sets the sort orders, fills the controllers and starts a background measurement for the
 * lists; the rows are arranged again when the last one ends. Control then runs downwards from the
 * selections: the selected list decides the candidates, and the selected candidate decides the
 * disc beside each fragment. Column descriptors read the controllers by arranged row whenever a
 * cell is asked. In archives and on the pasteboard the group is named by its URI and not copied.
 */
#include "tessivane/displays/markers/PrecursorListGroup_DisplayManager.h"

#include <algorithm>

#include <QtCore/QPointer>
#include <QtGui/QIcon>
#include <QtGui/QPixmap>

#include "foundations/ProcessDelegateProtocol.h"
#include "foundations/ProcessServices.h"
#include "platform/archive/KeyedArchiver.h"
#include "platform/archive/KeyedUnarchiver.h"
#include "platform/core/Log.h"
#include "platform/core/ResultIntent.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/Predicate.h"
#include "platform/text/NumberFormatter.h"
#include "stored/MarkerFragmentGroup.h"
#include "stored/PrecursorList.h"
#include "stored/PrecursorListGroup.h"
#include "tessivane/displays/LogCategory.h"
#include "tessivane/displays/framework/StoredObjectURI.h"
#include "tessivane/displays/markers/DetectionDisc.h"
#include "tessivane/displays/markers/PrecursorListGroup_Display.h"
#include "tessivane/ui/NamedColors.h"

namespace tessivane {

// The caller owns the new context, whose parent is the main context of services. Under its merge
// policy a conflict is settled property by property, with the values held in this context winning.
std::unique_ptr<ManagedObjectContext> makePrivateChildContext(const ProcessServices& services) {
  auto context = std::make_unique<ManagedObjectContext>(ManagedObjectContext::ConcurrencyType::privateQueue);
  context->setMergePolicy(MergePolicy::mergeByPropertyObjectTrump);
  context->setParentContext(&services.mainContext());
  return context;
}

// A null group is allowed and gives an empty pane. No view is made here; that waits for makeView.
PrecursorListGroup_DisplayManager::PrecursorListGroup_DisplayManager(PrecursorListGroup* group)
    : DisplayPane_DisplayManager(std::string(viewNib)) {
  setRepresentedObject(RepresentedObject{.storedObject = group});
}

// viewIfLoaded leaves a manager whose pane was never built without one. The controllers are
// members, destroyed after this body and before the base destructor runs, so this is the last
// point at which the tables can be detached while their rows still exist.
PrecursorListGroup_DisplayManager::~PrecursorListGroup_DisplayManager() {
  // The rows go before the base lets go of the pane, whose tables show them.
  if (auto* pane = dynamic_cast<PrecursorListGroup_Display*>(viewIfLoaded())) pane->detachTables();
}

DisplayPane* PrecursorListGroup_DisplayManager::makeView() {
  auto* pane = new PrecursorListGroup_Display(environment().mainThreadQueue());
  // The pane is registered before the next two calls, so whatever they run that asks for the view
  // meets this one.
  setView(pane);
  // The tables are attached first; viewDidLoad then fills the controllers they show.
  pane->awakeFromNib(*this);
  viewDidLoad();
  // Comes last, because filling the pane is not an edit that should leave it marked as changed.
  setHasChanges(false);
  return pane;
}

// Null when no precursor list group is represented; the callers here test the result before using
// it.
PrecursorListGroup* PrecursorListGroup_DisplayManager::precursorListGroup() const {
  return representedObject().storedObject.as<PrecursorListGroup>();
}

// Asks view, unlike maximaDidFinish, which uses viewIfLoaded because it has nothing to redraw
// without a pane.
PrecursorListGroup_Display* PrecursorListGroup_DisplayManager::precursorListGroupDisplay() {
  return dynamic_cast<PrecursorListGroup_Display*>(view());
}

// ---- Loading the pane

void PrecursorListGroup_DisplayManager::viewDidLoad() {
  // The orders are in place before any content arrives, so the rows are arranged by them from the
  // start.
  setSortOrders();
  showFragmentsOfGroup();
  loadLists();
}

void PrecursorListGroup_DisplayManager::setSortOrders() {
  // A list without a retention time counts as 0.0, the same value its cell shows. Times of 12.5,
  // none and 3.1 therefore appear as none, 3.1, 12.5.
  lists_.setSortDescriptors({ListRows::SortDescriptor{
      .key = std::string(retentionTimeColumn), .ascending = true, .compare = [](const ManagedObjectHandle& a, const ManagedObjectHandle& b) {
        const auto* first = a.as<PrecursorList>();
        const auto* second = b.as<PrecursorList>();
        const double x = first != nullptr ? first->retentionTime().value_or(0.0) : 0.0;
        const double y = second != nullptr ? second->retentionTime().value_or(0.0) : 0.0;
        return x < y ? -1 : (x > y ? 1 : 0);
      }}});
  // The comparison itself is ascending and the flag turns it round: intensities 500, 90 and 2000
  // appear as 2000, 500, 90. Entries are dereferenced untested, so the content must hold no null
  // pointers.
  candidates_.setSortDescriptors({CandidateRows::SortDescriptor{
      .key = std::string(precursorIntensityColumn), .ascending = false,
      .compare = [](const std::shared_ptr<CorrelatedPrecursor>& a, const std::shared_ptr<CorrelatedPrecursor>& b) {
        const double x = a->precursorIntensity();
        const double y = b->precursorIntensity();
        return x < y ? -1 : (x > y ? 1 : 0);
      }}});
  fragments_.setSortDescriptors({FragmentRows::SortDescriptor{
      .key = "mzValue", .ascending = true,
      .compare = [](const std::shared_ptr<MarkerFragment>& a, const std::shared_ptr<MarkerFragment>& b) {
        const double x = a->mzValue();
        const double y = b->mzValue();
        return x < y ? -1 : (x > y ? 1 : 0);
      }}});
}

// Fetches the group's lists by their IDs in the group's own context, then shows them and starts
// their measurement. Without a group, a context or any list it returns early, leaving the
// controller's content as it was.
void PrecursorListGroup_DisplayManager::loadLists() {
  PrecursorListGroup* group = precursorListGroup();
  ManagedObjectContext* context = group != nullptr ? group->managedObjectContext() : nullptr;
  if (context == nullptr) return;
  std::vector<ManagedObjectID> ids;
  for (const PrecursorList* list : group->precursorLists()) ids.push_back(list->objectID());
  if (ids.empty()) return;
  Expected<Predicate> predicate = Predicate::withFormat("SELF IN %@", {ids});
  if (!predicate) return;
  FetchRequest request{.entityName = "PrecursorList", .predicate = std::move(*predicate)};
  // The lists arrive with their values filled in, because sorting and the cells read the retention
  // time of one list after another.
  request.returnsObjectsAsFaults = false;
  std::vector<PrecursorList*> lists;
  // The block writes to locals captured by reference, which relies on the call returning only
  // after the block has ended.
  ignoreResult(context->performAndWait([&] {
    Expected<ObjectList> fetched = context->executeFetchRequest(request);
    // The return below leaves only the block. The list vector stays empty, so the table is then
    // given no rows and no measurement starts.
    if (!fetched) {
      logWarning(displaysLogCategory, "The precursor lists of \"" + group->objectName() +
                                          "\" cannot be read: " + fetched.error().message());
      return;
    }
    for (ManagedObject* object : *fetched)
      if (auto* list = dynamic_cast<PrecursorList*>(object)) lists.push_back(list);
  }), "the group's context runs the fetch before returning");
  std::vector<ManagedObjectHandle> handles(lists.begin(), lists.end());
  // The rows are shown before the measurement starts, so the lists can be seen while it runs.
  lists_.setContent(std::move(handles));
  startMaxima(lists);
}

// Every list's maxima start at once; the tables are reloaded once, after the last of them ended,
// so that no score shows before its list's factor is known.
void PrecursorListGroup_DisplayManager::startMaxima(const std::vector<PrecursorList*>& lists) {
  // A measurement can end after the manager is gone; the pointer is null by then and the
  // completion does nothing.
  QPointer<PrecursorListGroup_DisplayManager> self(this);
  for (PrecursorList* list : lists) {
    // Counted before the start, so a completion that comes at once already finds its list in the
    // count.
    ++pendingMaxima_;
    const std::shared_ptr<Operation> started = list->computeMaximaInBackground([self] {
      if (self != nullptr) self->maximaDidFinish();
    });
    // No completion is expected from a list that did not start, so its count is taken back. Left
    // in, it would keep the total from reaching zero and the reload would never come.
    if (started == nullptr) {
      logWarning(displaysLogCategory, "The intensities of a precursor list could not be measured.");
      --pendingMaxima_;
    }
  }
}

// Runs once for each ended measurement and goes on only at the last. With three pending, the first
// two calls leave 2 and 1 and return, and the third reaches 0. A call at zero is ignored, so the
// count never drops below it.
void PrecursorListGroup_DisplayManager::maximaDidFinish() {
  if (pendingMaxima_ == 0 || --pendingMaxima_ != 0) return;
  // Counts completed rounds, including those that end with no pane loaded.
  ++maximaReloads_;
  auto* pane = dynamic_cast<PrecursorListGroup_Display*>(viewIfLoaded());
  if (pane == nullptr) return;
  // The candidates are put in order before their cells are asked again, so the cells read the new
  // arrangement.
  candidates_.rearrangeObjects();
  pane->reloadCandidates();
  lists_.rearrangeObjects();
}

void PrecursorListGroup_DisplayManager::precursorListSelectionDidChange() { showCandidatesOfSelectedList(); }

// Content is set even when no list is selected or the list has no candidates; the empty array
// clears the table, which would otherwise go on showing the previous list's candidates.
void PrecursorListGroup_DisplayManager::showCandidatesOfSelectedList() {
  CorrelatedPrecursorArray shown;
  if (PrecursorList* list = selectedPrecursorList()) shown = list->correlatedPrecursors().value_or(CorrelatedPrecursorArray());
  candidates_.setContent(std::move(shown));
}

// Copies the fragment list into the controller, so sorting the rows leaves the group's own order
// alone. Without a group or a fragment group the table is emptied.
void PrecursorListGroup_DisplayManager::showFragmentsOfGroup() {
  MarkerFragments shown;
  PrecursorListGroup* group = precursorListGroup();
  if (MarkerFragmentGroup* fragments = group != nullptr ? group->markerFragmentGroup() : nullptr)
    shown.assign(fragments->fragmentList().begin(), fragments->fragmentList().end());
  fragments_.setContent(std::move(shown));
}

// ---- Rows

PrecursorList* PrecursorListGroup_DisplayManager::listAtRow(std::size_t row) const {
  // The row is a position in the sorted arrangement, not in the group. One past the end gives
  // null, which the cells show as blank.
  if (row >= lists_.count()) return nullptr;
  return lists_.objectAtArrangedIndex(row).as<PrecursorList>();
}

PrecursorList* PrecursorListGroup_DisplayManager::selectedPrecursorList() const {
  // The set is ordered, so its first element is the topmost selected row: with rows 2 and 5
  // selected, row 2 decides the candidates.
  const std::set<std::size_t>& selected = lists_.selectionIndexes();
  return selected.empty() ? nullptr : listAtRow(*selected.begin());
}

std::shared_ptr<CorrelatedPrecursor> PrecursorListGroup_DisplayManager::selectedCandidate() const {
  const std::set<std::size_t>& selected = candidates_.selectionIndexes();
  // The selection is checked against the current count: an index of 4 with only three candidates
  // left gives null instead of a read past the end.
  if (selected.empty() || *selected.begin() >= candidates_.count()) return nullptr;
  return candidates_.objectAtArrangedIndex(*selected.begin());
}

// Without a selected candidate the answer is none, which differs from notCorrelated: there is
// nothing to compare with. The result depends on the selection at the time of the call, so the
// discs must be asked again whenever the selected candidate changes.
FragmentOverlayRules::Detection PrecursorListGroup_DisplayManager::detectionOf(const MarkerFragment& fragment) const {
  const std::shared_ptr<CorrelatedPrecursor> candidate = selectedCandidate();
  if (candidate == nullptr) return FragmentOverlayRules::Detection::none;
  return candidate->correlatedFragmentIDs().contains(fragment.id()) ? FragmentOverlayRules::Detection::correlated
                                                                    : FragmentOverlayRules::Detection::notCorrelated;
}

// ---- Descriptions, archive and pasteboard

std::string PrecursorListGroup_DisplayManager::titleOfContent() const {
  // Without a group the title is empty rather than a lone colon.
  const PrecursorListGroup* group = precursorListGroup();
  return group != nullptr ? group->kindOfObject() + ": " + group->objectName() : std::string();
}

std::string PrecursorListGroup_DisplayManager::kindOfObject() const {
  const PrecursorListGroup* group = precursorListGroup();
  return group != nullptr ? group->kindOfObject() : std::string();
}

std::string PrecursorListGroup_DisplayManager::objectName() const {
  const PrecursorListGroup* group = precursorListGroup();
  return group != nullptr ? group->objectName() : std::string();
}

// Without a group the key is left out altogether, and decodeState takes its absence to mean an
// empty pane.
void PrecursorListGroup_DisplayManager::encodeState(KeyedArchiver& archiver) const {
  DisplayPane_DisplayManager::encodeState(archiver);
  // IDs are permanent from insert on, so an unsaved group is named as it will be found later.
  if (const PrecursorListGroup* group = precursorListGroup()) archiver.encodeUrl(groupURIKey, Url{uriOfObject(*group)});
}

// Only a failure of the base is returned as an error. A group that cannot be found is logged and
// flagged, and the call still succeeds, so one lost group does not fail the decoding.
Expected<void> PrecursorListGroup_DisplayManager::decodeState(KeyedUnarchiver& unarchiver) {
  if (Expected<void> base = DisplayPane_DisplayManager::decodeState(unarchiver); !base) return base;
  // A manager archived without a group (an empty one) reads back empty; a group that is gone, or
  // a URI that is none, leaves the pane not restored.
  PrecursorListGroup* group = nullptr;
  if (unarchiver.containsValueForKey(groupURIKey)) {
    Expected<Url> uri = unarchiver.decodeUrl(groupURIKey);
    if (uri) group = dynamic_cast<PrecursorListGroup*>(environment().objectOfURI(uri->absoluteString));
    // Reached with null in three cases: the URL does not decode, no object answers to it, or the
    // object is of another type.
    if (group == nullptr) {
      logWarning(displaysLogCategory, "A precursor list group pane names no precursor list group of this store; the "
                                      "pane was not restored.");
      setCouldNotBeRestored(true);
    }
  }
  // Set in every case, null included, so a group represented earlier does not survive the
  // decoding.
  setRepresentedObject(RepresentedObject{.storedObject = group});
  setHasChanges(false);
  return {};
}

// Carries the group's URI under the key encodeState uses, but none of the base's state. Without a
// group the result is still an archive, only without that key.
Data PrecursorListGroup_DisplayManager::pasteboardData() const {
  KeyedArchiver archiver;
  if (const PrecursorListGroup* group = precursorListGroup()) archiver.encodeUrl(groupURIKey, Url{uriOfObject(*group)});
  return archiver.encodedData();
}

// ---- The columns of the three tables: the lists by retention time, the candidates with their m/z
// links, score and intensities, and the fragments with their m/z links and detection discs

namespace {

// Always plain decimal notation with a point, whatever the system locale: 12.3456 with two
// decimals gives 12.35.
QString fixed(double value, int decimals) { return QString::number(value, 'f', decimals); }

QColor linkColour(std::size_t /*row*/) { return NamedColors::color(NamedColor::linkColor); }

}  // namespace

QString PrecursorListGroup_DisplayManager::mzLinkTitle(double mz) const {
  const PrecursorListGroup* group = precursorListGroup();
  const std::optional<ProcessServices> services =
      group != nullptr ? ProcessServices::of(group->managedObjectContext()) : std::nullopt;
  // The formatter is looked up for each title. A group whose context belongs to a process uses
  // that process's format; otherwise the standard one is taken, so an m/z value can always be
  // shown.
  const NumberFormatter formatter =
      services ? services->delegate().xValueFormatter() : ProcessDelegateProtocol::standardXValueFormatter();
  return QString::fromStdString(formatter.stringFromNumber(mz));
}

// The closures read the controller when a cell is asked, so they follow changes of content and
// order. They hold the bare manager pointer and must not be called once it is gone, which is why
// the destructor detaches the tables.
std::vector<ColumnDescriptor> PrecursorListGroup_DisplayManager::listColumns() {
  return {
      ColumnDescriptor{.identifier = std::string(retentionTimeColumn),
                       .title = QStringLiteral("Retention Time"),
                       .value = [this](std::size_t row) {
                         const PrecursorList* list = listAtRow(row);
                         return list != nullptr ? fixed(list->retentionTime().value_or(0.0), 2) : QString();
                       }},
      ColumnDescriptor{.identifier = std::string(candidateCountColumn),
                       .title = QStringLiteral("Precursors"),
                       .value = [this](std::size_t row) {
                         const PrecursorList* list = listAtRow(row);
                         return list != nullptr ? QString::number(list->numberOfCorrelatedPrecursors()) : QString();
                       }},
  };
}

std::vector<ColumnDescriptor> PrecursorListGroup_DisplayManager::candidateColumns() {
  // The click actions hold this guarded pointer instead of the bare one, so an action that runs
  // after the manager has gone does nothing.
  QPointer<PrecursorListGroup_DisplayManager> self(this);
  const auto candidate = [this](std::size_t row) {
    // The shared pointer keeps the candidate alive while its cell is read, even if the content is
    // replaced meanwhile.
    return row < candidates_.count() ? candidates_.objectAtArrangedIndex(row) : nullptr;
  };
  // Builds the value closure of a numeric column. The reader is a plain function pointer, so the
  // lambdas passed in cannot capture anything. The candidate lookup is copied into the result,
  // because the local one ends with this method. A score of 87.46 with one decimal reads 87.5.
  const auto number = [candidate](double (*read)(const CorrelatedPrecursor&), int decimals) {
    return [candidate, read, decimals](std::size_t row) {
      const std::shared_ptr<CorrelatedPrecursor> shown = candidate(row);
      return shown != nullptr ? fixed(read(*shown), decimals) : QString();
    };
  };
  return {
      ColumnDescriptor{.identifier = std::string(precursorMZColumn),
                       .title = QStringLiteral("m/z"),
                       .value = [this, candidate](std::size_t row) {
                         const std::shared_ptr<CorrelatedPrecursor> shown = candidate(row);
                         return shown != nullptr ? mzLinkTitle(shown->precursorMZ()) : QString();
                       },
                       .cellKind = [](std::size_t) { return CellKind::button; },
                       .action = [self](std::size_t row) {
                         // The modifier keys are read at the click, not when the column is built.
                         if (self != nullptr) self->overlayAllChromatograms(row, ModifierMap::current());
                       },
                       .foreground = linkColour},
      ColumnDescriptor{.identifier = std::string(scoreColumn),
                       .title = QStringLiteral("Score"),
                       .value = number([](const CorrelatedPrecursor& shown) { return shown.score(); }, 1)},
      ColumnDescriptor{.identifier = std::string(precursorIntensityColumn),
                       .title = QStringLiteral("Precursor Intensity"),
                       .value = number([](const CorrelatedPrecursor& shown) { return shown.precursorIntensity(); }, 0)},
      ColumnDescriptor{.identifier = std::string(fragmentsIntensityColumn),
                       .title = QStringLiteral("Fragment Intensity"),
                       .value = number([](const CorrelatedPrecursor& shown) { return shown.fragmentsIntensity(); }, 0)},
      ColumnDescriptor{.identifier = std::string(correlatedFragmentsColumn),
                       .title = QStringLiteral("Fragments"),
                       .value = [candidate](std::size_t row) {
                         const std::shared_ptr<CorrelatedPrecursor> shown = candidate(row);
                         return shown != nullptr ? QString::number(shown->numberOfCorrelatedFragments()) : QString();
                       }},
  };
}

// Built like the candidate columns, but the second column has no text: its disc is served through
// roleValue.
std::vector<ColumnDescriptor> PrecursorListGroup_DisplayManager::fragmentColumns() {
  QPointer<PrecursorListGroup_DisplayManager> self(this);
  const auto fragment = [this](std::size_t row) {
    return row < fragments_.count() ? fragments_.objectAtArrangedIndex(row) : nullptr;
  };
  return {
      ColumnDescriptor{.identifier = std::string(fragmentMZColumn),
                       .title = QStringLiteral("m/z"),
                       .value = [this, fragment](std::size_t row) {
                         const std::shared_ptr<MarkerFragment> shown = fragment(row);
                         return shown != nullptr ? mzLinkTitle(shown->mzValue()) : QString();
                       },
                       .cellKind = [](std::size_t) { return CellKind::button; },
                       .action = [self](std::size_t row) {
                         if (self != nullptr) self->overlayOneChromatogram(row, ModifierMap::current());
                       },
                       .foreground = linkColour},
      ColumnDescriptor{.identifier = std::string(detectionColumn),
                       .title = QStringLiteral("Correlated"),
                       .value = [](std::size_t) { return QString(); },
                       .roleValue = [this, fragment](std::size_t row, int role) -> QVariant {
                         const std::shared_ptr<MarkerFragment> shown = fragment(row);
                         // Other roles get an empty value, so this column supplies nothing but the
                         // decoration.
                         if (role != Qt::DecorationRole || shown == nullptr) return {};
                         // The disc is worked out at each request from the candidate selected at
                         // that moment; nothing is kept between requests.
                         const QImage disc = DetectionDisc::image(detectionOf(*shown));
                         // A null image leaves the cell bare instead of giving it an icon without
                         // a picture.
                         if (disc.isNull()) return {};
                         return QIcon(QPixmap::fromImage(disc));
                       }},
  };
}

}  // namespace tessivane
