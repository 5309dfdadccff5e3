/*
 * Works out what a drag over a row of the collection list would do, shows a hint below the row
 * while it hovers, and starts the work on the drop. The hint and the drop derive the action
 * separately but from the same rules: the kind of the target row and the deciding kind among those
 * the drag offers. acceptDrop finds the target row and branches on its type; the branch turns
 * archived references back into objects in the target's own context and passes them to a
 * PaneRequests or to ChromatogramDropFlows. Work that waits for an answer or for the main queue
 * carries handles instead of plain pointers, because rows can be deleted meanwhile.
 */
#include "tessivane/windows/collection/DataCollectionListViewDrops.h"

#include <QtCore/QMimeData>
#include <QtGui/QFontDatabase>
#include <QtWidgets/QLabel>
#include <QtWidgets/QSplitter>

#include "foundations/ErrorDomains.h"
#include "foundations/ErrorSupport.h"
#include "platform/core/ResultIntent.h"
#include "platform/ops/BlockOperation.h"
#include "platform/ops/MainQueue.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/Chromatogram.h"
#include "stored/ChromatogramGroup.h"
#include "stored/DataCollection.h"
#include "stored/DatabaseSearchJoin.h"
#include "stored/DatabaseSearchResult.h"
#include "stored/IonGroup.h"
#include "stored/MarkerFragmentGroup.h"
#include "stored/MolecularMarkerGroup.h"
#include "stored/ProteinGroup.h"
#include "stored/identifications/PeptideQuantification.h"
#include "stored/spectra/StoredObjectPasteboard.h"
#include "tessivane/displays/framework/ChromatogramDropFlows.h"
#include "tessivane/displays/framework/ChromatogramLinkingSource.h"
#include "tessivane/displays/framework/DisplayPane.h"
#include "tessivane/displays/framework/DisplayPane_DisplayManager.h"
#include "tessivane/displays/framework/PaneArrangement.h"
#include "tessivane/displays/framework/PaneEnvironment.h"
#include "tessivane/displays/framework/PaneRequests.h"
#include "tessivane/displays/framework/StorePaneRequests.h"
#include "tessivane/ui/Alert.h"
#include "tessivane/ui/DataEntryController.h"
#include "tessivane/ui/DragInfo.h"
#include "tessivane/ui/PasteboardItems.h"
#include "tessivane/ui/PasteboardType.h"
#include "tessivane/windows/collection/DataCollectionListViewController.h"
#include "tessivane/windows/collection/rules/CollectionListDrops.h"
#include "tessivane/windows/progress/ProgressWindowManager.h"

