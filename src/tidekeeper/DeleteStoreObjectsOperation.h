// DeleteStoreObjectsOperation - one pass of the deletion program: every stored object marked for
// deletion ("destinedForDeletion == TRUE") among chromatograms, database search results, database
// search joins (search groups) and data collections is deleted with its dependants, and the IDs of
// what was deleted are left in an info file for the application, which a notification then tells.
//
// Stages, in this order, each fetching object IDs only: the chromatograms, the search results and
// the search joins are each deleted by their deletion protocol (willBeDeleted batch-deletes the
// dependants, a chromatogram's data folder goes once they are gone) and then by a batch deletion of
// their own ID, in a block of their own on the pass's context; the data collections are deleted in
// the context, so that the model's delete rules apply, and saved once.
//
// Only deletions the store confirmed are counted and reported: an object whose dependants could not
// all be deleted is not deleted itself (it stays marked for a later pass), and data collections
// count once their save has succeeded. Every failure lands in errors(); none ends the pass early.
// The dependants' own dependants are left to the store clean-up, as with every batch deletion.
//
// Runs on the container's queue; reads of numberOfDeletedObjects() and errors() follow its end.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/store/ManagedObjectID.h"
#include "tidekeeper/DeletionPass.h"

namespace tessivane {

class ManagedObjectContext;
class TidekeeperContainer;
struct FetchRequest;

class DeleteStoreObjectsOperation final : public DeletionPass {
public:
  // applicationContainer outlives the operation (it owns the queue the operation runs on).
  explicit DeleteStoreObjectsOperation(TidekeeperContainer& applicationContainer);
  ~DeleteStoreObjectsOperation() override;

  std::int64_t numberOfDeletedObjects() const override { return numberOfDeletedObjects_.load(); }

protected:
  void main() override;

private:
  ManagedObjectContext& mainObjectContext();
  // The IDs the fetch finds, or none when it failed (its error is kept). Runs on the context's queue.
  std::optional<std::vector<ManagedObjectID>> fetchMarkedObjectIDs(const FetchRequest& request,
                                                                   ManagedObjectContext& context);
  // The marked objects of entityName, each deleted in a block of its own, logged around when
  // startMessage is given; answers whether the fetch found any.
  bool deleteMarkedObjects(std::string_view entityName, std::optional<std::string_view> startMessage,
                           std::optional<std::string_view> endMessage, std::vector<ManagedObjectID>& deleted);
  // Deletes the object's dependants, then the object when they all went; appends the IDs the store
  // deleted, the dependants' first. An ID that stands for no object of entityName is passed over.
  // Runs on the context's queue.
  void batchDeleteStoreObject(ManagedObjectContext& context, const ManagedObjectID& objectID,
                              std::string_view entityName, std::vector<ManagedObjectID>& deleted);
  // Deletes the marked data collections in the context and saves it; appends their IDs once saved.
  // Runs on the context's queue.
  void deleteDataCollections(const FetchRequest& request, ManagedObjectContext& context,
                             std::vector<ManagedObjectID>& deleted);
  // The info file of the pass's deletions, then the notification when files wait.
  void reportDeletions(const std::vector<ManagedObjectID>& deleted, bool chromatogramDeleted);

  TidekeeperContainer& applicationContainer_;
  std::unique_ptr<ManagedObjectContext> mainObjectContext_;
  std::atomic<std::int64_t> numberOfDeletedObjects_{0};
};

}  // namespace tessivane
