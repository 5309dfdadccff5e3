// ServiceTestApplication - plays the application for the tests of an import service: it starts the
// service program as the application does, and its manager hands over the store and the defaults
// and shows the service's progress in a recording window, noting what came in order.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Error.h"
#include "platform/core/Value.h"
#include "platform/ipc/InterfaceDescription.h"

namespace tessivane {
class ExportedObject;
class ProgressDictionaryReceiver;
class RecordingProgressManager;
class ServiceConnection;
}  // namespace tessivane

namespace tessivane::testing {

inline constexpr std::chrono::seconds servicePatience{120};

class ServiceTestApplication {
public:
  ServiceTestApplication();
  ~ServiceTestApplication();

  // Starts program from folder with a manager of managerInterface that names storeReference and
  // hands over defaults.
  [[nodiscard]] Expected<void> launch(std::string_view program, const std::filesystem::path& folder,
                                      InterfaceDescription serviceInterface, InterfaceDescription managerInterface,
                                      Value storeReference, Value::Dictionary defaults = {});
  ServiceConnection& connection() { return *connection_; }

  // Calls method and waits for the reply (a timedOut error beyond servicePatience).
  Expected<Value::Array> callAndWait(std::string_view method, Value::Array arguments);
  // Sends a one-way message.
  void send(std::string_view method, Value::Array arguments = {});

  // "open", "message <text>" for each message and "close", as they came.
  std::vector<std::string> recorded();
  // Runs action with each event as it comes, on the connection's thread, before the service's next
  // message is taken.
  void onEvent(std::function<void(const std::string& event)> action);
  RecordingProgressManager& window() { return *window_; }

  static Value reference(const std::filesystem::path& path);

private:
  std::shared_ptr<ExportedObject> manager(const InterfaceDescription& managerInterface, Value storeReference,
                                          Value::Dictionary defaults);
  void record(std::string event);

  std::shared_ptr<RecordingProgressManager> window_;
  std::shared_ptr<ProgressDictionaryReceiver> progress_;
  std::shared_ptr<ServiceConnection> connection_;
  std::mutex mutex_;
  std::vector<std::string> events_;
  std::function<void(const std::string& event)> onEvent_;
};

}  // namespace tessivane::testing
