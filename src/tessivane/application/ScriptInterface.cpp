// ScriptInterface - the application's side of scripting.
#include "tessivane/application/ScriptInterface.h"

#include "foundations/ProcessDelegateProtocol.h"

namespace tessivane {

// Requests arrive through the bridge and are answered by the dispatcher. The callback captures
// this, so the object must stay at its address while the bridge can call it.
ScriptInterface::ScriptInterface(ProcessDelegateProtocol& delegate, TaskScheduler& mainQueue,
                                 DelayedTaskScheduler& delayedTasks)
    : library_(delegate.managedObjectContext(), delegate.scriptOperationCounter(), delayedTasks),
      storedObjects_(delegate.managedObjectContext(), library_),
      libraryCommands_(delegate, library_, storedObjects_),
      dispatcher_(library_, commands_, delegate),
      bridge_(mainQueue, [this](const Value& request) { return dispatcher_.reply(request); }) {
  storedObjects_.addTo(commands_);
  libraryCommands_.addTo(commands_);
}

// The bridge is closed while the server, which was given its responder, still exists; only then is
// the server destroyed.
ScriptInterface::~ScriptInterface() {
  bridge_.close();
  server_.reset();
}

Expected<void> ScriptInterface::startServing(const std::filesystem::path& socketFolder,
                                             const std::filesystem::path& storeFolder,
                                             ScriptSocketServer::Options options) {
  Expected<std::unique_ptr<ScriptSocketServer>> server =
      ScriptSocketServer::start(socketFolder, storeFolder, bridge_.responder(), std::move(options));
  // A failed start leaves server_ as it was. On success an earlier server is replaced only after
  // the new one has started.
  if (!server) return unexpected(server.error());
  server_ = std::move(*server);
  return {};
}

}  // namespace tessivane
