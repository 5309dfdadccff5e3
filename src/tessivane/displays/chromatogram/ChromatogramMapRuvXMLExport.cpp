// ChromatogramMap_Display: the run exported as one ruvXML file in the background. The run is read
// by its object ID in a private context of the export's own, so no object of the main context is
// touched off the main thread; the result alert comes back to the main queue on the pane's window,
// and it is the only one: the export's own reports go to the log.
#include <utility>

#include <QtCore/QPointer>

#include "exchange/ChromatogramRuvXMLExport.h"
#include "foundations/ProcessServices.h"
#include "foundations/TerminationHold.h"
#include "platform/core/ReportSink.h"
#include "platform/ops/BlockOperation.h"
#include "platform/ops/MainQueue.h"
#include "platform/ops/OperationQueue.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/Chromatogram.h"
#include "tessivane/displays/actions/rules/PaneExports.h"
#include "tessivane/displays/chromatogram/ChromatogramMap_Display.h"
#include "tessivane/displays/framework/DisplayPaneExports.h"
#include "tessivane/ui/Alert.h"

namespace tessivane {

namespace {

constexpr std::string_view exportBeganReason = "Exporting a chromatogram as ruvXML";
constexpr std::string_view exportEndedReason = "The chromatogram's ruvXML export ended";

void showExportAlert(const QPointer<QWidget>& window, bool written, const std::string& reason) {
  const std::optional<PaneExports::Member> member =
      PaneExports::member("ChromatogramMap_Display", PaneExports::Format::ruvXML);
  auto* alert = new Alert();
  if (written) {
    alert->setAlertStyle(Alert::Style::informational);
    alert->setMessageText(QString::fromUtf8(member->successMessage));
  } else {
    alert->setAlertStyle(Alert::Style::warning);
    alert->setMessageText(QString::fromUtf8(member->failureMessage));
    alert->setInformativeText(QString::fromStdString(PaneExports::failureReason(reason)));
  }
  alert->beginSheetModalForWindow(window, nullptr);
}

std::string reasonOf(const std::vector<Error>& errors) {
  return errors.empty() ? std::string("The export was cancelled.") : errors.front().message();
}

}  // namespace

void ChromatogramMap_Display::exportChromatogramAsRuvXML() {
  Chromatogram* run = dataObject();
  if (run == nullptr || run->managedObjectContext() == nullptr) return;
  const std::optional<ProcessServices> services = ProcessServices::of(run->managedObjectContext());
  if (!services) return;
  const ManagedObjectID runID = run->objectID();
  objectExports().runSavePanel(exportAsXMLSelector, [services, runID](const std::filesystem::path& file, QWidget* window) {
    exportChromatogramInBackground(*services, runID, file, window);
  });
}

bool ChromatogramMap_Display::exportChromatogramInBackground(ProcessServices services, ManagedObjectID runID,
                                                             std::filesystem::path file, QWidget* window) {
  auto hold = std::make_shared<TerminationHold>(services.delegate(), exportBeganReason, exportEndedReason);
  QPointer<QWidget> owner(window);
  // Set on the main queue by whichever tells first: the completion, or the failure of the start
  // (a start that fails after queuing the completion, as when its wait cannot end, would tell twice).
  auto told = std::make_shared<bool>(false);
  auto write = std::make_shared<BlockOperation>([services, runID, file, owner, hold, told]() mutable {
    ManagedObjectContext context(ManagedObjectContext::ConcurrencyType::privateQueue);
    context.setMergePolicy(MergePolicy::mergeByPropertyObjectTrump);
    context.setParentContext(&services.mainContext());
    Expected<void> started = unexpected(Error::io("the chromatogram no longer exists"));
    ChromatogramRuvXMLExportOptions options;
    options.reportSink = std::make_shared<LogReportSink>();
    options.finished = [owner, hold, told](const ChromatogramRuvXMLExportOutcome& outcome) mutable {
      if (!std::exchange(*told, true)) showExportAlert(owner, outcome.written, reasonOf(outcome.errors));
      hold.reset();
    };
    Expected<void> ran = context.performAndWait([&] {
      Expected<ManagedObject*> found = context.existingObjectWithID(runID);
      auto* run = found ? dynamic_cast<Chromatogram*>(*found) : nullptr;
      if (run != nullptr) started = exportAsRuvXML(*run, file, options);
    });
    if (!ran) started = unexpected(ran.error());
    if (started) return;  // the completion tells the end
    MainQueue::shared().post([owner, hold, told, reason = started.error().message()]() mutable {
      if (!std::exchange(*told, true)) showExportAlert(owner, false, reason);
      hold.reset();
    });
  });
  return services.defaultQueue().addOperation(write).has_value();
}

}  // namespace tessivane
