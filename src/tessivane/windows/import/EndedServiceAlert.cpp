// EndedServiceAlert - the alert of an import service that ended, with what its imports left settled.
#include "tessivane/windows/import/EndedServiceAlert.h"

#include "tessivane/application/EndedImportSettlement.h"
#include "tessivane/windows/import/ImportPanels.h"

namespace tessivane {

void presentEndedServiceAlert(const std::optional<ProcessServices>& services, MainQueue& mainQueue,
                              std::optional<pid_t> process, std::shared_ptr<ImportPanels> panels, AlertRequest alert) {
  if (!services) {
    panels->presentAlert(alert, nullptr, {});
    return;
  }
  // Without its process, no complete import can be told the ended service's: none is kept.
  const AbandonedImportRemoval::KeptImports kept =
      process ? AbandonedImportRemoval::KeptImports::ofProcess(*process) : AbandonedImportRemoval::KeptImports::none();
  EndedImportSettlement::settleInBackground(
      *services, mainQueue, kept,
      [panels, alert](const EndedImportSettlement::Summary& summary) mutable {
        alert.informativeText = EndedImportSettlement::informativeText(summary);
        panels->presentAlert(alert, nullptr, {});
      });
}

}  // namespace tessivane
