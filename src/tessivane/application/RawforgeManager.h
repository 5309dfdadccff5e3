// RawforgeManager - the object the application exports on each connection to the MS data import
// service: it hands the service the store and the user defaults, and shows the service's progress in
// a progress window whose Cancel button reaches back into the service.
//
// The service calls it on the connection's thread. openProgressManager makes the progress manager
// at once (its window follows on the main queue), so no connection thread waits for the main
// thread; updates and the close apply to it in the order they came. A second open closes the window
// it replaces; updates before the open or after the close change nothing. Values of wrong kinds are
// refused by the protocol's schema before they arrive; unknown keys are passed over. The "info"
// format is filled by ProgressInfoFormat, never by printf.
//
// Made by whoever opens the connection (make), which then sets connectionToImportObject; held by
// the connection through its exported object, and holds the connection weakly. Thread-safe.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>

#include "platform/core/Value.h"
#include "platform/ipc/InterfaceDescription.h"

namespace tessivane {

class ExportedObject;
class ProgressDictionaryReceiver;
class ProgressManager;
class ServiceConnection;
class UserDefaults;

class RawforgeManager : public std::enable_shared_from_this<RawforgeManager> {
public:
  // Makes the progress manager of an import; called on the connection's thread.
  using ProgressManagerFactory = std::function<std::shared_ptr<ProgressManager>()>;
  // The store file the service is to import into; an empty path when there is none.
  using StoreFile = std::function<std::filesystem::path()>;

  static std::shared_ptr<RawforgeManager> make(ProgressManagerFactory makeProgressManager, StoreFile storeFile,
                                               UserDefaults& defaults);
  virtual ~RawforgeManager();
  RawforgeManager(const RawforgeManager&) = delete;
  RawforgeManager& operator=(const RawforgeManager&) = delete;

  // The manager protocol this manager is exported with.
  virtual InterfaceDescription managerInterface() const;
  // The object to export on the connection: the protocol's five methods, answered by this manager.
  std::shared_ptr<ExportedObject> exportedObject();

  void setConnectionToImportObject(std::weak_ptr<ServiceConnection> connection);
  // The progress manager of the service's current import, or null.
  std::shared_ptr<ProgressManager> progressManager() const;

  // ---- The manager protocol ----
  // (model version, store reference): the model is compiled into every program, so its version
  // stands for it; the store file's reference, or null when there is no store or it cannot be
  // referred to.
  Value::Array sendObjectModelAndStoreURL() const;
  // The keys the application registered, each with the user's value where there is one. Nothing
  // else of the user's defaults leaves the application.
  Value::Dictionary sendUserDefaultsDictionary() const;
  void openProgressManager();
  void updateProgressManager(Value::Dictionary values);
  void closeProgressManager();

  // What Cancel does once the service has enabled it: the one-way cancel to the service; nothing
  // once the connection has gone.
  void cancelImportOperation();

protected:
  RawforgeManager(StoreFile storeFile, UserDefaults& defaults);
  // Sets up the progress of imports; called by make, once the manager is shared.
  void receiveProgress(ProgressManagerFactory makeProgressManager);

private:
  StoreFile storeFile_;
  UserDefaults& defaults_;
  std::shared_ptr<ProgressDictionaryReceiver> progress_;
  mutable std::mutex connectionMutex_;
  std::weak_ptr<ServiceConnection> connection_;
};

}  // namespace tessivane
