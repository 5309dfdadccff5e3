// WorkerThreads: a pool that lives until the process exits ends its idle threads when asked, and
// still runs what is submitted afterwards.
#include "platform/ops/WorkerThreads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "Gate.h"

namespace tessivane {
namespace {

using testing::Gate;

TEST(WorkerThreads, EndingIdleThreadsJoinsThemAndLaterJobsStillRun) {
  WorkerThreads pool(4, std::chrono::hours(1));
  Gate allStarted;
  Gate mayEnd;
  std::atomic<int> started = 0;
  for (int i = 0; i < 4; ++i)
    pool.submit([&] {
      if (++started == 4) allStarted.open();
      EXPECT_TRUE(mayEnd.pass());
    });
  ASSERT_TRUE(allStarted.pass());
  mayEnd.open();
  Gate lastJobRan;
  pool.submit([&] { lastJobRan.open(); });
  ASSERT_TRUE(lastJobRan.pass());

  pool.endIdleThreads();
  // Threads that still finish a job end once it is done; none stays idle for the hour.
  for (auto waited = std::chrono::milliseconds(0); pool.threadCount() != 0 && waited < testing::patience;
       waited += std::chrono::milliseconds(10))
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(pool.threadCount(), 0u);

  Gate submittedLater;
  pool.submit([&] { submittedLater.open(); });
  EXPECT_TRUE(submittedLater.pass());
}

}  // namespace
}  // namespace tessivane
