// ConnectionCore - the working part of a ServiceConnection: the reader thread, the dispatch
// thread, the calls waiting for replies and the state. Its threads hold it alive until they end;
// the ServiceConnection that users hold invalidates it when it goes.
//
// States (sticky once invalidated):
//
//   suspended --resume()--> running --invalidate()---------------------------> invalidated
//       |                      |                                                   ^
//       |                      +--peerLost(): end of stream, read or write error,  |
//       |                      |  the service process ended --> [interrupted] -----+
//       +--invalidate()------------------------------------------------------------+
//
// On the way to invalidated, every pending call fails (interrupted or invalidated), then the
// interruption handler (for a lost peer) and the invalidation handler run on the dispatch thread,
// after the messages that arrived before. A local invalidate() drops messages not yet delivered.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/core/DecodeLimits.h"
#include "platform/ipc/ChildProcessWatch.h"
#include "platform/ipc/ConnectionConfiguration.h"
#include "platform/ipc/ConnectionMessage.h"
#include "platform/ipc/FrameWriter.h"
#include "platform/ipc/PendingReplies.h"
#include "platform/ipc/ReplyTransport.h"
#include "platform/ipc/SerialDispatchQueue.h"

namespace tessivane {

class ConnectionCore final : public ReplyTransport, public std::enable_shared_from_this<ConnectionCore> {
public:
  // Takes ownership of the connected descriptor.
  static std::shared_ptr<ConnectionCore> make(int descriptor, ConnectionConfiguration configuration);
  ~ConnectionCore() override;

  void watchProcess(pid_t child);
  std::optional<pid_t> processIdentifier() const;
  std::optional<int> waitForProcessExit(std::chrono::milliseconds timeout);

  void setInterruptionHandler(std::function<void()> handler);
  void setInvalidationHandler(std::function<void()> handler);
  void resume();
  void invalidate();
  bool isValid() const;
  bool waitUntilInvalidated(std::optional<std::chrono::milliseconds> timeout);

  void call(std::string_view methodName, Value::Array arguments, ReplyHandler handler, ReplyExecutor executor);
  [[nodiscard]] Expected<void> send(std::string_view methodName, Value::Array arguments);
  void sendReply(std::uint64_t callIdentifier, const Expected<Value::Array>& reply) override;

private:
  enum class State { suspended, running, invalidated };

  ConnectionCore(int descriptor, ConnectionConfiguration configuration);

  Expected<const MethodDescription*> remoteMethod(std::string_view methodName, bool oneWay) const;
  void completeLater(ReplyHandler handler, const ReplyExecutor& executor, Expected<Value::Array> reply);

  [[nodiscard]] Expected<void> writeMessage(const Data& frame);
  void readLoop();
  void handleFrame(Data payload);
  bool refusedBeforeDecoding(std::span<const std::uint8_t> payload);
  void refuseFrame(const ConnectionMessageHeader& header, const Error& refused, std::string_view what);
  void handleReply(ConnectionMessage message);
  // The values are moved to the handler: a message may be as large as the caps allow.
  void deliver(ConnectionMessage message);
  // The exported method a call or one-way message names, checked for its kind.
  Expected<const MethodDescription*> resolveIncomingMethod(ConnectionMessage::Kind kind, const std::string& name) const;
  Expected<const MethodDescription*> resolveIncoming(const ConnectionMessage& message) const;
  void deliverCall(ConnectionMessage message);
  void deliverOneWay(ConnectionMessage message);

  void peerLost(std::string_view reason);
  void finish(const Error& reason, bool interrupted);

  int descriptor_;
  ConnectionConfiguration configuration_;
  DecodeLimits limits_;
  FrameWriter writer_;
  PendingReplies pending_;
  SerialDispatchQueue dispatch_;
  std::shared_ptr<ChildProcessWatch> process_;

  mutable std::mutex mutex_;
  std::condition_variable invalidationDone_;
  State state_ = State::suspended;
  bool handlersDone_ = false;
  std::atomic<bool> deliveryStopped_{false};
  std::function<void()> interruptionHandler_;
  std::function<void()> invalidationHandler_;
};

}  // namespace tessivane
