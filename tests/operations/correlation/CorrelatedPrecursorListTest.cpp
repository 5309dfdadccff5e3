// Merging candidates into a correlated precursor list: additions without repeated m/z values, and
// candidates of close m/z combined into one that correlates with all their fragments.
#include "operations/correlation/CorrelatedPrecursorList.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "operations/correlation/CorrelationStoreTest.h"

namespace tessivane {
namespace {

// Supplies candidates and lists for the merging tests. The first window, the run and the
// characterised fragment come from the base class; a second window is added so that a test can
// tell whose selection a combined candidate takes.
class CorrelatedPrecursorListTest : public testing::CorrelationStoreTest {
protected:
  void SetUp() override {
    CorrelationStoreTest::SetUp();
    secondWindow = newSelection(run, 700.5);
    save();
  }

  // The default set is made anew at each call, so two candidates share no fragment unless a test
  // passes the same ID to both. Without a selection, the candidate belongs to the base class's
  // window.
  std::shared_ptr<CorrelatedPrecursor> candidate(double mz, double distance = 0.5,
                                                 std::set<Uuid> fragments = {Uuid::random()},
                                                 PrecursorSelection* selection = nullptr) {
    auto made = std::make_shared<CorrelatedPrecursor>(mz, distance, (selection ? selection : window)->objectID(),
                                                      std::nullopt, &context());
    made->setCorrelatedFragmentIDs(std::move(fragments));
    return made;
  }
  // The list gets one fragment peak because combinePrecursors leaves a list without peaks
  // unchanged, which would make the tests of combining meaningless.
  CorrelatedPrecursorList listOf(CorrelatedPrecursorArray candidates) const {
    ChromatographicFragmentPeak peak{characterised(), 1, IndexRange{0, 3}, XYPoint{10.5, 100.0}};
    return CorrelatedPrecursorList{CorrelationTimePoint{10.5, {peak}}, std::move(candidates), 0};
  }
  static std::vector<double> mzsOf(const CorrelatedPrecursorList& list) {
    std::vector<double> mzs;
    for (const auto& held : list.correlatedPrecursors) mzs.push_back(held->precursorMZ());
    return mzs;
  }

