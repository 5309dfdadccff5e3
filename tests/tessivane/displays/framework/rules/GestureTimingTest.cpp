// Tests of the gestures' timing on an injected clock: the click count, click or drag, the wait for a
// release, the resting wheel and held keys.
#include <gtest/gtest.h>

#include <optional>

#include "tessivane/displays/framework/rules/ClickCounter.h"
#include "tessivane/displays/framework/rules/GestureTiming.h"
#include "tessivane/displays/framework/rules/HoldToStep.h"
#include "tessivane/displays/framework/rules/ReleaseWait.h"
#include "tessivane/displays/framework/rules/WheelRestDetector.h"

namespace tessivane::testing {
namespace {

// Feeds the gesture rules times given as plain numbers, so nothing sleeps or reads a real clock.
// The counter, the release wait, the wheel detector and the held key keep state between calls, so
// the events of one sequence must stay in order, while the click duration is a plain function of
// two times.
TEST(GestureTiming, PressesCountOnWhileCloseInTimeAndPlace) {
  ClickCounter counter(0.4, 4.0);
  struct Press {
    const char* what;
    double time;
    Point location;
    int count;
  };
  // Each press is measured against the one just before it, even one that restarted the count. "Too
  // far" lies 8 from its predecessor and falls back to 1; "near again" is then 0.2 s and about 3.6
  // away from that press, inside 0.4 and 4.0, and counts 2.
  const Press presses[] = {
      {"first", 0.0, {10, 10}, 1},           {"soon and near", 0.3, {12, 11}, 2}, {"third click", 0.6, {12, 11}, 3},
      {"too late", 1.2, {12, 11}, 1},        {"too far", 1.3, {20, 11}, 1},       {"near again", 1.5, {22, 14}, 2},
      {"clock went back", 1.0, {22, 14}, 1},
  };
  for (const Press& press : presses) {
    EXPECT_EQ(counter.press(press.time, press.location), press.count) << press.what;
  }
}

TEST(GestureTiming, AReleaseWithinAThirdOfASecondIsAClick) {
  EXPECT_TRUE(isClickDuration(0.0, 0.3));
  EXPECT_FALSE(isClickDuration(0.0, 0.31));
}

TEST(GestureTiming, APressWaitsForItsReleaseUntilTheDeadline) {
  struct Case {
    const char* what;
    std::optional<double> timerAt;
    double releaseAt;
    PressOutcome outcome;
  };
  // The press is at 1.0 and the deadline at 1.2. On the deadline itself the order decides: a
  // release alone is still a click, but once the timer has fired there the press is a drag and the
  // release keeps that outcome.
  const Case cases[] = {
      {"released in time", std::nullopt, 1.15, PressOutcome::click},
      {"released on the deadline", std::nullopt, 1.2, PressOutcome::click},
      {"released late", std::nullopt, 1.25, PressOutcome::drag},
      {"early timer changes nothing", 1.1, 1.15, PressOutcome::click},
      {"timer at the deadline makes a drag", 1.2, 1.2, PressOutcome::drag},
  };
  for (const Case& c : cases) {
    ReleaseWait wait(1.0, markerClickWaitSeconds);
    if (c.timerAt) {
      const std::optional<PressOutcome> atTimer = wait.timer(*c.timerAt);
      EXPECT_EQ(atTimer.has_value(), *c.timerAt >= wait.deadline()) << c.what;
    }
    EXPECT_EQ(wait.release(c.releaseAt), c.outcome) << c.what;
  }
}

TEST(GestureTiming, TheWheelRestsAfterAFullQuietPeriod) {
  WheelRestDetector quiet(0.0);
  EXPECT_EQ(quiet.nextTickTime(), 0.25);
  // A new detector counts as just moved, so the first tick only opens the quiet period and the
  // second one ends it.
  EXPECT_FALSE(quiet.tick());
  EXPECT_TRUE(quiet.tick());

  WheelRestDetector moving(0.0);
  moving.wheel();  // at 0.1
  EXPECT_FALSE(moving.tick());
  moving.wheel();  // at 0.3
  EXPECT_FALSE(moving.tick());
  // Ticks come at 0.25, 0.5 and 0.75. The wheel turned before each of the first two, so only the
  // period from 0.5 to 0.75 is quiet.
  EXPECT_EQ(moving.nextTickTime(), 0.75);
  EXPECT_TRUE(moving.tick());  // 0.45 s after the last wheel event
}

TEST(GestureTiming, AHeldKeyStepsAfterTheDelayWithADoublingStride) {
  HoldToStep hold(0.0);
  struct Event {
    double time;
    int stride;
  };
  // The event that enters stepping does not start the 0.025 s limit, so 0.71 steps at once and
  // 0.72 does not. Later events 1.1 s apart double the stride from 1 to 8, where it stays.
  const Event events[] = {
      {0.5, 0},              // still in the delay
      {0.66, 0},             // not yet more than the delay
      {0.7, 0},              // enters stepping without a step of its own
      {0.71, 1}, {0.72, 0},  // at most one step per 0.025 s
      {0.75, 1}, {1.8, 2},  {2.9, 4}, {4.0, 8}, {5.1, 8},
  };
  for (const Event& event : events) {
    EXPECT_EQ(hold.keyEvent(event.time), event.stride) << "at " << event.time;
  }
}

TEST(GestureTiming, AShortOrUnrepeatedHoldMakesNoStep) {
  HoldToStep shortPress(0.0);
  EXPECT_EQ(shortPress.keyEvent(0.3), 0);
  EXPECT_FALSE(shortPress.isStepping());
  // However late it comes, the first event past the delay only enters stepping; a step needs
  // another event after it.
  HoldToStep releasedLate(0.0);
  EXPECT_EQ(releasedLate.keyEvent(0.9), 0);
}

}  // namespace
}  // namespace tessivane::testing
