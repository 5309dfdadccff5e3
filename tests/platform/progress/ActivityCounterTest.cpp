// ActivityCounter: matched begin/end from many threads, reasons, and unmatched ends.
#include "platform/progress/ActivityCounter.h"

#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace tessivane {
namespace {

// Ends are matched by reason, not by order: the count goes 3, 2, 1, 0 although the end without a
// reason comes between the other two.
TEST(ActivityCounter, CountsActivitiesWithTheirReasons) {
  ActivityCounter counter;
  EXPECT_TRUE(counter.isIdle());
  counter.begin("Generating a chromatogram");
  counter.begin("Generating a chromatogram");
  counter.begin();
  EXPECT_EQ(counter.count(), 3);
  // The activity begun without a reason counts towards the 3 but adds no entry here, and equal
  // reasons are listed once per begin.
  EXPECT_EQ(counter.activeReasons(), (std::vector<std::string>{"Generating a chromatogram", "Generating a chromatogram"}));
  counter.end("Generating a chromatogram");
  counter.end();
  counter.end("Generating a chromatogram");
  EXPECT_TRUE(counter.isIdle());
  EXPECT_TRUE(counter.activeReasons().empty());

  ::testing::internal::CaptureStderr();
  counter.end("Spectrum generation finished");  // unmatched: ignored
  // An unmatched end is reported on stderr and leaves the count at 0 rather than taking it to -1.
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("had not begun"), std::string::npos);
  EXPECT_EQ(counter.count(), 0);
}

TEST(ActivityCounter, BalancedFromManyThreads) {
  ActivityCounter counter;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&counter] {
      for (int i = 0; i < 500; ++i) {
        counter.begin("script");
        counter.end("script");
      }
    });
  }
  // Joined before the count is read, so all 2,000 begin/end pairs are done.
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(counter.count(), 0);
}

}  // namespace
}  // namespace tessivane
