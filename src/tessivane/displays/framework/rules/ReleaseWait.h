// ReleaseWait - a press that waits a short time for its release: released in time it is a click,
// otherwise it becomes a drag when the wait runs out (or at a later release, whichever comes first).
#pragma once

#include <optional>

namespace tessivane {

enum class PressOutcome { click, drag };

class ReleaseWait {
public:
  ReleaseWait(double pressTime, double waitSeconds);

  double deadline() const { return deadline_; }
  // The outcome once known: at the release, or at a timer that fires at or after the deadline.
  PressOutcome release(double time);
  std::optional<PressOutcome> timer(double time);

private:
  double deadline_;
  std::optional<PressOutcome> outcome_;
};

}  // namespace tessivane
