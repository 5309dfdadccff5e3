// ServiceConnection - a connection between the application and one of its service processes.
//
// The application launches the service executable that lies beside its own, one process per
// connection, over an inherited socket pair; the service takes the connection from its descriptor
// 3 and checks that its peer is its parent, of the same user. Both sides export one object and
// call methods of the other's interface. Every call with a reply handler gets exactly one reply,
// from any thread at any later time, or an error when the peer refuses the call, ends, or the
// connection is invalidated. One-way messages and replies are handled in the order they arrive.
//
// Thread-safe. Set the handlers, then resume(). Dropping the last reference invalidates the
// connection. Handlers, reply handlers and the exported object's methods run on the connection's
// dispatch thread; they must not wait for a reply of the same connection there.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include <sys/types.h>

#include "platform/core/Error.h"
#include "platform/core/Value.h"
#include "platform/ipc/ConnectionConfiguration.h"
#include "platform/ipc/PeerCredentials.h"
#include "platform/ipc/ServiceLauncher.h"

namespace tessivane {

class ConnectionCore;

class ServiceConnection {
public:
  // In the application: starts the service and connects to it.
  [[nodiscard]] static Expected<std::shared_ptr<ServiceConnection>> launch(const ServiceLaunch& launch,
                                                                           ConnectionConfiguration configuration);
  // In a service process: the connection its launcher handed it on descriptor 3. Refused when
  // the descriptor is not a socket or its peer is not this process's parent of the same user.
  [[nodiscard]] static Expected<std::shared_ptr<ServiceConnection>> acceptInherited(
      ConnectionConfiguration configuration);
  // Over a connected UNIX stream socket, once its peer meets `requirement`. Takes ownership of
  // the descriptor, also on failure.
  [[nodiscard]] static Expected<std::shared_ptr<ServiceConnection>> adopt(int descriptor,
                                                                          const PeerRequirement& requirement,
                                                                          ConnectionConfiguration configuration);

  ~ServiceConnection();
  ServiceConnection(const ServiceConnection&) = delete;
  ServiceConnection& operator=(const ServiceConnection&) = delete;

  // Runs when the peer ends or the connection breaks; the invalidation handler runs after it.
  void setInterruptionHandler(std::function<void()> handler);
  // Runs once, when the connection is invalidated for whatever reason.
  void setInvalidationHandler(std::function<void()> handler);
  // Starts reading and handling messages. Calls can be sent before.
  void resume();
  // Closes the connection: pending calls fail with ConnectionErrorCode::invalidated and messages
  // not yet delivered are dropped. Idempotent.
  void invalidate();
  bool isValid() const;

  // Calls a method with a reply block of the peer's interface. `reply` runs exactly once, through
  // `executor` when one is given.
  void call(std::string_view methodName, Value::Array arguments, ReplyHandler reply, ReplyExecutor executor = {});
  // Sends a one-way message; an error when the method is unknown, or the connection closed.
  [[nodiscard]] Expected<void> send(std::string_view methodName, Value::Array arguments = {});

  // Waits until the invalidation handler has run; false after the timeout.
  bool waitUntilInvalidated(std::optional<std::chrono::milliseconds> timeout = std::nullopt);
  // The launched service's process; none for other connections.
  std::optional<pid_t> processIdentifier() const;
  // The launched service's wait status once it has ended; none while it runs after `timeout`.
  std::optional<int> waitForProcessExit(std::chrono::milliseconds timeout);

private:
  explicit ServiceConnection(std::shared_ptr<ConnectionCore> core);

  std::shared_ptr<ConnectionCore> core_;
};

}  // namespace tessivane
