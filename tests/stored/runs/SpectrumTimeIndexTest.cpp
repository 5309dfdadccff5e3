// Time lookups of a spectrum index equal a brute-force search whatever the previous lookup left
// as the starting point: ascending sweeps, random jumps, jumps back, runs of equal start times.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "stored/runs/SpectrumTimeIndex.h"

namespace tessivane {
namespace {

// Checks position lookups against a linear search over the same times. Generated series go through
// queryTimes and then expectBruteForce, which carries one hint through all queries of an order, so
// that each lookup starts from what the one before left. The index made here has only its start
// times filled. The times must be ascending, and the brute-force helpers need at least one.
SpectrumTimeIndex indexOfTimes(std::vector<double> times) {
  SpectrumTimeIndex index;
  index.timeIndex = std::move(times);
  return index;
}

// The first position starting at or after t (the last of several starting exactly at t), the last
// position beyond the last start.
std::size_t bruteForcePosition(const std::vector<double>& times, double t) {
  std::size_t position = times.size() - 1;
  // Scanning from the back makes an exact match return the last of equal starts, while later
  // starts keep overwriting the position down to the first of them. With {1.0, 1.0, 1.5, 1.6}, 1.0
  // gives 1, 1.2 gives 2 and 9.0 stays at 3.
  for (std::size_t i = times.size(); i-- > 0;) {
    if (times[i] == t) return i;
    if (times[i] > t) position = i;
  }
  return position;
}

std::vector<double> queryTimes(const std::vector<double>& times, std::mt19937& random) {
  std::vector<double> queries{times.front() - 1.0, times.back() + 1.0, times.back()};
  for (double time : times) {
    queries.push_back(time);
    // An offset of 0.0001 stays inside even the 0.001 gaps of the clustered series, so it asks
    // just beside a start.
    queries.push_back(time + 0.0001);
    queries.push_back(time - 0.0001);
  }
  std::uniform_real_distribution<double> anywhere(times.front() - 0.5, times.back() + 0.5);
  for (int i = 0; i < 200; ++i) queries.push_back(anywhere(random));
  return queries;
}

struct Series {
  const char* what;
  std::vector<double> times;
};

std::vector<Series> testSeries(std::mt19937& random) {
  std::vector<Series> series;
  std::vector<double> regular, irregular, clustered, equalRuns;
  for (int i = 0; i < 500; ++i) regular.push_back(i * 0.02);
  std::exponential_distribution<double> gap(5.0);
  double t = 0.3;
  for (int i = 0; i < 400; ++i) irregular.push_back(t += gap(random));
  // Positions 0 to 279 run from 1.0 to 1.279; position 280 jumps to 330.0 and the last is 349.0.
  for (int i = 0; i < 300; ++i) clustered.push_back(i < 280 ? 1.0 + i * 0.001 : 50.0 + i);  // a long gap at the end
  // The integer division i / 7 already drops the fraction; the 300 entries end in a group of six
  // at 21.0.
  for (int i = 0; i < 300; ++i) equalRuns.push_back(std::floor(i / 7) * 0.5);               // 7 spectra per time
  series.push_back({"regular", regular});
  series.push_back({"irregular", irregular});
  series.push_back({"clustered with a gap", clustered});
  series.push_back({"runs of equal times", equalRuns});
  series.push_back({"all equal", std::vector<double>(50, 3.0)});
  series.push_back({"one", {2.0}});
  series.push_back({"two", {1.0, 2.0}});
  return series;
}

void expectBruteForce(const Series& series, const std::vector<double>& queries, const std::string& order) {
  const SpectrumTimeIndex index = indexOfTimes(series.times);
  std::int64_t hint = 0;
  for (double t : queries) {
    const std::size_t expected = bruteForcePosition(series.times, t);
    ASSERT_EQ(index.positionAtTimePoint(t, hint), expected) << series.what << ", " << order << ", t = " << t;
    // The sign is checked before the cast below, which would turn a negative hint into a huge
    // position.
    ASSERT_GE(hint, 0);
    ASSERT_LT(static_cast<std::size_t>(hint), series.times.size());
  }
}

TEST(SpectrumTimeIndex, LookupsEqualBruteForceInEveryOrder) {
  // A fixed seed makes the data repeatable. Series, queries and shuffles draw from one generator,
  // so a change to one shifts the numbers of those after it.
  std::mt19937 random(20261213);
  for (const Series& series : testSeries(random)) {
    std::vector<double> queries = queryTimes(series.times, random);
    std::sort(queries.begin(), queries.end());
    expectBruteForce(series, queries, "ascending sweep");
    std::reverse(queries.begin(), queries.end());
    expectBruteForce(series, queries, "descending sweep");
    std::shuffle(queries.begin(), queries.end(), random);
    expectBruteForce(series, queries, "random jumps");
  }
}

TEST(SpectrumTimeIndex, JumpBackAfterALookupNearTheEndEqualsAFreshLookup) {
  std::vector<double> times;
  for (int i = 0; i < 1000; ++i) times.push_back(0.5 + i * 0.03);
  const SpectrumTimeIndex index = indexOfTimes(times);
  std::int64_t hint = 0;
  index.positionAtTimePoint(times[990] - 0.001, hint);
  // Position 990 starts at 30.2 and its neighbours are 0.03 away, so a time 0.001 earlier still
  // finds 990.
  EXPECT_EQ(hint, 990);
  for (double t : {0.51, 0.5, 0.0, 0.6, 29.0}) {
    std::int64_t freshHint = 0;
    const std::size_t fresh = index.positionAtTimePoint(t, freshHint);
    EXPECT_EQ(index.positionAtTimePoint(t, hint), fresh) << "t = " << t;
  }
}

TEST(SpectrumTimeIndex, HintOutsideTheIndexIsLimitedToIt) {
  const SpectrumTimeIndex index = indexOfTimes({1.0, 2.0, 3.0, 4.0});
  for (std::int64_t start : {-5, 100}) {
    std::int64_t hint = start;
    EXPECT_EQ(index.positionAtTimePoint(2.5, hint), 2u) << "hint " << start;
    EXPECT_EQ(hint, 2);
  }
}

TEST(SpectrumTimeIndex, LookupAtOrAfterTheLastStartLeavesTheHint) {
  const SpectrumTimeIndex index = indexOfTimes({1.0, 2.0, 3.0});
  std::int64_t hint = 1;
  EXPECT_EQ(index.positionAtTimePoint(3.0, hint), 2u);
  EXPECT_EQ(index.positionAtTimePoint(7.0, hint), 2u);
  // Both lookups answer position 2, yet the hint stays at 1: a caller cannot take it for the
  // position found.
  EXPECT_EQ(hint, 1);
}

TEST(SpectrumTimeIndex, LastPositionStartingAtOrBeforeAndSmallestStep) {
  const SpectrumTimeIndex index = indexOfTimes({1.0, 1.0, 1.5, 1.6});
  EXPECT_EQ(index.lastPositionStartingAtOrBefore(0.5), 0u) << "before all: the first position";
  EXPECT_EQ(index.lastPositionStartingAtOrBefore(1.0), 1u);
  EXPECT_EQ(index.lastPositionStartingAtOrBefore(1.55, 2), 2u);
  EXPECT_EQ(index.lastPositionStartingAtOrBefore(9.0, 3), 3u);
  // The steps are 0, 0.5 and 0.1; the zero between equal starts does not count. 1.6 - 1.5 is not
  // exactly 0.1 in binary, hence the tolerance.
  EXPECT_NEAR(*index.smallestPositiveStep(), 0.1, 1e-12);
  EXPECT_EQ(indexOfTimes({2.0, 2.0}).smallestPositiveStep(), std::nullopt);
}

}  // namespace
}  // namespace tessivane
