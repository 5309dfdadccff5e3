// Delayed tasks on the event loop's timers: they run on the GUI thread in the order of their
// delays, a delay beyond what a timer holds is kept at the longest one, and tasks still waiting
// when the scheduler goes are dropped.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QtTest/QTest>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "support/gui/GuiTestSupport.h"
#include "tessivane/ui/TimerDelayedTaskScheduler.h"

namespace tessivane {
namespace {

using ::testing::ElementsAre;
using namespace std::chrono_literals;

constexpr int failureDeadlineMs = 30'000;

TEST(TimerDelayedTaskScheduler, TasksRunInTheOrderOfTheirDelays) {
  TimerDelayedTaskScheduler scheduler;
  std::vector<std::string> ran;
  scheduler.scheduleAfter(40ms, [&] { ran.push_back("40 ms"); });
  scheduler.scheduleAfter(-5s, [&] { ran.push_back("negative"); });
  scheduler.scheduleAfter(1ns, [&] { ran.push_back("1 ns"); });
  scheduler.scheduleAfter(std::chrono::nanoseconds::max(), [&] { ran.push_back("never"); });
  ASSERT_TRUE(QTest::qWaitFor([&] { return ran.size() >= 3; }, failureDeadlineMs));
  EXPECT_THAT(ran, ElementsAre("negative", "1 ns", "40 ms"));
}

TEST(TimerDelayedTaskScheduler, TasksWaitingWhenTheSchedulerGoesAreDropped) {
  auto scheduler = std::make_unique<TimerDelayedTaskScheduler>();
  bool dropped = true;
  bool ran = false;
  scheduler->scheduleAfter(1ms, [&] { dropped = false; });
  scheduler.reset();
  TimerDelayedTaskScheduler other;
  other.scheduleAfter(5ms, [&] { ran = true; });
  ASSERT_TRUE(QTest::qWaitFor([&] { return ran; }, failureDeadlineMs));
  EXPECT_TRUE(dropped);
}

}  // namespace
}  // namespace tessivane
