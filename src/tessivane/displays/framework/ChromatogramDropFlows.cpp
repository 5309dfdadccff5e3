/*
 * Carries out what a drop on a run's panes leads to, from reading the dragged object to asking the
 * user and sending the change. Texts, limits and the meaning of button responses come from
 * ChromatogramDropRules, while changes to norm proteins and references go out as
 * LinkObjectsRequest through PaneRequests. Questions are asynchronous: the function returns once
 * the sheet is up, and the work happens in its completion. A running script command takes the
 * place of the user for the retention time question and for link failures.
 */
#include "tessivane/displays/framework/ChromatogramDropFlows.h"

#include <QtCore/QMimeData>
#include <QtCore/QPointer>
#include <QtWidgets/QApplication>

#include "platform/core/Error.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/Chromatogram.h"
#include "stored/DataCollection.h"
#include "stored/DatabaseSearchJoin.h"
#include "stored/DatabaseSearchResult.h"
#include "stored/MarkerFragmentGroup.h"
#include "stored/MolecularReferenceGroup.h"
#include "stored/ProteinGroup.h"
#include "stored/spectra/StoredObjectPasteboard.h"
#include "tessivane/application/ScriptCommand.h"
#include "tessivane/displays/framework/DisplayPane.h"
#include "tessivane/displays/framework/DisplayPane_DisplayManager.h"
#include "tessivane/displays/framework/ManagedObjectHandle.h"
#include "tessivane/displays/framework/PaneEnvironment.h"
#include "tessivane/displays/framework/PaneRequests.h"
#include "tessivane/displays/framework/WindowServices.h"
#include "tessivane/displays/framework/rules/ChromatogramDropRules.h"
#include "tessivane/ui/Alert.h"
#include "tessivane/ui/DataEntryController.h"
#include "tessivane/ui/DragInfo.h"
#include "tessivane/ui/PasteboardType.h"
#include "tessivane/ui/SheetQueue.h"

