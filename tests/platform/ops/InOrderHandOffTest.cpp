// Items built by several threads reach the consumer in number order, with no more than the window
// built ahead, and a stop ends the taking.
#include "platform/ops/InOrderHandOff.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace tessivane {
namespace {

struct Outstanding {
  std::atomic<int> now{0};
  std::atomic<int> most{0};

  void add(int change) {
    const int value = now.fetch_add(change) + change;
    int seen = most.load();
    while (value > seen && !most.compare_exchange_weak(seen, value)) {
    }
  }
};

TEST(InOrderHandOff, ResultsOfManyBuildersAreConsumedInOrderWithinTheWindow) {
  constexpr std::size_t items = 400;
  constexpr std::size_t window = 3;
  Outstanding outstanding;
  std::vector<std::size_t> consumed;
  std::atomic<int> consumersAtOnce{0};
  bool overlapped = false;
  InOrderHandOff<std::size_t> handOff(items, window, [&](std::size_t item, std::size_t&& result) {
    if (consumersAtOnce.fetch_add(1) != 0) overlapped = true;
    EXPECT_EQ(result, item * 10);
    consumed.push_back(item);
    outstanding.add(-1);
    consumersAtOnce.fetch_sub(1);
  });
  std::vector<std::thread> builders;
  for (int builder = 0; builder < 6; ++builder) {
    builders.emplace_back([&, builder] {
      while (std::optional<std::size_t> item = handOff.take()) {
        outstanding.add(1);
        if ((*item + static_cast<std::size_t>(builder)) % 7 == 0) std::this_thread::yield();
        handOff.deliver(*item, *item * 10);
      }
    });
  }
  for (std::thread& builder : builders) builder.join();

  ASSERT_EQ(consumed.size(), items);
  EXPECT_TRUE(std::is_sorted(consumed.begin(), consumed.end()));
  EXPECT_EQ(consumed.back(), items - 1);
  EXPECT_FALSE(overlapped);
  EXPECT_LE(outstanding.most.load(), static_cast<int>(window));
  EXPECT_TRUE(handOff.isComplete());
}

// Results waiting for an earlier one hold builders back once they weigh the budget; the head is
// always handed out, so a budget smaller than one result still gets through.
TEST(InOrderHandOff, AWeightBudgetHoldsBuildersBackWhileHeavyResultsWait) {
  std::atomic<std::size_t> consumedCount{0};
  InOrderHandOff<std::size_t> handOff(
      4, 4, [&](std::size_t, std::size_t&&) { ++consumedCount; }, [](const std::size_t& weight) { return weight; }, 10);
  ASSERT_EQ(handOff.take(), 0u);
  ASSERT_EQ(handOff.take(), 1u);
  handOff.deliver(1, 10);  // waits for item 0 and fills the budget
  std::size_t consumedWhenTaken = 0;
  std::thread builder([&] {
    EXPECT_EQ(handOff.take(), 2u);
    consumedWhenTaken = consumedCount.load();
    handOff.deliver(2, 50);
    EXPECT_EQ(handOff.take(), 3u) << "the head is handed out whatever it weighs";
    handOff.deliver(3, 50);
  });
  handOff.deliver(0, 1);
  builder.join();
  EXPECT_EQ(consumedWhenTaken, 2u) << "item 2 was handed out only once the heavy result went on";
  EXPECT_EQ(handOff.take(), std::nullopt);
  EXPECT_TRUE(handOff.isComplete());
}

TEST(InOrderHandOff, AStopEndsTakingAndDropsWhatWasNotConsumed) {
  std::vector<std::size_t> consumed;
  InOrderHandOff<int> handOff(10, 4, [&](std::size_t item, int&&) { consumed.push_back(item); });
  const std::optional<std::size_t> first = handOff.take();
  const std::optional<std::size_t> second = handOff.take();
  ASSERT_EQ(first, 0u);
  ASSERT_EQ(second, 1u);
  handOff.deliver(1, 1);  // waits for item 0
  handOff.stop();
  handOff.deliver(0, 0);
  EXPECT_TRUE(consumed.empty());
  EXPECT_EQ(handOff.take(), std::nullopt);
  EXPECT_FALSE(handOff.isComplete());

  InOrderHandOff<int> none(0, 4, [](std::size_t, int&&) {});
  EXPECT_EQ(none.take(), std::nullopt);
  EXPECT_TRUE(none.isComplete());
}

}  // namespace
}  // namespace tessivane
