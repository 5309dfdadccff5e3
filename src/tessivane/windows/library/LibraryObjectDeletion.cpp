// LibraryObjectDeletion - the deletion of the objects selected in a library list.
#include "tessivane/windows/library/LibraryObjectDeletion.h"

#include <string>
#include <utility>

#include "platform/core/Log.h"
#include "platform/core/Value.h"
#include "platform/observe/NotificationCenter.h"
#include "platform/ops/BlockOperation.h"
#include "platform/ops/MainQueue.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/Chromatogram.h"
#include "stored/DataLibraryChanged.h"
#include "stored/DatabaseSearchJoin.h"
#include "stored/DatabaseSearchResult.h"
#include "stored/StoredObject.h"
#include "tessivane/windows/library/rules/LibraryTableActionRules.h"
#include "tessivane/windows/LogCategory.h"

namespace tessivane {
namespace {

// The result keeps the order of ids but can be shorter: an id that the context has no registered
// object for, or whose object is already deleted, is dropped. Callers hold ids across the question
// and the queue and turn them into pointers only here, so a pointer is never kept while the object
// may go.
std::vector<ManagedObject*> registeredObjects(ManagedObjectContext& context, const std::vector<ManagedObjectID>& ids) {
  std::vector<ManagedObject*> objects;
  for (const ManagedObjectID& id : ids) {
    ManagedObject* object = context.objectRegisteredForID(id);
    if (object != nullptr && !object->isDeleted()) objects.push_back(object);
  }
  return objects;
}

// Sends the ids as URI values in one array under deletedObjectIDsKey, with the data library as
// sender. An empty ids would still post, with an empty array, so a caller that wants silence has
// to check first.
void postDeleted(const LibraryObjectDeletion::Environment& environment, const std::vector<ManagedObjectID>& ids) {
  Value::Array uris;
  uris.reserve(ids.size());
  for (const ManagedObjectID& id : ids) uris.emplace_back(id.uriRepresentation());
  NotificationCenter::defaultCenter().post(
      std::string(dataLibraryChangedNotification), environment.dataLibrary,
      Value(Value::Dictionary{{std::string(LibraryObjectDeletion::deletedObjectIDsKey), Value(std::move(uris))}}));
}

// Sets the flag in memory only; saving is left to the caller. An object of another class is passed
// over without a word.
void setMark(ManagedObject* object, bool marked) {
  if (auto* chromatogram = dynamic_cast<Chromatogram*>(object)) chromatogram->setDestinedForDeletion(marked);
  else if (auto* result = dynamic_cast<DatabaseSearchResult*>(object)) result->setDestinedForDeletion(marked);
  else if (auto* join = dynamic_cast<DatabaseSearchJoin*>(object)) join->setDestinedForDeletion(marked);
}

}  // namespace

// Splits by class and keeps ids instead of pointers, because the work runs later. Null entries are
// skipped. A run "A", a spectrum and a search result "B" give two ids in large, largeNames {"A",
// "B"}, one id in small, and both counters at 1.
LibraryObjectDeletion::Selection LibraryObjectDeletion::sort(const std::vector<ManagedObject*>& selected) {
  Selection selection;
  for (ManagedObject* object : selected) {
    if (object == nullptr) continue;
    if (auto* run = dynamic_cast<Chromatogram*>(object)) {
      selection.large.push_back(object->objectID());
      // A run without a name still adds an empty string, so that largeNames stays index for index
      // with large.
      selection.largeNames.push_back(run->chromatogramName().value_or(std::string()));
      ++selection.chromatograms;
    } else if (auto* result = dynamic_cast<DatabaseSearchResult*>(object)) {
      selection.large.push_back(object->objectID());
      selection.largeNames.push_back(result->databaseSearchResultName());
      ++selection.searchResults;
    } else {
      selection.small.push_back(object->objectID());
      if (dynamic_cast<DatabaseSearchJoin*>(object) != nullptr) selection.holdsSearchJoin = true;
    }
  }
  return selection;
}

std::shared_ptr<Operation> LibraryObjectDeletion::deleteObjects(const std::vector<ManagedObject*>& selected,
                                                                std::function<void()> answered) {
  Selection selection = sort(selected);
  if (selection.large.empty()) {
    if (answered) answered();
    // With nothing large selected, largeToo has nothing to act on, and false keeps the large
    // branch of the work closed.
    return proceed(environment_, std::move(selection), false);
  }
  // The question names what goes: its counted message alone leaves the user guessing which run.
  AlertRequest question{
      .style = ReportStyle::warning,
      .messageText = LibraryTableActionRules::deletionQuestion(selection.chromatograms, selection.searchResults),
      .informativeText = LibraryTableActionRules::deletionInformation(selection.largeNames, backgroundInformation),
      .buttons = {"OK", "Cancel"},
  };
  // The callback holds the shared environment and its own selection, not this, so the
  // LibraryObjectDeletion may be gone before the user answers. The question's texts are built
  // above, before selection is moved from.
  environment_->present(std::move(question), [environment = environment_, selection = std::move(selection),
                                               answered = std::move(answered)](std::int64_t response) mutable {
    if (answered) answered();
    // Any button other than the first spares only the large objects: proceed still runs and
    // deletes the small ones of the same selection.
    proceed(environment, std::move(selection), response == AlertRequest::firstButtonReturn);
  });
  return nullptr;
}

// Queues the work and arranges for the deletion program when something was marked instead of
// deleted. For one spectrum and one run answered with Cancel, small holds one id and largeToo is
// false: the work is queued for the spectrum alone and no program is needed.
std::shared_ptr<Operation> LibraryObjectDeletion::proceed(const std::shared_ptr<Environment>& environment,
                                                          Selection selection, bool largeToo) {
  if (selection.small.empty() && !(largeToo && !selection.large.empty())) return nullptr;
  // Small objects other than joins are deleted outright by the work itself; only marked objects,
  // large ones or joins, are left for the program.
  const bool needsDeletionProgram = (largeToo && !selection.large.empty()) || selection.holdsSearchJoin;
  // Captures copies of the ids and a share of the environment, since the work outlives this call.
  auto work = std::make_shared<BlockOperation>([environment, selection, largeToo] {
    std::vector<ManagedObject*> going = registeredObjects(*environment->context, selection.small);
    if (largeToo) {
      std::vector<ManagedObject*> large = registeredObjects(*environment->context, selection.large);
      going.insert(going.end(), large.begin(), large.end());
    }
    // Has to come before the two steps below, while the pointers in going still lead to undeleted
    // objects. The list names candidates: one whose deletion fails afterwards has been announced
    // here all the same.
    if (!going.empty() && environment->objectsWillBeDeleted) environment->objectsWillBeDeleted(going);
    if (!selection.small.empty()) deleteSmallObjects(*environment, selection.small);
    if (largeToo && !selection.large.empty()) markLargeObjects(*environment, selection.large);
  });
  // When the queue refuses the work, nothing has been marked or deleted, so the deletion program
  // must not be started either.
  if (Expected<void> queued = environment->mainQueue->addOperation(work); !queued) {
    logError(windowsLogCategory, "The deletion could not be queued: " + queued.error().description());
    return nullptr;
  }
  if (needsDeletionProgram) {
    if (environment->postponesDeleteOperations()) environment->disableSuddenTermination();
    else environment->launchDeletionProgram(work);
  }
  return work;
}

// Looks the ids up afresh, because objectsWillBeDeleted has run since the first lookup. A failure
// concerns one object only: it is logged, left out of the announced ids, and the loop goes on.
void LibraryObjectDeletion::deleteSmallObjects(Environment& environment, const std::vector<ManagedObjectID>& ids) {
  std::vector<ManagedObjectID> deleted;
  for (ManagedObject* object : registeredObjects(*environment.context, ids)) {
    if (dynamic_cast<DatabaseSearchJoin*>(object) != nullptr) {
      // A join stays in the context with its mark, yet its id is announced along with those really
      // deleted.
      setMark(object, true);
      deleted.push_back(object->objectID());
      continue;
    }
    if (auto* stored = dynamic_cast<StoredObject*>(object)) {
      // The dependants go first. If they cannot all be deleted, the object is kept; deleting it
      // anyway would leave dependants without it.
      BatchDeletionResult dependants = stored->willBeDeleted(nullptr);
      if (!dependants.succeeded()) {
        logError(windowsLogCategory, "Not all that depends on an object to delete could be deleted; it stays: " +
                                         dependants.error->description());
        continue;
      }
    }
    // Copied before the deletion, so that the object need not be asked for its id afterwards.
    const ManagedObjectID id = object->objectID();
    if (Expected<void> gone = environment.context->deleteObject(object); !gone) {
      logError(windowsLogCategory, "An object could not be deleted: " + gone.error().description());
      continue;
    }
    deleted.push_back(id);
  }
  if (!deleted.empty()) postDeleted(environment, deleted);
}

// Marks, saves, then announces, in that order: listeners hear of the objects only once the marks
// are stored. The pointers in marked are kept so that a failed save can clear the same objects
// again.
void LibraryObjectDeletion::markLargeObjects(Environment& environment, const std::vector<ManagedObjectID>& ids) {
  std::vector<ManagedObject*> marked = registeredObjects(*environment.context, ids);
  for (ManagedObject* object : marked) setMark(object, true);
  Expected<void> saved = environment.context->save();
  if (!saved) {
    // Takes back only the marks set here. What deleteSmallObjects did earlier in the same
    // operation, and announced, is left as it is.
    for (ManagedObject* object : marked) setMark(object, false);
    logError(windowsLogCategory, "The objects to delete could not be marked: " + saved.error().description());
    environment.present(AlertRequest{.style = ReportStyle::warning,
                                     .messageText = "The objects could not be marked for deletion.",
                                     .informativeText = "The store could not be saved. Reason: " + saved.error().message(),
                                     .buttons = {"OK"}},
                        [](std::int64_t) {});
    return;
  }
  std::vector<ManagedObjectID> markedIDs;
  markedIDs.reserve(marked.size());
  // Announces the objects found and marked, which can be fewer than ids.
  for (ManagedObject* object : marked) markedIDs.push_back(object->objectID());
  postDeleted(environment, markedIDs);
}

}  // namespace tessivane
