// The grid index set of the exclusions: ranges added in any order, overlapping, touching, reversed
// or at the ends of the index range, and the indices it then holds.
#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "operations/precursors/GridIndexSet.h"

namespace tessivane {
namespace {

TEST(GridIndexSetTest, HoldsExactlyTheIndicesOfItsRanges) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> ranges;
    std::vector<std::uint64_t> inside;
    std::vector<std::uint64_t> outside;
  };
  const Case cases[] = {
      {"empty", {}, {}, {0, 5, UINT64_MAX}},
      {"one index", {{7, 7}}, {7}, {6, 8}},
      {"apart", {{10, 20}, {30, 40}}, {10, 15, 20, 30, 40}, {9, 21, 29, 41}},
      {"out of order", {{30, 40}, {10, 20}}, {10, 20, 30, 40}, {25}},
      {"overlapping", {{10, 20}, {15, 30}, {5, 12}}, {5, 12, 20, 30}, {4, 31}},
      {"touching", {{10, 20}, {21, 25}}, {20, 21, 25}, {9, 26}},
      {"spanning several", {{10, 12}, {20, 22}, {30, 32}, {11, 31}}, {10, 16, 25, 32}, {9, 33}},
      {"reversed", {{20, 10}}, {10, 20}, {9, 21}},
      {"at the ends", {{0, 2}, {UINT64_MAX - 1, UINT64_MAX}}, {0, 2, UINT64_MAX - 1, UINT64_MAX}, {3, UINT64_MAX - 2}},
  };
  for (const Case& c : cases) {
    GridIndexSet set;
    for (const auto& [first, last] : c.ranges) set.add(first, last);
    EXPECT_EQ(set.empty(), c.ranges.empty()) << c.name;
    for (std::uint64_t index : c.inside) EXPECT_TRUE(set.contains(index)) << c.name << ": " << index;
    for (std::uint64_t index : c.outside) EXPECT_FALSE(set.contains(index)) << c.name << ": " << index;
  }
}

}  // namespace
}  // namespace tessivane
