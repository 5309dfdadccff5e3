// ServiceProcess - the process of an import service.
#include "service/ServiceProcess.h"

#include <charconv>
#include <chrono>
#include <cstdlib>

#include <fmt/format.h>

#include "foundations/protocols/ImportManagerProxy.h"
#include "platform/core/Log.h"
#include "platform/ipc/ServiceConnection.h"
#include "platform/ops/MainQueue.h"
#include "platform/ops/OperationQueue.h"
#include "platform/settings/UserDefaults.h"
#include "service/ServiceDelegate.h"
#include "service/ServiceStore.h"

namespace tessivane {
namespace {

// Carries an import service through its one inherited connection. accept() turns the connection
// into a proxy for the application's manager, resume() starts the traffic and then the handshake,
// and run() keeps the main queue turning until nothing is left to do. resume() needs a successful
// accept() before it, because it uses connection_ directly. The store made in the constructor is
// shared with the handshake, which settles it later.
constexpr std::chrono::milliseconds serviceIdleCheckInterval{50};
constexpr std::chrono::hours serviceLoopSpan{1};

}  // namespace

ServiceProcess::ServiceProcess(ServiceDelegate& delegate, InterfaceDescription managerInterface,
                               std::string_view logCategory)
    : delegate_(delegate),
      managerInterface_(std::move(managerInterface)),
      logCategory_(logCategory),
      store_(std::make_shared<ServiceStore>()) {}

// The imports have finished (run() waits for them); what is left is let go before the delegate.
ServiceProcess::~ServiceProcess() {
  if (connection_) connection_->invalidate();
}

Expected<std::shared_ptr<ImportManager>> ServiceProcess::accept(std::shared_ptr<ExportedObject> exported) {
  Expected<std::shared_ptr<ServiceConnection>> connection =
      ServiceConnection::acceptInherited({std::move(exported), managerInterface_});
  if (!connection) return unexpected(connection.error());
  connection_ = *connection;
  return std::shared_ptr<ImportManager>(std::make_shared<ImportManagerProxy>(connection_));
}

void ServiceProcess::resume(ServiceHandshake::DefaultsArrived defaultsArrived) {
  connection_->resume();
  ServiceHandshake::begin(*connection_, delegate_, store_, UserDefaults::standard(), MainQueue::shared(), logCategory_,
                          std::move(defaultsArrived));
}

void ServiceProcess::run() {
  // Both halves are needed, since a closed connection can leave imports at work on the default
  // queue. With no accepted connection the first half already holds, and only the queue is waited
  // for.
  auto done = [this] {
    return (!connection_ || !connection_->isValid()) && delegate_.defaultOperationQueue().operationCount() == 0;
  };
  // A span that ends with done still false starts another, so the hour does not limit how long a
  // service lives.
  while (!MainQueue::shared().runUntil(done, serviceLoopSpan, serviceIdleCheckInterval)) {
  }
}

std::optional<std::int64_t> ServiceProcess::positiveIntegerFromEnvironment(const char* name,
                                                                           std::string_view logCategory) {
  const char* text = std::getenv(name);
  if (text == nullptr) return std::nullopt;
  std::string_view value(text);
  std::int64_t number = 0;
  // from_chars skips no blanks and takes no plus sign, and the end check refuses trailing text:
  // "8" gives 8, while "+8", "8x" and "0" are logged and ignored.
  auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
  if (error != std::errc() || end != value.data() + value.size() || number < 1) {
    logWarning(logCategory, fmt::format("{} is not a positive integer; it is ignored", name));
    return std::nullopt;
  }
  return number;
}

}  // namespace tessivane
