// ChromatogramGroup_DisplayManager - the group, its rows, their drag, the archive and the alignment.
#include "tessivane/displays/ions/ChromatogramGroup_DisplayManager.h"

#include <algorithm>

#include <QtCore/QMimeData>

#include "foundations/ProcessServices.h"
#include "foundations/ProgressWindowOnMainThread.h"
#include "foundations/TerminationHold.h"
#include "operations/ChromatogramAlignmentOperation.h"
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
#include "stored/ChromatogramAlignment.h"
#include "stored/ChromatogramGroup.h"
#include "tessivane/displays/LogCategory.h"
#include "tessivane/displays/chromatogram/ChromatogramGroupDragPayload.h"
#include "tessivane/displays/framework/StoredObjectURI.h"
#include "tessivane/displays/graph/DataGraph_DisplayManager.h"
#include "tessivane/displays/ions/ChromatogramGroup_Display.h"
#include "tessivane/displays/ions/rules/ChromatogramGroupPaneRules.h"
#include "tessivane/ui/Alert.h"
#include "tessivane/drawing/DataGraphObject.h"
#include "tessivane/ui/PasteboardType.h"

namespace tessivane {
namespace {

// Both texts go to the TerminationHold that alignChromatograms takes for one run and that its
// completion block lets go.
constexpr std::string_view aligningReason = "Aligning chromatograms";
constexpr std::string_view alignedReason = "Chromatograms alignment finished";

// Nothing is returned, so callers carry on without the user's answer. An empty informative string
// leaves the alert with its message alone.
void showAlignmentAlert(Alert::Style style, const std::string& message, const std::string& informative) {
  auto* alert = new Alert();
  alert->setAlertStyle(style);
  alert->setMessageText(QString::fromStdString(message));
  if (!informative.empty()) alert->setInformativeText(QString::fromStdString(informative));
  alert->addButtonWithTitle(QStringLiteral("OK"));
  alert->beginSheetModalForWindow(nullptr, nullptr);
}

}  // namespace

// A null group skips setChromatogramGroup, so the pane starts without rows or observations. The
// change mark is cleared last, because assigning the group must not make a fresh pane count as
// edited.
ChromatogramGroup_DisplayManager::ChromatogramGroup_DisplayManager(ChromatogramGroup* group)
    : DisplayPane_DisplayManager(std::string(chromatogramGroupViewNib)) {
  if (group != nullptr) setChromatogramGroup(group);
  setHasChanges(false);
}

// The observation callbacks hold a bare pointer to this manager, so they are cancelled before
// anything else goes. The column closures from columns() hold the same pointer, which is why a
// loaded pane has to let go of its table here.
ChromatogramGroup_DisplayManager::~ChromatogramGroup_DisplayManager() {
  infoObservation_.cancel();
  membersObservation_.cancel();
  if (ChromatogramGroup_Display* pane = groupDisplay()) pane->detachTable();
}

// The pane is set as the view before awakeFromNib runs, so groupDisplay() can already find it if
// the set-up calls back into this manager.
DisplayPane* ChromatogramGroup_DisplayManager::makeView() {
  auto* pane = new ChromatogramGroup_Display();
  setView(pane);
  pane->awakeFromNib(*this);
  return pane;
}

// Read from the represented object on each call, not cached. The result is null when no group is
// represented, so callers check it before use.
ChromatogramGroup* ChromatogramGroup_DisplayManager::chromatogramGroup() const {
  return representedObject().storedObject.as<ChromatogramGroup>();
}

// Null while no pane is loaded; asking does not create one. Code that only refreshes the display
// goes through here and does nothing without a pane.
ChromatogramGroup_Display* ChromatogramGroup_DisplayManager::groupDisplay() const {
  return dynamic_cast<ChromatogramGroup_Display*>(viewIfLoaded());
}

// The former group's observations end first, so its changes can no longer reach this manager. The
// represented object has to be replaced before readRows(), which takes the group from there. Null
// is allowed and leaves the manager with empty rows and nothing observed.
void ChromatogramGroup_DisplayManager::setChromatogramGroup(ChromatogramGroup* group) {
  infoObservation_.cancel();
  membersObservation_.cancel();
  setRepresentedObject(RepresentedObject{.storedObject = group});
  readRows();
  if (group != nullptr) {
    infoObservation_ = group->observe(std::string(ChromatogramGroup::Keys::info), [this](const Change&) {
      if (ChromatogramGroup_Display* pane = groupDisplay()) pane->showInfoText();
    });
    // Runs added or taken out elsewhere (a drop on the collection's list, a deletion) show at once.
    membersObservation_ = group->observe(std::string(ChromatogramGroup::Keys::chromatograms), [this](const Change&) {
      // updateTable() reads the rows anew itself; without a pane they are read directly, so that
      // rows_ follows the group either way.
      if (ChromatogramGroup_Display* pane = groupDisplay()) pane->updateTable();
      else readRows();
    });
  }
  if (ChromatogramGroup_Display* pane = groupDisplay()) pane->showInfoText();
  invalidateState();
}

// Runs in leaving are still members of the group while their deletion is pending, so they are
// filtered out by pointer. With sorted runs A, B, C and leaving holding B, the rows become A, C.
// The sort order of the group is kept.
void ChromatogramGroup_DisplayManager::readRows(const std::vector<ManagedObject*>& leaving) {
  std::vector<ManagedObjectHandle> runs;
  if (ChromatogramGroup* group = chromatogramGroup(); group != nullptr && !group->isDeleted())
    for (Chromatogram* run : group->sortedChromatograms())
      if (!run->destinedForDeletion() && std::find(leaving.begin(), leaving.end(), run) == leaving.end()) runs.emplace_back(run);
  // Reached for a null or deleted group too, so that old rows are replaced by none instead of
  // staying behind.
  rows_.setContent(std::move(runs));
}

// The table is only redrawn from the rows just set. updateTable() would read them again without
// the list of leaving objects and bring the doomed runs back.
void ChromatogramGroup_DisplayManager::dataLibraryObjectsWillBeDeleted(const std::vector<ManagedObject*>& objects) {
  readRows(objects);
  if (ChromatogramGroup_Display* pane = groupDisplay()) pane->reloadTable();
}

// A row past the end gives null, not a failure: with three rows, row 3 has no run. The table may
// ask with a row that has since gone, so the column closures and the drag rely on this.
Chromatogram* ChromatogramGroup_DisplayManager::chromatogramAtRow(std::size_t row) const {
  return row < rows_.count() ? rows_.objectAtArrangedIndex(row).as<Chromatogram>() : nullptr;
}

// The closures look the run up by row at each call, so they show the current rows_ without being
// rebuilt, but they must not outlive this manager. Only the raw file column has a setValue and can
// be edited.
std::vector<ColumnDescriptor> ChromatogramGroup_DisplayManager::columns() {
  return {ColumnDescriptor{.identifier = std::string(nameColumn),
                           .title = QStringLiteral("Chromatogram"),
                           .value =
                               [this](std::size_t row) {
                                 Chromatogram* run = chromatogramAtRow(row);
                                 return run != nullptr ? QString::fromStdString(run->chromatogramName().value_or("")) : QString();
                               },
                           .sortKey = std::string(nameColumn)},
          ColumnDescriptor{.identifier = std::string(rawFileColumn),
                           .title = QStringLiteral("Raw File"),
                           .value =
                               [this](std::size_t row) {
                                 Chromatogram* run = chromatogramAtRow(row);
                                 return run != nullptr ? QString::fromStdString(run->rawFileName().value_or("")) : QString();
                               },
                           .setValue =
                               [this](std::size_t row, const QString& value) {
                                 // The text goes straight into the stored run and is not saved
                                 // here. An edit for a row that no longer has a run is dropped.
                                 if (Chromatogram* run = chromatogramAtRow(row)) run->setRawFileName(value.toStdString());
                               },
                           .sortKey = std::string(rawFileColumn)}};
}

// A group called "Liver" gives the triangle, a space and "Liver"; without a group or a name only
// the triangle and the space remain.
std::string ChromatogramGroup_DisplayManager::titleOfContent() const {
  ChromatogramGroup* group = chromatogramGroup();
  return "\u25b8 " + (group != nullptr ? group->chromatogramGroupName().value_or(std::string()) : std::string());
}

// One run with parallel fragmentation is enough, and an unset value counts as false. The group's
// own runs are asked, not rows_, so runs left out of the table count as well.
bool ChromatogramGroup_DisplayManager::hasMSMSChromatogramMenu() const {
  ChromatogramGroup* group = chromatogramGroup();
  if (group == nullptr) return false;
  for (Chromatogram* run : group->chromatograms())
    if (run->parallelFragmentation().value_or(false)) return true;
  return false;
}

std::string ChromatogramGroup_DisplayManager::kindOfObject() const {
  ChromatogramGroup* group = chromatogramGroup();
  return group != nullptr ? group->kindOfObject() : std::string();
}

std::string ChromatogramGroup_DisplayManager::objectName() const {
  ChromatogramGroup* group = chromatogramGroup();
  return group != nullptr ? group->objectName() : std::string();
}

// Null means there is nothing to drag: no group or no rows. Rows without a run are skipped, and
// the group's URI travels along so that the receiver can tell where the runs come from.
std::unique_ptr<QMimeData> ChromatogramGroup_DisplayManager::pasteboardWriterForRows(const std::vector<std::size_t>& rows) const {
  ChromatogramGroup* group = chromatogramGroup();
  if (group == nullptr || rows.empty()) return nullptr;
  ChromatogramGroupDragPayload payload{.chromatogramGroupURI = uriOfObject(*group), .chromatogramURIs = {}};
  for (std::size_t row : rows)
    if (Chromatogram* run = chromatogramAtRow(row)) payload.chromatogramURIs.push_back(uriOfObject(*run));
  const Data bytes = payload.archivedData();
  auto data = std::make_unique<QMimeData>();
  // QByteArray copies the bytes given by pointer and size, so the local archive may end with this
  // method.
  data->setData(pasteboardType(ChromatogramGroupDragPayload::pasteboardTypeName),
                QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size())));
  return data;
}

