#include "tessivane/displays/chromatogram/rules/IntensitySumSchedule.h"

namespace tessivane {

IntensitySumSchedule::IntensitySumSchedule(double pressTime)
    : lastMove_(pressTime), nextCheck_(pressTime + firstCheckSeconds) {}

std::optional<IntensitySumSchedule::SumNumber> IntensitySumSchedule::runningNumber() const {
  if (current_ && current_->running) return current_->number;
  return std::nullopt;
}

std::optional<IntensitySumSchedule::SumNumber> IntensitySumSchedule::moved(double now, const MapRect& rect) {
  lastMove_ = now;
  rect_ = rect;
  if (!current_) return std::nullopt;
  const std::optional<SumNumber> running = runningNumber();
  current_->stale = true;
  current_->running = false;
  return running;
}

std::optional<IntensitySumSchedule::SumNumber> IntensitySumSchedule::check(double now, bool canSum) {
  while (nextCheck_ <= now) nextCheck_ += checkPeriodSeconds;
  if (released_ || !canSum || now - lastMove_ <= restSeconds) return std::nullopt;
  if (current_ && !current_->stale && current_->rect == rect_) return std::nullopt;
  current_ = Sum{.number = ++lastNumber_, .rect = rect_};
  return current_->number;
}

bool IntensitySumSchedule::accepts(SumNumber number) const {
  return !released_ && current_ && current_->number == number && !current_->stale;
}

void IntensitySumSchedule::finished(SumNumber number) {
  if (current_ && current_->number == number) current_->running = false;
}

std::optional<IntensitySumSchedule::SumNumber> IntensitySumSchedule::released() {
  released_ = true;
  return runningNumber();
}

}  // namespace tessivane
