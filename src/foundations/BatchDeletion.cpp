// BatchDeletion - deleting what a fetch request matches in slices of object IDs.
#include "foundations/BatchDeletion.h"

#include <fmt/format.h>

#include <algorithm>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "foundations/BatchDeletionObserver.h"
#include "foundations/LogCategory.h"
#include "foundations/ProcessDelegateProtocol.h"
#include "foundations/ProcessServices.h"
#include "platform/core/Log.h"
#include "platform/core/ResultIntent.h"
#include "platform/store/EntityDescription.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ManagedObjectContext.h"

namespace tessivane {
namespace {

// The words "Primary object: chromatogram" stand in the line whatever the entity is: the line
// has read so since the first callers, which deleted chromatograms.
void logCountFailure(std::string_view entityName, const Error& error) {
  logError(foundationsLogCategory,
           fmt::format("An error occurred when counting objects in course of a batch delete.\nPrimary object: "
                       "chromatogram - entities: {}\nError:{}",
                       entityName, error.message()));
}

void logSliceFailure(std::string_view entityName, const Error& error) {
  logError(foundationsLogCategory,
           fmt::format("An error occurred when deleting a slice of objects in course of a batch "
                       "delete.\nEntities: {}\nError:{}",
                       entityName, error.message()));
}

// Deletes one slice in the call's own private context; answers the IDs the store deleted.
Expected<std::vector<ManagedObjectID>> deleteSlice(ManagedObjectContext& deleter, std::vector<ManagedObjectID> ids) {
  Expected<std::vector<ManagedObjectID>> deleted = unexpected(Error::internal("the slice was not run"));
  Expected<void> ran = deleter.performAndWait([&] { deleted = deleter.executeBatchDeleteRequest({std::move(ids)}); });
  if (!ran) return unexpected(ran.error());
  return deleted;
}

// Deletes one slice, telling the observer; what was deleted joins result, a failure is logged and
// becomes its error. False when the slice failed.
bool deleteObservedSlice(ManagedObjectContext& deleter, std::vector<ManagedObjectID> ids, std::string_view entityName,
                         BatchDeletionObserver* observer, BatchDeletionResult& result) {
  if (observer != nullptr) observer->sliceWillBeDeleted(ids);
  Expected<std::vector<ManagedObjectID>> deleted = deleteSlice(deleter, std::move(ids));
  if (!deleted) {
    logSliceFailure(entityName, deleted.error());
    result.error = deleted.error();
    if (observer != nullptr) observer->sliceWasDeleted({});
    return false;
  }
  if (observer != nullptr) observer->sliceWasDeleted(*deleted);
  result.deletedObjectIDs.insert(result.deletedObjectIDs.end(), deleted->begin(), deleted->end());
  return true;
}

// The main context of the services lent to the store first (unless their delegate asks for no
// merge into it), then the context that deleted, when it is another (a parent before its
// children); the first error of a context that could not be reached is answered.
Expected<void> mergeDeletions(ManagedObjectContext& context, const std::vector<ManagedObjectID>& deleted) {
  ObjectIDChanges changes{.deleted = deleted};
  const std::optional<ProcessServices> services = ProcessServices::of(context);
  ProcessDelegateProtocol* delegate = services ? &services->delegate() : nullptr;
  ManagedObjectContext* mainContext = delegate != nullptr && delegate->mergesBatchDeletionsIntoMainContext() &&
                                               delegate->persistentStoreCoordinator() != nullptr
                                           ? &delegate->managedObjectContext()
                                           : nullptr;
  Expected<void> merged;
  if (mainContext != nullptr) {
    ManagedObjectContext* const contexts[] = {mainContext};
    merged = ManagedObjectContext::mergeChangesFromRemoteContextSave(changes, contexts);
  }
  if (mainContext != &context) context.mergeChanges(changes);
  return merged;
}

}  // namespace

BatchDeletionResult batchDeleteWithFetch(ManagedObjectContext& context, FetchRequest& request,
                                         BatchDeletionObserver* observer) {
  BatchDeletionResult result;
  if (context.persistentStoreCoordinator() == nullptr) return result;
  const std::string entityName = request.entityName.empty() ? "unknown entity" : request.entityName;
  Expected<std::size_t> count = context.countForFetchRequest(request);
  if (!count) {
    logCountFailure(entityName, count.error());
    result.error = count.error();
    return result;
  }
  ManagedObjectContext deleter(ManagedObjectContext::ConcurrencyType::privateQueue);
  deleter.setPersistentStoreCoordinator(context.sharedPersistentStoreCoordinator());
  request.fetchLimit = batchDeletionSliceSize;
  request.resultType = FetchRequest::ResultType::managedObjectID;
  FetchRequest slice = request;  // its offset passes over the objects of failed slices
  const std::size_t sliceCount = (*count + batchDeletionSliceSize - 1) / batchDeletionSliceSize;
  for (std::size_t i = 0; i < sliceCount; ++i) {
    Expected<std::vector<ManagedObjectID>> ids = context.executeFetchRequestForObjectIDs(slice);
    if (!ids) {
      logSliceFailure(entityName, ids.error());
      result.error = ids.error();
      continue;
    }
    if (ids->empty()) continue;
    const std::size_t fetched = ids->size();
    if (!deleteObservedSlice(deleter, std::move(*ids), entityName, observer, result)) slice.fetchOffset += fetched;
  }
  if (Expected<void> merged = mergeDeletions(context, result.deletedObjectIDs); !merged && !result.error)
    result.error = merged.error();
  return result;
}

BatchDeletionResult batchDeleteObjectsWithIDs(ManagedObjectContext& context, std::vector<ManagedObjectID> ids,
                                              BatchDeletionObserver* observer) {
  BatchDeletionResult result;
  if (context.persistentStoreCoordinator() == nullptr || ids.empty()) return result;
  const std::string entityName = ids.front().entity().name();
  ManagedObjectContext deleter(ManagedObjectContext::ConcurrencyType::privateQueue);
  deleter.setPersistentStoreCoordinator(context.sharedPersistentStoreCoordinator());
  for (std::size_t from = 0; from < ids.size(); from += batchDeletionSliceSize) {
    const std::size_t to = std::min(ids.size(), from + batchDeletionSliceSize);
    ignoreResult(deleteObservedSlice(deleter,
                                     std::vector<ManagedObjectID>(ids.begin() + static_cast<std::ptrdiff_t>(from),
                                                                  ids.begin() + static_cast<std::ptrdiff_t>(to)),
                                     entityName, observer, result),
                 "a failed slice is logged and answered in the result's error; the next slice goes on");
  }
  if (Expected<void> merged = mergeDeletions(context, result.deletedObjectIDs); !merged && !result.error)
    result.error = merged.error();
  return result;
}

}  // namespace tessivane
