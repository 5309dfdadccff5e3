// DatabaseCleanOperation - checks the shared store for orphaned objects and deletes them: for each
// entity with a clean-up rule (DatabaseCleanRules), every object of exactly that entity that matches
// it is batch-deleted, with the data files of the derived spectra among them. Then what killed
// imports left behind goes (AbandonedImportRemoval), counted with the orphans.
//
// Runs on an operation queue; reports to an optional progress manager, whose cancel button cancels
// it. It works in a private context under the services' main context (makeObjectContext) and never
// saves it:
// batch deletion writes to the store directly, and the deleted IDs reach the main context by merge,
// so the main queue must keep running while it works. Read numberOfDeletedObjects(), errors() and
// isCancelled() once it has finished.
//
// States: created (progress not shown) -> running (shown; entities one by one) -> finished (closed).
// A cancel closes the progress window at once; the entity in hand is finished first.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "foundations/ProcessServices.h"
#include "platform/ops/Operation.h"
#include "stored/ErrorCodes.h"

namespace tessivane {

class EntityDescription;
class ManagedObjectContext;
class Predicate;
class ProgressManager;

class DatabaseCleanOperation final : public Operation {
public:
  static constexpr std::int64_t storeNotAccessibleErrorCode = StoredErrorCodes::code("storeNotAccessible");
  static constexpr std::int64_t entityNotDeletedErrorCode = StoredErrorCodes::code("entityNotDeleted");

  // progressManager may be null. Checks the store under the services' main context.
  DatabaseCleanOperation(ProcessServices services, std::shared_ptr<ProgressManager> progressManager);
  ~DatabaseCleanOperation() override;

  // Closes the progress window, then cancels.
  void cancel() override;

  // The orphans deleted so far (also those of an entity whose deletion failed part-way).
  std::int64_t numberOfDeletedObjects() const { return numberOfDeletedObjects_.load(); }

protected:
  void main() override;

private:
  // Runs on the context's queue.
  void deleteOrphans(const EntityDescription& entity, const Predicate& rule);
  // Runs off the context's queue.
  void removeAbandonedImports();

  ProcessServices services_;
  std::unique_ptr<ManagedObjectContext> mainObjectContext_;
  std::shared_ptr<ProgressManager> progressManager_;
  std::atomic<std::int64_t> numberOfDeletedObjects_{0};
};

}  // namespace tessivane
