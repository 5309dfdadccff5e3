// NotificationQueue - posts notifications to a center later: as soon as possible or when idle,
// with or without coalescing of matching notifications still waiting.
//
// Thread-safe to enqueue from; posting happens on the scheduler's thread, in enqueue order for
// each posting style. A queue destroyed before its scheduled posts drops them.
#pragma once

#include <functional>
#include <memory>

#include "platform/observe/NotificationCenter.h"
#include "platform/observe/TaskScheduler.h"

namespace tessivane {

enum class PostingStyle { whenIdle, asSoonAsPossible, now };

// Which waiting notifications a new one coalesces with: none, same name, same sender, or both.
struct Coalescing {
  bool onName = false;
  bool onSender = false;

  static constexpr Coalescing none() { return {}; }
  static constexpr Coalescing onNameAndSender() { return {true, true}; }
  bool any() const { return onName || onSender; }
};

class NotificationQueue {
public:
  // Merges a notification that is coalesced away into the one still waiting (e.g. unites sets
  // of IDs in the user info). Without it the later notification is simply dropped. It runs while
  // the queue is locked and must not use the queue.
  using Merge = std::function<void(Notification& waiting, const Notification& coalesced)>;

  // center and scheduler must outlive the queue.
  NotificationQueue(NotificationCenter& center, TaskScheduler& scheduler);
  ~NotificationQueue();
  NotificationQueue(const NotificationQueue&) = delete;
  NotificationQueue& operator=(const NotificationQueue&) = delete;

  // With PostingStyle::now the notification is posted at once, after waiting ones it coalesces
  // with have been removed.
  void enqueue(Notification notification, PostingStyle style, Coalescing coalescing = Coalescing::onNameAndSender(),
               Merge merge = {});

  // Removes waiting notifications that match notification under coalescing.
  void dequeueNotificationsMatching(const Notification& notification, Coalescing coalescing);

private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace tessivane
