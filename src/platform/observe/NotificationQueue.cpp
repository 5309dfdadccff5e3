// NotificationQueue - posts notifications to a center later, with or without coalescing.
#include "platform/core/ResultIntent.h"
#include "platform/observe/NotificationQueue.h"

#include <algorithm>
#include <mutex>
#include <utility>
#include <vector>

namespace tessivane {
namespace {

// Holds notifications in two waiting lists, one per delayed style, and posts a whole list when its
// scheduled flush runs. Before a notification joins a list, both lists are searched for one it
// coalesces with. One mutex guards the lists and their flush flags, and it is released before
// posting or scheduling. With neither criterion set nothing matches, although the two comparisons
// alone would then accept everything.
bool coalesces(const Notification& waiting, const Notification& incoming, Coalescing coalescing) {
  if (!coalescing.any()) return false;
  if (coalescing.onName && waiting.name != incoming.name) return false;
  if (coalescing.onSender && waiting.object != incoming.object) return false;
  return true;
}

}  // namespace

struct NotificationQueue::State {
  NotificationCenter& center;
  TaskScheduler& scheduler;
  std::mutex mutex;
  std::vector<Notification> whenIdle;
  std::vector<Notification> soon;
  bool idleFlushScheduled = false;
  bool soonFlushScheduled = false;

  State(NotificationCenter& center, TaskScheduler& scheduler) : center(center), scheduler(scheduler) {}

  std::vector<Notification>& waiting(PostingStyle style) {
    return style == PostingStyle::whenIdle ? whenIdle : soon;
  }
  bool& flushScheduled(PostingStyle style) {
    return style == PostingStyle::whenIdle ? idleFlushScheduled : soonFlushScheduled;
  }

  // The result points into a list, so it is valid only while the mutex is held and the list is
  // unchanged.
  Notification* firstCoalescing(const Notification& incoming, Coalescing coalescing) {
    for (std::vector<Notification>* list : {&soon, &whenIdle}) {
      auto match = std::ranges::find_if(*list, [&](const Notification& w) { return coalesces(w, incoming, coalescing); });
      if (match != list->end()) return &*match;
    }
    return nullptr;
  }

  std::vector<Notification> removeCoalescing(const Notification& incoming, Coalescing coalescing) {
    std::vector<Notification> removed;
    for (std::vector<Notification>* list : {&soon, &whenIdle}) {
      // Moves the matches to the end and returns that tail, with order kept in both groups. For
      // A1, B, A2 and an incoming A, B stays and A1, A2 are removed.
      auto kept = std::ranges::stable_partition(*list, [&](const Notification& w) { return !coalesces(w, incoming, coalescing); });
      std::ranges::move(kept, std::back_inserter(removed));
      list->erase(kept.begin(), kept.end());
    }
    return removed;
  }

  void flush(PostingStyle style) {
    std::vector<Notification> due;
    {
      std::lock_guard lock(mutex);
      // The list is emptied and the flag reset under one lock, so a notification enqueued by a
      // handler during the posts below goes into a fresh list and schedules its own flush.
      due.swap(waiting(style));
      flushScheduled(style) = false;
    }
    for (const Notification& notification : due) center.post(notification);
  }
};

NotificationQueue::NotificationQueue(NotificationCenter& center, TaskScheduler& scheduler)
    : state_(std::make_shared<State>(center, scheduler)) {}

NotificationQueue::~NotificationQueue() = default;

void NotificationQueue::enqueue(Notification notification, PostingStyle style, Coalescing coalescing, Merge merge) {
  if (style == PostingStyle::now) {
    std::vector<Notification> removed;
    {
      std::lock_guard lock(state_->mutex);
      removed = state_->removeCoalescing(notification, coalescing);
    }
    if (merge) {
      // The roles are turned round here: the new notification survives and takes in the removed
      // ones, those from soon first.
      for (const Notification& waiting : removed) merge(notification, waiting);
    }
    state_->center.post(notification);
    return;
  }
  bool scheduleFlush = false;
  {
    std::lock_guard lock(state_->mutex);
    // The match may be in either list. It keeps its place and its own posting style, whatever
    // style was asked for now.
    if (Notification* waiting = state_->firstCoalescing(notification, coalescing)) {
      if (merge) merge(*waiting, notification);
      return;
    }
    state_->waiting(style).push_back(std::move(notification));
    // Only the enqueue that finds the flag clear schedules a flush; three in a row without a match
    // share one.
    scheduleFlush = !std::exchange(state_->flushScheduled(style), true);
  }
  if (!scheduleFlush) return;
  // The weak pointer makes a flush that runs after the queue is destroyed do nothing.
  auto flush = [weakState = std::weak_ptr<State>(state_), style] {
    if (std::shared_ptr<State> state = weakState.lock()) state->flush(style);
  };
  if (style == PostingStyle::whenIdle) state_->scheduler.scheduleWhenIdle(flush);
  else state_->scheduler.scheduleSoon(flush);
}

// With Coalescing::none() this removes nothing, since no notification matches then.
void NotificationQueue::dequeueNotificationsMatching(const Notification& notification, Coalescing coalescing) {
  std::lock_guard lock(state_->mutex);
  ignoreResult(state_->removeCoalescing(notification, coalescing), "whether any notification matched does not matter to the caller");
}

}  // namespace tessivane
