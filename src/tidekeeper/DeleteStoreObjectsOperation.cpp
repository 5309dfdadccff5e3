// DeleteStoreObjectsOperation - one pass of the deletion program.
#include "tidekeeper/DeleteStoreObjectsOperation.h"

#include <fmt/format.h>

#include <algorithm>
#include <utility>

#include "foundations/ApplicationDataContainer.h"
#include "platform/core/Fatal.h"
#include "platform/core/Log.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/StoredObject.h"
#include "tidekeeper/DeletionInfoFolder.h"
#include "tidekeeper/LogCategory.h"
#include "tidekeeper/RemoteDeletionNotice.h"
#include "tidekeeper/TidekeeperContainer.h"
#include "tidekeeper/TidekeeperLog.h"

namespace tessivane {
namespace {

// Deletes the stored objects whose destinedForDeletion flag is set and tells the application which
// ones went. main() takes one entity after another: the first three go object by object through
// batch deletes, the data collections together through a context save. All steps share one lazily
// made context, use it on its queue, and append to one list of deleted IDs. That list gives the
// pass's count and then feeds the info file and the notice. Errors are added to the operation, and
// the following entities are still tried.
constexpr std::string_view chromatogramEntityName = "Chromatogram";
constexpr std::string_view searchResultEntityName = "DatabaseSearchResult";
constexpr std::string_view searchJoinEntityName = "DatabaseSearchJoin";
constexpr std::string_view dataCollectionEntityName = "DataCollection";

Predicate markedForDeletion() {
  Expected<Predicate> predicate = Predicate::withFormat("destinedForDeletion == TRUE");
  // The format is a constant, so a failure to parse it is a programming error and not a condition
  // of the store.
  if (!predicate) fatalError(predicate.error().description());
  return std::move(*predicate);
}

FetchRequest markedObjectsOf(std::string_view entityName, FetchRequest::ResultType resultType) {
  return {.entityName = std::string(entityName), .predicate = markedForDeletion(), .resultType = resultType};
}

}  // namespace

DeleteStoreObjectsOperation::DeleteStoreObjectsOperation(TidekeeperContainer& applicationContainer)
    : applicationContainer_(applicationContainer) {}

DeleteStoreObjectsOperation::~DeleteStoreObjectsOperation() = default;

// The context is made at the first call and kept for the rest of the operation. It has no parent:
// it works on the coordinator of the application's container directly, so its saves go to the
// store.
ManagedObjectContext& DeleteStoreObjectsOperation::mainObjectContext() {
  if (!mainObjectContext_) {
    mainObjectContext_ = std::make_unique<ManagedObjectContext>(ManagedObjectContext::ConcurrencyType::privateQueue);
    mainObjectContext_->setPersistentStoreCoordinator(
        applicationContainer_.dataContainer().persistentStoreCoordinator());
    // When a save meets a value changed in the store meanwhile, the value changed in this context
    // wins.
    mainObjectContext_->setMergePolicy(MergePolicy::mergeByPropertyObjectTrump);
  }
  return *mainObjectContext_;
}

void DeleteStoreObjectsOperation::main() {
  ManagedObjectContext& context = mainObjectContext();
  std::vector<ManagedObjectID> deleted;
  // Only the answer for chromatograms is kept, because the info file records it. It tells that
  // marked ones were found, whatever became of their deletion.
  const bool chromatogramDeleted = deleteMarkedObjects(chromatogramEntityName, TidekeeperLog::startingChromatogram,
                                                       TidekeeperLog::endingChromatogram, deleted);
  deleteMarkedObjects(searchResultEntityName, std::nullopt, std::nullopt, deleted);
  deleteMarkedObjects(searchJoinEntityName, TidekeeperLog::startingSearchGroup, TidekeeperLog::endingSearchGroup,
                      deleted);
  const FetchRequest collections = markedObjectsOf(dataCollectionEntityName, FetchRequest::ResultType::managedObject);
  if (Expected<void> ran = context.performAndWait([&] { deleteDataCollections(collections, context, deleted); }); !ran)
    addError(ran.error());
  // The count includes dependants, so it can exceed the number of marked objects. It is set before
  // the report, whose failure therefore leaves it intact.
  numberOfDeletedObjects_.store(static_cast<std::int64_t>(deleted.size()));
  reportDeletions(deleted, chromatogramDeleted);
}

// Must run on the context's queue, as its caller arranges. An empty list means that nothing is
// marked, nullopt that the fetch failed and its error is already recorded.
std::optional<std::vector<ManagedObjectID>> DeleteStoreObjectsOperation::fetchMarkedObjectIDs(
    const FetchRequest& request, ManagedObjectContext& context) {
  Expected<std::vector<ManagedObjectID>> ids = context.executeFetchRequestForObjectIDs(request);
  if (!ids) {
    addError(ids.error());
    return std::nullopt;
  }
  return std::move(*ids);
}

bool DeleteStoreObjectsOperation::deleteMarkedObjects(std::string_view entityName,
                                                      std::optional<std::string_view> startMessage,
                                                      std::optional<std::string_view> endMessage,
                                                      std::vector<ManagedObjectID>& deleted) {
  ManagedObjectContext& context = mainObjectContext();
  const FetchRequest request = markedObjectsOf(entityName, FetchRequest::ResultType::managedObjectID);
  std::optional<std::vector<ManagedObjectID>> marked;
  if (Expected<void> ran = context.performAndWait([&] { marked = fetchMarkedObjectIDs(request, context); }); !ran) {
    addError(ran.error());
    return false;
  }
  // The fetch has added its own error by now, so none is added here.
  if (!marked) return false;
  for (const ManagedObjectID& objectID : *marked) {
    if (startMessage) TidekeeperLog::write(*startMessage);
    // Each object gets its own list and its own turn on the queue, so a failure with one leaves
    // the others to be tried. The list is taken over even after a failure, since dependants may be
    // gone although the object stayed.
    std::vector<ManagedObjectID> ofObject;
    Expected<void> ran =
        context.performAndWait([&] { batchDeleteStoreObject(context, objectID, entityName, ofObject); });
    if (!ran) addError(ran.error());
    if (endMessage) TidekeeperLog::write(*endMessage);
    deleted.insert(deleted.end(), ofObject.begin(), ofObject.end());
  }
  return !marked->empty();
}

void DeleteStoreObjectsOperation::batchDeleteStoreObject(ManagedObjectContext& context,
                                                         const ManagedObjectID& objectID,
                                                         std::string_view entityName,
                                                         std::vector<ManagedObjectID>& deleted) {
  auto* object = dynamic_cast<StoredObject*>(context.objectWithID(objectID));
  // The entity must match by exact name, so an ID that leads to an object of another entity is
  // passed over without an error.
  if (object == nullptr || object->entity().name() != entityName) return;
  BatchDeletionResult dependants = object->willBeDeleted(nullptr);
  // These IDs are recorded before the error is looked at: when the third of five dependants fails,
  // the two already deleted must still be counted and reported.
  deleted.insert(deleted.end(), dependants.deletedObjectIDs.begin(), dependants.deletedObjectIDs.end());
  if (dependants.error) {
    addError(std::move(*dependants.error));
    return;  // the object stays, marked, with what is left of its dependants
  }
  // The object goes last, after its dependants, so that a failure above leaves it marked and a
  // later pass finds it again.
  Expected<std::vector<ManagedObjectID>> own = context.executeBatchDeleteRequest({{objectID}});
  if (!own) {
    addError(own.error());
    return;
  }
  if (std::ranges::find(*own, objectID) == own->end()) return;  // another program deleted it meanwhile
  // A batch delete works on the store and bypasses the context, which must be told of the deletion
  // or it would go on holding the object.
  context.mergeChanges({.deleted = *own});
  deleted.push_back(objectID);
}

void DeleteStoreObjectsOperation::deleteDataCollections(const FetchRequest& request, ManagedObjectContext& context,
                                                        std::vector<ManagedObjectID>& deleted) {
  // Deletions made through the context are only pending until the save, so their IDs wait here and
  // join the answer once the save has succeeded. With three marked collections and one refused,
  // two IDs wait; if the save then fails, none is reported.
  std::vector<ManagedObjectID> collections;
  Expected<ObjectList> marked = context.executeFetchRequest(request);
  if (!marked) {
    addError(marked.error());
  } else if (!marked->empty()) {
    TidekeeperLog::write(TidekeeperLog::startingDataCollections);
    for (ManagedObject* collection : *marked) {
      const ManagedObjectID id = collection->objectID();
      if (Expected<void> gone = context.deleteObject(collection); !gone) {
        addError(gone.error());
        continue;
      }
      collections.push_back(id);
    }
    TidekeeperLog::write(TidekeeperLog::endingDataCollections);
  }
  // The save runs even when the fetch failed or found nothing, so changes still pending in the
  // shared context go to the store with it.
  if (Expected<void> saved = context.save(); !saved) {
    addError(saved.error());
    // The rollback drops the pending deletions, so the context matches the store again and the
    // collections keep their marks.
    context.rollback();
    return;
  }
  deleted.insert(deleted.end(), collections.begin(), collections.end());
}

// The info file is written before the notice is posted, so that the receiver finds it; when
// writing fails, no notice goes out from this pass.
void DeleteStoreObjectsOperation::reportDeletions(const std::vector<ManagedObjectID>& deleted,
                                                  bool chromatogramDeleted) {
  const DeletionInfoFolder folder(applicationContainer_.temporaryFolderURL());
  // Only the writing depends on this pass having deleted something. The notice below goes by the
  // files waiting in the folder, which may stem from an earlier pass.
  if (!deleted.empty()) {
    if (Expected<std::filesystem::path> written = folder.writeInfoFile(deleted, chromatogramDeleted); !written) {
      addError(written.error());
      return;
    }
  }
  Expected<std::filesystem::path> socketFolder = applicationContainer_.notificationFolder();
  if (!socketFolder) {
    // The deletions are already done at this point, so an unavailable folder is logged as a
    // warning and does not become an error of the operation.
    logWarning(tidekeeperLogCategory, fmt::format("The application could not be told of the deletions: {}",
                                                  socketFolder.error().description()));
    return;
  }
  RemoteDeletionNotice(*socketFolder).postIfInfoFilesWait(folder);
}

}  // namespace tessivane
