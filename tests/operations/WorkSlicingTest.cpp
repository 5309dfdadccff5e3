// The slicing of an operation's items, with the variants of the operations that use it.
#include <gtest/gtest.h>

#include <vector>

#include "operations/WorkSlicing.h"

namespace tessivane {
namespace {

// Besides collecting the counts, this checks that the slices leave no gap and no overlap:
// expectedFirst starts at 0 and takes over each slice's end, so the first slice has to start at
// item 0. The sum of the counts is left to the expected values of the caller.
std::vector<std::size_t> sliceCounts(const std::vector<WorkSlice>& slices) {
  std::vector<std::size_t> counts;
  std::size_t expectedFirst = 0;
  for (const WorkSlice& slice : slices) {
    EXPECT_EQ(slice.first, expectedFirst) << "slices are consecutive";
    expectedFirst = slice.end();
    counts.push_back(slice.count);
  }
  return counts;
}

TEST(WorkSlicingTest, SlicesFollowTheMinimumSizeAndTheLimit) {
  struct Case {
    const char* what;
    std::size_t n, minimum, maximum;
    std::vector<std::size_t> counts;
  };
  // The expected counts follow from rounding up twice. For 33 items and a minimum of 10, 33 / 10
  // gives 4 slices, and 33 / 4 gives 9 items each, which leaves 6 for the last. For 3000 items,
  // 300 slices would be possible, but the limit of 8 makes them 375 long.
  const Case cases[] = {
      {"no items", 0, 10, 8, {}},
      {"10 spectra of a reconstruction: one slice", 10, 10, 8, {10}},
      {"3000 spectra on 8 threads: 8 slices of 375", 3000, 10, 8, std::vector<std::size_t>(8, 375)},
      {"33 spectra: the last slice is cut", 33, 10, 8, {9, 9, 9, 6}},
      {"24 spectra to add: one batch", 24, 25, unlimitedSlices, {24}},
      {"25 spectra to add: one batch", 25, 25, unlimitedSlices, {25}},
      {"26 spectra to add: two batches of 13", 26, 25, unlimitedSlices, {13, 13}},
      {"100 spectra to add: four batches of 25", 100, 25, unlimitedSlices, {25, 25, 25, 25}},
      {"101 spectra to add: five batches, the last of 17", 101, 25, unlimitedSlices, {21, 21, 21, 21, 17}},
      {"120 map rows on 8 threads", 120, 50, 8, {40, 40, 40}},
      {"a minimum and a maximum of 0 count as 1", 5, 0, 0, {5}},
  };
  for (const Case& c : cases) EXPECT_EQ(sliceCounts(workSlices(c.n, c.minimum, c.maximum)), c.counts) << c.what;
}

TEST(WorkSlicingTest, ItemsAreDealtInTurnByKeyKeepingEachSliceSize) {
  using Shares = std::vector<std::vector<std::size_t>>;
  struct Case {
    const char* what;
    std::vector<double> keys;
    std::vector<WorkSlice> cuts;
    Shares shares;
  };
  // The shares hold item indices, not keys. In the first case the indices by ascending key are 5,
  // 1, 3, 4, 2, 0, and dealing them to two slices in turn gives 5, 3, 2 and 1, 4, 0. With slice
  // sizes 3, 3 and 1, the third slice is full after item 2, so items 5 and 6 go to the first two.
  const Case cases[] = {
      {"by ascending key, in turn", {5, 1, 4, 2, 3, 0}, workSlices(6, 1, 2), {{5, 3, 2}, {1, 4, 0}}},
      {"ties in item order", {1, 1, 1, 1}, workSlices(4, 1, 2), {{0, 2}, {1, 3}}},
      {"a full slice is passed over", {0, 1, 2, 3, 4, 5, 6}, {{0, 3}, {3, 3}, {6, 1}}, {{0, 3, 5}, {1, 4, 6}, {2}}},
      {"one slice keeps every item by key", {2, 0, 1}, workSlices(3, 50, 8), {{1, 2, 0}}},
      {"no items", {}, workSlices(0, 50, 8), {}},
  };
  for (const Case& c : cases) EXPECT_EQ(dealtByKey(c.keys, c.cuts), c.shares) << c.what;
}

}  // namespace
}  // namespace tessivane
