/*
 * Tracks at most one sum, which can be running, stale or both, and tells the owner by number which
 * sum to start or cancel. The owner must report the end of each started sum through finished(),
 * cancelled ones too, because a running sum holds back the next.
 */
#include "tessivane/displays/chromatogram/rules/IntensitySumSchedule.h"

namespace tessivane {

IntensitySumSchedule::IntensitySumSchedule(double pressTime)
    : lastMove_(pressTime), nextCheck_(pressTime + firstCheckSeconds) {}

std::optional<IntensitySumSchedule::SumNumber> IntensitySumSchedule::cancellableNumber() const {
  if (current_ && current_->running && !current_->stale) return current_->number;
  return std::nullopt;
}

std::optional<IntensitySumSchedule::SumNumber> IntensitySumSchedule::moved(double now, const MapRect& rect) {
  lastMove_ = now;
  rect_ = rect;
  startWhenEnded_ = false;
  if (!current_) return std::nullopt;
  // The number must be read before the sum is marked stale, since cancellableNumber() passes over
  // stale sums.
  const std::optional<SumNumber> cancelled = cancellableNumber();
  current_->stale = true;
  return cancelled;
}

// A late check does not make up for missed ones: after a press at 0, a check at 2.2 sets the next
// to 2.5.
std::optional<IntensitySumSchedule::SumNumber> IntensitySumSchedule::check(double now, bool canSum) {
  while (nextCheck_ <= now) nextCheck_ += checkPeriodSeconds;
  if (released_ || !canSum || now - lastMove_ <= restSeconds) return std::nullopt;
  // A sum of this same rectangle that is not stale still runs or is shown, so it is not repeated.
  if (current_ && !current_->stale && current_->rect == rect_) return std::nullopt;
  if (current_ && current_->running) {
    startWhenEnded_ = true;
    return std::nullopt;
  }
  return start();
}

std::optional<IntensitySumSchedule::SumNumber> IntensitySumSchedule::start() {
  startWhenEnded_ = false;
  current_ = Sum{.number = ++lastNumber_, .rect = rect_};
  return current_->number;
}

bool IntensitySumSchedule::accepts(SumNumber number) const {
  return !released_ && current_ && current_->number == number && !current_->stale;
}

std::optional<IntensitySumSchedule::SumNumber> IntensitySumSchedule::finished(SumNumber number) {
  // The end of a sum that is no longer the current one changes nothing.
  if (!current_ || current_->number != number) return std::nullopt;
  current_->running = false;
  if (!startWhenEnded_ || released_) return std::nullopt;
  return start();
}

std::optional<IntensitySumSchedule::SumNumber> IntensitySumSchedule::released() {
  released_ = true;
  startWhenEnded_ = false;
  const std::optional<SumNumber> cancelled = cancellableNumber();
  if (current_) current_->stale = true;
  return cancelled;
}

}  // namespace tessivane