namespace tessivane::ChromatogramDropFlows {

namespace Rules = ChromatogramDropRules;

namespace {
// The length is passed along because a string_view need not end in a null character.
QString localText(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// Gives nullptr both without a pane and when its environment has no window services; callers test
// for it.
WindowServices* windowServicesOf(const DisplayPane* pane) {
  return pane != nullptr ? pane->paneEnvironment().windowServices : nullptr;
}

LinkObjectsRequest::Relation normProteinRelation(NormProteinKind kind) {
  return kind == NormProteinKind::proteinID ? LinkObjectsRequest::Relation::normProteinIDOfRun
                                            : LinkObjectsRequest::Relation::normProteinOfRun;
}

// The object one archived URI names in context, when it is an existing object of the store.
ManagedObject* objectOfReference(const QByteArray& bytes, ManagedObjectContext& context) {
  // The size is checked before anything is decoded, so an oversized payload is turned away unread.
  if (bytes.isEmpty() || bytes.size() > Rules::largestReferenceBytes) return nullptr;
  const Data data(bytes.begin(), bytes.end());
  ManagedObject* object = StoredObjectPasteboard::objectForArchivedReference(data, context);
  // An object already marked as deleted can still be found in the context, but must not be linked
  // to.
  return object != nullptr && !object->isDeleted() ? object : nullptr;
}

// The protein or protein identification the drag's data name in run's store, as a request that
// sets it; none when they name no existing object of the store.
std::optional<LinkObjectsRequest> normProteinRequest(Chromatogram& run, NormProteinKind kind, const QMimeData* data) {
  const std::string_view type = kind == NormProteinKind::proteinID ? Rules::proteinIDObjectsType : Rules::proteinObjectsType;
  // The drag must carry the format that belongs to kind: a drag with only protein data gives no
  // request when a protein identification is wanted.
  if (data == nullptr || run.managedObjectContext() == nullptr || !data->hasFormat(pasteboardType(type))) return std::nullopt;
  ManagedObject* named = objectOfReference(data->data(pasteboardType(type)), *run.managedObjectContext());
  if (named == nullptr) return std::nullopt;
  return LinkObjectsRequest{.relation = normProteinRelation(kind), .object = &run, .linked = named};
}
}  // namespace

ManagedObject* shownStoredObject(const DisplayPane_DisplayManager& source) {
  return source.representedObject().storedObject.get();
}

// The two kinds of emptiness differ: an optional holding nullptr is a linkable object without a
// run, nullopt an object that cannot be linked, which includes a null object.
std::optional<Chromatogram*> runLinkedTo(ManagedObject* object) {
  if (auto* result = dynamic_cast<DatabaseSearchResult*>(object)) return result->chromatogram();
  if (auto* join = dynamic_cast<DatabaseSearchJoin*>(object)) return join->chromatogram();
  if (auto* proteins = dynamic_cast<ProteinGroup*>(object)) return proteins->chromatogram();
  return std::nullopt;
}

ChromatogramDropRules::CurrentLink currentLinkOf(Chromatogram* linked, Chromatogram* target) {
  // Equality is tested first, so nullptr against nullptr counts as thisChromatogram and not as
  // none.
  if (linked == target) return ChromatogramDropRules::CurrentLink::thisChromatogram;
  return linked != nullptr ? ChromatogramDropRules::CurrentLink::anotherChromatogram : ChromatogramDropRules::CurrentLink::none;
}

// A missing run and a run whose value is unset both count as false.
bool hasParallelFragmentation(const Chromatogram* run) { return run != nullptr && run->parallelFragmentation().value_or(false); }

std::uint32_t answerHover(DisplayPane& pane, const ChromatogramDropRules::Hover& hover) {
  if (hover.accepted) {
    pane.displayPopoverInfoWith(localText(hover.popoverText));
    return DragOperation::link;
  }
  // A refusal with leavesPopover set still answers none; only the popover stays as it is.
  if (!hover.leavesPopover) pane.closePopover();
  return DragOperation::none;
}

bool isScripted() { return ScriptCommand::currentCommand() != nullptr; }

bool askRetentionTimes(QWidget* window, std::function<void(bool keepRetentionTimesStatic)> link) {
  // Tested before the sheet queue, so a script goes ahead even while the window shows a sheet.
  if (isScripted()) {
    link(true);
    return true;
  }
  if (!SheetQueue::forWindow(window).isEmpty()) return false;
  auto* question = new Alert();
  question->setAlertStyle(Alert::Style::informational);
  question->setMessageText(localText(Rules::retentionQuestionMessage));
  question->setInformativeText(localText(Rules::retentionQuestionInformative));
  // The response is read back by a rule in the same namespace as this list, so the buttons' order
  // and keepRetentionTimesStatic must stay in step.
  for (std::string_view button : Rules::retentionQuestionButtons) question->addButtonWithTitle(localText(button));
  // The function has returned true long before this runs, so true means that the question was put,
  // not that link was called.
  question->beginSheetModalForWindow(window, [link = std::move(link)](int response) {
    const std::optional<bool> keepStatic = Rules::keepRetentionTimesStatic(response);
    if (keepStatic) link(*keepStatic);
  });
  return true;
}

void showRawFileNameMismatch(QWidget* window, std::string_view searchResultName, std::string_view chromatogramName) {
  auto* alert = new Alert();
  alert->setAlertStyle(Alert::Style::informational);
  alert->setMessageText(QString::fromStdString(Rules::rawFileNameMismatchMessage(searchResultName, chromatogramName)));
  alert->setInformativeText(localText(Rules::rawFileNameMismatchInformative));
  alert->beginSheetModalForWindow(window, {});
}

void reportLinkFailure(const Error& error, QWidget* window) {
  // The script branch returns before any alert is made, as nobody may be there to dismiss a sheet.
  if (ScriptCommand* command = ScriptCommand::currentCommand()) {
    command->setScriptErrorNumber(Rules::scriptLinkFailureNumber);
    command->setScriptErrorString(Rules::scriptLinkFailureString(error.description()));
    return;
  }
  auto* alert = new Alert();
  alert->setAlertStyle(Alert::Style::warning);
  alert->setMessageText(localText(Rules::linkToChromatogramFailed));
  alert->setInformativeText(QString::fromStdString(Rules::linkFailureReason(error.description())));
  alert->addButtonWithTitle(localText(Rules::linkFailureButton));
  alert->beginSheetModalForWindow(window, {});
}

void askPrecursorCount(const DisplayPane& asking, Chromatogram& run, MarkerFragmentGroup& fragments,
                       DataCollection* collection) {
  WindowServices* services = windowServicesOf(&asking);
  // The keeper captures services as a bare pointer and is called again when the entry is answered,
  // so the services must outlive the entry.
  askPrecursorCount(services != nullptr ? services->mainWindow() : nullptr, run, fragments, collection,
                    [services](DataEntryController* entry) {
                      if (services != nullptr) services->setDataEntryWindowController(entry);
                    });
}

void askPrecursorCount(QWidget* window, Chromatogram& run, MarkerFragmentGroup& fragments, DataCollection* collection,
                       DataEntryKeeper keep) {
  // Calling an empty std::function throws, so a missing keeper becomes one that does nothing.
  if (!keep) keep = [](DataEntryController*) {};
  auto* entry = new DataEntryController(std::string(Rules::precursorEntryNib));
  entry->setNumber(static_cast<double>(Rules::defaultPrecursorCount));
  entry->setFieldToolTip(localText(Rules::precursorEntryToolTip));
  // Handed over before it is shown, so the keeper has the entry for as long as it can be answered.
  keep(entry);
  // The completion can run much later, so it takes a copy of keep and guarded references instead
  // of the parameters, which are gone by then.
  auto completion = [keep, asked = QPointer<DataEntryController>(entry), searched = ManagedObjectHandle(&run),
                     group = ManagedObjectHandle(&fragments), shownIn = ManagedObjectHandle(collection)](int response) {
    // The entry ended its editing before it answered OK: dataAsNumber holds what was typed.
    const std::int64_t count = Rules::precursorCount(asked != nullptr ? asked->dataAsNumber() : std::nullopt);
    // Letting go may destroy the entry, so the count was read first. This runs for every response,
    // so a cancelled entry is released too.
    keep(nullptr);
    if (response != DataEntryController::okResponse) return;
    auto* chromatogram = static_cast<Chromatogram*>(searched.get());
    auto* fragmentGroup = static_cast<MarkerFragmentGroup*>(group.get());
    // Run and fragment group are required; the collection may be null and is passed on as it is.
    if (chromatogram == nullptr || fragmentGroup == nullptr) return;
    chromatogram->findPrecursorsGeneratingWithFragmentGroup(fragmentGroup, count, static_cast<DataCollection*>(shownIn.get()));
  };
  if (window != nullptr) {
    entry->beginSheetModalForWindow(window, completion);
  } else {
    // Without a window to hang a sheet on, the same completion is attached to the entry's own
    // window.
    entry->setCompletionHandler(completion);
    entry->showWindow();
  }
}

bool dropNormProtein(const PaneRequests& requests, Chromatogram* run, NormProteinKind kind, const QMimeData* data,
                     bool optionDrag, DisplayPane* sender) {
  bool set = false;
  if (run != nullptr && optionDrag) {
    // An empty linked object asks for the link to be removed; set stays false, so the answer is
    // false even when the removal succeeds.
    requests.linkObjects({.relation = normProteinRelation(kind), .object = run, .linked = {}});
  } else if (run != nullptr) {
    const std::optional<LinkObjectsRequest> request = normProteinRequest(*run, kind, data);
    // True needs both a usable request and its acceptance; without a request linkObjects is not
    // called.
    set = request && requests.linkObjects(*request);
  }
  if (WindowServices* services = windowServicesOf(sender)) services->changeProteinNormalizationStatus(sender);
  return set;
}

bool dropReferences(const PaneRequests& requests, Chromatogram* run, ManagedObject* dragged, bool optionDrag,
                    DisplayPane& pane) {
  if (run == nullptr) return false;
  auto* group = dynamic_cast<MolecularReferenceGroup*>(dragged);
  // The dragged object matters only on a plain drop: an Option drop goes on without a group
  // because it links nullptr.
  if (!optionDrag && group == nullptr) return false;
  requests.linkObjects({.relation = LinkObjectsRequest::Relation::referencesOfRun,
                        .object = run,
                        .linked = optionDrag ? nullptr : group});
  pane.displayTitleOfContent();
  return !optionDrag;
}

}  // namespace tessivane::ChromatogramDropFlows
