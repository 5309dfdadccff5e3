// MzWindowWalk - a held Left or Right arrow in a map moves the m/z window of the linked extracted
// ion chromatogram. The walk starts one window width away from the shown window (Left: its start
// minus its width; Right: its end) and each step moves it by stride times the step width, the
// smaller of 0.5 and the window's width (0.2 for a window of no width); the new window is one step
// width wide. Steps stop at the map's m/z range, and a walk that ends beyond it commits nothing.
#pragma once

#include <optional>

#include "foundations/Interval.h"

namespace tessivane {

class MzWindowWalk {
public:
  enum class Direction { lower, higher };

  // The shown window from windowStart to windowEnd, within the map's m/z range mzLow to mzHigh.
  MzWindowWalk(double windowStart, double windowEnd, double mzLow, double mzHigh, Direction direction);

  // Moves by stride steps when the walk has room: the window the marker shows, none otherwise.
  std::optional<Interval> step(int stride);
  // The window the chromatogram is made for at the release; none beyond the map's range.
  std::optional<Interval> committedWindow() const;
  double stepWidth() const { return stepWidth_; }

private:
  double mzLow_;
  double mzHigh_;
  Direction direction_;
  double stepWidth_;
  double start_;
};

}  // namespace tessivane
