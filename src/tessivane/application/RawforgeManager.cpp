// RawforgeManager - the object the application exports to an import service.
#include "tessivane/application/RawforgeManager.h"

#include <string>

#include "foundations/protocols/ProgressDictionaryReceiver.h"
#include "foundations/protocols/RawforgeManagerProtocol.h"
#include "foundations/protocols/RawforgeProtocol.h"
#include "platform/core/Log.h"
#include "platform/io/FileReference.h"
#include "platform/ipc/ExportedObject.h"
#include "platform/ipc/ServiceConnection.h"
#include "platform/settings/UserDefaults.h"
#include "stored/TessivaneModel.h"
#include "tessivane/application/LogCategory.h"

namespace tessivane {
namespace {

}  // namespace

std::shared_ptr<RawforgeManager> RawforgeManager::make(ProgressManagerFactory makeProgressManager, StoreFile storeFile,
                                                       UserDefaults& defaults) {
  // The constructor is protected, so std::make_shared cannot reach it. Handing the new object to a
  // shared_ptr also fills the weak reference behind weak_from_this, which receiveProgress captures
  // on the next line; run from the constructor, it would capture an empty one and Cancel would
  // never find the manager.
  std::shared_ptr<RawforgeManager> manager(new RawforgeManager(std::move(storeFile), defaults));
  manager->receiveProgress(std::move(makeProgressManager));
  return manager;
}

RawforgeManager::RawforgeManager(StoreFile storeFile, UserDefaults& defaults)
    : storeFile_(std::move(storeFile)), defaults_(defaults) {}

// Must run before the open, update, close and progressManager methods, which dereference progress_
// without a check.
void RawforgeManager::receiveProgress(ProgressManagerFactory makeProgressManager) {
  // Everything is applied on the connection's thread as it comes; the progress manager carries it
  // to the main thread. A window that outlives this manager cancels nothing.
  progress_ = ProgressDictionaryReceiver::make([](std::function<void()> task) { task(); },
                                               std::move(makeProgressManager),
                                               [manager = weak_from_this()] {
                                                 // The strong reference lasts for the whole call, so
                                                 // the manager cannot be destroyed halfway through a
                                                 // cancel.
                                                 if (std::shared_ptr<RawforgeManager> self = manager.lock())
                                                   self->cancelImportOperation();
                                               });
}

RawforgeManager::~RawforgeManager() = default;

InterfaceDescription RawforgeManager::managerInterface() const { return RawforgeManagerProtocol::interface(); }

// Every handler captures a strong reference, so the manager lives at least as long as its
// handlers. The manager keeps no pointer to the returned object, which would close an ownership
// cycle. shared_from_this throws std::bad_weak_ptr unless a shared_ptr already owns the manager.
std::shared_ptr<ExportedObject> RawforgeManager::exportedObject() {
  using Methods = RawforgeManagerProtocol;  // both manager protocols name their methods alike
  // The call is virtual: a derived class can export another interface while the handlers below
  // stay the same.
  auto object = std::make_shared<ExportedObject>(managerInterface());
  std::shared_ptr<RawforgeManager> self = shared_from_this();
  object->setCallHandler(Methods::sendObjectModelAndStoreURL,
                         [self](Value::Array, ReplyBlock reply) { reply(self->sendObjectModelAndStoreURL()); });
  object->setCallHandler(Methods::sendUserDefaultsDictionary, [self](Value::Array, ReplyBlock reply) {
    // A reply is an array of values, so the dictionary travels as its single element.
    reply({Value(self->sendUserDefaultsDictionary())});
  });
  object->setOneWayHandler(Methods::openProgressManager, [self](Value::Array) { self->openProgressManager(); });
  object->setOneWayHandler(Methods::updateProgressManager, [self](Value::Array arguments) {
    // The schema has checked that the one argument is a dictionary.
    self->updateProgressManager(*arguments.at(0).dictionaryValue());
  });
  object->setOneWayHandler(Methods::closeProgressManager, [self](Value::Array) { self->closeProgressManager(); });
  return object;
}

void RawforgeManager::setConnectionToImportObject(std::weak_ptr<ServiceConnection> connection) {
  std::lock_guard lock(connectionMutex_);
  connection_ = std::move(connection);
}

std::shared_ptr<ProgressManager> RawforgeManager::progressManager() const { return progress_->window(); }

Value::Array RawforgeManager::sendObjectModelAndStoreURL() const {
  // Stays a default Value when there is no callback, the path is empty or the reference fails; the
  // reply has two elements in each case.
  Value store;
  // Calling an empty std::function would throw, hence the test first.
  std::filesystem::path storeFile = storeFile_ ? storeFile_() : std::filesystem::path();
  if (!storeFile.empty()) {
    if (Expected<FileReference> reference = FileReference::toFile(storeFile)) {
      store = reference->toValue();
    } else {
      logError(applicationLogCategory,
               "The store cannot be handed to the import service: " + reference.error().description());
    }
  }
  return {Value(std::string(tessivaneModelVersion)), std::move(store)};
}

Value::Dictionary RawforgeManager::sendUserDefaultsDictionary() const {
  Value::Dictionary values;
  // The loop runs over the registered keys. With a=1 and b=2 registered and the user's a=5, the
  // result is a=5, b=2; a user key c that was never registered is not visited.
  for (const auto& [key, registered] : defaults_.registeredDefaults())
    values.emplace(key, defaults_.objectForKey(key).value_or(registered));
  return values;
}

void RawforgeManager::openProgressManager() { progress_->open(); }

void RawforgeManager::updateProgressManager(Value::Dictionary values) { progress_->update(std::move(values)); }

void RawforgeManager::closeProgressManager() { progress_->close(); }

void RawforgeManager::cancelImportOperation() {
  std::shared_ptr<ServiceConnection> connection;
  {
    std::lock_guard lock(connectionMutex_);
    // Only the weak pointer is read under the lock. The strong copy keeps the connection alive
    // through the send, which runs unlocked so that setConnectionToImportObject need not wait for
    // it.
    connection = connection_.lock();
  }
  if (!connection) return;
  if (Expected<void> sent = connection->send(RawforgeProtocol::cancelImportOperation); !sent)
    logInfo(applicationLogCategory, "The cancellation did not reach the import service: " + sent.error().description());
}

}  // namespace tessivane
