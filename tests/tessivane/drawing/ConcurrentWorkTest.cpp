// Tests of pieces of work run on several threads at once: each piece once, pieces that run pieces
// of their own, and a piece that throws.
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <vector>

#include "tessivane/drawing/ConcurrentWork.h"

namespace tessivane {
namespace {

TEST(ConcurrentWork, RunsEveryPieceOnceAlsoWithinAPiece) {
  for (std::size_t count : {0u, 1u, 2u, 7u, 200u}) {
    std::vector<std::atomic<int>> runs(count * 3);
    runConcurrently(count, [&](std::size_t outer) {
      runConcurrently(3, [&](std::size_t inner) { runs[outer * 3 + inner].fetch_add(1); });
    });
    for (std::size_t i = 0; i < runs.size(); ++i) EXPECT_EQ(runs[i].load(), 1) << count << " pieces, piece " << i;
  }
}

TEST(ConcurrentWork, APieceThatThrowsReachesTheCaller) {
  std::atomic<int> runs{0};
  EXPECT_THROW(runConcurrently(50,
                               [&](std::size_t index) {
                                 runs.fetch_add(1);
                                 if (index == 10) throw std::runtime_error("piece 10");
                               }),
               std::runtime_error);
  EXPECT_GE(runs.load(), 11);
  // The pool is free for the next work.
  std::atomic<int> after{0};
  runConcurrently(20, [&](std::size_t) { after.fetch_add(1); });
  EXPECT_EQ(after.load(), 20);
}

}  // namespace
}  // namespace tessivane
