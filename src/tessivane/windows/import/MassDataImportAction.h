// MassDataImportAction - File > Import Data Files...: the user chooses MS data files, a new
// connection to the MS data import service (rawforge, beside the program) analyses them while the
// library window shows "Analysing the Data Structure", and the MS data import window opens with the
// analysis and the connection.
//
// The connection is in the application's set of open connections from its start until the window
// or a failure closes it, or the service ends; a service that ends unexpectedly is reported once.
// Main thread only.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "foundations/ProcessServices.h"
#include "platform/core/Error.h"
#include "platform/ipc/ConnectionConfiguration.h"
#include "tessivane/application/RawforgeManager.h"

class QWidget;

namespace tessivane {

class ConnectionSet;
class DataImportController;
class ImportPanels;
class MainQueue;
class ServiceConnection;
class UserDefaults;

class MassDataImportAction {
public:
  static constexpr const char* serviceExecutableName = "rawforge";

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
    // Starts the service and connects to it; by default rawforge beside the running program.
    ServiceConnector connect;
    // The progress window of each import the service runs, and the store it imports into.
    RawforgeManager::ProgressManagerFactory makeProgressManager;
    RawforgeManager::StoreFile storeFile;
    // The folder of the spectrum description files that come with the program; empty: none.
    std::filesystem::path shippedDescriptionsFolder{};
    // What settles the imports of a service that ends unexpectedly; none: nothing is settled.
    std::optional<ProcessServices> services{};
    // Keeps the new window's controller among the application's import windows.
    std::function<void(std::shared_ptr<DataImportController> controller)> addImportWindowController;
    // The queue of the main thread on which the service's replies and its end are told.
    MainQueue* mainQueue = nullptr;
  };

  // Launches rawforge from the folder of the running program.
  static ServiceConnector serviceBesideProgram();

  explicit MassDataImportAction(Host host) : host_(std::move(host)) {}

  void importDataFiles();

private:
  Host host_;
};

}  // namespace tessivane