// ---- Alignment

void ChromatogramGroup_DisplayManager::alignChromatograms(bool option, bool control) {
  // alignmentStart turns the two modifier keys into two separate decisions, whether to delete the
  // present alignments and whether to align. Either may happen without the other. The work itself
  // runs as a queued operation, and finishAlignment takes over when it has ended.
  ChromatogramGroup* group = chromatogramGroup();
  if (group == nullptr) return;
  ManagedObjectContext& context = *group->managedObjectContext();
  const AlignmentStart start = alignmentStart(option, control);
  if (start.deleteAlignments) {
    for (ChromatogramAlignment* alignment : group->chromatogramAlignments())
      if (Expected<void> deleted = context.deleteObject(alignment); !deleted)
        logError(displaysLogCategory, "An alignment could not be deleted: " + deleted.error().description());
    // The deletions are processed before the pane reads its rows again. A failure here or in a
    // single deletion is logged and does not stop the start.
    if (Expected<void> processed = context.processPendingChanges(); !processed)
      logError(displaysLogCategory, "The deleted alignments could not be processed: " + processed.error().description());
    if (ChromatogramGroup_Display* pane = groupDisplay()) pane->updateTable();
  }
  if (!start.align) return;
  // The store must be saved before the operation is built, as the operation is given the group's
  // object ID and not the object. If saving fails, the user is told and no alignment starts.
  if (Expected<void> saved = context.save(); !saved) {
    logError(displaysLogCategory,
             "Could not save the store in preparation of chromatogram alignments. The reason: " + saved.error().description());
    showAlignmentAlert(Alert::Style::critical, "The chromatograms can not be aligned.",
                       "The store is in an corrupted state and could not be saved.");
    return;
  }
  const std::optional<ProcessServices> services = ProcessServices::of(context);
  if (!services) return;
  auto operation = std::make_shared<ChromatogramAlignmentOperation>(*services);
  operation->setChromatogramGroupID(group->objectID());
  std::shared_ptr<ProgressManager> progress = makeProgressWindowManagerOnMainThread(*services);
  progress->setMessageText("Fingerprinting Reference Chromatogram");
  progress->setInfoText("Extracting peaks");
  // The operation gets a bare pointer; the copy of progress captured by the completion block keeps
  // the manager alive until that block is gone.
  operation->setProgressManager(progress.get());
  auto hold = std::make_shared<TerminationHold>(services->delegate(), aligningReason, alignedReason);
  // The pane can be closed while the alignment runs. The QPointer then turns null and the result
  // is not reported, though the block still lets the hold go.
  QPointer<ChromatogramGroup_DisplayManager> self(this);
  // Held weakly, so that the completion block does not itself keep the operation alive.
  std::weak_ptr<ChromatogramAlignmentOperation> ran(operation);
  auto completion = std::make_shared<BlockOperation>([self, ran, hold, progress]() mutable {
    const std::shared_ptr<ChromatogramAlignmentOperation> done = ran.lock();
    if (done != nullptr && self != nullptr) self->finishAlignment(*done, done->alignmentSuccess());
    // This method's own copy of the hold ended when it returned, so resetting the captured one
    // releases it, whether or not a result was reported.
    hold.reset();
  });
  ignoreResult(environment().startOperation(*services, operation, completion), "an alignment the queues refuse is not started");
}

