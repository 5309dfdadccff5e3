// ScriptMainQueueBridge - hands each request from the script server's thread to the main thread
// and its reply back. The server's thread waits for the reply; the main thread never waits. Once
// closed (at the latest when destroyed, on the main thread), a waiting request answers none, which
// closes its connection, and requests not yet run are dropped.
#pragma once

#include <functional>
#include <memory>

#include "platform/core/Value.h"
#include "tessivane/application/ScriptConnection.h"

namespace tessivane {

class TaskScheduler;

class ScriptMainQueueBridge {
public:
  using MainThreadResponder = std::function<Value(const Value& request)>;

  // mainQueue outlives every request; responder runs on the main thread.
  ScriptMainQueueBridge(TaskScheduler& mainQueue, MainThreadResponder responder);
  ~ScriptMainQueueBridge();
  ScriptMainQueueBridge(const ScriptMainQueueBridge&) = delete;
  ScriptMainQueueBridge& operator=(const ScriptMainQueueBridge&) = delete;

  // Main thread.
  void close();
  // For the server's thread.
  ScriptConnection::Responder responder() const;

private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace tessivane
