// ServiceProcess - the process of an import service: it takes the connection the application
// handed it, exports the service's object on it, asks for the store and the defaults, and serves
// requests until the connection has closed and the imports it started have finished.
//
// One process serves one connection, so everything the service holds belongs to that connection.
// Made and run on the main thread, which runs the main queue all the while: the requests are
// handled on the connection's thread and their work runs on the delegate's default queue.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/Error.h"
#include "platform/ipc/InterfaceDescription.h"
#include "service/ServiceHandshake.h"

namespace tessivane {

class ExportedObject;
class ImportManager;
class ServiceConnection;
class ServiceDelegate;
class ServiceStore;

class ServiceProcess {
public:
  // managerInterface: the protocol of the application's manager on the connection; logCategory
  // names the service in log lines.
  ServiceProcess(ServiceDelegate& delegate, InterfaceDescription managerInterface, std::string_view logCategory);
  ~ServiceProcess();

  // The store the handshake settles.
  const std::shared_ptr<ServiceStore>& store() const { return store_; }

  // Accepts the inherited connection (refused when its peer is not this process's parent of the
  // same user) with exported as the service's object; answers the application's manager on it.
  [[nodiscard]] Expected<std::shared_ptr<ImportManager>> accept(std::shared_ptr<ExportedObject> exported);
  // Resumes the accepted connection and begins the handshake.
  void resume(ServiceHandshake::DefaultsArrived defaultsArrived = {});
  // Runs the main queue until the connection has closed and the default queue is idle.
  void run();

  // A setting from the environment that must be a positive integer; none (with a log line when it
  // is set to something else) otherwise.
  static std::optional<std::int64_t> positiveIntegerFromEnvironment(const char* name, std::string_view logCategory);

private:
  ServiceDelegate& delegate_;
  InterfaceDescription managerInterface_;
  std::string logCategory_;
  std::shared_ptr<ServiceStore> store_;
  std::shared_ptr<ServiceConnection> connection_;
};

}  // namespace tessivane
