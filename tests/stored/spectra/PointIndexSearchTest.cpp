// Tests of the closest-point and m/z-range index searches over point data that centroiding uses.
#include <gtest/gtest.h>

#include <vector>

#include "numerics/Search.h"

namespace tessivane {
namespace {

const std::vector<XYPoint> fourPointList{{100.0, 1.0}, {100.1, 2.0}, {100.2, 3.0}, {100.4, 4.0}};

// At 100.05 the points 0 and 1 are equally far and index 0 wins. Between 100.2 and 100.4 the
// middle is 100.3, so 100.31 already belongs to index 3.
TEST(PointIndexSearch, ClosestPointPrefersTheLowerIndexOnATie) {
  struct Case {
    const char* what;
    double x;
    std::size_t expected;
  };
  const Case cases[] = {
      {"below every point", 99.0, 0}, {"halfway is a tie", 100.05, 0}, {"nearer the right one", 100.07, 1},
      {"on a point", 100.2, 2},       {"beyond the last", 120.0, 3},   {"in a wide gap", 100.31, 3},
  };
  for (const Case& c : cases) EXPECT_EQ(indexOfClosestPointToXOfData(fourPointList, c.x), c.expected) << c.what;
  EXPECT_EQ(indexOfClosestPointToXOfData(std::vector<XYPoint>{}, 100.0), notFound);
}

TEST(PointIndexSearch, RangeStartsAtTheLastPointAtOrBelowItsStartWhateverTheHint) {
  struct Case {
    const char* what;
    Interval range;
    IndexRange expected;
  };
  // The expected length is the index of the last point at or below the range's end minus the start
  // index, and at least 1. The range 100.05 to 100.25 runs from index 0 to index 2 and gives {0,
  // 2}; 100.11 to 100.13 stays at index 1 and gives {1, 1}.
  const Case cases[] = {
      {"covering the middle points", {100.05, 0.2}, {0, 2}},    {"narrower than a spacing", {100.11, 0.02}, {1, 1}},
      {"starting on a point", {100.1, 0.35}, {1, 2}},           {"starting at the last point", {100.4, 1.0}, {3, 1}},
      {"starting beyond the last point", {101.0, 1.0}, {3, 1}}, {"starting below every point", {90.0, 10.15}, {0, 1}},
  };
  // The hint 99 lies past the end of the list and must not change the answer either.
  for (const Case& c : cases)
    for (std::size_t hint : {std::size_t{0}, std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{99}})
      EXPECT_EQ(indexRangeForXRangeOfDataIndexHint(fourPointList, c.range, hint), c.expected)
          << c.what << ", hint " << hint;
  // With no points there is no start index, so both fields are notFound.
  EXPECT_EQ(indexRangeForXRangeOfDataIndexHint(std::vector<XYPoint>{}, {100.0, 1.0}, 0),
            (IndexRange{notFound, notFound}));
}

}  // namespace
}  // namespace tessivane