// A cancelled run, or a pane that has lost its group, ends without saving, redrawing or an alert.
// Otherwise the store is saved first, and a failed save does not stop the rest: its reason goes
// into the report with the operation's errors.
void ChromatogramGroup_DisplayManager::finishAlignment(const Operation& operation, bool success) {
  ChromatogramGroup* group = chromatogramGroup();
  if (operation.isCancelled() || group == nullptr) return;
  std::optional<std::string> saveReason;
  if (Expected<void> saved = group->managedObjectContext()->save(); !saved) saveReason = saved.error().description();
  if (ChromatogramGroup_Display* pane = groupDisplay()) pane->updateTable();
  std::vector<std::string> errors;
  for (const Error& error : operation.errors()) errors.push_back(error.description());
  // No alert is shown when alignmentReport returns nothing.
  if (std::optional<AlignmentReport> report = alignmentReport(false, success, errors, saveReason))
    showAlignmentAlert(report->success ? Alert::Style::informational : Alert::Style::warning, report->message,
                       report->informative);
}

std::vector<GraphSeries> ChromatogramGroup_DisplayManager::dataGraphObjectsForChromatogramAlignments() const {
  std::vector<GraphSeries> series;
  if (ChromatogramGroup* group = chromatogramGroup())
    for (ChromatogramAlignment* alignment : group->chromatogramAlignments()) {
      std::vector<GraphSeries> own = alignment->dataGraphObjectsForAlignmentGraph();
      // The vector is a local copy, so its series can be moved out instead of copied again.
      series.insert(series.end(), std::make_move_iterator(own.begin()), std::make_move_iterator(own.end()));
    }
  return series;
}

