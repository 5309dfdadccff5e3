/*
 * Works in three stages: the main thread notes the run's ID and asks for a file, an operation on
 * the default queue loads the run and starts the writer, and the outcome is told on the main
 * queue. The outcome arrives either through the writer's finished callback or through a post made
 * when the start failed. Both ways share a flag, so one alert is shown, and a termination hold,
 * which each lets go when it is done.
 */
#include "tessivane/displays/chromatogram/ChromatogramMapRuvXMLExport.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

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
#include "tessivane/displays/framework/PaneEnvironment.h"
#include "tessivane/ui/Alert.h"

namespace tessivane {

namespace {

constexpr std::string_view exportBeganReason = "Exporting a chromatogram as ruvXML";
constexpr std::string_view exportEndedReason = "The chromatogram's ruvXML export ended";

// The texts come from the PaneExports table, which must have a ruvXML entry for this pane, as both
// branches read from it.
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

// The first error alone reaches the alert, and an empty list is taken as a cancelled export. A
// successful outcome passes through here too, but its text is then not shown.
std::string reasonOf(const std::vector<Error>& errors) {
  return errors.empty() ? std::string("The export was cancelled.") : errors.front().message();
}

}  // namespace

ChromatogramMapRuvXMLExport::ChromatogramMapRuvXMLExport(ChromatogramMap_Display& pane) : pane_(pane) {}

// Without a run, a context or services the function returns before the save panel is shown.
void ChromatogramMapRuvXMLExport::exportChromatogramAsRuvXML() {
  Chromatogram* run = pane_.dataObject();
  if (run == nullptr || run->managedObjectContext() == nullptr) return;
  const std::optional<ProcessServices> services = ProcessServices::of(run->managedObjectContext());
  if (!services) return;
  // The ID and the queue are taken now so that the panel's callback needs neither the run nor the
  // pane; either could be gone by the time a file is chosen.
  const ManagedObjectID runID = run->objectID();
  MainQueue* mainQueue = &pane_.paneEnvironment().mainThreadQueue();
  pane_.objectExports().runSavePanel(DisplayPane::exportAsXMLSelector,
                                     [services, runID, mainQueue](const std::filesystem::path& file, QWidget* window) {
                                       exportChromatogramInBackground(*services, *mainQueue, runID, file, window);
                                     });
}

bool ChromatogramMapRuvXMLExport::exportChromatogramInBackground(ProcessServices services, MainQueue& mainQueue,
                                                                 ManagedObjectID runID, std::filesystem::path file,
                                                                 QWidget* window) {
  // The hold is shared by the operation and both ways of telling the end, and it lasts until the
  // last copy is gone. A reset below gives up just the copy of that lambda.
  auto hold = std::make_shared<TerminationHold>(services.delegate(), exportBeganReason, exportEndedReason);
  QPointer<QWidget> owner(window);
  // Set on the main queue by whichever tells first: the completion, or the failure of the start
  // (a start that fails after queuing the completion, as when its wait cannot end, would tell twice).
  auto told = std::make_shared<bool>(false);
  // The lambda owns copies of what it needs, as this function returns before the work is done. The
  // window is held by a QPointer, which turns null if it is closed meanwhile.
  auto write = std::make_shared<BlockOperation>([services, queue = &mainQueue, runID, file, owner, hold, told]() mutable {
    ManagedObjectContext context(ManagedObjectContext::ConcurrencyType::privateQueue);
    context.setMergePolicy(MergePolicy::mergeByPropertyObjectTrump);
    context.setParentContext(&services.mainContext());
    // Starts out as a failure, so an ID that finds nothing, or an object that is no Chromatogram,
    // is reported without a branch of its own.
    Expected<void> started = unexpected(Error::io("the chromatogram no longer exists"));
    ChromatogramRuvXMLExportOptions options;
    options.reportSink = std::make_shared<LogReportSink>();
    // The exchange returns the old value and sets the flag in one step: the first teller gets
    // false and shows the alert, a second gets true and stays silent.
    options.finished = [owner, hold, told](const ChromatogramRuvXMLExportOutcome& outcome) mutable {
      if (!std::exchange(*told, true)) showExportAlert(owner, outcome.written, reasonOf(outcome.errors));
      hold.reset();
    };
    // The call waits for the block, which is why the block may capture locals by reference and
    // write into started.
    Expected<void> ran = context.performAndWait([&] {
      Expected<ManagedObject*> found = context.existingObjectWithID(runID);
      auto* run = found ? dynamic_cast<Chromatogram*>(*found) : nullptr;
      if (run != nullptr) started = exportAsRuvXML(*run, file, options);
    });
    // A failure of the wait itself replaces whatever the block left in started.
    if (!ran) started = unexpected(ran.error());
    if (started) return;  // the completion tells the end
    // The message is copied into the lambda, because started is gone by the time the main queue
    // runs it.
    queue->post([owner, hold, told, reason = started.error().message()]() mutable {
      if (!std::exchange(*told, true)) showExportAlert(owner, false, reason);
      hold.reset();
    });
  });
  // True means that the work was queued and says nothing about the file; that is told by the
  // alert.
  return services.defaultQueue().addOperation(write).has_value();
}

}  // namespace tessivane
