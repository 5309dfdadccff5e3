// Tests of sorting, co-sorting, selection and the median.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

#include "numerics/NumericTestSupport.h"
#include "numerics/Sorting.h"

namespace tessivane {
namespace {

// Compares in-place sorting, co-sorting, selection and the median with std::sort or with small
// answers known beforehand. The routines rearrange the vector they are given, so the tests keep an
// untouched copy wherever the original order or a sorted reference is needed later. Larger inputs
// come from a seeded generator of whole numbers from 0 to distinct - 1; a small distinct forces
// many ties, and it must be at least 1.
std::vector<double> randomValues(std::size_t count, unsigned seed, int distinct) {
  std::mt19937 generator(seed);
  std::uniform_int_distribution<int> distribution(0, distinct - 1);
  std::vector<double> values(count);
  for (double& v : values) v = distribution(generator);
  return values;
}

TEST(Sorting, SortsLikeTheStandardLibrary) {
  struct Case {
    const char* what;
    std::vector<double> values;
  };
  const Case cases[] = {
      {"empty", {}},
      {"one", {4}},
      {"insertion range", {3, 1, 2, 7, 5}},
      {"60 equal values", std::vector<double>(60, 2.0)},
      {"many duplicates", randomValues(1000, 1, 5)},
      {"random", randomValues(5000, 2, 100000)},
      {"descending", [] { std::vector<double> v(300); for (std::size_t i = 0; i < v.size(); ++i) v[i] = 300.0 - i; return v; }()},
  };
  for (const Case& c : cases) {
    // The case is const and sorting works in place, so both the tested routine and std::sort get
    // their own copy.
    std::vector<double> values = c.values;
    std::vector<double> expected = c.values;
    std::sort(expected.begin(), expected.end());
    ASSERT_TRUE(sortCGFloatArray(values).has_value()) << c.what;
    EXPECT_EQ(values, expected) << c.what;
  }
}

TEST(Sorting, SurvivesNaNsWithoutLeavingTheArray) {
  std::vector<double> values = randomValues(200, 3, 50);
  // A NaN compares false with everything, so no sorted order is defined. The test therefore asks
  // only for success and an unchanged size.
  for (std::size_t i = 0; i < values.size(); i += 7) values[i] = std::numeric_limits<double>::quiet_NaN();
  ASSERT_TRUE(sortCGFloatArray(values).has_value());
  EXPECT_EQ(values.size(), 200u);
}

TEST(Sorting, CoSortMovesCompanionsWithTheirKeys) {
  std::vector<double> keys{2, 1, 2};
  std::vector<double> companions{10, 20, 30};
  ASSERT_TRUE(sort2CGFloatArray(keys, companions).has_value());
  EXPECT_EQ(keys, (std::vector<double>{1, 2, 2}));
  // The companion 20 follows key 1 to the front, and the two equal keys keep their companions 10
  // and 30 in input order.
  EXPECT_EQ(companions, (std::vector<double>{20, 10, 30}));

  std::vector<double> manyKeys = randomValues(2000, 4, 100000);
  std::vector<std::int64_t> indexes(manyKeys.size());
  // Starting from 0, 1, 2 and so on, the companions end up as the permutation that sorts the keys.
  for (std::size_t i = 0; i < indexes.size(); ++i) indexes[i] = static_cast<std::int64_t>(i);
  const std::vector<double> original = manyKeys;
  ASSERT_TRUE(sort2CGFloatArray(manyKeys, indexes).has_value());
  EXPECT_TRUE(std::is_sorted(manyKeys.begin(), manyKeys.end()));
  // Looking each key up through its index proves that pairs stayed together, whatever order equal
  // keys took.
  for (std::size_t i = 0; i < indexes.size(); ++i) EXPECT_EQ(original[indexes[i]], manyKeys[i]);
}

TEST(Sorting, CoSortRejectsShortCompanions) {
  std::vector<double> keys{3, 2, 1};
  std::vector<double> companions{1, 2};
  auto result = sort2CGFloatArray(keys, companions);
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().domain(), "Numerical_Recipes_Error");
}

TEST(Selection, AnswersTheKthSmallestAndPartitions) {
  const std::vector<double> original = randomValues(501, 5, 1000);
  std::vector<double> sorted = original;
  std::sort(sorted.begin(), sorted.end());
  for (std::uint64_t k : {std::uint64_t{1}, std::uint64_t{2}, std::uint64_t{250}, std::uint64_t{501}}) {
    // Selection partitions the array, so each rank starts again from the unsorted original.
    std::vector<double> values = original;
    auto selected = selectIndexSmallestElementFromFloatArray(values, k);
    ASSERT_TRUE(selected.has_value()) << k;
    // Ranks count from 1, so rank k is sorted[k - 1], and 501 is the maximum.
    EXPECT_EQ(*selected, sorted[k - 1]) << k;
    // The selected value sits at index k - 1, with nothing larger before it and nothing smaller
    // after it. For k = 1 the front range is empty and passes trivially.
    EXPECT_TRUE(std::all_of(values.begin(), values.begin() + (k - 1), [&](double v) { return v <= *selected; }));
    EXPECT_TRUE(std::all_of(values.begin() + k, values.end(), [&](double v) { return v >= *selected; }));
  }
}

TEST(Selection, RankOutsideTheArrayIsAnError) {
  std::vector<double> values{3, 1, 2};
  std::vector<double> empty;
  EXPECT_FALSE(selectIndexSmallestElementFromFloatArray(values, 0).has_value());
  EXPECT_FALSE(selectIndexSmallestElementFromFloatArray(values, 4).has_value());
  EXPECT_FALSE(selectIndexSmallestElementFromFloatArray(empty, 1).has_value());
  // A rejected rank must leave the order of the array alone.
  EXPECT_EQ(values, (std::vector<double>{3, 1, 2}));
}

TEST(Median, OddEvenAndDegenerateCounts) {
  std::vector<double> odd{3, 1, 2};
  EXPECT_EQ(medianOfCGFloatArray(odd), 2.0);
  // The median sorts its argument as a side effect, which callers can see.
  EXPECT_EQ(odd, (std::vector<double>{1, 2, 3}));
  std::vector<double> even{4, 1, 3, 2};
  // An even count averages the two middle values, (2 + 3) / 2 = 2.5.
  EXPECT_EQ(medianOfCGFloatArray(even), 2.5);
  std::vector<double> none;
  // An empty array answers 0 instead of an error, so a caller cannot tell it from a true median of
  // 0.
  EXPECT_EQ(medianOfCGFloatArray(none), 0.0);
  std::vector<double> one{7};
  EXPECT_EQ(medianOfCGFloatArray(one), 7.0);
}

}  // namespace
}  // namespace tessivane
