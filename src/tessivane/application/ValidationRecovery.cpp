// ValidationRecovery - the cleaning cycles of a store that fails validation.
#include "tessivane/application/ValidationRecovery.h"

#include <fmt/core.h>

#include "platform/store/ManagedObject.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/PersistentStoreCoordinator.h"
#include "tessivane/application/LogCategory.h"
#include "tessivane/application/SaveFailureReport.h"
#include "platform/core/Log.h"

namespace tessivane {
namespace {

// Repairs a store that fails to save by deleting the objects its validation errors name and saving
// again. storeOf wraps a context in three callbacks, and recover drives the cycles through these
// alone, so it needs no context itself. The path from an error to an object runs over the URI in
// the error, the coordinator's ID for it and the context's object. The alert functions supply the
// texts for the user.
bool deleteNamedObject(ManagedObjectContext& context, const Error& error) {
  std::optional<std::string> uri = SaveFailureReport::validationObjectURI(error);
  PersistentStoreCoordinator* coordinator = context.persistentStoreCoordinator();
  if (!uri || coordinator == nullptr) return false;
  std::optional<ManagedObjectID> id = coordinator->managedObjectIDForURIRepresentation(*uri);
  if (!id) return false;
  ManagedObject* object = context.objectWithID(*id);
  // Several details of one failure may name the same object. The later ones answer false here, so
  // it is counted once.
  if (object == nullptr || object->isDeleted()) return false;
  if (Expected<void> deleted = context.deleteObject(object); !deleted) {
    logWarning(applicationLogCategory, fmt::format("{} cannot be deleted: {}", *uri, deleted.error().description()));
    return false;
  }
  return true;
}

}  // namespace

ValidationRecovery::Store ValidationRecovery::storeOf(ManagedObjectContext& context) {
  // The callbacks hold the context by reference, so it must outlive the returned Store.
  return Store{
      .save =
          [&context] {
            Expected<void> saved = context.save();
            return saved ? SaveResult{.saved = true, .error = std::nullopt} : SaveResult{.saved = false, .error = saved.error()};
          },
      .deleteObjectNamedBy = [&context](const Error& error) { return deleteNamedObject(context, error); },
      .processPendingChanges =
          [&context] {
            // A failure here is only logged; the save that follows decides whether the cycles go
            // on.
            if (Expected<void> processed = context.processPendingChanges(); !processed)
              logWarning(applicationLogCategory, processed.error().description());
          },
  };
}

ValidationRecovery::Outcome ValidationRecovery::recover(const Store& store) {
  Outcome outcome;
  // This save belongs to no cycle: a store that saves at once is reported as recovered with zero
  // cycles and zero deletions.
  SaveResult last = store.save();
  while (!last.saved) {
    // A cycle that deletes nothing still counts, so the limit also ends a run whose errors name
    // nothing deletable. The counts so far are returned with recovered left false.
    if (outcome.cycles >= maximumCycles || !last.error) return outcome;
    // If the first save names two objects, the next one more and the third succeeds, the outcome
    // is three deletions in two cycles.
    for (const Error& detail : SaveFailureReport::detailedErrors(*last.error))
      if (store.deleteObjectNamedBy(detail)) ++outcome.deletedObjects;
    // Has to come before the save, so that the effects of the deletions are part of what is
    // validated.
    store.processPendingChanges();
    last = store.save();
    ++outcome.cycles;
  }
  outcome.recovered = true;
  return outcome;
}

AlertRequest ValidationRecovery::intactAlert() {
  // Good news: shown without the warning sign, which would tell the user that something is wrong.
  return AlertRequest{.style = ReportStyle::informational,
                      .messageText = "The Store Appears to be Intact.",
                      .informativeText = "No active objects with validation errors could be detected.",
                      .buttons = {"Ok"}};
}

AlertRequest ValidationRecovery::confirmationAlert() {
  return AlertRequest{.style = ReportStyle::warning,
                      .messageText = "Inconsistent Objects will be Deleted.",
                      .informativeText = "A message will be displayed when the process is completed.",
                      .buttons = {"Continue", "Cancel"}};
}

AlertRequest ValidationRecovery::outcomeAlert(const Outcome& outcome) {
  // The deletions made before giving up are not mentioned in this text.
  if (!outcome.recovered) {
    return AlertRequest{.style = ReportStyle::informational,
                        .messageText = "The store could not be recovered.",
                        .informativeText = "Try quitting and restarting the application.",
                        .buttons = {"Ok"}};
  }
  return AlertRequest{.style = ReportStyle::informational,
                      .messageText = "Store successfully recovered.",
                      .informativeText = fmt::format("{} objects in {} cycles deleted", outcome.deletedObjects, outcome.cycles),
                      .buttons = {"Ok"}};
}

}  // namespace tessivane
