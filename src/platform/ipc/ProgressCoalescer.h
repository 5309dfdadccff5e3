// ProgressCoalescer - carries progress events (open, update, close) from any number of threads
// to one consumer, in order, merging consecutive updates while the consumer is busy, so that
// millions of updates neither flood the consumer nor block the threads that send them.
//
// add() is thread-safe and never waits for the consumer. Deliveries run one at a time through
// the scheduler (a queue, a thread, the main queue), in the order of the events. The scheduler
// must run every task it is given.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

#include "platform/core/Value.h"
#include "platform/ipc/ProgressCoalescingRules.h"

namespace tessivane {

struct ProgressEvent {
  enum class Kind { open, update, close };
  Kind kind = Kind::update;
  Value::Dictionary values;  // the update's values
};

class ProgressCoalescer : public std::enable_shared_from_this<ProgressCoalescer> {
public:
  using Deliver = std::function<void(const ProgressEvent&)>;
  // Runs a delivery task somewhere, later or at once.
  using Schedule = std::function<void(std::function<void()>)>;

  static std::shared_ptr<ProgressCoalescer> make(ProgressCoalescingRules rules, Schedule schedule, Deliver deliver);

  void add(ProgressEvent event);
  // Waits until every event added so far has been delivered. Requires: not called from a delivery.
  void waitUntilDelivered();

private:
  ProgressCoalescer(ProgressCoalescingRules rules, Schedule schedule, Deliver deliver);
  void drain();

  ProgressCoalescingRules rules_;
  Schedule schedule_;
  Deliver deliver_;
  std::mutex mutex_;
  std::condition_variable idle_;
  std::deque<ProgressEvent> events_;
  bool draining_ = false;
};

}  // namespace tessivane
