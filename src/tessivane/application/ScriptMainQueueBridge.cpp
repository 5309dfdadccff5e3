// ScriptMainQueueBridge - hands requests to the main thread and their replies back.
#include "tessivane/application/ScriptMainQueueBridge.h"

#include <condition_variable>
#include <mutex>
#include <optional>

#include "platform/observe/TaskScheduler.h"

namespace tessivane {

// Shared by the bridge, the responders it gave out and the queued tasks, so a task that runs after
// the bridge is gone still finds the flag that tells it to stop. The mutex guards closed and each
// pending reply.
struct ScriptMainQueueBridge::State {
  TaskScheduler& mainQueue;
  MainThreadResponder responder;
  std::mutex mutex;
  std::condition_variable replied;
  bool closed = false;
};

namespace {

// Held by both the waiting thread and the queued task, since the waiter may leave on closing
// before the task runs.
struct PendingReply {
  std::optional<Value> reply;
};

}  // namespace

ScriptMainQueueBridge::ScriptMainQueueBridge(TaskScheduler& mainQueue, MainThreadResponder responder)
    : state_(std::make_shared<State>(mainQueue, std::move(responder))) {}

ScriptMainQueueBridge::~ScriptMainQueueBridge() {
  close();
}

void ScriptMainQueueBridge::close() {
  std::lock_guard lock(state_->mutex);
  state_->closed = true;
  state_->replied.notify_all();
}

ScriptConnection::Responder ScriptMainQueueBridge::responder() const {
  return [state = state_](const Value& request) -> std::optional<Value> {
    auto pending = std::make_shared<PendingReply>();
    {
      std::lock_guard lock(state->mutex);
      if (state->closed) return std::nullopt;
    }
    state->mainQueue.scheduleSoon([state, pending, request] {
      {
        std::lock_guard lock(state->mutex);
        if (state->closed) return;
      }
      // Closing happens on this thread too, so the responder cannot be closed while it runs.
      Value reply = state->responder(request);
      std::lock_guard lock(state->mutex);
      pending->reply = std::move(reply);
      state->replied.notify_all();
    });
    std::unique_lock lock(state->mutex);
    // All waiters share one condition variable, so a wake-up may be for another request's reply;
    // the test sorts that out. A reply that came before closing is still returned.
    state->replied.wait(lock, [&] { return pending->reply.has_value() || state->closed; });
    return pending->reply;
  };
}

}  // namespace tessivane
