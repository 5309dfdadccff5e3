// ScriptSocketServer - the socket on which scripts reach the running application's store: the
// store's own socket in the user's socket folder (mode 0700; ScriptSocketProtocol names it), a
// UNIX stream socket whose connections are served each on a thread of its own, so that one
// connection, busy or idle, never holds up another (what they ask runs where the responder runs it:
// in the application, on the main queue, one request at a time). Every connection opens with the
// line that names the store. A connection whose peer is not of the same user is closed at once;
// one beyond maxConnections gets an error line and is closed.
//
// The server holds a lock file beside the socket ("<socket>.lock") while it serves. At start, a
// socket file whose lock nobody holds (left by an ended process) is replaced; a held lock means
// another copy of the application serves this store's scripts, and start fails.
#pragma once

#include <atomic>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <list>
#include <memory>
#include <thread>

#include "platform/core/Error.h"
#include "platform/core/Value.h"
#include "platform/io/ProcessLockFile.h"
#include "tessivane/application/ScriptConnection.h"

namespace tessivane {

struct ScriptServerOptions {
  // Refuses (an error) the peer on the connected descriptor.
  using PeerCheck = std::function<Expected<void>(int descriptor)>;

  ScriptTransportLimits limits{};
  PeerCheck peerCheck{};  // empty: the peer must be of the same user
  std::size_t maxConnections = 16;
};

class ScriptSocketServer {
public:
  using Options = ScriptServerOptions;

  // Serves the socket of the store in storeFolder, in socketFolder, with responder, which runs on
  // the connections' threads. Fails for a store folder that is missing, a path longer than a
  // socket address holds, another server of the store, or a socket that cannot be made.
  [[nodiscard]] static Expected<std::unique_ptr<ScriptSocketServer>> start(const std::filesystem::path& socketFolder,
                                                                           const std::filesystem::path& storeFolder,
                                                                           ScriptConnection::Responder responder,
                                                                           Options options = {});
  // Stops serving (the connections being served are closed) and removes the socket file.
  ~ScriptSocketServer();
  ScriptSocketServer(const ScriptSocketServer&) = delete;
  ScriptSocketServer& operator=(const ScriptSocketServer&) = delete;

  const std::filesystem::path& socketPath() const { return socketPath_; }
  // The store's canonical folder, as the opening line names it.
  const std::filesystem::path& storeFolder() const { return storeFolder_; }

private:
  struct Worker {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> finished;
  };

  ScriptSocketServer(std::filesystem::path socketPath, std::filesystem::path storeFolder, ProcessLockFile lock,
                     int listening, int wake, ScriptConnection::Responder responder, Options options);
  void run();
  void accept(int connection);
  void joinFinishedWorkers();

  std::filesystem::path socketPath_;
  std::filesystem::path storeFolder_;
  Value greeting_;
  ProcessLockFile lock_;
  int listening_;
  int wake_;
  ScriptConnection::Responder responder_;
  Options options_;
  std::list<Worker> workers_;  // the accepting thread's alone
  std::thread thread_;
};

}  // namespace tessivane
