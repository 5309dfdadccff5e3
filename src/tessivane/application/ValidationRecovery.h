// ValidationRecovery - brings back a store that no longer saves because stored objects fail
// validation: it deletes the objects the failed save names and saves again, cycle after cycle,
// until the save succeeds, for at most maximumCycles cycles. A save that fails without naming why
// ends it at once. The user is asked first and told the outcome (the alerts below).
//
// The deletions are those of the user's own store: nothing is deleted that a failed save did not
// name. Main thread (the main context's queue).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "platform/core/Error.h"
#include "tessivane/application/AlertRequest.h"

namespace tessivane {

class ManagedObjectContext;

class ValidationRecovery {
public:
  static constexpr std::int64_t maximumCycles = 1000;

  struct SaveResult {
    bool saved = false;
    std::optional<Error> error;  // none: failed without saying why
  };
  // The store the cycles work on.
  struct Store {
    std::function<SaveResult()> save;
    // Deletes the object error names; false when it names none, or none that can be deleted.
    std::function<bool(const Error& error)> deleteObjectNamedBy;
    // Runs the delete rules of the deletions.
    std::function<void()> processPendingChanges;
  };
  struct Outcome {
    bool recovered = false;
    std::int64_t deletedObjects = 0;
    std::int64_t cycles = 0;
  };

  // The main context as the store of the cycles.
  static Store storeOf(ManagedObjectContext& context);

  // Saves, then runs cleaning cycles while the store does not save: each deletes every object the
  // last failure names, processes the deletions and saves again.
  static Outcome recover(const Store& store);

  // "The Store Appears to be Intact.": the first save succeeded.
  static AlertRequest intactAlert();
  // "Inconsistent Objects will be Deleted." with "Continue" (the first button) and "Cancel".
  static AlertRequest confirmationAlert();
  // The success or failure of recover.
  static AlertRequest outcomeAlert(const Outcome& outcome);
};

}  // namespace tessivane