  PrecursorSelection* secondWindow = nullptr;
};

TEST_F(CorrelatedPrecursorListTest, AdditionsNeverRepeatAnMZ) {
  auto held = candidate(600.2);
  CorrelatedPrecursorList list = listOf({held});
  auto first = candidate(500.1);
  // One call covers both kinds of repetition: 500.1 comes twice within the addition and 600.2 is
  // already in the list. What remains is in order of arrival, with 600.2 before 500.1, so adding
  // does not sort.
  list.addPrecursors({first, candidate(500.1), candidate(600.2)});
  ASSERT_EQ(list.correlatedPrecursors.size(), 2u);
  EXPECT_EQ(list.correlatedPrecursors[0], held);
  EXPECT_EQ(list.correlatedPrecursors[1], first) << "the candidate object itself is shared";
}

TEST_F(CorrelatedPrecursorListTest, CandidatesCloserThanTheToleranceToTheirRunsMeanBecomeOne) {
  struct Case {
    std::vector<double> mzs;
    double tolerance;
    std::vector<double> combined;
  };
  // Candidates are taken by ascending m/z and compared with the mean of the current run, not with
  // their neighbour. In the second case 500.000 and 500.008 have the mean 500.004; 500.016 is
  // 0.012 away from it and starts a new run, although its neighbour is only 0.008 away. With a
  // tolerance that is not a number no comparison holds, so nothing is combined.
  const Case cases[] = {
      {{500.009, 500.000, 500.004}, 0.01, {(500.000 + 500.004 + 500.009) / 3}},
      {{500.000, 500.008, 500.016}, 0.01, {500.004, 500.016}},
      {{500.5, 500.0}, 0.5, {500.0, 500.5}},  // a distance equal to the tolerance starts a new run
      {{500.0, 500.001}, std::nan(""), {500.0, 500.001}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mzs.front());
    CorrelatedPrecursorArray candidates;
    for (double mz : c.mzs) candidates.push_back(candidate(mz));
    CorrelatedPrecursorList list = listOf(candidates);
    list.combinePrecursors(&context(), c.tolerance);
    const std::vector<double> mzs = mzsOf(list);
    // The sizes have to agree before the loop below uses the same index for both vectors.
    ASSERT_EQ(mzs.size(), c.combined.size());
    for (std::size_t i = 0; i < mzs.size(); ++i) EXPECT_NEAR(mzs[i], c.combined[i], 1e-12) << i;
  }

  // A run of one keeps its candidate object.
  auto alone = candidate(500.016);
  CorrelatedPrecursorList list = listOf({candidate(500.0), candidate(500.008), alone});
  list.combinePrecursors(&context(), 0.01);
  // This compares pointers: a candidate with nothing to combine with is passed on, not copied.
  EXPECT_EQ(list.correlatedPrecursors.back(), alone);
}

TEST_F(CorrelatedPrecursorListTest, ACombinedCandidateTakesTheBestDistanceTheFirstSelectionAndAllFragments) {
  const Uuid a = Uuid::random(), b = Uuid::random(), c = Uuid::random();
  auto lower = candidate(500.001, 0.3, {a, b}, window);
  auto upper = candidate(500.002, 0.2, {b, c}, secondWindow);
  upper->setPrecursorIntensity(50);
  // The candidate of higher m/z is listed first on purpose. The result still has the selection of
  // the lower one, so "first" means first by m/z, not by place in the list.
  CorrelatedPrecursorList list = listOf({upper, lower});
  list.combinePrecursors(&context(), 0.01);
  ASSERT_EQ(list.correlatedPrecursors.size(), 1u);
  const CorrelatedPrecursor& combined = *list.correlatedPrecursors.front();
  EXPECT_DOUBLE_EQ(combined.precursorMZ(), 500.0015);
  // The best distance is the smallest, here that of the upper candidate, while the selection comes
  // from the lower one. Each property is thus chosen on its own.
  EXPECT_EQ(combined.curveDistance(), 0.2);
  EXPECT_EQ(combined.precursorSelectionID(), window->objectID());
  EXPECT_EQ(combined.correlatedFragmentIDs(), (std::set<Uuid>{a, b, c}));
  EXPECT_NE(combined.id(), lower->id());
  EXPECT_NE(combined.id(), upper->id());
  // The intensity of 50 set on the upper candidate is not carried over; a combined candidate
  // starts with intensities of 0.
  EXPECT_EQ(combined.precursorIntensity(), 0);
  EXPECT_EQ(combined.fragmentsIntensity(), 0);
  EXPECT_EQ(combined.managedObjectContext(), &context());
}

TEST_F(CorrelatedPrecursorListTest, WithoutPeaksAContextOrASecondCandidateTheListStaysAsItIs) {
  // The two are only 0.001 apart and would be combined at a tolerance of 0.01 if nothing prevented
  // it. They are also in descending order, so the comparisons would notice a list that was merely
  // sorted.
  const CorrelatedPrecursorArray close{candidate(500.002), candidate(500.001)};
  CorrelatedPrecursorList peakless = listOf(close);
  peakless.correlationTimePoint.correlatedFragmentPeaks.clear();
  peakless.combinePrecursors(&context(), 0.01);
  EXPECT_EQ(peakless.correlatedPrecursors, close);

  CorrelatedPrecursorList single = listOf({close[0]});
  single.combinePrecursors(&context(), 0.01);
  EXPECT_EQ(single.correlatedPrecursors, CorrelatedPrecursorArray{close[0]});

  CorrelatedPrecursorList contextless = listOf(close);
  contextless.combinePrecursors(nullptr, 0.01);
  EXPECT_EQ(contextless.correlatedPrecursors, close);

  // Without candidates there is nothing to average, and the result is null, not an empty
  // candidate.
  EXPECT_EQ(CorrelatedPrecursorList::combinedPrecursor({}, 500, &context()), nullptr);
}

}  // namespace
}  // namespace tessivane
