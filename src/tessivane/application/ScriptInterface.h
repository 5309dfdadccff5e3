// ScriptInterface - the application's side of scripting, made once the store is loaded: the data
// library as scripts see it, the command table that panes and entities fill, and the store's script
// socket, whose requests run on the main queue one at a time.
//
// Made, used and destroyed on the main thread.
#pragma once

#include <filesystem>
#include <memory>
#include <vector>

#include "platform/core/Error.h"
#include "tessivane/application/ScriptCommandTable.h"
#include "tessivane/application/ScriptDataLibrary.h"
#include "tessivane/application/ScriptDataLibraryCommands.h"
#include "tessivane/application/ScriptMainQueueBridge.h"
#include "tessivane/application/ScriptRequestDispatcher.h"
#include "tessivane/application/ScriptSocketServer.h"
#include "tessivane/application/ScriptStoredObjectCommands.h"

namespace tessivane {

class DelayedTaskScheduler;
class ProcessDelegateProtocol;
class TaskScheduler;

class ScriptInterface {
public:
  // Over the delegate's main context; every argument outlives the interface.
  ScriptInterface(ProcessDelegateProtocol& delegate, TaskScheduler& mainQueue, DelayedTaskScheduler& delayedTasks);
  // Stops serving before anything the requests use goes.
  ~ScriptInterface();
  ScriptInterface(const ScriptInterface&) = delete;
  ScriptInterface& operator=(const ScriptInterface&) = delete;

  ScriptDataLibrary& dataLibrary() { return library_; }
  ScriptCommandTable& commands() { return commands_; }
  ScriptDataLibraryCommands& dataLibraryCommands() { return libraryCommands_; }
  ScriptStoredObjectCommands& storedObjects() { return storedObjects_; }
  // Keeps owner, whose handlers are in the table, until the interface goes (after it stopped
  // serving).
  void keepHandlerOwner(std::shared_ptr<void> owner) { handlerOwners_.push_back(std::move(owner)); }

  // Serves the socket of the store in storeFolder, in socketFolder. An error, and nothing served,
  // when it cannot (another copy of the application serves the store's scripts, or the socket
  // cannot be made).
  [[nodiscard]] Expected<void> startServing(const std::filesystem::path& socketFolder,
                                            const std::filesystem::path& storeFolder,
                                            ScriptSocketServer::Options options = {});
  bool isServing() const { return server_ != nullptr; }

private:
  ScriptDataLibrary library_;
  ScriptCommandTable commands_;
  ScriptStoredObjectCommands storedObjects_;
  ScriptDataLibraryCommands libraryCommands_;
  ScriptRequestDispatcher dispatcher_;
  ScriptMainQueueBridge bridge_;
  std::unique_ptr<ScriptSocketServer> server_;
  std::vector<std::shared_ptr<void>> handlerOwners_;
};

}  // namespace tessivane
