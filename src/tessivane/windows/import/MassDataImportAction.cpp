// MassDataImportAction - File > Import Data Files...
#include "tessivane/windows/import/MassDataImportAction.h"

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

#include "foundations/protocols/RawforgeProtocol.h"
#include "platform/core/Log.h"
#include "platform/io/FileReference.h"
#include "platform/ipc/ConnectionSet.h"
#include "platform/ipc/ServiceConnection.h"
#include "platform/ops/MainQueue.h"
#include "tessivane/windows/LogCategory.h"
#include "tessivane/windows/import/ImportPanels.h"
#include "tessivane/windows/import/EndedServiceAlert.h"
#include "tessivane/windows/import/MassDataImportController.h"

namespace tessivane {
namespace {

// The informative text is shown as it stands when the service could not be started or the host has
// no services; otherwise presentEndedServiceAlert replaces it with what was removed and kept.
AlertRequest interruptionAlert() {
  return AlertRequest{.style = ReportStyle::warning,
                      .messageText = "The mass spectrometry data import process unexpectedly terminated.",
                      .informativeText = "Incomplete data might have been imported and should be deleted."};
}

// Used when a reply did arrive but held no usable row; a failed call is only logged.
AlertRequest analysisFailureAlert() {
  return AlertRequest{.style = ReportStyle::warning,
                      .messageText = "Failure in importing data files",
                      .informativeText = "The contents of the files could not be analyzed."};
}

}  // namespace

// Nothing is launched here: the returned function starts the service when importDataFiles calls
// it, and only if the host gives no connector of its own.
MassDataImportAction::ServiceConnector MassDataImportAction::serviceBesideProgram() {
  return [](ConnectionConfiguration configuration) {
    return ServiceConnection::launch(ServiceLaunch{.executableName = serviceExecutableName, .directory = {}}, std::move(configuration));
  };
}

// Runs in two halves. The first chooses the files, connects to the service and sends the request,
// then returns; the second is the reply handler, which opens the import window with the rows or
// cleans up the connection.
void MassDataImportAction::importDataFiles() {
  ImportPanels& panels = *host_.panels;
  QWidget* library = host_.libraryWindow ? host_.libraryWindow() : nullptr;
  std::vector<std::filesystem::path> chosen =
      panels.runOpenPanel(MassDataImportController::dataFilesOpenPanelRequest(), library);
  Value::Array references;
  for (const std::filesystem::path& file : chosen) {
    // A file for which no reference can be made is left out without a message; the others go on.
    if (Expected<FileReference> reference = FileReference::toFile(file)) references.push_back(reference->toValue());
  }
  // Covers a cancelled panel as well as files that all failed to give a reference, before a sheet
  // is shown or a service started.
  if (references.empty()) return;
  if (host_.checkForDataCollections) host_.checkForDataCollections();
  // From here on each way out has to call endSheet, or the sheet would stay on the library window.
  ImportPanels::SheetEnder endSheet = panels.beginAnalysingSheet(library);

  std::shared_ptr<RawforgeManager> manager =
      RawforgeManager::make(host_.makeProgressManager, host_.storeFile, *host_.defaults);
  ServiceConnector connect = host_.connect ? host_.connect : serviceBesideProgram();
  Expected<std::shared_ptr<ServiceConnection>> connected =
      connect(ConnectionConfiguration{.exportedObject = manager->exportedObject(),
                                            .remoteInterface = RawforgeProtocol::interface()});
  // The connection was not yet added to the set, so only the sheet has to be undone.
  if (!connected) {
    endSheet();
    logError(windowsLogCategory, "The MS data import service could not be started: " + connected.error().description());
    panels.presentAlert(interruptionAlert(), nullptr, {});
    return;
  }
  std::shared_ptr<ServiceConnection> connection = *connected;
  std::weak_ptr<ConnectionSet> connections = host_.connections;
  if (std::shared_ptr<ConnectionSet> set = connections.lock()) set->add(connection);
  // The handlers are stored in the connection itself; a strong pointer in them would form a cycle
  // and keep it alive.
  std::weak_ptr<ServiceConnection> weakConnection = connection;
  connection->setInvalidationHandler([connections, weakConnection] {
    if (std::shared_ptr<ServiceConnection> ended = weakConnection.lock()) ConnectionSet::remove(connections, ended.get());
  });
  // The handler may run after this call has returned, so it needs shared ownership rather than the
  // local reference.
  std::shared_ptr<ImportPanels> sharedPanels = host_.panels;
  // A half run of the ended service goes at once, a whole one whose reply was lost is kept: the
  // alert says which.
  connection->setInterruptionHandler(
      [connections, weakConnection, sharedPanels, services = host_.services, mainQueue = host_.mainQueue,
       process = connection->processIdentifier()] {
        // Alerts belong to the main thread, hence the post. The process identifier was captured
        // while the handler was set up, so it is still known after the service has ended.
        mainQueue->post([sharedPanels, services, mainQueue, process] {
          presentEndedServiceAlert(services, *mainQueue, process, sharedPanels, interruptionAlert());
        });
        if (std::shared_ptr<ServiceConnection> ended = weakConnection.lock())
          ConnectionSet::remove(connections, ended.get());
      });
  manager->setConnectionToImportObject(connection);
  // Comes after the handlers and the manager are in place, so that nothing the service does can
  // arrive before there is someone to take it.
  connection->resume();

  // A copy, so the reply does not depend on this action still existing.
  Host host = host_;
  // Becomes null if the library window is destroyed meanwhile; the failure alert is then
  // application-modal.
  QPointer<QWidget> sheetWindow(library);
  // The reply handler holds the connection strongly until the reply is handled, and runs on the
  // main queue, as the window work in it requires.
  connection->call(
      RawforgeProtocol::analyzeFilesForImport, {Value(std::move(references))},
      [host, connection, endSheet, sheetWindow](Expected<Value::Array> reply) {
        endSheet();
        if (!reply) {
          // A service that ended is reported by the interruption alert; the sheet is gone either way.
          logInfo(windowsLogCategory, "No analysis: " + reply.error().description());
          ConnectionSet::remove(host.connections, connection.get());
          connection->invalidate();
          return;
        }
        std::vector<Value::Dictionary> rows;
        // A reply of another shape, or entries that are not dictionaries, add no rows and so end
        // in the failure alert below.
        if (const Value::Array* entries = reply->at(0).arrayValue()) {
          for (const Value& entry : *entries) {
            if (const Value::Dictionary* row = entry.dictionaryValue()) rows.push_back(*row);
          }
        }
        if (rows.empty()) {
          host.panels->presentAlert(analysisFailureAlert(), sheetWindow.data(), {});
          ConnectionSet::remove(host.connections, connection.get());
          connection->invalidate();
          return;
        }
        std::shared_ptr<MassDataImportController> controller =
            MassDataImportController::make(*host.defaults, host.panels, host.connections, *host.mainQueue);
        controller->loadWindow();
        controller->showWindow();
        // The content goes in before the selection, since index 0 must exist; the check for empty
        // rows above ensures that it does.
        controller->fileTableController().setContent(std::move(rows));
        controller->fileTableController().setSelectionIndexes({0});  // the first file's preview
        // The window takes over the connection that did the analysis, which is why this path does
        // not invalidate it.
        controller->setMsImportConnection(connection);
        controller->setShippedDescriptionsFolder(host.shippedDescriptionsFolder);
        // The local pointer ends with this handler, so the host has to keep the controller for as
        // long as its window is open.
        if (host.addImportWindowController) host.addImportWindowController(controller);
      },
      [mainQueue = host_.mainQueue](std::function<void()> task) { mainQueue->post(std::move(task)); });
}

}  // namespace tessivane
