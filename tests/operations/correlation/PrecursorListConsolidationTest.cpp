// Consolidation of the precursor lists of stage 4 (peak widths in axis steps, grouping of close
// time points, combining, the cuts by fragment count) and the stage's store-free parts (slices,
// message, the noise table from the base peak trace).
#include "operations/correlation/PrecursorListConsolidation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <vector>

#include "operations/correlation/CorrelationStoreTest.h"
#include "operations/correlation/IntactIonScoringStage.h"

namespace tessivane {
namespace {

using Consolidation = PrecursorListConsolidation;
using ScoringStage = IntactIonScoringStage;

// A candidate at mz correlating with `fragments` fresh fragments.
std::shared_ptr<CorrelatedPrecursor> consolidationCandidate(double mz, std::size_t fragments,
                                                            ManagedObjectContext* context = nullptr) {
  // No charge, no second optional value and, by default, no store context: the plain list tests
  // compare m/z and fragment counts alone. Tests that combine candidates in a store pass their
  // context here.
  auto made = std::make_shared<CorrelatedPrecursor>(mz, 1.0, std::nullopt, std::nullopt, context);
  // The set is filled until it has the wanted size, so an ID drawn twice would be drawn again
  // rather than leave the candidate a fragment short. Separate calls draw separate IDs, so two
  // candidates of 3 and 2 fragments have 5 between them.
  std::set<Uuid> ids;
  while (ids.size() < fragments) ids.insert(Uuid::random());
  made->setCorrelatedFragmentIDs(std::move(ids));
  return made;
}

CorrelatedPrecursorList consolidationList(double time, CorrelatedPrecursorArray candidates) {
  // The maximum starts at 0, so a test that finds another value there knows that the consolidation
  // has set it.
  return CorrelatedPrecursorList{CorrelationTimePoint{time, {}}, std::move(candidates), 0};
}

std::vector<double> consolidationTimes(const std::vector<CorrelatedPrecursorList>& lists) {
  std::vector<double> times;
  for (const CorrelatedPrecursorList& list : lists) times.push_back(list.correlationTimePoint.timePoint);
  return times;
}

std::vector<double> consolidationMZs(const CorrelatedPrecursorList& list) {
  std::vector<double> mzs;
  for (const auto& candidate : list.correlatedPrecursors) mzs.push_back(candidate->precursorMZ());
  return mzs;
}

TEST(IntactIonScoringSplit, SlicesHoldAtLeastFourTimePointsAndTheMessageNamesTheRun) {
  // Ten points over 8 would make slices of 2, so the minimum of 4 decides. For 100 points, 100 / 8
  // = 12.5 is rounded up to 13, and 7 * 13 = 91 leaves 9 for the last slice.
  EXPECT_EQ(ScoringStage::sliceLength(10, 8), 4u) << "slices of 4, 4 and 2";
  EXPECT_EQ(ScoringStage::sliceLength(100, 8), 13u) << "seven slices of 13 and one of 9";
  EXPECT_EQ(ScoringStage::sliceLength(3, 8), 4u);
  // A divisor of 0 gives one slice with all points, not a division by zero.
  EXPECT_EQ(ScoringStage::sliceLength(9, 0), 9u);
  EXPECT_EQ(ScoringStage::scoringMessage(std::string("run A")), "Scoring intact ions in chromatogram\n\"run A\".");
  EXPECT_EQ(ScoringStage::scoringMessage(std::nullopt), "Scoring intact ions in chromatogram\n\"\".");
}

TEST(IntactIonScoringNoise, TheBasePeakTraceGivesAFiftiethOfItsNoiseLevelInAscendingTime) {
  std::vector<XYPoint> basePeak;
  // A level trace of 121 points from 0 to 60, spaced twice as wide as the grid step of 0.25. The
  // grid values between the points must come out at 5000 too, and 5000 / 50 = 100 is then expected
  // in every entry.
  for (int i = 0; i <= 120; ++i) basePeak.push_back({0.5 * i, 5000.0});
  const NoiseLevel table = ScoringStage::basePeakNoiseTable(basePeak, {0.0, 60.0, 0.25});
  // With fewer than two entries the loop below would compare no pair of times.
  ASSERT_GE(table.noiseLevels().size(), 2u);
  for (std::size_t i = 0; i < table.noiseLevels().size(); ++i) {
    EXPECT_NEAR(table.noiseLevels()[i].intensity, 100.0, 1e-9);
    if (i > 0) {
      EXPECT_LT(table.noiseLevels()[i - 1].time, table.noiseLevels()[i].time);
    }
  }
  EXPECT_NEAR(table.intensityAtTime(30.0), 100.0, 1e-9);
}

TEST(IntactIonScoringNoise, ATraceOfOnePointIsNearlySilentAndAnAxisWithoutGridGivesAnEmptyTable) {
  // The grid is 0 outside the data: one point is a lone spike in silence.
  const std::vector<XYPoint> one{{1.0, 5000.0}};
  const NoiseLevel spike = ScoringStage::basePeakNoiseTable(one, {0.0, 60.0, 0.25});
  for (const NoiseLevel::Entry& entry : spike.noiseLevels()) {
    EXPECT_GE(entry.intensity, 0.0);
    // A steady trace of 5000 would give 100; staying below 5 shows that one spike among zeros does
    // not set the noise level.
    EXPECT_LT(entry.intensity, 5.0);
  }
  const std::vector<XYPoint> two{{0.0, 5000.0}, {60.0, 5000.0}};
  // A step of 0 or NaN yields no grid to sample on, so the table is empty although the trace
  // itself has data. NaN needs its own case because every ordered comparison with it is false.
  EXPECT_TRUE(ScoringStage::basePeakNoiseTable(two, {0.0, 60.0, 0.0}).noiseLevels().empty());
  EXPECT_TRUE(ScoringStage::basePeakNoiseTable(two, {0.0, 60.0, std::nan("")}).noiseLevels().empty());
  // Asking an empty table for an intensity is allowed and gives 0, so callers need no check of
  // their own.
  EXPECT_EQ(ScoringStage::basePeakNoiseTable(two, {0.0, 60.0, 0.0}).intensityAtTime(5.0), 0.0);
}

TEST(PrecursorListConsolidation, WidthPointsAreTheCeilingOfWidthOverStepAndZeroWhenNoFiniteNumber) {
  struct Case {
    double width;
    double deltaX;
    std::int64_t expected;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // 0.51 / 0.1 = 5.1 rounds up to 6. In the last case both inputs are finite but their quotient
  // overflows to infinity, so it is the quotient that must be tested before it is turned into an
  // integer.
  for (const Case& c : std::vector<Case>{{0.5, 0.1, 5},
                                         {0.51, 0.1, 6},
                                         {0.0, 0.1, 0},
                                         {0.5, 0.0, 0},
                                         {0.5, -0.1, 0},
                                         {nan, 0.1, 0},
                                         {inf, 0.1, 0},
                                         {1e300, 1e-300, 0}})
    EXPECT_EQ(Consolidation::widthPoints(c.width, c.deltaX), c.expected) << c.width << " / " << c.deltaX;
  // The index is rounded up like the width: 10.01 / 0.1 = 100.1 gives 101. Without a usable step
  // there is no index at all, which is kept apart from index 0.
  EXPECT_EQ(Consolidation::axisIndex(10.01, 0.0, 0.1), 101);
  EXPECT_EQ(Consolidation::axisIndex(10.0, 0.0, 0.0), std::nullopt);
}

TEST(PrecursorListConsolidation, AGroupSpansFewerThanWidthPointsStepsFromItsAnchor) {
  // Axis indices 100, 103, 106 on a step of 1 (given out of order): 103 joins the group anchored at
  // 100; 106 lies 6 steps from that anchor and opens its own, though only 3 from 103.
  std::vector<CorrelatedPrecursorList> lists{
      consolidationList(103.0, {consolidationCandidate(500.0, 3), consolidationCandidate(510.0, 3)}),
      consolidationList(100.0, {consolidationCandidate(500.0, 3)}),
      consolidationList(106.0, {consolidationCandidate(520.0, 3)})};
  // With the axis starting at 0 and a step of 1, each index equals its time. The distance is
  // measured from the anchor and not from the last member, otherwise a chain of close time points
  // could grow into one group without limit.
  std::vector<CorrelatedPrecursorList> grouped = Consolidation::groupedByPeakWidth(lists, 5, 0.0, 1.0);
  EXPECT_EQ(consolidationTimes(grouped), (std::vector<double>{100.0, 106.0}));
  // 500.0 is in both lists and is kept once; 510.0 is new and moves into the list of the anchor,
  // whose time the group keeps.
  EXPECT_EQ(consolidationMZs(grouped[0]), (std::vector<double>{500.0, 510.0})) << "only the new m/z joins";

  EXPECT_EQ(consolidationTimes(Consolidation::groupedByPeakWidth(lists, 0, 0.0, 1.0)),
            (std::vector<double>{100.0, 103.0, 106.0}))
      << "width 0: every time point alone";
  EXPECT_EQ(consolidationTimes(Consolidation::groupedByPeakWidth(lists, 5, 0.0, 0.0)),
            (std::vector<double>{100.0, 103.0, 106.0}))
      << "no axis index: alone";
}

TEST(PrecursorListConsolidation, CandidatesAndListsAreCutByTheirFragmentCounts) {
  CorrelatedPrecursorList list = consolidationList(
      1.0, {consolidationCandidate(501.0, 2), consolidationCandidate(502.0, 4), consolidationCandidate(503.0, 6),
            consolidationCandidate(504.0, 3)});
  Consolidation::cutCandidates(list);
  // The best count is 6, so 3 is exactly half and stays while 2 falls below it. The survivors are
  // ordered by falling count, not by m/z.
  EXPECT_EQ(consolidationMZs(list), (std::vector<double>{503.0, 502.0, 504.0})) << "6, 4 and 3 of 6, 4, 3, 2";
  EXPECT_EQ(list.maxNumOfPrecFragCorrelations, 6);
  CorrelatedPrecursorList empty = consolidationList(2.0, {});
  // A stale maximum is set on purpose: the cut must work it out again even when there is no
  // candidate to take it from.
  empty.maxNumOfPrecFragCorrelations = 9;
  Consolidation::cutCandidates(empty);
  EXPECT_EQ(empty.maxNumOfPrecFragCorrelations, 0);

  struct Case {
    std::vector<std::int64_t> maxima;
    std::vector<double> keptTimes;
  };
  // The threshold is half the best maximum, rounded down, but at least 1. For 3, 7, 2, 5 it is 7 /
  // 2 = 3, which drops the 2 and leaves 7, 5, 3, at times 1, 3, 0. For 0, 1 the half would be 0
  // and is raised to 1, so the list without correlations goes.
  for (const Case& c : std::vector<Case>{{{3, 7, 2, 5}, {1.0, 3.0, 0.0}},  // threshold 3
                                         {{1, 2}, {1.0, 0.0}},               // threshold at least 1
                                         {{0, 1}, {1.0}},
                                         {{}, {}}}) {
    std::vector<CorrelatedPrecursorList> lists;
    for (std::size_t i = 0; i < c.maxima.size(); ++i) {
      // The time is the index in maxima, so keptTimes shows both which lists survive and their
      // order.
      lists.push_back(consolidationList(static_cast<double>(i), {}));
      lists.back().maxNumOfPrecFragCorrelations = c.maxima[i];
    }
    EXPECT_EQ(consolidationTimes(Consolidation::keptLists(lists)), c.keptTimes);
  }
}

TEST(PrecursorListConsolidation, ListsAreStoredInAscendingTimeWithCandidatesInAscendingMZ) {
  std::vector<CorrelatedPrecursorList> lists{
      consolidationList(7.0, {consolidationCandidate(530.0, 5), consolidationCandidate(510.0, 3)}),
      consolidationList(2.0, {consolidationCandidate(520.0, 4), consolidationCandidate(505.0, 1)})};
  // Fragment counts play no part in this order: 505.0 with a single fragment comes before 520.0
  // with four.
  std::vector<CorrelatedPrecursorList> sorted = Consolidation::sortedByTimeAndMZ(lists);
  EXPECT_EQ(consolidationTimes(sorted), (std::vector<double>{2.0, 7.0}));
  EXPECT_EQ(consolidationMZs(sorted[0]), (std::vector<double>{505.0, 520.0}));
  EXPECT_EQ(consolidationMZs(sorted[1]), (std::vector<double>{510.0, 530.0}));
}

class PrecursorListConsolidationInStore : public testing::CorrelationStoreTest {
protected:
  CorrelatedPrecursorList listWithPeakAt(double time, CorrelatedPrecursorArray candidates) const {
    // Unlike consolidationList, this gives the time point a fragment peak with its apex at the
    // same time.
    ChromatographicFragmentPeak peak{characterised(), 1, IndexRange{0, 3}, XYPoint{time, 100.0}};
    return CorrelatedPrecursorList{CorrelationTimePoint{time, {peak}}, std::move(candidates), 0};
  }
};

TEST_F(PrecursorListConsolidationInStore, CloseCandidatesCombineOnlyWithATolerance) {
  // Each call makes new candidates. They are held by shared pointers, so lists reused for the
  // second run could carry over what the first did to them.
  auto lists = [&] {
    return std::vector<CorrelatedPrecursorList>{
        listWithPeakAt(10.0, {consolidationCandidate(500.00, 3, &context()), consolidationCandidate(500.04, 2, &context()),
                              consolidationCandidate(620.0, 2, &context())}),
        listWithPeakAt(10.5, {consolidationCandidate(700.0, 4, &context())})};
  };
  // Width 2 steps of 0.1: 10.5 lies 5 steps away and stays a list of its own.
  std::vector<CorrelatedPrecursorList> combined = Consolidation::consolidated(&context(), lists(), 2, 0.0, 0.1, 0.1);
  // The combined candidate lifts the first list to 5 fragments, ahead of the 4 of the second, so
  // 10.0 comes first.
  ASSERT_EQ(consolidationTimes(combined), (std::vector<double>{10.0, 10.5}));
  ASSERT_EQ(combined[0].correlatedPrecursors.size(), 2u);
  // The plain mean of 500.00 and 500.04; weighting by the 3 and 2 fragments would give 500.016.
  EXPECT_NEAR(combined[0].correlatedPrecursors[0]->precursorMZ(), 500.02, 1e-9);
  EXPECT_EQ(combined[0].maxNumOfPrecFragCorrelations, 5) << "the combined candidate has all fragments";
  // The cut runs on the combined counts: half of 5, rounded down, is 2, so this candidate with its
  // 2 fragments just stays.
  EXPECT_EQ(combined[0].correlatedPrecursors[1]->precursorMZ(), 620.0);

  std::vector<CorrelatedPrecursorList> apart =
      Consolidation::consolidated(&context(), lists(), 2, 0.0, 0.1, std::nullopt);
  ASSERT_EQ(consolidationTimes(apart), (std::vector<double>{10.5, 10.0})) << "by best count: 4, then 3";
  EXPECT_EQ(consolidationMZs(apart[1]), (std::vector<double>{500.00, 500.04, 620.0}));
  // Null yields no tolerance, the same value that switched combining off above.
  EXPECT_EQ(Consolidation::combiningTolerance(nullptr), std::nullopt);
}

}  // namespace
}  // namespace tessivane
