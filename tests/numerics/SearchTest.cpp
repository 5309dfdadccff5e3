// Tests of maxima, bisection searches and interval index ranges.
#include <gtest/gtest.h>

#include <cmath>
#include <compare>
#include <string>

#include "numerics/Search.h"

namespace tessivane {
namespace {

// Checks searches over sorted data and for the greatest value, each limited to an index range
// given as location and length. Ranges that reach past the data are clipped, not refused. The
// bisection cases run over plain values and over the x of points and must give the same index; a
// third form takes a comparison function. The interval search returns an index range instead of a
// single index.
TEST(Bisection, AnswersTheLastIndexNotAboveTheValue) {
  const std::vector<double> values{1, 2, 3, 4};
  struct Case {
    const char* what;
    double value;
    IndexRange range;
    std::size_t expected;
  };
  // The location is returned without being compared, so it is also the answer when all values are
  // too large, as in {2, 2}, or the range is empty, as in {1, 0}. A location of 7 is brought back
  // to the last index, 3.
  const Case cases[] = {
      {"between", 2.5, {0, 4}, 1},
      {"below the first", 0, {0, 4}, 0},
      {"above the last", 9, {0, 4}, 3},
      {"location past the data", 2, {7, 1}, 3},
      {"range clipped", 9, {1, 100}, 3},
      {"location never compared", 0, {2, 2}, 2},
      {"empty range", 9, {1, 0}, 1},
      {"huge length", 3, {0, notFound}, 2},
  };
  for (const Case& c : cases) EXPECT_EQ(bisectioningFloatData(values, c.value, c.range), c.expected) << c.what;
  // With no data there is nothing to clip to, and the location comes back unchanged.
  EXPECT_EQ(bisectioningFloatData({}, 1.0, {5, 2}), 5u);

  const std::vector<XYPoint> points{{1, 0}, {2, 0}, {3, 0}, {4, 0}};
  for (const Case& c : cases) EXPECT_EQ(bisectioningNSPointData(points, c.value, c.range), c.expected) << c.what;

  const std::vector<std::string> names{"a", "c", "e"};
  auto compare = [](const std::string& a, const std::string& b) { return a.compare(b); };
  EXPECT_EQ(bisectioningSortedArray<std::string>(names, compare, std::string("d"), {0, 3}), 1u);
}

TEST(Maximum, FirstGreatestInTheClippedRange) {
  const std::vector<double> values{1, 5, 5, 2};
  EXPECT_EQ(maxIndexOfCGFloatArray(values), 1u);
  EXPECT_EQ(maxIndexOfCGFloatArray(values, {2, 100}), 2u);
  // A range of length 0 inside the data answers its location, while a location just past the end
  // answers notFound.
  EXPECT_EQ(maxIndexOfCGFloatArray(values, {3, 0}), 3u);
  EXPECT_EQ(maxIndexOfCGFloatArray(values, {4, 1}), notFound);
  EXPECT_EQ(maxIndexOfCGFloatArray({}), notFound);
  const std::vector<double> withNaN{std::nan(""), 2, std::nan(""), 1};
  // The range starts at the 2, and the NaN after it must not displace it as the maximum.
  EXPECT_EQ(maxIndexOfCGFloatArray(withNaN, {1, 3}), 1u);

  const std::vector<XYPoint> points{{0, 1}, {1, 5}, {2, 5}};
  EXPECT_EQ(maxIndexOfYOfPointArray(points), 1u);
  // Empty points hand the location back, whereas a location past the end of existing points gives
  // notFound.
  EXPECT_EQ(maxIndexOfYOfPointArray({}, {4, 2}), 4u);
  EXPECT_EQ(maxIndexOfYOfPointArray(points, {3, 2}), notFound);
}

TEST(PointIndexRange, CoversTheIntervalWithoutItsEndPoint) {
  const std::vector<XYPoint> points{{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}};
  // The interval starts at 1 with length 2, so it ends at 3; the point at x = 3 is left out and
  // indices 1 and 2 remain.
  EXPECT_EQ(pointIndexRangeOfData(points, Interval{1, 2}, {0, 5}), (IndexRange{1, 2}));
  // A search range past the data ends up at the last index with length 0.
  EXPECT_EQ(pointIndexRangeOfData(points, Interval{1, 2}, {7, 1}), (IndexRange{4, 0}));
  EXPECT_EQ(pointIndexRangeOfData({}, Interval{1, 2}, {0, 5}), (IndexRange{0, 0}));
}

}  // namespace
}  // namespace tessivane