namespace tessivane {

namespace {
using CollectionListDrops::DraggedKind;
using CollectionListDrops::DropCase;
using CollectionListDrops::Target;

// A kind left out of this array is not seen by offeredKinds, so neither the hint nor the drop
// would react to it, whatever the rules in CollectionListDrops say.
constexpr DraggedKind everyKind[] = {DraggedKind::searchResult, DraggedKind::chromatogram, DraggedKind::searchGroup,
                                     DraggedKind::ionGroup,     DraggedKind::proteinGroup, DraggedKind::markerGroup,
                                     DraggedKind::markerFragmentGroup};

// The kinds any item of the drag offers: the mime data offers every item's types itself, so that
// the drag's moves are told without reading its items.
std::vector<DraggedKind> offeredKinds(const QMimeData* data) {
  // The result follows the order of everyKind, not the order in which the drag lists its types.
  // Without mime data it stays empty, which leaves no deciding kind and so refuses the drop.
  std::vector<DraggedKind> offered;
  if (data == nullptr) return offered;
  for (DraggedKind kind : everyKind)
    if (data->hasFormat(pasteboardType(CollectionListDrops::typeNameOf(kind)))) offered.push_back(kind);
  return offered;
}

// A marker group shown by a pane of the arrangement is characterised through that pane, so that the
// pane's tables widen by the runs as after a drop on one of the runs' panes; otherwise the stored
// group does the work alone (and tells the user itself).
void characterizeMarkers(const PaneRequests& requests, const PaneArrangement* arrangement,
                         MolecularMarkerGroup& markers, const std::vector<Chromatogram*>& chromatograms,
                         bool deleting) {
  // The runs travel as handles, so the request does not depend on the plain pointers of the
  // caller's list.
  const std::vector<ManagedObjectHandle> runs(chromatograms.begin(), chromatograms.end());
  // Without an arrangement there is no pane to go through, and the request goes straight to the
  // stored group below.
  if (arrangement != nullptr)
    for (DisplayPane* pane : arrangement->viewsForDataObject(markers)) {
      DisplayPane_DisplayManager* manager = pane->displayManager();
      // The pane must both stand for this very group and be able to link chromatograms; a pane
      // that merely turned up in the lookup is passed over.
      if (manager != nullptr && manager->representedObject().storedObject.get() == &markers &&
          dynamic_cast<ChromatogramLinkingSource*>(manager) != nullptr) {
        // The first fitting pane takes the request and the function returns, so the runs are
        // characterised once even when several panes show the group.
        requests.characterizeMarkers({.source = manager, .runs = runs, .deletingCurrentSpectra = deleting});
        return;
      }
    }
  // Here source is null and object names the group, the reverse of the request above, where the
  // source implies which group is meant.
  requests.characterizeMarkers(
      {.source = nullptr, .runs = runs, .deletingCurrentSpectra = deleting, .object = &markers});
}

// A null object fails the casts and ends as Target::other, so no separate null test is needed
// here.
Target targetKindOf(ManagedObject* object) {
  // A run whose parallel fragmentation flag was not set counts as an ordinary chromatogram.
  if (auto* chromatogram = dynamic_cast<Chromatogram*>(object))
    return chromatogram->parallelFragmentation().value_or(false) ? Target::parallelFragmentationChromatogram
                                                                 : Target::chromatogram;
  if (dynamic_cast<ChromatogramGroup*>(object) != nullptr) return Target::chromatogramGroup;
  if (dynamic_cast<DatabaseSearchJoin*>(object) != nullptr) return Target::searchGroup;
  return Target::other;
}

// The length is passed along because a string_view need not end in a zero byte.
QString localText(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The link failure alerts: warning style, application-modal, one button "Ok".
void showLinkFailure(std::string_view message, const Error& error) {
  auto* alert = new Alert();
  alert->setAlertStyle(Alert::Style::warning);
  alert->setMessageText(localText(message));
  alert->setInformativeText(QString::fromStdString(CollectionListDrops::linkFailureReason(error.description())));
  alert->addButtonWithTitle(localText(CollectionListDrops::linkFailureButton));
  alert->beginSheetModalForWindow(nullptr, {});
}

// The type name in a drag is only what its source claims. This checks the object actually found,
// and the handlers' static_casts after readDraggedObject rely on it.
bool isOfKind(ManagedObject& object, DraggedKind kind) {
  switch (kind) {
    case DraggedKind::chromatogram: return dynamic_cast<Chromatogram*>(&object) != nullptr;
    case DraggedKind::searchResult: return dynamic_cast<DatabaseSearchResult*>(&object) != nullptr;
    case DraggedKind::searchGroup: return dynamic_cast<DatabaseSearchJoin*>(&object) != nullptr;
    case DraggedKind::ionGroup: return dynamic_cast<IonGroup*>(&object) != nullptr;
    case DraggedKind::proteinGroup: return dynamic_cast<ProteinGroup*>(&object) != nullptr;
    case DraggedKind::markerGroup: return dynamic_cast<MolecularMarkerGroup*>(&object) != nullptr;
    case DraggedKind::markerFragmentGroup: return dynamic_cast<MarkerFragmentGroup*>(&object) != nullptr;
  }
  return false;
}

// The drops this list starts so far.
bool dropIsHandled(DropCase action) {
  // This covers the cases of all target types together. validateDrop promises a copy for a case
  // listed here, so adding one also needs a branch in the handler of its target; otherwise the
  // hint appears and the drop answers false.
  switch (action) {
    case DropCase::markersInChromatogram:
    case DropCase::precursorSearch:
    case DropCase::searchResultOntoChromatogram:
    case DropCase::ionGroupOntoChromatogram:
    case DropCase::searchGroupOntoChromatogram:
    case DropCase::proteinGroupOntoChromatogram:
    case DropCase::chromatogramsIntoGroup:
    case DropCase::searchResultOntoGroup:
    case DropCase::searchGroupOntoGroup:
    case DropCase::ionGroupOntoGroup:
    case DropCase::proteinGroupOntoGroup:
    case DropCase::markersInGroup:
    case DropCase::searchResultsIntoSearchGroup: return true;
    default: return false;
  }
}

// The value of a successful link is not looked at, so requests with different result types can
// share this; only a failure reaches the user.
template <typename T>
void reportLinkToChromatogram(const Expected<T>& linked) {
  if (!linked) ChromatogramDropFlows::reportLinkFailure(linked.error());
}
// Links to a group report under a message of their own, while links to a single run go through the
// report in ChromatogramDropFlows.
template <typename T>
void reportLinkToChromatogramGroup(const Expected<T>& linked) {
  if (!linked) showLinkFailure(CollectionListDrops::linkToChromatogramGroupFailed, linked.error());
}

Error dropError(std::int64_t code, std::string message) {
  return customErrorWithDomainCodeErrorMessage(std::string(tessivaneErrorDomain), code, std::move(message));
}

// The data of each item of the drag that offers kind's type, in item order. A reference is one
// archived URI: an item whose data is empty or larger than any reference is left out.
std::vector<Data> itemsOfType(const QMimeData* mimeData, DraggedKind kind) {
  // Skipped items leave no gap and no error: if the first of three items is empty, the result
  // holds two and front() is the drag's second item.
  std::vector<Data> items;
  for (const QByteArray& bytes :
       PasteboardItems(mimeData).allOfType(pasteboardType(CollectionListDrops::typeNameOf(kind)))) {
    if (bytes.isEmpty() || bytes.size() > CollectionListDrops::largestReferenceBytes) continue;
    // The bytes are copied into the list, so the steps a drop onto a search group queues can read
    // them after the drag has ended.
    items.emplace_back(bytes.begin(), bytes.end());
  }
  return items;
}

// What an item's reference names: nothing (no ID of this store), an object gone, or the object.
struct ReadItem {
  // Callers tell two failures apart by this flag: not named is passed over in silence, while named
  // with a null object becomes an error the user sees.
  bool named = false;
  ManagedObject* object = nullptr;
};
ReadItem readItem(const Data& data, ManagedObjectContext& context) {
  const std::optional<ManagedObjectID> id = StoredObjectPasteboard::objectIDForArchivedReference(data, context);
  if (!id) return {};
  Expected<ManagedObject*> object = context.existingObjectWithID(*id);
  // An object that is marked deleted but can still be fetched counts as gone too, so nothing gets
  // linked to it.
  if (!object || *object == nullptr || (*object)->isDeleted()) return {true, nullptr};
  return {true, *object};
}

Alert::Style alertStyleOf(ReportStyle style) {
  // A style other than the two listed is shown as critical, so an unexpected one errs towards
  // being noticed.
  switch (style) {
    case ReportStyle::informational: return Alert::Style::informational;
    case ReportStyle::warning: return Alert::Style::warning;
    default: return Alert::Style::critical;
  }
}
}  // namespace

DataCollectionListViewDrops::DataCollectionListViewDrops(DataCollectionListViewController& list,
                                                         const std::shared_ptr<PaneArrangement>& arrangement,
                                                         const QPointer<QSplitter>& view)
    : list_(list), arrangement_(arrangement), view_(view) {}

const PaneRequests& DataCollectionListViewDrops::requests() const {
  // The store's requests keep nothing of their own: one serves every list that names none.
  static const StorePaneRequests storeRequests;
  // The service is read at each call, so requests named later apply from the next drop on. Callers
  // keep the address while a question is open or steps are queued, so a named PaneRequests has to
  // outlive those; the default is static and does.
  const PaneRequests* named = list_.services().paneRequests;
  return named != nullptr ? *named : storeRequests;
}

MainQueue& DataCollectionListViewDrops::mainQueue() const {
  if (arrangement_ != nullptr) return arrangement_->environment().mainThreadQueue();
  return PaneEnvironment{}.mainThreadQueue();  // a list without panes: the application's
}

// ---- The target and the hint

std::optional<DataCollectionListViewDrops::DropTarget> DataCollectionListViewDrops::dropTargetOf(
    const QObject* table, long long proposedRow) {
  // A table that is not one of the list's two has no rows here and cannot be a target.
  DataCollectionListViewController::Rows* rows = list_.controllerOfTable(table);
  if (rows == nullptr) return std::nullopt;
  // targetRow checks the proposed row against the number of rows, and from here on its answer is
  // used, not the proposed number.
  const std::optional<std::size_t> row = CollectionListDrops::targetRow(proposedRow, rows->count());
  if (!row) return std::nullopt;
  ManagedObject* object = rows->objectAtArrangedIndex(*row).get();
  if (object == nullptr || object->isDeleted()) return std::nullopt;
  // The object is a plain pointer, good for the current call only; the handlers wrap it in a
  // handle before anything that finishes later.
  return DropTarget{object, targetKindOf(object), static_cast<int>(*row)};
}

std::uint32_t DataCollectionListViewDrops::validateDrop(const QObject* table, const DragInfo& info,
                                                             long long proposedRow, bool aboveRow) {
  if (aboveRow) return DragOperation::none;
  const std::vector<DraggedKind> offered = offeredKinds(info.mimeData);
  // The row is looked up only when the drag offers a known kind, which keeps moves of foreign
  // drags cheap.
  const std::optional<DropTarget> target = offered.empty() ? std::nullopt : dropTargetOf(table, proposedRow);
  const std::optional<DraggedKind> kind =
      target ? CollectionListDrops::decidingKind(target->kind, offered) : std::nullopt;
  // The hint may still stand below a row that did take the drag, so a refusing row has to close
  // it.
  if (!kind || !dropIsHandled(CollectionListDrops::dropCase(target->kind, *kind))) {
    closeDropHint();
    return DragOperation::none;
  }
  showDropHint(table, target->row, CollectionListDrops::hintText(target->kind, *kind));
  return DragOperation::copy;
}

// One label serves the whole drag: it is made at the first row that takes the drop, then gets new
// text and a new place as the drag moves on.
void DataCollectionListViewDrops::showDropHint(const QObject* table, int row, const std::string& text) {
  // The row's geometry below comes from QTableView; for another kind of object there is nowhere to
  // put the hint.
  auto* tableView = qobject_cast<const QTableView*>(table);
  if (tableView == nullptr) return;
  if (dropHint_ == nullptr) {
    // A tool tip window: a popup would take the mouse from the drag.
    dropHint_ = new QLabel(nullptr, Qt::ToolTip | Qt::FramelessWindowHint);
    // Closing the label also deletes it, so a later drag starts with a new one.
    dropHint_->setAttribute(Qt::WA_DeleteOnClose);
    // The hint must not become the active window while the user is still dragging in another.
    dropHint_->setAttribute(Qt::WA_ShowWithoutActivating);
    dropHint_->setObjectName(QStringLiteral("dropHint"));
    dropHint_->setAlignment(Qt::AlignCenter);
    dropHint_->setFont(QFontDatabase::systemFont(QFontDatabase::SmallestReadableFont));
  }
  dropHint_->setText(QString::fromStdString(text));
  dropHint_->adjustSize();
  // The text has to be set before it is measured. adjustSize supplies the height, while the width
  // comes from hintWidth applied to the measured text.
  const double measured = dropHint_->fontMetrics().horizontalAdvance(dropHint_->text());
  dropHint_->resize(static_cast<int>(CollectionListDrops::hintWidth(measured)), dropHint_->height());
  const QWidget* viewport = tableView->viewport();
  // Both values are in viewport coordinates: a row at 48 that is 24 high gives 72, its lower edge.
  // The label has no parent, so the point is then mapped to the screen.
  const int rowBottom = tableView->rowViewportPosition(row) + tableView->rowHeight(row);
  dropHint_->move(viewport->mapToGlobal(QPoint(0, rowBottom)));
  dropHint_->show();
}

void DataCollectionListViewDrops::closeDropHint() {
  if (dropHint_ != nullptr) dropHint_->close();
}

QLabel* DataCollectionListViewDrops::dropHint() const {
  // A closed label is hidden at once but deleted only when the event loop gets to it, so the
  // pointer alone does not tell whether the hint is shown.
  return dropHint_ != nullptr && dropHint_->isVisible() ? dropHint_.data() : nullptr;
}

// ---- The drop

void DataCollectionListViewDrops::showListAlert(const std::string& message, const std::string& informative) {
  auto* alert = new Alert();
  alert->setAlertStyle(Alert::Style::informational);
  alert->setMessageText(QString::fromStdString(message));
  alert->setInformativeText(QString::fromStdString(informative));
  // Once the view is gone the alert is begun without a window.
  alert->beginSheetModalForWindow(view_ != nullptr ? view_->window() : nullptr, {});
}

// Returns the object of the first matching item, or nullptr after having told the user where that
// is due. Callers see only nullptr and simply refuse the drop; an alert of their own would be a
// second one for the same failure.
ManagedObject* DataCollectionListViewDrops::readDraggedObject(const DragInfo& info, DraggedKind kind,
                                                                   ManagedObjectContext& context) {
  // The first item that offers the kind's type.
  const QByteArray bytes =
      PasteboardItems(info.mimeData).firstOfType(pasteboardType(CollectionListDrops::typeNameOf(kind))).value_or(QByteArray());
  // A reference is one archived URI: anything larger is not ours.
  if (bytes.isEmpty() || bytes.size() > CollectionListDrops::largestReferenceBytes) {
    showListAlert(CollectionListDrops::dataNotDeliveredAlert(kind), {});
    return nullptr;
  }
  const Data data(bytes.begin(), bytes.end());
  const std::optional<ManagedObjectID> id = StoredObjectPasteboard::objectIDForArchivedReference(data, context);
  if (!id) return nullptr;  // damaged, or no object of this store: refused without a word
  Expected<ManagedObject*> object = context.existingObjectWithID(*id);
  ManagedObject* found = object ? *object : nullptr;
  // A failed fetch, a deleted object and an object of another kind are all told as not found. What
  // is returned past this point is certain to be of the asked kind.
  if (found == nullptr || found->isDeleted() || !isOfKind(*found, kind)) {
    showListAlert(CollectionListDrops::objectNotFoundAlert(kind), {});
    return nullptr;
  }
  return found;
}

// The answer can come after acceptDrop has returned, so link has to carry handles or copies, not
// references to the drop's locals.
void DataCollectionListViewDrops::askRetentionTimes(std::function<void(bool keepRetentionTimesStatic)> link) {
  // While the list's window shows a sheet already, the drop asks nothing.
  ignoreResult(ChromatogramDropFlows::askRetentionTimes(view_ != nullptr ? view_->window() : nullptr, std::move(link)),
               "a drop while a question is open starts nothing");
}

bool DataCollectionListViewDrops::acceptDrop(const QObject* table, const DragInfo& info, long long row,
                                                  bool aboveRow) {
  // The hint goes first, so that it is closed on each way out, including the refusals below.
  closeDropHint();
  if (aboveRow) return false;
  const std::optional<DropTarget> target = dropTargetOf(table, row);
  // The dragged references are looked up in the target's context, so a target that no longer has
  // one cannot take anything.
  if (!target || target->object->managedObjectContext() == nullptr) return false;
  ManagedObjectContext& context = *target->object->managedObjectContext();
  // From here on true means that the drop was taken up, not that the work succeeded: a link that
  // fails is told in an alert and the drop still answers true.
  if (auto* chromatogram = dynamic_cast<Chromatogram*>(target->object))
    return dropOntoChromatogram(*chromatogram, info, context);
  if (auto* join = dynamic_cast<DatabaseSearchJoin*>(target->object)) return dropOntoSearchGroup(*join, info, context);
  if (auto* group = dynamic_cast<ChromatogramGroup*>(target->object))
    return dropOntoChromatogramGroup(*group, info, context);
  return false;
}

bool DataCollectionListViewDrops::dropOntoChromatogram(Chromatogram& chromatogram, const DragInfo& info,
                                                            ManagedObjectContext& context) {
  // The kind is worked out again from the drag itself; nothing is remembered from validateDrop.
  const Target targetKind = targetKindOf(&chromatogram);
  const std::optional<DraggedKind> kind = CollectionListDrops::decidingKind(targetKind, offeredKinds(info.mimeData));
  if (!kind) return false;
  const DropCase action = CollectionListDrops::dropCase(targetKind, *kind);
  // Tested before the dragged object is read, so that a drop the list does not handle raises no
  // alert about its data.
  if (!dropIsHandled(action)) return false;
  ManagedObject* dragged = readDraggedObject(info, *kind, context);
  if (dragged == nullptr) return false;
  // The state of the option key is taken at the drop and feeds deletingFlag, which decides whether
  // current results are deleted first.
  const bool option = CollectionListDrops::isOptionDrag(info.sourceOperationMask);
  // Both ends are held as handles because the retention time question may outlast this call.
  const ManagedObjectHandle target(&chromatogram);
  const ManagedObjectHandle object(dragged);

  switch (action) {
    case DropCase::markersInChromatogram:
      characterizeMarkers(requests(), arrangement_.get(), *static_cast<MolecularMarkerGroup*>(dragged), {&chromatogram},
                          CollectionListDrops::deletingFlag(action, option, false));
      return true;
    case DropCase::searchResultOntoChromatogram: {
      auto* result = static_cast<DatabaseSearchResult*>(dragged);
      // A search made from another raw file is refused before the retention time question is
      // asked: the user gets the mismatch alert and nothing is started.
      if (!CollectionListDrops::rawFileNamesMatch(result->rawFileName(), chromatogram.rawFileName())) {
        showListAlert(CollectionListDrops::rawFileNameMismatchMessage(result->databaseSearchResultName(),
                                                                      chromatogram.chromatogramName().value_or("")),
                      std::string(CollectionListDrops::rawFileNameMismatchInformative));
        return false;
      }
      // The last argument tells whether the result already belongs to this very run; deletingFlag
      // weighs it together with the option key.
      const bool deleting = CollectionListDrops::deletingFlag(action, option, result->chromatogram() == &chromatogram);
      quantifyPeptidesInRun(target, object, deleting);
      return true;
    }
    case DropCase::ionGroupOntoChromatogram: {
      auto* ions = static_cast<IonGroup*>(dragged);
      const bool deleting = CollectionListDrops::deletingFlag(action, option, ions->chromatogram() == &chromatogram);
      // Ions need no retention time answer, so the request is made at once and its failure is
      // reported before the drop returns.
      reportLinkToChromatogram(requests().quantifyIons(
          {.source = nullptr, .run = target, .deletingCurrentQuantities = deleting, .object = object}));
      return true;
    }
    case DropCase::searchGroupOntoChromatogram:
      // A search group is not compared with the run, so the last argument is simply false.
      quantifyPeptidesInRun(target, object, CollectionListDrops::deletingFlag(action, option, false));
      return true;
    case DropCase::proteinGroupOntoChromatogram: {
      auto* proteins = static_cast<ProteinGroup*>(dragged);
      const bool deleting =
          CollectionListDrops::deletingFlag(action, option, proteins->chromatogram() == &chromatogram);
      quantifyPeptidesInRun(target, object, deleting);
      return true;
    }
    case DropCase::precursorSearch:
      askPrecursorCount(chromatogram, *static_cast<MarkerFragmentGroup*>(dragged));
      return true;
    // dropIsHandled also passes the cases meant for chromatogram groups and search groups; they
    // have no branch here and end as a refusal.
    default: return false;
  }
}

void DataCollectionListViewDrops::quantifyPeptidesInRun(const ManagedObjectHandle& run,
                                                        const ManagedObjectHandle& object, bool deleting) {
  // The question's closure takes the requests' address and copies of the handles but not this, so
  // answering it does not need the list.
  const PaneRequests* requests = &this->requests();
  askRetentionTimes([requests, run, object, deleting](bool keepStatic) {
    // A run or object gone while the question was open is refused and changes nothing.
    reportLinkToChromatogram(requests->quantifyPeptides({.source = nullptr,
                                                         .run = run,
                                                         .deletingCurrentQuantities = deleting,
                                                         .keepRetentionTimesStatic = keepStatic,
                                                         .object = object}));
  });
}

void DataCollectionListViewDrops::askPrecursorCount(Chromatogram& chromatogram, MarkerFragmentGroup& fragments) {
  // The number entry outlives this call; the service passed last is how the application gets hold
  // of it and keeps it.
  ChromatogramDropFlows::askPrecursorCount(view_ != nullptr ? view_->window() : nullptr, chromatogram, fragments,
                                           list_.representedCollection(), list_.services().setDataEntryWindowController);
}

// ---- Drops onto a chromatogram group

void DataCollectionListViewDrops::showErrors(const std::vector<Error>& errors, std::string_view activity) {
  // When no report is made from the errors, nothing is shown, which lets addChromatogramsToGroup
  // hand over its list without testing it first.
  const std::optional<Report> report = alertForWithActivityMessage(errors, std::string(activity));
  if (!report) return;
  auto* alert = new Alert();
  alert->setAlertStyle(alertStyleOf(report->style));
  alert->setMessageText(QString::fromStdString(report->messageText));
  alert->setInformativeText(QString::fromStdString(report->informativeText));
  alert->beginSheetModalForWindow(view_ != nullptr ? view_->window() : nullptr, {});
}

bool DataCollectionListViewDrops::dropOntoChromatogramGroup(ChromatogramGroup& group, const DragInfo& info,
                                                                 ManagedObjectContext& context) {
  const std::optional<DraggedKind> kind =
      CollectionListDrops::decidingKind(Target::chromatogramGroup, offeredKinds(info.mimeData));
  if (!kind) return false;
  const DropCase action = CollectionListDrops::dropCase(Target::chromatogramGroup, *kind);
  const bool deleting =
      CollectionListDrops::deletingFlag(action, CollectionListDrops::isOptionDrag(info.sourceOperationMask), false);
  // Chromatograms and searches branch off before readDraggedObject: they read the items
  // themselves, since one drop may bring several runs and their failures are collected as errors
  // under an activity.
  if (action == DropCase::chromatogramsIntoGroup) {
    addChromatogramsToGroup(group, info, context);
    return true;
  }
  if (action == DropCase::searchResultOntoGroup || action == DropCase::searchGroupOntoGroup) {
    linkSearchToChromatogramGroup(group, *kind, info, context, deleting);
    return true;
  }
  // What is left needs a single object: ion group, protein group or marker group.
  ManagedObject* dragged = readDraggedObject(info, *kind, context);
  if (dragged == nullptr) return false;
  const ManagedObjectHandle target(&group);
  const ManagedObjectHandle object(dragged);
  const PaneRequests* requests = &this->requests();
  switch (action) {
    case DropCase::ionGroupOntoGroup:
      reportLinkToChromatogramGroup(requests->quantifyIonsInGroup(
          {.source = nullptr, .object = object, .group = target, .deletingCurrentQuantities = deleting}));
      return true;
    case DropCase::proteinGroupOntoGroup:
      // As for a single run, the closure does not capture this; the handles and the requests'
      // address are all it needs.
      askRetentionTimes([requests, target, object, deleting](bool keepStatic) {
        // A group gone while the question was open is refused and changes nothing.
        const Expected<bool> linked = requests->quantifyPeptidesInGroup({.source = nullptr,
                                                                         .object = object,
                                                                         .group = target,
                                                                         .deletingCurrentQuantities = deleting,
                                                                         .keepRetentionTimesStatic = keepStatic});
        reportLinkToChromatogramGroup(linked);
      });
      return true;
    case DropCase::markersInGroup:
      // The runs are those the group holds at the moment of the drop; runs that join it later are
      // not part of this request.
      characterizeMarkers(*requests, arrangement_.get(), *static_cast<MolecularMarkerGroup*>(dragged),
                          group.chromatograms(), deleting);
      return true;
    default: return false;
  }
}

void DataCollectionListViewDrops::addChromatogramsToGroup(ChromatogramGroup& group, const DragInfo& info,
                                                               ManagedObjectContext& context) {
  std::vector<ManagedObjectHandle> runs;
  std::vector<Error> errors;
  for (const Data& item : itemsOfType(info.mimeData, DraggedKind::chromatogram)) {
    const ReadItem read = readItem(item, context);
    // An item that names nothing in this store is skipped without an error, unlike one whose
    // object is gone.
    if (!read.named) continue;
    auto* chromatogram = dynamic_cast<Chromatogram*>(read.object);
    // The cast of a null object is null too, so a run that is gone and an object of another type
    // give the same error. The remaining items are still added.
    if (chromatogram == nullptr) {
      errors.push_back(dropError(CollectionListDrops::chromatogramNotReadCode,
                                 std::string(CollectionListDrops::chromatogramNotReadMessage)));
      continue;
    }
    runs.emplace_back(chromatogram);
  }
  // Each run joins once; runs the group holds already stay as they are.
  requests().addRunsToGroup({.group = &group, .runs = std::move(runs)});
  // The count is taken after the request and is the size of the whole group, not of the drop: two
  // new runs joining three are told as five.
  showListAlert(std::string(CollectionListDrops::chromatogramsAddedMessage),
                CollectionListDrops::chromatogramsAddedInformative(
                    group.chromatogramGroupName().value_or(""), static_cast<std::int64_t>(group.chromatograms().size())));
  showErrors(errors, CollectionListDrops::addingChromatogramsActivity);
}

void DataCollectionListViewDrops::linkSearchToChromatogramGroup(ChromatogramGroup& group, DraggedKind kind,
                                                                     const DragInfo& info,
                                                                     ManagedObjectContext& context, bool deleting) {
  // Both search kinds share this path; the flag chooses the wording, and the request itself is the
  // same for either.
  const bool searchGroup = kind == DraggedKind::searchGroup;
  const std::string_view activity = searchGroup ? CollectionListDrops::linkingSearchGroupToGroupActivity
                                                : CollectionListDrops::linkingSearchResultToGroupActivity;
  const std::vector<Data> items = itemsOfType(info.mimeData, kind);
  // No usable item is treated as named but not found, so the user gets the error below instead of
  // a drop that silently does nothing.
  const ReadItem read = items.empty() ? ReadItem{true, nullptr} : readItem(items.front(), context);
  if (!read.named) return;  // names no object of this store
  std::vector<Error> errors;
  // A group links one search at a time: only the front item is read, even when the drag brings
  // more.
  const bool ofKind = read.object != nullptr && isOfKind(*read.object, kind);
  if (!ofKind) {
    errors.push_back(dropError(CollectionListDrops::searchNotReadCode,
                               std::string(searchGroup ? CollectionListDrops::searchGroupNotReadMessage
                                                       : CollectionListDrops::searchResultNotReadMessage)));
  } else if (auto* result = dynamic_cast<DatabaseSearchResult*>(read.object);
             result != nullptr && result->rawFileName().value_or("").empty()) {
    // A result needs its raw file name before it can be linked to a group. A search group fails
    // the cast in the condition above and so skips this test.
    errors.push_back(dropError(CollectionListDrops::searchResultWithoutRawFileNameCode,
                               CollectionListDrops::searchResultWithoutRawFileNameForGroupMessage(
                                   result->databaseSearchResultName())));
  }
  // Errors are shown before the question, so the user is not asked about retention times for a
  // link that cannot start.
  if (!errors.empty()) return showErrors(errors, activity);

  const ManagedObjectHandle target(&group);
  const ManagedObjectHandle object(read.object);
  QPointer<QWidget> window = view_ != nullptr ? view_->window() : nullptr;
  const PaneRequests* requests = &this->requests();
  askRetentionTimes([this, requests, target, object, deleting, activity, window](bool keepStatic) {
    // Group, search and window may each have gone while the question was open; then nothing is
    // started and nothing is told.
    if (target.get() == nullptr || object.get() == nullptr || window == nullptr) return;
    std::shared_ptr<PeptideQuantification> quantification;
    const Expected<bool> started =
        requests->quantifyPeptidesInGroup({.source = nullptr,
                                           .object = object,
                                           .group = target,
                                           .deletingCurrentQuantities = deleting,
                                           .keepRetentionTimesStatic = keepStatic,
                                           .started = [&quantification](std::shared_ptr<PeptideQuantification> made) {
                                             // This writes to a local of the enclosing closure by
                                             // reference, so it has to be called before
                                             // quantifyPeptidesInGroup returns. The operation
                                             // below then takes a copy of the pointer.
                                             quantification = std::move(made);
                                           }});
    // The errors stay on the main thread: the result is told by an operation of the main queue.
    std::vector<Error> linkErrors;
    if (!started) linkErrors.push_back(started.error());
    auto result = std::make_shared<BlockOperation>([this, window, quantification, linkErrors, activity] {
      // The window is tested once more, as the quantification may run long after the question was
      // answered.
      if (window == nullptr) return;
      if (!linkErrors.empty()) return showErrors(linkErrors, activity);
      // This runs after the quantification has ended either way, so a cancelled one has to be told
      // apart from one that found no peptides. Without a quantification the alert reports zero.
      const bool cancelled = quantification != nullptr && quantification->isCancelled();
      const std::int64_t quantified = quantification != nullptr ? quantification->numberOfQuantifiedPeptides() : 0;
      const CollectionListDrops::ResultAlert told = CollectionListDrops::quantificationResultAlert(cancelled, quantified);
      auto* alert = new Alert();
      alert->setAlertStyle(Alert::Style::informational);
      alert->setMessageText(QString::fromStdString(told.message));
      alert->setInformativeText(QString::fromStdString(told.informative));
      alert->addButtonWithTitle(QStringLiteral("OK"));
      alert->beginSheetModalForWindow(window, {});
    });
    // The dependency must be set before the result is queued; otherwise the alert could read the
    // number of peptides while they are still being quantified. After a failed start there is none
    // to wait for, and the errors are shown at once.
    if (quantification != nullptr)
      ignoreResult(result->addDependency(quantification), "a finished quantification lets the result run at once");
    ignoreResult(mainQueue().addOperation(result), "the main queue takes operations while the list is shown");
  });
}

// ---- Drops onto a search group

bool DataCollectionListViewDrops::dropOntoSearchGroup(DatabaseSearchJoin& join, const DragInfo& info,
                                                           ManagedObjectContext&) {
  // The deciding kind only settles whether the drop is taken; what is read below is the search
  // results in the drag.
  if (!CollectionListDrops::decidingKind(Target::searchGroup, offeredKinds(info.mimeData))) return false;
  struct Shared {
    std::vector<Error> errors;
    std::int64_t added = 0;
  };
  // The steps, their callbacks and the final report run after this function has returned, so they
  // own the errors and the count jointly.
  auto shared = std::make_shared<Shared>();
  const ManagedObjectHandle target(&join);
  QPointer<QWidget> window = view_ != nullptr ? view_->window() : nullptr;
  const PaneRequests* requests = &this->requests();
  const std::vector<Data> items = itemsOfType(info.mimeData, DraggedKind::searchResult);
  std::shared_ptr<Operation> previous;
  std::vector<std::shared_ptr<Operation>> operations;
  // Makes one operation per dropped result, chained in item order. With three items the third
  // waits for the second and the second for the first, so members, errors and count build up one
  // result at a time.
  for (std::size_t index = 0; index < items.size(); ++index) {
    // Of three items only index 2 has this set, so the summary of the whole drop is shown by one
    // callback at most.
    const bool last = index + 1 == items.size();
    auto step = std::make_shared<BlockOperation>([requests, target, shared, window, item = items[index], last] {
      auto* group = static_cast<DatabaseSearchJoin*>(target.get());
      // A step runs on its own turn in the queue, so the group, its context and the window are
      // tested again at its start.
      if (group == nullptr || window == nullptr || group->managedObjectContext() == nullptr) return;
      const ReadItem read = readItem(item, *group->managedObjectContext());
      if (!read.named) return;
      auto* result = dynamic_cast<DatabaseSearchResult*>(read.object);
      const std::int64_t code = CollectionListDrops::searchResultNotAddedCode;
      if (result == nullptr)
        return shared->errors.push_back(dropError(code, std::string(CollectionListDrops::searchResultNotReadMessage)));
      // Membership is read when the step runs, not at the drop, so results that joined in the
      // meantime are found.
      const std::vector<DatabaseSearchResult*> members = group->databaseSearchResults();
      if (std::find(members.begin(), members.end(), result) != members.end())
        return shared->errors.push_back(dropError(code, CollectionListDrops::searchResultAlreadyInJoinMessage(
                                                            result->databaseSearchResultName(), group->name().value_or(""))));
      if (result->rawFileName().value_or("").empty())
        return shared->errors.push_back(dropError(
            code, CollectionListDrops::searchResultWithoutRawFileNameForJoinMessage(result->databaseSearchResultName())));
      std::shared_ptr<ProgressWindowManager> progress = ProgressWindowManager::make();
      progress->setMessageText(CollectionListDrops::addingToJoinProgressMessage(result->databaseSearchResultName()));
      progress->setMaximumIndicatorValue(-1.0);
      progress->beginSheetModalForWindow(window, {});
      // The callback holds the progress window, which keeps it alive until the addition is done,
      // and takes the sheet down before any test can return.
      auto added = [progress, target, shared, window, last] {
        progress->endSheet();
        auto* joined = static_cast<DatabaseSearchJoin*>(target.get());
        if (!last || joined == nullptr || window == nullptr) return;
        // The first number is what this drop added; the others are the totals of the group after
        // it, including what it held before.
        const CollectionListDrops::ResultAlert summary = CollectionListDrops::searchesAddedSummary(
            shared->added, joined->numberOfDatabaseSearches(), joined->numberOfProteins(), joined->numberOfPeptides());
        auto* alert = new Alert();
        alert->setAlertStyle(Alert::Style::informational);
        alert->setMessageText(QString::fromStdString(summary.message));
        alert->setInformativeText(QString::fromStdString(summary.informative));
        alert->beginSheetModalForWindow(window, {});
      };
      // When the request is refused the sheet is ended here, and the result is not counted.
      if (!requests->addResultToSearchGroup({.group = target, .result = result, .added = std::move(added)}))
        return progress->endSheet();
      ++shared->added;
    });
    if (previous != nullptr) ignoreResult(step->addDependency(previous), "a step not yet queued takes dependencies");
    operations.push_back(step);
    previous = step;
  }
  auto report = std::make_shared<BlockOperation>([this, shared, window] {
    if (window != nullptr) showErrors(shared->errors, CollectionListDrops::addingSearchesActivity);
  });
  // Waiting for the last step is enough, as that one waits for all before it. When no item was
  // usable there is nothing to wait for, and the report is queued alone.
  if (previous != nullptr) ignoreResult(report->addDependency(previous), "a report not yet queued takes dependencies");
  operations.push_back(report);
  MainQueue& queue = mainQueue();
  // Operations go into the queue only after the whole chain is linked, so none can start ahead of
  // one it depends on.
  for (const std::shared_ptr<Operation>& operation : operations)
    ignoreResult(queue.addOperation(operation), "the main queue takes operations while the list is shown");
  // The drop is answered before the steps have run; what becomes of the single results is told by
  // their alerts.
  return true;
}

}  // namespace tessivane