// All series of one alignment share a colour and are chained, each pointing to the one before it;
// the chain starts afresh for the next alignment. Alignments with 3, 0 and 2 series give five
// objects in two colours, in chains of three and two.
std::vector<std::shared_ptr<DataGraphObject>> ChromatogramGroup_DisplayManager::dataGraphObjectsForChromatogramAlignmentsForGraph(
    DataGraph_DisplayManager& graph) {
  std::vector<std::shared_ptr<DataGraphObject>> objects;
  ChromatogramGroup* group = chromatogramGroup();
  if (group == nullptr) return objects;
  for (ChromatogramAlignment* alignment : group->chromatogramAlignments()) {
    const std::vector<GraphSeries> own = alignment->dataGraphObjectsForAlignmentGraph();
    // Skipped before colorFromStack(), so an alignment without series uses up no colour.
    if (own.empty()) continue;
    const std::optional<Color> colour = graph.colorFromStack();
    std::shared_ptr<DataGraphObject> former;
    for (const GraphSeries& series : own) {
      std::shared_ptr<DataGraphObject> object = DataGraphObject::fromGraphSeries(series);
      object->setColor(colour);
      if (former != nullptr) object->setFormerObject(former);
      // The object is remembered before it is moved into the list, since the move leaves the local
      // pointer empty.
      former = object;
      objects.push_back(std::move(object));
    }
  }
  return objects;
}

