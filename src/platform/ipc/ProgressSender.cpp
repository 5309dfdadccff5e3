// ProgressSender - sends progress events to the peer of a connection.
#include "platform/ipc/ProgressSender.h"

#include <fmt/core.h>

#include "platform/core/Log.h"
#include "platform/ipc/ServiceConnection.h"

namespace tessivane {

// Turns open, update and close into one-way messages sent from a thread of its own. The public
// methods only add events to the coalescer, which posts its delivery tasks to the queue, and those
// tasks call sendEvent there. Both callbacks hold a plain pointer to this object, so it must
// outlive every delivery.
ProgressSender::ProgressSender(std::weak_ptr<ServiceConnection> connection, ProgressMethods methods,
                               ProgressCoalescingRules rules)
    : connection_(std::move(connection)), methods_(std::move(methods)) {
  queue_.start();
  coalescer_ = ProgressCoalescer::make(
      std::move(rules), [this](std::function<void()> task) { queue_.post(std::move(task)); },
      [this](const ProgressEvent& event) { sendEvent(event); });
}

ProgressSender::~ProgressSender() {
  // The wait comes before closing the queue: a coalescer with events left posts its next task
  // after each delivery, and a closed queue would refuse it, leaving the wait without an end.
  coalescer_->waitUntilDelivered();
  queue_.close();
  queue_.join();
}

void ProgressSender::open() { coalescer_->add(ProgressEvent{ProgressEvent::Kind::open, {}}); }

void ProgressSender::update(Value::Dictionary values) {
  coalescer_->add(ProgressEvent{ProgressEvent::Kind::update, std::move(values)});
}

void ProgressSender::close() {
  coalescer_->add(ProgressEvent{ProgressEvent::Kind::close, {}});
  coalescer_->waitUntilDelivered();
}

void ProgressSender::sendEvent(const ProgressEvent& event) {
  std::shared_ptr<ServiceConnection> connection = connection_.lock();
  // The event still counts as delivered when the connection has gone, so close() and the
  // destructor do not hang.
  if (!connection) return;
  Expected<void> sent;
  switch (event.kind) {
    case ProgressEvent::Kind::open: sent = connection->send(methods_.open); break;
    case ProgressEvent::Kind::update: sent = connection->send(methods_.update, {Value(event.values)}); break;
    case ProgressEvent::Kind::close: sent = connection->send(methods_.close); break;
  }
  if (!sent) logInfo("ipc", fmt::format("A progress message was not sent: {}", sent.error().message()));
}

}  // namespace tessivane
