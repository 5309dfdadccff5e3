// The correlation's one sort: stable, by one key, in each direction, over the records it orders.
#include "operations/correlation/CorrelationSortOrder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "operations/correlation/CorrelatedPrecursorList.h"
#include "operations/correlation/CorrelationStoreTest.h"

namespace tessivane {
namespace {

// A precursor candidate as the candidate search returns it; name tells the elements apart.
struct SortedCandidate {
  double xValue = 0;
  double yValue = 0;
  double curveDistance = 0;
  std::string name;
};

// Turns the order into one string, so that a single comparison checks every position.
std::string namesOf(const std::vector<SortedCandidate>& candidates) {
  std::string names;
  for (const SortedCandidate& candidate : candidates) names += candidate.name;
  return names;
}

TEST(CorrelationSortOrder, EqualKeysKeepTheirOrderInBothDirections) {
  std::vector<SortedCandidate> candidates{
      {500, 10, 0.3, "a"}, {501, 30, 0.1, "b"}, {502, 10, 0.3, "c"}, {503, 20, 0.1, "d"}, {504, 30, 0.2, "e"}};
  // The distance 0.1 belongs to b and d, 0.2 to e, 0.3 to a and c; each pair stays in input order,
  // giving "bdeac".
  stableSortByKey(candidates, &SortedCandidate::curveDistance, SortDirection::ascending);
  EXPECT_EQ(namesOf(candidates), "bdeac");
  // Sorts the previous result, not the original list. From b30 d20 e30 a10 c10 come b and e, then
  // d, then a and c. Sorting upwards and reversing would give "ebdca", with each pair turned
  // round.
  stableSortByKey(candidates, &SortedCandidate::yValue, SortDirection::descending);
  EXPECT_EQ(namesOf(candidates), "bedac") << "equal intensities stay in the order of their curve distances";

  std::vector<SortedCandidate> none;
  stableSortByKey(none, &SortedCandidate::yValue, SortDirection::descending);
  EXPECT_TRUE(none.empty());
  std::vector<SortedCandidate> one{{1, 2, 3, "x"}};
  stableSortByKey(one, &SortedCandidate::yValue, SortDirection::ascending);
  EXPECT_EQ(namesOf(one), "x");

  // Two entries share the time 1, and their second values 2 and 4 show that the earlier one stays
  // in front.
  std::vector<NoiseLevel::Entry> noise{{3, 1}, {1, 2}, {2, 3}, {1, 4}};
  stableSortByKey(noise, &NoiseLevel::Entry::time, SortDirection::ascending);
  EXPECT_EQ(noise, (std::vector<NoiseLevel::Entry>{{1, 2}, {1, 4}, {2, 3}, {3, 1}}));
}

// The records need characterised fragments and a window from a store, which the plain test above
// does without.
class CorrelationRecordSortOrder : public testing::CorrelationStoreTest {};

TEST_F(CorrelationRecordSortOrder, TheRecordsSortByTheirOwnKeys) {
  auto peakAt = [&](double time) { return ChromatographicFragmentPeak{characterised(), 0, {}, XYPoint{time, 1}}; };
  std::vector<CorrelationTimePoint> points{
      {12.0, {peakAt(1), peakAt(2)}}, {10.0, {peakAt(3), peakAt(1), peakAt(2)}}, {11.0, {peakAt(1), peakAt(2)}}};
  // The key can be a function as well as a member pointer, which is needed here because the number
  // of peaks is computed and not stored.
  stableSortByKey(points, [](const CorrelationTimePoint& p) { return p.correlatedFragmentPeaks.size(); },
                  SortDirection::descending);
  EXPECT_EQ(points[0].timePoint, 10.0);
  EXPECT_EQ(points[1].timePoint, 12.0) << "two peaks each: the earlier element first";
  stableSortByKey(points, &CorrelationTimePoint::timePoint, SortDirection::ascending);
  EXPECT_EQ(points[2].timePoint, 12.0);
  // After the sort by time, points[0] is the one at 10.0, whose peaks were given as 3, 1, 2.
  std::vector<ChromatographicFragmentPeak>& peaks = points[0].correlatedFragmentPeaks;
  stableSortByKey(peaks, [](const ChromatographicFragmentPeak& p) { return p.centroidedPeak.x; }, SortDirection::ascending);
  EXPECT_EQ(peaks[0].centroidedPeak.x, 1);
  EXPECT_EQ(peaks[2].centroidedPeak.x, 3);

  auto candidate = [&](double mz, std::size_t fragments) {
    auto made = std::make_shared<CorrelatedPrecursor>(mz, 1.0, window->objectID(), std::nullopt, &context());
    std::set<Uuid> ids;
    while (ids.size() < fragments) ids.insert(Uuid::random());
    made->setCorrelatedFragmentIDs(std::move(ids));
    return made;
  };
  CorrelatedPrecursorArray candidates{candidate(600, 2), candidate(500, 3), candidate(550, 2)};
  // Copies the pointers in creation order, 600, 500, 550, so the comparisons below check which
  // objects stand where and not merely equal contents.
  const CorrelatedPrecursorArray made = candidates;
  stableSortByKey(candidates, [](const auto& c) { return c->precursorMZ(); }, SortDirection::ascending);
  EXPECT_EQ(candidates, (CorrelatedPrecursorArray{made[1], made[2], made[0]}));
  // The counts are now 3, 2, 2, so nothing may move. The tie keeps 550 before 600 from the sort by
  // m/z, although 600 was created first.
  stableSortByKey(candidates, [](const auto& c) { return c->numberOfCorrelatedFragments(); }, SortDirection::descending);
  EXPECT_EQ(candidates, (CorrelatedPrecursorArray{made[1], made[2], made[0]}));

  // The points are now in the order 10, 11, 12, so these lists start at the times 12, 10, 11 with
  // the limits 1, 4, 1.
  std::vector<CorrelatedPrecursorList> lists{{points[2], {}, 1}, {points[0], {}, 4}, {points[1], {}, 1}};
  stableSortByKey(lists, [](const CorrelatedPrecursorList& l) { return l.correlationTimePoint.timePoint; },
                  SortDirection::ascending);
  EXPECT_EQ(lists[0].maxNumOfPrecFragCorrelations, 4);
  // The limits are already 4, 1, 1 after the sort by time, so the tied lists must remain at 11 and
  // then 12.
  stableSortByKey(lists, &CorrelatedPrecursorList::maxNumOfPrecFragCorrelations, SortDirection::descending);
  EXPECT_EQ(lists[1].correlationTimePoint.timePoint, 11.0);
  EXPECT_EQ(lists[2].correlationTimePoint.timePoint, 12.0);
}

}  // namespace
}  // namespace tessivane
