// ProgressCoalescer - carries progress events in order, merging updates while the consumer is busy.
#include "platform/ipc/ProgressCoalescer.h"

namespace tessivane {

std::shared_ptr<ProgressCoalescer> ProgressCoalescer::make(ProgressCoalescingRules rules, Schedule schedule,
                                                           Deliver deliver) {
  return std::shared_ptr<ProgressCoalescer>(
      new ProgressCoalescer(std::move(rules), std::move(schedule), std::move(deliver)));
}

ProgressCoalescer::ProgressCoalescer(ProgressCoalescingRules rules, Schedule schedule, Deliver deliver)
    : rules_(std::move(rules)), schedule_(std::move(schedule)), deliver_(std::move(deliver)) {}

void ProgressCoalescer::add(ProgressEvent event) {
  {
    std::lock_guard lock(mutex_);
    bool mergeable = event.kind == ProgressEvent::Kind::update && !events_.empty() &&
                     events_.back().kind == ProgressEvent::Kind::update;
    if (mergeable) {
      rules_.merge(events_.back().values, event.values);
    } else {
      events_.push_back(std::move(event));
    }
    if (draining_) return;
    draining_ = true;
  }
  schedule_([self = shared_from_this()] { self->drain(); });
}

// One delivery per scheduled task, so that a busy stream does not hold the scheduler's thread;
// only one task is scheduled at a time, so events stay in order and newer updates merge behind.
void ProgressCoalescer::drain() {
  ProgressEvent event;
  {
    std::lock_guard lock(mutex_);
    event = std::move(events_.front());
    events_.pop_front();
  }
  deliver_(event);
  {
    std::lock_guard lock(mutex_);
    if (events_.empty()) {
      draining_ = false;
      idle_.notify_all();
      return;
    }
  }
  schedule_([self = shared_from_this()] { self->drain(); });
}

void ProgressCoalescer::waitUntilDelivered() {
  std::unique_lock lock(mutex_);
  idle_.wait(lock, [&] { return !draining_ && events_.empty(); });
}

}  // namespace tessivane
