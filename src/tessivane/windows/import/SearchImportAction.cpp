// SearchImportAction - File > Import Database Search Files...
#include "tessivane/windows/import/SearchImportAction.h"

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

#include "foundations/protocols/IdforgeProtocol.h"
#include "foundations/protocols/SearchResultFileDictionary.h"
#include "platform/core/Log.h"
#include "platform/io/FileReference.h"
#include "platform/ipc/ConnectionSet.h"
#include "platform/ipc/ServiceConnection.h"
#include "platform/ops/MainQueue.h"
#include "tessivane/application/IdforgeManager.h"
#include "tessivane/windows/LogCategory.h"
#include "tessivane/windows/import/EndedServiceAlert.h"
#include "tessivane/windows/import/MaxQuantSearchImportController.h"
#include "tessivane/windows/import/SearchImportConnection.h"
#include "tessivane/windows/import/XMLSearchImportController.h"

namespace tessivane {
namespace {

using AnalysisKeys = SearchResultFileDictionary;

// Serves two cases: a service that could not be started, and one that ended while its connection
// was in use.
AlertRequest searchInterruptionAlert() {
  return AlertRequest{.style = ReportStyle::warning,
                      .messageText = "The database search import process unexpectedly terminated.",
                      .informativeText = "Incomplete data might have been imported and should be deleted."};
}

AlertRequest searchAnalysisFailureAlert() {
  return AlertRequest{.style = ReportStyle::informational,
                      .messageText = "Failure in importing database search files",
                      .informativeText = "The contents of the files could not be analyzed."};
}

}  // namespace

// Sorts the entries by their type text and keeps their order within each list. Entries of types
// mzIdentML, maxQuant and an unknown one give one search file and one MaxQuant folder; the third
// is dropped without an error.
SearchImportAction::SplitAnalyses SearchImportAction::split(const Value::Array& analyses) {
  SplitAnalyses split;
  for (const Value& entry : analyses) {
    const Value::Dictionary* row = entry.dictionaryValue();
    if (row == nullptr) continue;
    auto type = row->find(AnalysisKeys::typeOfData);
    // text is null both when the type is missing and when it is not a text, so the test below
    // covers both.
    const std::string* text = type != row->end() ? type->second.stringValue() : nullptr;
    if (text == nullptr) continue;
    if (*text == AnalysisKeys::mascotXML || *text == AnalysisKeys::mzIdentML)
      split.searchFiles.push_back(*row);
    else if (*text == AnalysisKeys::maxQuant)
      split.maxQuantFolders.push_back(*row);
  }
  return split;
}

// Folders must be selectable next to files because MaxQuant results are chosen as folders.
OpenPanelRequest SearchImportAction::openPanelRequest() {
  return OpenPanelRequest{.message = "Select Database Search files or folders for import.",
                          .allowedFileTypes = {"XML", "mzid"},
                          .choose = OpenPanelRequest::Choose::filesAndFolders};
}

// Nothing is launched until the returned function is called. importDatabaseSearchFiles falls back
// to it when the host supplies no connector of its own.
SearchImportAction::ServiceConnector SearchImportAction::serviceBesideProgram() {
  return [](ConnectionConfiguration configuration) {
    return ServiceConnection::launch(ServiceLaunch{.executableName = serviceExecutableName, .directory = {}},
                                     std::move(configuration));
  };
}

// Returns before the analysis is done: the windows are opened by the reply to the call at the end.
// The callbacks capture copies of what they need and not this object, so the action need not
// outlive the analysis.
void SearchImportAction::importDatabaseSearchFiles() {
  ImportPanels& panels = *host_.panels;
  QWidget* library = host_.libraryWindow ? host_.libraryWindow() : nullptr;
  std::vector<std::filesystem::path> chosen = panels.runOpenPanel(openPanelRequest(), library);
  Value::Array references;
  for (const std::filesystem::path& path : chosen) {
    // A path that cannot be turned into a reference is logged and skipped; the other chosen files
    // are still analysed.
    Expected<FileReference> reference = FileReference::toFile(path);
    if (reference)
      references.push_back(reference->toValue());
    else
      logInfo(windowsLogCategory, "Left out of the analysis: " + reference.error().description());
  }
  // Leaves before the library, the sheet or the service is touched when nothing usable was chosen.
  // The services are required too, because the reply and the interruption alert use them.
  if (references.empty() || !host_.services) return;
  if (host_.checkForDataCollections) host_.checkForDataCollections();
  // The ender goes to each path that can finish the analysis: the failed start, the interruption
  // and the reply. An interruption and a failed reply may both call it for the same sheet.
  ImportPanels::SheetEnder endSheet = panels.beginAnalysingSheet(library);

  // The manager's exported object is the side the service can call back, so it has to exist before
  // the connection is configured.
  std::shared_ptr<IdforgeManager> manager =
      IdforgeManager::make(host_.makeProgressManager, host_.storeFile, *host_.defaults);
  ServiceConnector connect = host_.connect ? host_.connect : serviceBesideProgram();
  Expected<std::shared_ptr<ServiceConnection>> connected = connect(ConnectionConfiguration{
      .exportedObject = manager->exportedObject(), .remoteInterface = IdforgeProtocol::interface()});
  if (!connected) {
    endSheet();
    logError(windowsLogCategory,
             "The search result import service could not be started: " + connected.error().description());
    panels.presentAlert(searchInterruptionAlert(), nullptr, {});
    return;
  }
  std::shared_ptr<ServiceConnection> connection = *connected;
  std::weak_ptr<ConnectionSet> connections = host_.connections;
  // The application's set may already be gone; the import then goes on without being registered
  // there.
  if (std::shared_ptr<ConnectionSet> set = connections.lock()) set->add(connection);
  // The handlers are stored in the connection itself. Capturing it strongly in them would form a
  // cycle that keeps it alive.
  std::weak_ptr<ServiceConnection> weakConnection = connection;
  connection->setInvalidationHandler([connections, weakConnection] {
    if (std::shared_ptr<ServiceConnection> ended = weakConnection.lock())
      ConnectionSet::remove(connections, ended.get());
  });
  std::shared_ptr<ImportPanels> sharedPanels = host_.panels;
  // A result the ended service left incomplete goes at once, a whole one whose reply was lost is
  // kept: the alert says which.
  connection->setInterruptionHandler([connections, weakConnection, sharedPanels, endSheet, services = host_.services,
                                      mainQueue = host_.mainQueue, process = connection->processIdentifier()] {
    // The sheet and the alert belong to the main thread, hence the post. The process identifier
    // was copied when the handler was set, so the alert can name the ended process without asking
    // the connection.
    mainQueue->post([sharedPanels, endSheet, services, mainQueue, process] {
      endSheet();  // a service that ends before its analysis replies takes the sheet with it
      presentEndedServiceAlert(services, *mainQueue, process, sharedPanels, searchInterruptionAlert());
    });
    if (std::shared_ptr<ServiceConnection> ended = weakConnection.lock())
      ConnectionSet::remove(connections, ended.get());
  });
  // The handlers and the manager's connection are set before resume and before the first call, so
  // an early end or a callback of the service finds them in place.
  manager->setConnectionToImportObject(connection);
  connection->resume();

  // The reply may arrive after the action is gone, so it works on its own copy of the host.
  Host host = host_;
  // Becomes null by itself if the library window is destroyed while the analysis runs; the failure
  // alert then has no parent window.
  QPointer<QWidget> sheetWindow(library);
  // The reply holds the connection strongly, which keeps it alive while waiting. The last argument
  // brings the reply onto the main queue, where it may open windows.
  connection->call(
      IdforgeProtocol::analyzeFilesForImport, {Value(std::move(references))},
      [host, connection, endSheet, sheetWindow](Expected<Value::Array> reply) {
        endSheet();
        // Starts with no holders. Until a window takes hold of it, no release will come, so both
        // early returns below must close it themselves.
        auto shared = std::make_shared<SearchImportConnection>(connection, host.connections);
        if (!reply) {
          // A service that ended is reported by the interruption alert.
          logInfo(windowsLogCategory, "No analysis: " + reply.error().description());
          shared->close();
          return;
        }
        // The analyses are expected as an array in the first value of the reply. An empty reply or
        // another kind of value is treated like an empty list and ends in the failure alert.
        const Value::Array* entries = reply->empty() ? nullptr : reply->front().arrayValue();
        SplitAnalyses analyses = split(entries != nullptr ? *entries : Value::Array{});
        if (analyses.searchFiles.empty() && analyses.maxQuantFolders.empty()) {
          // Nothing the windows can list: no window would ever close the connection.
          host.panels->presentAlert(searchAnalysisFailureAlert(), sheetWindow.data(), {});
          shared->close();
          return;
        }
        // Loads the window before filling its table, and hands over the connection before the
        // window is shown and can start an import. Capturing by reference is fine because open is
        // used only within this reply.
        auto open = [&](std::shared_ptr<XMLSearchImportController> controller, std::vector<Value::Dictionary> rows) {
          controller->loadWindow();
          controller->fileTableController().setContent(std::move(rows));
          controller->setSearchImportConnection(shared);
          if (host.addImportWindowController) host.addImportWindowController(controller);
          controller->showWindow();
          controller->fileTableController().setSelectionIndexes({0});  // the first row's preview
        };
        // Both windows can open for one reply. With an mzIdentML file and a MaxQuant folder, two
        // controllers receive the same shared connection, which closes when its last holder
        // releases it.
        if (!analyses.searchFiles.empty())
          open(XMLSearchImportController::make(*host.defaults, host.panels, *host.services, *host.mainQueue),
               std::move(analyses.searchFiles));
        if (!analyses.maxQuantFolders.empty())
          open(MaxQuantSearchImportController::make(*host.defaults, host.panels, *host.services, *host.mainQueue),
               std::move(analyses.maxQuantFolders));
      },
      [mainQueue = host_.mainQueue](std::function<void()> task) { mainQueue->post(std::move(task)); });
}

}  // namespace tessivane
