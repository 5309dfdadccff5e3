// EndedServiceAlert - how an import action tells the user that its service terminated unexpectedly:
// once what the service's imports left is settled (EndedImportSettlement: the leftovers of an
// incomplete import removed, a complete import whose reply was lost kept), the alert's informative
// text says what was removed and what was kept. Main thread.
#pragma once

#include <sys/types.h>

#include <memory>
#include <optional>

#include "foundations/ProcessServices.h"
#include "tessivane/application/AlertRequest.h"

namespace tessivane {

class ImportPanels;
class MainQueue;

// alert: the message of the ended service; its informative text is replaced by the settlement's,
// which comes back on mainQueue. Without services the alert is shown as it is; without the
// service's process only the leftovers of incomplete imports are settled.
void presentEndedServiceAlert(const std::optional<ProcessServices>& services, MainQueue& mainQueue,
                              std::optional<pid_t> process, std::shared_ptr<ImportPanels> panels, AlertRequest alert);

}  // namespace tessivane
