// Block result operations: the kept result as dependants and waiters read it.
#include "platform/ops/BlockResultOperation.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Gate.h"
#include "platform/ops/OperationQueue.h"

namespace tessivane {
namespace {

using testing::patience;

// Runs operations that keep the value their block returned, and reads it through result(). That is
// empty until the block has run, and stays empty when the block returns none or the operation is
// cancelled first. Readers therefore need an ordering guarantee: the collector gets it from
// dependencies, the second test by waiting for the whole queue.
TEST(BlockResultOperation, DependantsReadTheResultsOfTheirSlicesInQueuedOrder) {
  OperationQueue queue;
  std::vector<std::shared_ptr<BlockResultOperation<std::vector<int>>>> slices;
  for (int slice = 0; slice < 4; ++slice) {
    slices.push_back(std::make_shared<BlockResultOperation<std::vector<int>>>(
        [slice]() -> std::optional<std::vector<int>> { return std::vector<int>{slice * 10, slice * 10 + 1}; }));
  }
  EXPECT_FALSE(slices[0]->result().has_value()) << "no result before the block has run";
  std::vector<int> collected;
  auto collector = std::make_shared<BlockOperation>([&] {
    for (const auto& slice : slices) {
      std::vector<int> values = slice->result().value();
      collected.insert(collected.end(), values.begin(), values.end());
    }
  });
  // Set before anything is queued, since the collector goes in first and only its dependencies
  // keep it from running ahead of the slices.
  for (const auto& slice : slices) ASSERT_TRUE(collector->addDependency(slice));
  ASSERT_TRUE(queue.addOperation(collector));
  for (const auto& slice : slices) ASSERT_TRUE(queue.addOperation(slice));
  ASSERT_TRUE(collector->waitUntilFinished(patience));
  // The order comes from walking the vector, not from which slice finished first; slice 2
  // contributes 20 and 21.
  EXPECT_EQ(collected, (std::vector<int>{0, 1, 10, 11, 20, 21, 30, 31}));
}

TEST(BlockResultOperation, ResultStaysNoneWhenTheBlockAnswersNoneOrNeverRuns) {
  OperationQueue queue;
  auto answersNone = std::make_shared<BlockResultOperation<std::string>>([] { return std::optional<std::string>(); });
  bool cancelledBlockRan = false;
  auto cancelled = std::make_shared<BlockResultOperation<std::string>>([&] {
    cancelledBlockRan = true;
    return std::optional<std::string>("unexpected");
  });
  // Cancelled before it is queued, so its block must never run, yet it still has to finish or the
  // wait below would time out.
  cancelled->cancel();
  ASSERT_TRUE(queue.addOperation(answersNone));
  ASSERT_TRUE(queue.addOperation(cancelled));
  ASSERT_TRUE(queue.waitUntilAllOperationsAreFinished(patience));
  EXPECT_FALSE(answersNone->result().has_value());
  EXPECT_FALSE(cancelled->result().has_value());
  EXPECT_FALSE(cancelledBlockRan);
}

}  // namespace
}  // namespace tessivane
