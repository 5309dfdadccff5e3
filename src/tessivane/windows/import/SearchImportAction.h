// SearchImportAction - File > Import Database Search Files...: the user chooses Mascot XML and
// mzIdentML files and MaxQuant result folders, a new connection to the search result import service
// (idforge, beside the program) analyses them while the library window shows "Analysing the Data
// Structure", and the search result window opens with the files, the MaxQuant window with the
// folders, or both, sharing the one connection (SearchImportConnection).
//
// The connection is in the application's set of open connections from its start until the last
// window that holds it is done, a failure closes it, or the service ends; a service that ends
// unexpectedly is reported once. Main thread only.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "foundations/ProcessServices.h"
#include "platform/core/Error.h"
#include "platform/core/Value.h"
#include "platform/ipc/ConnectionConfiguration.h"
#include "tessivane/application/RawforgeManager.h"
#include "tessivane/windows/import/ImportPanels.h"

class QWidget;

namespace tessivane {

class ConnectionSet;
class DataImportController;
class MainQueue;
class ServiceConnection;
class UserDefaults;

class SearchImportAction {
public:
  static constexpr const char* serviceExecutableName = "idforge";

  using ServiceConnector =
      std::function<Expected<std::shared_ptr<ServiceConnection>>(ConnectionConfiguration configuration)>;

  struct Host {
    std::shared_ptr<ImportPanels> panels;
    UserDefaults* defaults = nullptr;
    // The application's open connections; the action holds them weakly.
    std::weak_ptr<ConnectionSet> connections;
    // The library window, on which the sheets of the action appear; nullptr: none.
    std::function<QWidget*()> libraryWindow;
    // Makes sure the library holds a data collection.
    std::function<void()> checkForDataCollections;
    // Starts the service and connects to it; by default idforge beside the running program.
    ServiceConnector connect;
    // The progress window of each import the service runs, and the store it imports into.
    RawforgeManager::ProgressManagerFactory makeProgressManager;
    RawforgeManager::StoreFile storeFile;
    // What the windows need of the program: its main context, data library and termination.
    std::optional<ProcessServices> services;
    // Keeps each new window's controller among the application's import windows.
    std::function<void(std::shared_ptr<DataImportController> controller)> addImportWindowController;
    // The queue of the main thread on which the service's replies and its end are told.
    MainQueue* mainQueue = nullptr;
  };

  // The analyses of a reply, by the window that lists them; those of no known kind are in neither.
  struct SplitAnalyses {
    std::vector<Value::Dictionary> searchFiles;  // Mascot XML and mzIdentML
    std::vector<Value::Dictionary> maxQuantFolders;
  };
  static SplitAnalyses split(const Value::Array& analyses);

  // Files and folders, several, of the types the service reads.
  static OpenPanelRequest openPanelRequest();
  // Launches idforge from the folder of the running program.
  static ServiceConnector serviceBesideProgram();

  explicit SearchImportAction(Host host) : host_(std::move(host)) {}

  void importDatabaseSearchFiles();

private:
  Host host_;
};

}  // namespace tessivane