// Nothing happens unless the group has an alignment, the display services are installed and this
// manager has a parent.
void ChromatogramGroup_DisplayManager::displayAxisAlignment() {
  ChromatogramGroup* group = chromatogramGroup();
  GroupDisplayServices* services = GroupDisplayServices::installed();
  if (group == nullptr || group->chromatogramAlignments().empty() || services == nullptr || parentViewController() == nullptr)
    return;
  GraphPaneContext context{.xAxisLabel = "Reference Chromatogram Time", .yAxisLabel = "Aligned Chromatogram Time"};
  // The position is set only when a pane is loaded, and is the pane's place in its window.
  if (DisplayPane* pane = viewIfLoaded()) {
    const Point place = pane->viewLocationInWindow();
    context.position = XYPoint{place.x, place.y};
  }
  // Plain series are passed, because the variant that makes coloured objects needs an existing
  // graph to take colours from.
  services->addGraphPane(dataGraphObjectsForChromatogramAlignments(), context);
}

// ---- Archive

void ChromatogramGroup_DisplayManager::encodeState(KeyedArchiver& archiver) const {
  // Without a group the key is left out, which decodeState accepts as a pane that had none.
  DisplayPane_DisplayManager::encodeState(archiver);
  if (const ChromatogramGroup* group = chromatogramGroup())
    archiver.encodeUrl(chromatogramGroupURIKey, Url{uriOfObject(*group)});
}

// A missing key restores a pane without a group. An unreadable URI returns the error before the
// present group is touched. A URI that leads to no group still counts as success, but the pane is
// marked as not restorable.
Expected<void> ChromatogramGroup_DisplayManager::decodeState(KeyedUnarchiver& unarchiver) {
  if (Expected<void> base = DisplayPane_DisplayManager::decodeState(unarchiver); !base) return base;
  ChromatogramGroup* group = nullptr;
  if (unarchiver.containsValueForKey(chromatogramGroupURIKey)) {
    Expected<Url> uri = unarchiver.decodeUrl(chromatogramGroupURIKey);
    if (!uri) return unexpected(uri.error());
    // The cast also gives null for an object of another kind, which is then treated like one that
    // was not found.
    group = dynamic_cast<ChromatogramGroup*>(environment().objectOfURI(uri->absoluteString));
    if (group == nullptr) {
      logWarning(displaysLogCategory, "A chromatogram group pane names the group \"" + uri->absoluteString +
                                          "\", which this store does not hold; the pane was not restored.");
      setCouldNotBeRestored(true);
    }
  }
  setChromatogramGroup(group);
  // Cleared after the group is set, so that restoring does not count as a change.
  setHasChanges(false);
  return {};
}

// Holds just the group's URI, under the same key as encodeState but without the base class's
// state. Without a group the archive lacks that key.
Data ChromatogramGroup_DisplayManager::pasteboardData() const {
  KeyedArchiver archiver;
  if (const ChromatogramGroup* group = chromatogramGroup())
    archiver.encodeUrl(chromatogramGroupURIKey, Url{uriOfObject(*group)});
  return archiver.encodedData();
}

}  // namespace tessivane
