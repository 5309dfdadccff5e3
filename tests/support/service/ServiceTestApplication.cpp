// ServiceTestApplication - the application's side of an import service, for tests.
#include "support/service/ServiceTestApplication.h"

#include <future>

#include "foundations/protocols/ProgressDictionaryReceiver.h"
#include "foundations/protocols/RawforgeManagerProtocol.h"
#include "platform/io/FileReference.h"
#include "platform/ipc/ExportedObject.h"
#include "platform/ipc/ServiceConnection.h"
#include "platform/progress/RecordingProgressManager.h"
#include "stored/TessivaneModel.h"

namespace tessivane::testing {

// The first function runs each task at once on the calling thread, so progress reaches the window
// without an event loop. The second holds its own share of the window, which is why window_ must
// be initialised before progress_.
ServiceTestApplication::ServiceTestApplication()
    : window_(std::make_shared<RecordingProgressManager>()),
      progress_(ProgressDictionaryReceiver::make([](std::function<void()> task) { task(); },
                                                [window = window_] { return window; }, [] {})) {}

// The service is waited for: it may still be closing its store connection, and SQLite removes the
// store's companion files by name when the last one closes, which would take them from under the
// store the next test makes at the same path.
ServiceTestApplication::~ServiceTestApplication() {
  // Without a successful launch there is no service to end.
  if (!connection_) return;
  connection_->invalidate();
  connection_->waitForProcessExit(servicePatience);
}

// The manager methods are named alike in both manager protocols.
std::shared_ptr<ExportedObject> ServiceTestApplication::manager(const InterfaceDescription& managerInterface,
                                                                Value storeReference, Value::Dictionary defaults) {
  using Methods = RawforgeManagerProtocol;
  // The two call handlers hold copies of their answers and give the same ones on each call. The
  // one-way handlers hold this, so they must not run once the application object is gone.
  auto object = std::make_shared<ExportedObject>(managerInterface);
  object->setCallHandler(Methods::sendObjectModelAndStoreURL, [storeReference](Value::Array, ReplyBlock reply) {
    reply({Value(std::string(tessivaneModelVersion)), storeReference});
  });
  object->setCallHandler(Methods::sendUserDefaultsDictionary,
                         [defaults](Value::Array, ReplyBlock reply) { reply({Value(defaults)}); });
  // The event is recorded first, so an onEvent action for "open" runs before the progress window
  // opens; updates and closing follow the same order.
  object->setOneWayHandler(Methods::openProgressManager, [this](Value::Array) {
    record("open");
    progress_->open();
  });
  object->setOneWayHandler(Methods::updateProgressManager, [this](Value::Array arguments) {
    const Value::Dictionary& values = *arguments.at(0).dictionaryValue();
    // Only updates with a message leave an event, such as "message Reading" for the text
    // "Reading"; the others just go on to the window.
    if (values.count("message")) record("message " + *values.at("message").stringValue());
    progress_->update(values);
  });
  object->setOneWayHandler(Methods::closeProgressManager, [this](Value::Array) {
    record("close");
    progress_->close();
  });
  return object;
}

Expected<void> ServiceTestApplication::launch(std::string_view program, const std::filesystem::path& folder,
                                              InterfaceDescription serviceInterface,
                                              InterfaceDescription managerInterface, Value storeReference,
                                              Value::Dictionary defaults) {
  Expected<std::shared_ptr<ServiceConnection>> connection = ServiceConnection::launch(
      {std::string(program), folder},
      {manager(managerInterface, std::move(storeReference), std::move(defaults)), std::move(serviceInterface)});
  if (!connection) return unexpected(connection.error());
  // Stored before resume(), so that an action run by an incoming call can already use the
  // connection. When the launch fails, connection_ stays as it was.
  connection_ = *connection;
  connection_->resume();
  return {};
}

Expected<Value::Array> ServiceTestApplication::callAndWait(std::string_view method, Value::Array arguments) {
  // The reply block shares the promise, because a reply may still arrive after the wait below has
  // given up and this function has returned.
  auto promise = std::make_shared<std::promise<Expected<Value::Array>>>();
  std::future<Expected<Value::Array>> future = promise->get_future();
  connection_->call(method, std::move(arguments),
                    [promise](Expected<Value::Array> reply) { promise->set_value(std::move(reply)); });
  // Blocks the calling thread, so the reply has to be delivered on another one. A timeout becomes
  // an error value like those the connection itself reports. Needs a launch that succeeded.
  if (future.wait_for(servicePatience) != std::future_status::ready)
    return unexpected(Error::timedOut("no reply within the test's patience"));
  return future.get();
}

// Does not wait, and drops the result of sending: a test sees the effect only through later events
// or replies.
void ServiceTestApplication::send(std::string_view method, Value::Array arguments) {
  (void)connection_->send(method, std::move(arguments));
}

// Returns a copy made under the lock, since events may be added from another thread meanwhile.
std::vector<std::string> ServiceTestApplication::recorded() {
  std::lock_guard lock(mutex_);
  return events_;
}

// Replaces the earlier action and applies to later events only; those already recorded are not
// played back. An empty function ends the notices.
void ServiceTestApplication::onEvent(std::function<void(const std::string& event)> action) {
  std::lock_guard lock(mutex_);
  onEvent_ = std::move(action);
}

void ServiceTestApplication::record(std::string event) {
  std::function<void(const std::string&)> action;
  {
    std::lock_guard lock(mutex_);
    events_.push_back(event);
    // Copied under the lock but called after it is released, so the action may itself call
    // recorded() or onEvent(), which take the same mutex. By then the event is already in the
    // list.
    action = onEvent_;
  }
  if (action) action(event);
}

Value ServiceTestApplication::reference(const std::filesystem::path& path) {
  return FileReference::toFile(path).value().toValue();
}

}  // namespace tessivane::testing
