// InOrderHandOff - items numbered 0 … count-1 are built by several threads and used in number order.
//
// Each builder takes the next number with take(), builds its result and hands it back with
// deliver(). Results are passed to the consumer strictly in number order, one at a time, on the
// thread of whichever builder completed the run of ready results; a consumer call never overlaps
// another. take() hands out a number only while fewer than `window` results lie between the next
// one to consume and it, and, when a weigher is given, while the results waiting for an earlier one
// weigh less than the weight budget (their bytes, for instance), so that the results waiting stay
// bounded; it waits for room otherwise. The item at the head of the order is always handed out and
// always held by a builder that is not waiting, so the hand-off cannot block itself.
//
// stop() ends the hand-off early (a builder failed, the work was cancelled): take() answers nothing
// from then on, and results not yet consumed are dropped.
//
// Thread-safe.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <utility>

namespace tessivane {

template <class Result>
class InOrderHandOff {
public:
  using Consumer = std::function<void(std::size_t item, Result&& result)>;
  using Weigher = std::function<std::size_t(const Result& result)>;

  InOrderHandOff(std::size_t count, std::size_t window, Consumer consumer, Weigher weigher = {},
                 std::size_t weightBudget = 0)
      : count_(count),
        window_(window < 1 ? 1 : window),
        consumer_(std::move(consumer)),
        weigher_(std::move(weigher)),
        weightBudget_(weightBudget) {}

  // The next item to build; none once every item is taken or the hand-off stopped.
  std::optional<std::size_t> take() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return stopped_ || nextToTake_ >= count_ || hasRoomForNext(); });
    if (stopped_ || nextToTake_ >= count_) return std::nullopt;
    return nextToTake_++;
  }

  // Hands over the result of a taken item, and consumes the results now due in order.
  void deliver(std::size_t item, Result result) {
    std::unique_lock lock(mutex_);
    if (stopped_) return;
    if (weigher_) readyWeight_ += weigher_(result);
    ready_.emplace(item, std::move(result));
    if (consuming_) return;  // the thread consuming takes it in turn
    consuming_ = true;
    while (!stopped_ && !ready_.empty() && ready_.begin()->first == nextToConsume_) {
      auto node = ready_.extract(ready_.begin());
      // A result weighs on the budget until the consumer is done with it: it is held till then.
      const std::size_t weight = weigher_ ? weigher_(node.mapped()) : 0;
      lock.unlock();
      consumer_(node.key(), std::move(node.mapped()));
      lock.lock();
      if (!stopped_) readyWeight_ -= weight;
      ++nextToConsume_;
      changed_.notify_all();
    }
    consuming_ = false;
  }

  void stop() {
    std::lock_guard lock(mutex_);
    stopped_ = true;
    ready_.clear();
    readyWeight_ = 0;
    changed_.notify_all();
  }

  bool isStopped() const {
    std::lock_guard lock(mutex_);
    return stopped_;
  }

  // Whether every item was consumed.
  bool isComplete() const {
    std::lock_guard lock(mutex_);
    return !stopped_ && nextToConsume_ == count_;
  }

private:
  bool hasRoomForNext() const {
    if (nextToTake_ == nextToConsume_) return true;  // the head: nothing can wait for it
    return nextToTake_ < nextToConsume_ + window_ && (!weigher_ || readyWeight_ < weightBudget_);
  }

  const std::size_t count_;
  const std::size_t window_;
  Consumer consumer_;
  Weigher weigher_;
  const std::size_t weightBudget_;
  std::size_t readyWeight_ = 0;  // of the results in ready_ and the one being consumed

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::map<std::size_t, Result> ready_;
  std::size_t nextToTake_ = 0;
  std::size_t nextToConsume_ = 0;
  bool consuming_ = false;
  bool stopped_ = false;
};

}  // namespace tessivane
