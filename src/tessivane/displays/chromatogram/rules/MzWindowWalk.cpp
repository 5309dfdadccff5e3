/*
 * Walks an m/z window along a map, with start_ as the one value that changes: step moves it and
 * committedWindow judges where it ended.
 */
#include "tessivane/displays/chromatogram/rules/MzWindowWalk.h"

#include <algorithm>

namespace tessivane {

namespace {

constexpr double widestStep = 0.5;
constexpr double stepOfEmptyWindow = 0.2;

}  // namespace

MzWindowWalk::MzWindowWalk(double windowStart, double windowEnd, double mzLow, double mzHigh, Direction direction)
    : mzLow_(mzLow), mzHigh_(mzHigh), direction_(direction) {
  const double width = windowEnd - windowStart;
  stepWidth_ = width == 0.0 ? stepOfEmptyWindow : std::min(widestStep, width);
  start_ = direction == Direction::lower ? windowStart - width : windowEnd;
}

std::optional<Interval> MzWindowWalk::step(int stride) {
  if (direction_ == Direction::lower) {
    // Room is tested before the move, so a step can still overshoot: from 400.3 with mzLow 400 and
    // step width 0.5, a stride of 1 returns a window at 399.8, which committedWindow then refuses.
    if (!(start_ > mzLow_)) return std::nullopt;
    start_ -= stride * stepWidth_;
  } else {
    if (!(start_ < mzHigh_ - stepWidth_)) return std::nullopt;
    start_ += stride * stepWidth_;
  }
  return Interval{start_, stepWidth_};
}

std::optional<Interval> MzWindowWalk::committedWindow() const {
  const bool inside = direction_ == Direction::lower ? start_ >= mzLow_ : start_ + stepWidth_ <= mzHigh_;
  if (!inside) return std::nullopt;
  return Interval{start_, stepWidth_};
}

}  // namespace tessivane
