// DatabaseCleaning - the store clean-up as the application's command starts it: the clean-up runs on
// the services' default operation queue, and its outcome comes back as the report the application
// shows (an alert) once it has finished.
#pragma once

#include <functional>
#include <memory>

#include "platform/core/Error.h"
#include "platform/core/ReportSink.h"

namespace tessivane {

class DatabaseCleanOperation;
class ProcessServices;
class ProgressManager;

// What a finished clean-up tells the user: that it was cancelled (whatever it did before), the
// number of orphans deleted, its one error, or its several errors; informational in every case.
Report databaseCleanReport(const DatabaseCleanOperation& operation);

// Starts a clean-up of the store under the services' main context, reporting to progress (may be
// null), on the services' default queue and answers it (to cancel it, say). Once it has finished,
// its report is handed to completion on the main queue.
[[nodiscard]] Expected<std::shared_ptr<DatabaseCleanOperation>> cleanDatabase(
    const ProcessServices& services, std::shared_ptr<ProgressManager> progress,
    std::function<void(const Report&)> completion);

}  // namespace tessivane
