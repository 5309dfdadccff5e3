// The selection of candidate time points from the correlation fields of a chromatogram's windows.
#include <gtest/gtest.h>

#include <cstring>
#include <tuple>
#include <utility>
#include <vector>

#include "numerics/XYPoint.h"
#include "platform/store/EntityDescription.h"
#include "operations/correlation/TimePointCandidateSelection.h"

namespace tessivane {
namespace {

// Builds window correlations by hand, runs selectTimePointCandidates over them and compares the
// result, order included, as plain tuples. Each window is only an object ID made from a number, so
// no store is opened. That number comes back as the last tuple element and shows which window a
// candidate came from.
class TimePointCandidateSelectionTest : public ::testing::Test {
protected:
  TimePointCandidateSelectionTest() : entity_("PrecursorSelection") {}

  ManagedObjectID window(std::int64_t key) const { return ManagedObjectID(store_, entity_, key); }

  // A window's correlation: its field from (time, count) points, its largest count.
  FragmentWindowCorrelation correlation(std::int64_t key, const std::vector<XYPoint>& field,
                                        std::int64_t largest) const {
    // The field travels as the raw bytes of its XYPoint values, x as time and y as count. The
    // largest count is passed separately and not derived, so a case must keep it in step with its
    // points.
    Data bytes(field.size() * sizeof(XYPoint));
    // An empty vector may have a null data pointer, which memcpy must not get even for zero bytes.
    if (!field.empty()) std::memcpy(bytes.data(), field.data(), bytes.size());
    return FragmentWindowCorrelation{std::move(bytes), largest, window(key)};
  }

  static std::vector<std::tuple<double, std::int64_t, std::int64_t>> listed(
      const std::vector<CorrelationTimePointCandidate>& candidates) {
    std::vector<std::tuple<double, std::int64_t, std::int64_t>> list;
    for (const CorrelationTimePointCandidate& candidate : candidates)
      list.emplace_back(candidate.timePoint, candidate.correlationCount, candidate.precursorID.primaryKey());
    return list;
  }

private:
  Uuid store_ = Uuid::random();
  EntityDescription entity_;
};

TEST_F(TimePointCandidateSelectionTest, TheLowestCountLiesFourBelowTheTopButNotBelowTwo) {
  EXPECT_EQ(lowestCandidateCount(7), 3);
  EXPECT_EQ(lowestCandidateCount(6), 2);
  // 5 - 4 = 1 is raised to 2.
  EXPECT_EQ(lowestCandidateCount(5), 2);
  EXPECT_EQ(lowestCandidateCount(2), 2);
}

TEST_F(TimePointCandidateSelectionTest, CountsBelowTheLowestGiveNoCandidates) {
  const std::vector<CorrelationTimePointCandidate> candidates = selectTimePointCandidates({
      correlation(2, {{4.0, 2}, {5.0, 0}}, 2),
      correlation(1, {{1.0, 7}, {2.0, 3}, {3.0, 2}, {3.5, 1}}, 7),
  });
  // The top count 7 of window 1 sets the limit 7 - 4 = 3 for both windows. Window 2 alone would
  // have the limit 2 and keep its point at 4.0.
  EXPECT_EQ(listed(candidates),
            (std::vector<std::tuple<double, std::int64_t, std::int64_t>>{{1.0, 7, 1}, {2.0, 3, 1}}));
}

TEST_F(TimePointCandidateSelectionTest, CandidatesComeByCountThenWindowOrderThenTime) {
  // Windows 1 and 2 share the count 3 and keep their order; window 3 (count 4) goes first.
  const std::vector<CorrelationTimePointCandidate> candidates = selectTimePointCandidates({
      correlation(1, {{1.0, 3}, {2.0, 2}, {5.0, 3}}, 3),
      correlation(2, {{0.5, 3}, {0.75, 0}}, 3),
      correlation(3, {{8.0, 3}, {9.0, 4}}, 4),
  });
  // The limit is 2, as 4 - 4 = 0 is raised. Time orders only within a window: 5.0 of window 1
  // precedes 0.5 of window 2.
  EXPECT_EQ(listed(candidates), (std::vector<std::tuple<double, std::int64_t, std::int64_t>>{
                                    {9.0, 4, 3}, {8.0, 3, 3}, {1.0, 3, 1}, {5.0, 3, 1}, {0.5, 3, 2}, {2.0, 2, 1}}));
}

TEST_F(TimePointCandidateSelectionTest, NoWindowsGiveNoCandidates) {
  EXPECT_TRUE(selectTimePointCandidates({}).empty());
}

}  // namespace
}  // namespace tessivane
