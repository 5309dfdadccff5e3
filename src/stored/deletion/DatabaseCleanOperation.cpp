// DatabaseCleanOperation - deletes the store's orphaned objects, entity by entity.
#include "stored/deletion/DatabaseCleanOperation.h"

#include <fmt/format.h>

#include <optional>
#include <string>

#include "foundations/BatchDeletion.h"
#include "foundations/ErrorDomains.h"
#include "foundations/ErrorSupport.h"
#include "foundations/DataLibrary.h"
#include "foundations/ImportObjectContext.h"
#include "foundations/ProcessServices.h"
#include "platform/core/Log.h"
#include "platform/progress/ProgressManager.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/PersistentStoreCoordinator.h"
#include "stored/LogCategory.h"
#include "stored/deletion/AbandonedImportRemoval.h"
#include "stored/deletion/DataFileBatchDeletion.h"
#include "stored/deletion/DatabaseCleanRules.h"

namespace tessivane {

// Walks the entities of the store's model one after another, batch-deletes the objects that match
// each entity's rule, and then removes what interrupted imports left. main drives both steps:
// deleteOrphans runs on the context's queue through performAndWait, while removeAbandonedImports
// opens a context of its own over the same coordinator. Both add to one atomic count and turn
// failures into errors on the operation, so an entity that fails does not stop those after it.
// Cancellation is looked at between entities and before the import step, not inside either.
DatabaseCleanOperation::DatabaseCleanOperation(ProcessServices services,
                                               std::shared_ptr<ProgressManager> progressManager)
    : services_(std::move(services)),
      mainObjectContext_(makeObjectContext(services_.mainContext())),
      progressManager_(std::move(progressManager)) {}

DatabaseCleanOperation::~DatabaseCleanOperation() = default;

// When this interrupts a running main, main closes the window again on its way out, so closeWindow
// may be called twice for one clean-up.
void DatabaseCleanOperation::cancel() {
  if (progressManager_ != nullptr) progressManager_->closeWindow();
  Operation::cancel();
}

void DatabaseCleanOperation::main() {
  // Checked before the progress window is set up, so a store that is not there gives an error and
  // no window to close.
  const PersistentStoreCoordinator* coordinator = mainObjectContext_->persistentStoreCoordinator();
  if (coordinator == nullptr || coordinator->persistentStore() == nullptr) {
    addError(customErrorWithDomainCodeErrorMessage(
        std::string(tessivaneErrorDomain), storeNotAccessibleErrorCode,
        "The database could not be checked because the store could not be properly accessed."));
    return;
  }
  const ManagedObjectModel& model = coordinator->managedObjectModel();
  const std::size_t total = model.entities().size();
  if (progressManager_ != nullptr) {
    // The handler holds the operation weakly: the operation owns the progress manager, and a
    // strong reference back would keep both alive for good.
    progressManager_->setCancellationHandler([operation = weak_from_this()] {
      if (std::shared_ptr<Operation> running = operation.lock()) running->cancel();
    });
    progressManager_->setMessageText("Checking Application Store");
    progressManager_->setInfoText("Screening objects");
    progressManager_->setMaximumIndicatorValue(static_cast<double>(total));
    progressManager_->showWindow();
  }
  std::size_t checked = 0;
  for (const EntityDescription* entity : model.entities()) {
    if (std::optional<Predicate> rule = databaseCleanRule(entity->name())) {
      // performAndWait blocks until the deletion is done, which is why the lambda may capture the
      // loop's locals by reference.
      Expected<void> ran = mainObjectContext_->performAndWait([&] { deleteOrphans(*entity, *rule); });
      if (!ran) addError(ran.error());
    }
    // Entities without a rule count too, because the bar's maximum is the number of all entities
    // in the model.
    ++checked;
    if (progressManager_ != nullptr) {
      progressManager_->incrementProgressbarBy(1.0);
      progressManager_->setInfoText(fmt::format("{} object types of {} checked", checked, total));
    }
    if (isCancelled()) break;
  }
  if (!isCancelled()) removeAbandonedImports();
  if (progressManager_ != nullptr) progressManager_->closeWindow();
}

// What imports that were killed left behind goes too. A service may be filling a folder that no
// run names yet: such folders stay.
void DatabaseCleanOperation::removeAbandonedImports() {
  const DataLibrary* library = services_.dataLibrary();
  if (library == nullptr) return;
  // This step runs off mainObjectContext_'s queue, so it must not work in that context and takes
  // only the coordinator from it.
  ManagedObjectContext context(ManagedObjectContext::ConcurrencyType::privateQueue);
  context.setPersistentStoreCoordinator(mainObjectContext_->sharedPersistentStoreCoordinator());
  AbandonedImportRemoval::Outcome removed =
      AbandonedImportRemoval::removeLeftovers(context, *library, AbandonedImportRemoval::UnnamedFolders::keep);
  numberOfDeletedObjects_ += removed.removedRuns + removed.removedSpectra + removed.removedSearchResults;
  for (const Error& error : removed.errors)
    addError(customErrorWithDomainCodeErrorMessage(
        error, std::string(tessivaneErrorDomain), entityNotDeletedErrorCode,
        "Error when checking the integrity of the store. What an interrupted import left could not be removed."));
}

void DatabaseCleanOperation::deleteOrphans(const EntityDescription& entity, const Predicate& rule) {
  // Sub-entities are left out because the parent's rule could match objects that their own rule
  // spares.
  FetchRequest request{.entityName = entity.name(), .includesSubentities = false, .predicate = rule};
  BatchDeletionResult deleted = batchDeleteWithDataFiles(*mainObjectContext_, request);
  // Counted before the error is looked at: a deletion that failed part-way has both deleted IDs
  // and an error.
  const std::size_t count = deleted.deletedObjectIDs.size();
  if (count > 0) {
    numberOfDeletedObjects_ += static_cast<std::int64_t>(count);
    logInfo(storedLogCategory,
            fmt::format("{} entities of \"{}\" batch-deleted while checking the integrity of the store.", count,
                        entity.name()));
  }
  if (deleted.error)
    addError(customErrorWithDomainCodeErrorMessage(
        *deleted.error, std::string(tessivaneErrorDomain), entityNotDeletedErrorCode,
        fmt::format("Error when checking the integrity of the store. Entities of type \"{}\" could not be deleted.",
                    entity.name())));
}

}  // namespace tessivane
