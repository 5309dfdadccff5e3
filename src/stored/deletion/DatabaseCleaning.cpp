// DatabaseCleaning - starting the store clean-up and reporting its outcome.
#include "stored/deletion/DatabaseCleaning.h"

#include <fmt/format.h>

#include <vector>

#include "foundations/ErrorSupport.h"
#include "foundations/ProcessServices.h"
#include "platform/ops/BlockOperation.h"
#include "platform/ops/MainQueue.h"
#include "platform/ops/OperationQueue.h"
#include "stored/deletion/DatabaseCleanOperation.h"

namespace tessivane {

// Queues the clean-up on the services' default queue and, on the main queue, a second operation
// that depends on it and hands the report to completion. Because of that dependency,
// databaseCleanReport reads the errors and the count after main has ended. Cancellation is
// reported ahead of errors, and errors ahead of the number deleted.
Report databaseCleanReport(const DatabaseCleanOperation& operation) {
  if (operation.isCancelled()) return {ReportStyle::informational, "The store checking operation was cancelled.", "", {}};
  const std::vector<Error> errors = operation.errors();
  if (errors.empty())
    return {ReportStyle::informational, "Application store successfully checked.",
            fmt::format("{} orphaned objects deleted.", operation.numberOfDeletedObjects()), {}};
  if (errors.size() == 1)
    return {ReportStyle::informational, "While checking the application store an error occurred.",
            "Error: " + errors.front().message(), errors.front()};
  std::optional<Report> alert = alertForWithActivityMessage(errors, "checking the application store");
  // Should no alert come back for the errors, an empty report is returned, so completion is still
  // called.
  return alert.value_or(Report{});
}

Expected<std::shared_ptr<DatabaseCleanOperation>> cleanDatabase(const ProcessServices& services,
                                                                std::shared_ptr<ProgressManager> progress,
                                                                std::function<void(const Report&)> completion) {
  auto operation = std::make_shared<DatabaseCleanOperation>(services, std::move(progress));
  // The lambda shares ownership of the operation, which keeps it alive until its report is made,
  // even if the caller drops the returned pointer.
  auto reporting = std::make_shared<BlockOperation>(
      [operation, completion = std::move(completion)] {
        if (completion) completion(databaseCleanReport(*operation));
      });
  // Set before either operation is queued; otherwise the report could run while the clean-up is
  // still working.
  if (Expected<void> ordered = reporting->addDependency(operation); !ordered) return unexpected(ordered.error());
  if (Expected<void> added = services.defaultQueue().addOperation(operation); !added) return unexpected(added.error());
  if (Expected<void> added = MainQueue::shared().addOperation(reporting); !added) return unexpected(added.error());
  return operation;
}

}  // namespace tessivane
