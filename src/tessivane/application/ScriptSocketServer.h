// ScriptSocketServer - the socket on which scripts reach the running application: "script.sock" in
// the user's socket folder (mode 0700), a UNIX stream socket served by one thread, one connection
// after the other, so that commands never run side by side; a second client waits until the first
// has closed. A connection whose peer is not of the same user is closed at once.
//
// The server holds a lock file beside the socket ("script.sock.lock") while it serves. At start, a
// socket file whose lock nobody holds (left by an ended process) is replaced; a held lock means
// another copy of the application serves scripts, and start fails.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string_view>
#include <thread>

#include "platform/core/Error.h"
#include "platform/io/ProcessLockFile.h"
#include "tessivane/application/ScriptConnection.h"

namespace tessivane {

struct ScriptServerOptions {
  // Refuses (an error) the peer on the connected descriptor.
  using PeerCheck = std::function<Expected<void>(int descriptor)>;

  ScriptTransportLimits limits{};
  PeerCheck peerCheck{};  // empty: the peer must be of the same user
};

class ScriptSocketServer {
public:
  static constexpr std::string_view socketFileName = "script.sock";
  using Options = ScriptServerOptions;

  // Serves socketFolder/script.sock with responder, which runs on the server's thread. Fails for a
  // path longer than a socket address holds, another server on the path, or a socket that cannot
  // be made.
  [[nodiscard]] static Expected<std::unique_ptr<ScriptSocketServer>> start(const std::filesystem::path& socketFolder,
                                                                           ScriptConnection::Responder responder,
                                                                           Options options = {});
  // Stops serving (a connection being served is closed) and removes the socket file.
  ~ScriptSocketServer();
  ScriptSocketServer(const ScriptSocketServer&) = delete;
  ScriptSocketServer& operator=(const ScriptSocketServer&) = delete;

  const std::filesystem::path& socketPath() const { return socketPath_; }

private:
  ScriptSocketServer(std::filesystem::path socketPath, ProcessLockFile lock, int listening, int wake,
                     ScriptConnection::Responder responder, Options options);
  void run();
  void serve(int connection);

  std::filesystem::path socketPath_;
  ProcessLockFile lock_;
  int listening_;
  int wake_;
  ScriptConnection::Responder responder_;
  Options options_;
  std::thread thread_;
};

}  // namespace tessivane
