// ProcessWorkers: the workers a thread may share its work out to.
#include <gtest/gtest.h>

#include <cstddef>
#include <thread>

#include "foundations/ProcessWorkers.h"
#include "support/foundations/TestProcessDelegate.h"

namespace tessivane {
namespace {

using testing::TestProcessDelegate;

// Reads one limit of eight workers through processWorkerCount while shares are built and destroyed
// in nested scopes. A share counts for the thread that builds it and ends with its scope, so the
// inner block must close before the outer limit of two shows again.
TEST(ProcessWorkers, AShareLimitsTheCountOfItsOwnThreadUntilItEnds) {
  TestProcessDelegate delegate;
  delegate.setMaximumNumberOfThreads(8);
  EXPECT_EQ(processWorkerCount(delegate.services()), 8u);
  {
    const ProcessWorkerShare share(2);
    EXPECT_EQ(processWorkerCount(delegate.services()), 2u);
    std::size_t elsewhere = 0;
    std::thread([&] { elsewhere = processWorkerCount(delegate.services()); }).join();
    EXPECT_EQ(elsewhere, 8u) << "another thread keeps every worker";
    {
      // The newest share decides: 16 replaces the outer 2 instead of being narrowed by it, then
      // min(16, 8) gives 8.
      const ProcessWorkerShare wider(16);
      EXPECT_EQ(processWorkerCount(delegate.services()), 8u) << "never more than the process has";
      const ProcessWorkerShare none(0);
      EXPECT_EQ(processWorkerCount(delegate.services()), 1u) << "the thread itself at least";
    }
    EXPECT_EQ(processWorkerCount(delegate.services()), 2u);
  }
  EXPECT_EQ(processWorkerCount(delegate.services()), 8u);
}

}  // namespace
}  // namespace tessivane
