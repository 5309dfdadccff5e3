// SliceWorkerShares: the process's workers shared out among the slices still running.
#include <gtest/gtest.h>

#include <cstddef>

#include "foundations/SliceWorkerShares.h"
#include "support/foundations/TestProcessDelegate.h"

namespace tessivane {
namespace {

using testing::TestProcessDelegate;

// Runs one SliceWorkerShares through a table of starts and ended slices, with a process limit of
// eight. The share is the processors divided by the slices still running, rounded down and at
// least one: 8 processors and 3 slices give 2, and 4 after one has ended. With no slice running it
// is the process's full count, also when more ends than slices were told.
TEST(SliceWorkerShares, EachRunningSliceGetsItsShareWhichGrowsAsSlicesEnd) {
  TestProcessDelegate delegate;
  delegate.setMaximumNumberOfThreads(8);
  SliceWorkerShares shares;
  EXPECT_EQ(shares.share(delegate.services()), 8u) << "no slice runs: every worker";
  struct Case {
    std::size_t processors;
    std::size_t slices;
    std::size_t ended;
    std::size_t share;
  };
  for (const Case& c : {Case{8, 8, 0, 1}, Case{8, 8, 4, 2}, Case{8, 8, 7, 8}, Case{8, 3, 0, 2}, Case{8, 3, 1, 4},
                        Case{4, 16, 0, 1}, Case{0, 2, 0, 1}, Case{6, 2, 2, 8}, Case{6, 2, 5, 8}}) {
    // The same object serves all cases, so start must forget the slices ended before it.
    shares.start(c.processors, c.slices);
    for (std::size_t i = 0; i < c.ended; ++i) shares.sliceEnded();
    EXPECT_EQ(shares.share(delegate.services()), c.share)
        << c.processors << " processors, " << c.slices << " slices, " << c.ended << " ended";
  }
}

}  // namespace
}  // namespace tessivane
