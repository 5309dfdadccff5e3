// The sums of a summed spectrum's batches: one batch's accumulator at grid indexes, reused from
// batch to batch, and the batches added in batch order whatever order they end in.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <thread>
#include <vector>

#include "operations/BatchSumsInOrder.h"
#include "operations/GridIndexAccumulator.h"

namespace tessivane {
namespace {

// Checks the two stages of summing batches: one batch is gathered by grid index and taken out as
// ascending indexes with their sums, then the batches are added to totals in batch order.
// Floating-point addition depends on order, so the values are chosen to make a changed order
// visible and the totals are compared bit by bit with a plain sequential sum. Taking the sums
// empties the accumulator for the next batch.
TEST(GridIndexAccumulator, AnswersTheIndexesAddedToInOrderAndIsEmptyAfterwards) {
  GridIndexAccumulator accumulator(130);
  // Indexes at both ends of the bit words; index 64 twice, its intensities in the order added.
  accumulator.add(129, 1.0);
  // Doubles near 1e16 are 2 apart, so adding 1.0 twice rounds back to 1e16 each time, while adding
  // 2.0 at once would give 1e16 + 2. The expected sum therefore holds only if the additions are
  // not regrouped.
  accumulator.add(64, 1.0e16);
  accumulator.add(0, 2.5);
  accumulator.add(64, 1.0);
  accumulator.add(63, 0.0);
  accumulator.add(64, 1.0);
  const GridIndexSums first = accumulator.take();
  EXPECT_EQ(first.indexes, (std::vector<std::uint32_t>{0, 63, 64, 129}));
  EXPECT_EQ(first.sums, (std::vector<double>{2.5, 0.0, (1.0e16 + 1.0) + 1.0, 1.0})) << "an index touched with 0 counts";

  const GridIndexSums empty = accumulator.take();
  EXPECT_TRUE(empty.indexes.empty());
  accumulator.add(64, 3.0);
  const GridIndexSums reused = accumulator.take();
  EXPECT_EQ(reused.indexes, (std::vector<std::uint32_t>{64}));
  EXPECT_EQ(reused.sums, (std::vector<double>{3.0})) << "nothing is left of the earlier batch";
}

// Batch b holds, at index i, a value whose addition order shows in the bits of the total.
GridIndexSums batchOf(std::size_t batch, std::size_t length) {
  GridIndexSums sums;
  // The batches cover different indexes: batch 0 has all of them, batch 1 has 1, 3, 5 and batch 2
  // has 0, 3, 6.
  for (std::size_t i = batch % 2; i < length; i += 1 + batch % 3) {
    sums.indexes.push_back(static_cast<std::uint32_t>(i));
    sums.sums.push_back(batch == 0 ? 1.0e16 : 1.0 + static_cast<double>(batch) * 0.1 + static_cast<double>(i) * 1.0e-3);
  }
  return sums;
}

// The reference: the same batches added one after another on one thread.
std::vector<double> addedInOrder(std::size_t batches, std::size_t length) {
  std::vector<double> totals(length, 0.0);
  for (std::size_t batch = 0; batch < batches; ++batch) {
    const GridIndexSums sums = batchOf(batch, length);
    for (std::size_t k = 0; k < sums.indexes.size(); ++k) totals[sums.indexes[k]] += sums.sums[k];
  }
  return totals;
}

TEST(BatchSumsInOrder, AddsTheBatchesInBatchOrderWhateverOrderTheyEndIn) {
  constexpr std::size_t batches = 7;
  constexpr std::size_t length = 50;
  const std::vector<double> expected = addedInOrder(batches, length);
  struct Case {
    const char* what;
    std::vector<std::size_t> completion;
  };
  const Case cases[] = {
      {"in order", {0, 1, 2, 3, 4, 5, 6}},
      {"reversed", {6, 5, 4, 3, 2, 1, 0}},
      {"the first last", {3, 1, 6, 2, 5, 4, 0}},
      {"a batch completed twice counts once", {1, 1, 0, 0, 2, 3, 4, 5, 6}},
  };
  for (const Case& c : cases) {
    BatchSumsInOrder inOrder(length, batches);
    for (std::size_t k = 0; k < c.completion.size(); ++k) {
      // Checked before every completion, the last included. It also holds for the case with
      // repeats, because batch 6 is still outstanding until the end.
      EXPECT_FALSE(inOrder.isComplete()) << c.what << " after " << k;
      inOrder.complete(c.completion[k], batchOf(c.completion[k], length));
    }
    EXPECT_TRUE(inOrder.isComplete()) << c.what;
    const std::vector<double> totals = inOrder.takeTotals();
    ASSERT_EQ(totals.size(), expected.size()) << c.what;
    // Comparing bit patterns also tells 0.0 from -0.0, which compare equal as doubles.
    for (std::size_t i = 0; i < length; ++i)
      EXPECT_EQ(std::bit_cast<std::uint64_t>(totals[i]), std::bit_cast<std::uint64_t>(expected[i])) << c.what << " at " << i;
  }
}

TEST(BatchSumsInOrder, BatchesEndingOnSeveralThreadsGiveTheSameBits) {
  constexpr std::size_t batches = 64;
  constexpr std::size_t length = 2000;
  const std::vector<double> expected = addedInOrder(batches, length);
  BatchSumsInOrder inOrder(length, batches);
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      // Thread t takes every fourth batch downwards: thread 0 has 63, 59 and so on to 3, thread 3
      // has 60 down to 0. Each batch is completed once. Below 4 the index is set to 'batches' to
      // end the loop, as the unsigned subtraction would wrap around.
      for (std::size_t batch = batches - 1 - t; batch < batches; batch = batch >= 4 ? batch - 4 : batches)
        inOrder.complete(batch, batchOf(batch, length));
    });
  for (std::thread& thread : threads) thread.join();
  ASSERT_TRUE(inOrder.isComplete());
  const std::vector<double> totals = inOrder.takeTotals();
  // The comparison runs over the length of the totals and reads as many expected values, so the
  // totals must not be longer than 'length'.
  EXPECT_TRUE(std::equal(totals.begin(), totals.end(), expected.begin(),
                         [](double a, double b) { return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b); }));
}

}  // namespace
}  // namespace tessivane
