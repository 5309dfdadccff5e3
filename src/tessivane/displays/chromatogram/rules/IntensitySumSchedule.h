// IntensitySumSchedule - when a measurement in a map sums the intensities inside its rectangle.
// The sum can take long, so it starts only once the pointer has rested: the measurement checks
// first 1.0 s after the press and then every 0.5 s, and a check starts a sum when the last move
// lies more than 0.5 s back and no sum of the present rectangle runs or is shown.
//
// A move makes the sum that runs or is shown stale: a running one is cancelled, and its result,
// should it still arrive, is refused by its number, so one pane never shows a sum of a rectangle it
// no longer shows. Two sums never run at once: a cancelled sum counts as running until it has
// ended, and a sum due meanwhile starts the moment it has (the wait keeps the main thread free).
// After the release nothing is accepted and nothing starts. Times are seconds on the gesture clock.
#pragma once

#include <cstdint>
#include <optional>

#include "foundations/MapGeometry.h"

namespace tessivane {

class IntensitySumSchedule {
public:
  static constexpr double firstCheckSeconds = 1.0;
  static constexpr double checkPeriodSeconds = 0.5;
  static constexpr double restSeconds = 0.5;

  using SumNumber = std::uint64_t;

  explicit IntensitySumSchedule(double pressTime);

  // The pointer moved at `now`, spanning `rect` (data coordinates). Answers the sum to cancel: the
  // one that runs and was not cancelled before.
  std::optional<SumNumber> moved(double now, const MapRect& rect);

  // The periodic check at `now` (at nextCheckTime() or later): the number of the sum to start now,
  // over rect(). canSum false (nothing to sum, such as a pane without a map) starts nothing. A
  // sum never has to be cancelled here: the move that made it stale did that. While a cancelled sum
  // has not ended, the sum due waits for it (see finished).
  std::optional<SumNumber> check(double now, bool canSum);
  double nextCheckTime() const { return nextCheck_; }

  // Whether the result of sum `number` is the one to show.
  bool accepts(SumNumber number) const;
  // Sum `number` ended, shown, refused or cancelled. Answers the sum to start now: the one a check
  // found due while this one was still running.
  std::optional<SumNumber> finished(SumNumber number);
  // The button was released: answers the sum to cancel, if one runs and was not cancelled before.
  std::optional<SumNumber> released();

  const MapRect& rect() const { return rect_; }

private:
  struct Sum {
    SumNumber number = 0;
    MapRect rect;
    bool running = true;
    bool stale = false;
  };

  // The running sum that no one cancelled yet.
  std::optional<SumNumber> cancellableNumber() const;
  std::optional<SumNumber> start();

  double lastMove_;
  double nextCheck_;
  MapRect rect_{};
  std::optional<Sum> current_;
  SumNumber lastNumber_ = 0;
  // A check found a sum due while the cancelled one still ran.
  bool startWhenEnded_ = false;
  bool released_ = false;
};

}  // namespace tessivane
