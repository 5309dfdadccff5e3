// The service the import manager's tests launch: it speaks the MS data import service's protocol
// only as far as progress goes. Asked to import, it opens the application's progress window, sends
// one update the protocol refuses, reports two steps with the Cancel button turned on, waits for the cancellation, closes the window and
// replies that the import was cancelled (or, after two minutes without one, that it was not).
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "foundations/protocols/RawforgeManagerProtocol.h"
#include "foundations/protocols/RawforgeProtocol.h"
#include "platform/core/Log.h"
#include "platform/ipc/ExportedObject.h"
#include "platform/ipc/ServiceConnection.h"

namespace tessivane::testing {
namespace {

constexpr std::string_view progressServiceLog = "progress-test-service";

struct ProgressTestService {
  std::weak_ptr<ServiceConnection> connection;
  std::mutex mutex;
  std::condition_variable changed;
  bool cancelled = false;
  int importsRunning = 0;
};

void sendToApplication(ProgressTestService& service, std::string_view method, Value::Array arguments = {}) {
  if (auto connection = service.connection.lock()) (void)connection->send(method, std::move(arguments));
}

void importUntilCancelled(ProgressTestService& service, ReplyBlock reply) {
  using Manager = RawforgeManagerProtocol;
  sendToApplication(service, Manager::openProgressManager);
  // A value of a kind the protocol does not allow: refused, and nothing else is disturbed.
  sendToApplication(service, Manager::updateProgressManager,
                    {Value(Value::Dictionary{{"info", Value(Value::Array{Value("not a format")})}})});
  sendToApplication(service, Manager::updateProgressManager,
                    {Value(Value::Dictionary{{"message", "Importing Mass Data"}, {"maximumIndicatorValue", 2}, {"cancel", true}})});
  sendToApplication(service, Manager::updateProgressManager,
                    {Value(Value::Dictionary{{"setCounter1", 1}, {"incrementCounter1By", 1}, {"incrementBy", 2}, {"info", "%li files read"}})});
  bool cancelled = false;
  {
    std::unique_lock lock(service.mutex);
    cancelled = service.changed.wait_for(lock, std::chrono::minutes(2), [&] { return service.cancelled; });
  }
  sendToApplication(service, Manager::closeProgressManager);
  reply({Value(Value::Array{}), Value(Value::Array{}), Value(Value::Array{}), Value(cancelled)});
  std::lock_guard lock(service.mutex);
  --service.importsRunning;
  service.changed.notify_all();
}

std::shared_ptr<ExportedObject> progressServiceObject(ProgressTestService& service) {
  auto object = std::make_shared<ExportedObject>(RawforgeProtocol::interface());
  object->setCallHandler(RawforgeProtocol::importMassDataFiles, [&service](Value::Array, ReplyBlock reply) {
    {
      std::lock_guard lock(service.mutex);
      ++service.importsRunning;
    }
    std::thread([&service, reply] { importUntilCancelled(service, reply); }).detach();
  });
  object->setOneWayHandler(RawforgeProtocol::cancelImportOperation, [&service](Value::Array) {
    std::lock_guard lock(service.mutex);
    service.cancelled = true;
    service.changed.notify_all();
  });
  return object;
}

int serveProgress() {
  ProgressTestService service;
  Expected<std::shared_ptr<ServiceConnection>> connection =
      ServiceConnection::acceptInherited({progressServiceObject(service), RawforgeManagerProtocol::interface()});
  if (!connection) {
    logError(progressServiceLog, connection.error().message());
    return 1;
  }
  service.connection = *connection;
  (*connection)->resume();
  (*connection)->waitUntilInvalidated();
  std::unique_lock lock(service.mutex);
  service.cancelled = true;  // nobody is left to wait for
  service.changed.notify_all();
  service.changed.wait_for(lock, std::chrono::minutes(3), [&] { return service.importsRunning == 0; });
  return 0;
}

}  // namespace
}  // namespace tessivane::testing

int main() { return tessivane::testing::serveProgress(); }
