// GestureTiming - the time thresholds the panes' gestures share. Times are seconds on the gesture
// clock, which the caller injects (event timestamps in the application, chosen values in tests).
#pragma once

namespace tessivane {

// A press released within this time is a click; held longer it is a drag.
inline constexpr double clickOrDragSeconds = 0.3;
// After a press on a map with markers, how long a release is awaited to count as a marker click.
inline constexpr double markerClickWaitSeconds = 0.2;
// After a single click, how long a second press is awaited before the click acts on its own.
inline constexpr double secondClickWaitSeconds = 0.2;
// The period of the events that tell a resting wheel; a pan ends after a full quiet period.
inline constexpr double wheelRestPeriodSeconds = 0.25;

inline bool isClickDuration(double pressTime, double releaseTime) {
  return releaseTime - pressTime <= clickOrDragSeconds;
}

}  // namespace tessivane
