// The precursor list group of stage 4 (its name, its save through the chain of contexts, error 163)
// and the precursor search worker over a slice of time points (order, progress, cancellation,
// failing searches, the candidates' context).
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "foundations/ErrorDomains.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/Chromatogram.h"
#include "stored/MarkerFragmentGroup.h"
#include "stored/PrecursorListGroup.h"
#include "stored/markers/ExistingObjectLookups.h"
#include "stored/runs/NoiseLevel.h"
#include "support/stored/ParallelFragmentationRun.h"
#include "operations/correlation/FraChroCorrelationOperation.h"
#include "operations/correlation/PrecursorListConsolidation.h"
#include "operations/correlation/PrecursorListGroupMaking.h"
#include "operations/correlation/PrecursorScoringTest.h"
#include "operations/correlation/PrecursorSearchWorker.h"
#include "operations/correlation/PrecursorTimePoints.h"

namespace tessivane {
namespace {

// Makes groups and runs slices on a default-queue thread, as the operation's own work would, and
// hands the results back to the test thread. Searches are scripted lambdas, so a test decides per
// time point whether candidates, nothing, an error or a cancel comes back. What the code did is
// then read from the returned lists, the operation's errors, the counted progress increments and
// the store.
class PrecursorSearchWorkerTest : public testing::PrecursorScoringTest {
protected:
  std::shared_ptr<FraChroCorrelationOperation> operationFor(const ManagedObjectID& groupID) {
    return std::make_shared<FraChroCorrelationOperation>(
        delegate_.services(),
        FragmentPrecursorCorrelationRequest{
            .fragmentGroupID = groupID, .chromatogramIDs = {run->objectID()}, .maxNumOfPrecursors = 30});
  }

  // Makes the group as stage 4 does: in a working context of a default-queue thread.
  MadePrecursorListGroup makeGroup(FraChroCorrelationOperation& operation, const ManagedObjectID& runID) {
    // Declared outside the block and filled inside it by reference, so onDefaultQueue has to be
    // finished before this returns.
    MadePrecursorListGroup made;
    onDefaultQueue([&] {
      ManagedObjectContext& working = operation.makeThreadContext();
      made = makePrecursorListGroup(operation, runID, working);
      // The working context is given up on the thread that made it. Tests therefore compare the
      // object pointers in the result only with null, and fetch the group again by its ID to look
      // at its values.
      operation.clearThreadContext();
    });
    return made;
  }

  // Leaves an inserted object with an empty store member in the context, so that the next save of
  // that context fails. The caller must be on the context's own queue.
  static void spoil(ManagedObjectContext& context) {
    Expected<MarkerFragmentGroup*> victim = context.insertNewObject<MarkerFragmentGroup>("MarkerFragmentGroup");
    ASSERT_TRUE(victim.has_value());
    ASSERT_TRUE((*victim)->setValueForKey(MarkerFragmentGroup::Keys::objectStoreMember, PropertyValue()).has_value());
  }

  struct SliceRun {
    std::vector<CorrelatedPrecursorList> lists;
    // Starts as true, so that false can only come from the check made after the worker has
    // returned.
    bool contextLeftOnThread = true;
  };

  SliceRun runSlice(FraChroCorrelationOperation& operation, const std::vector<CorrelationTimePoint>& points,
                    const TimePointCandidateSearch& search, const NoiseLevel* noise = nullptr) {
    SliceRun result;
    onDefaultQueue([&] {
      result.lists = findPrecursorsAtTimePoints(operation, points, noise, *operation.progressManager(), search);
      // Asked within the same block as the worker, because the answer depends on the thread it is
      // asked on.
      result.contextLeftOnThread = testing::threadKeepsContext();
    });
    return result;
  }

  static std::vector<double> timesOf(const std::vector<CorrelatedPrecursorList>& lists) {
    std::vector<double> times;
    for (const CorrelatedPrecursorList& list : lists) times.push_back(list.correlationTimePoint.timePoint);
    return times;
  }
};

TEST_F(PrecursorSearchWorkerTest, TheGroupIsNamedAfterTheFragmentGroupWhenThatHasAName) {
  EXPECT_EQ(precursorListGroupName(fragmentGroup), "Precursors-heavy");
  // Without a name to add, the dash is left out as well.
  EXPECT_EQ(precursorListGroupName(nullptr), "Precursors");
  fragmentGroup->setName(std::string());
  EXPECT_EQ(precursorListGroupName(fragmentGroup), "Precursors");
  fragmentGroup->setName(std::nullopt);
  EXPECT_EQ(precursorListGroupName(fragmentGroup), "Precursors");
}

TEST_F(PrecursorSearchWorkerTest, TheGroupIsSavedThroughToTheStoreWithTheRunAndACopyOfTheFragmentGroup) {
  auto operation = operationFor(fragmentGroup->objectID());
  MadePrecursorListGroup made = makeGroup(*operation, run->objectID());
  EXPECT_TRUE(operation->errors().empty());
  EXPECT_NE(made.chromatogram, nullptr);
  EXPECT_NE(made.markerFragmentGroup, nullptr);
  ASSERT_TRUE(made.groupID.has_value());
  // The save has to pass through each context on its way. Were it to stop in this one, the group
  // would be found below but would still count as an unsaved change here.
  EXPECT_FALSE(context().hasChanges());
  PrecursorListGroup* stored = existingPrecursorListGroup(context(), made.groupID);
  ASSERT_NE(stored, nullptr) << "saved through to the store";
  EXPECT_EQ(stored->name(), "Precursors-heavy");
  // Pointer equality works here because the group is read in the same context that holds run,
  // which keeps one object per ID.
  EXPECT_EQ(stored->chromatogram(), run);
  ASSERT_NE(stored->markerFragmentGroup(), nullptr);
  EXPECT_NE(stored->markerFragmentGroup(), fragmentGroup) << "a copy, never the group itself";
}

TEST_F(PrecursorSearchWorkerTest, AMissingRunOrFragmentGroupIsGivenAsNoneAndTheGroupIsStillMade) {
  const ManagedObjectID missingGroup = run->objectID();  // not a marker fragment group
  // Made before the run is deleted, because operationFor reads run->objectID().
  auto operation = operationFor(missingGroup);
  ASSERT_TRUE(context().deleteObject(run).has_value());
  save();
  // One ID serves for both: as a run it is deleted by now, and as a fragment group it never named
  // one. Both lookups must give null without stopping the group from being made.
  MadePrecursorListGroup made = makeGroup(*operation, missingGroup);
  EXPECT_EQ(made.chromatogram, nullptr);
  EXPECT_EQ(made.markerFragmentGroup, nullptr);
  ASSERT_TRUE(made.groupID.has_value());
  PrecursorListGroup* stored = existingPrecursorListGroup(context(), made.groupID);
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(stored->name(), "Precursors");
  EXPECT_EQ(stored->markerFragmentGroup(), nullptr);
  // Missing objects are no error here; the group just has no run, no fragment group and the short
  // name.
  EXPECT_TRUE(operation->errors().empty());
}

TEST_F(PrecursorSearchWorkerTest, AFailingSaveIsError163WithItsReasonAndTheGroupIsStillGiven) {
  auto operation = operationFor(fragmentGroup->objectID());
  // The operation's own context is spoiled, not the working one. The working context can still
  // hand its group up, and the failure comes one level higher, on the way to the store.
  ManagedObjectContext& own = *operation->mainObjectContext();
  (void)own.performAndWait([&] { spoil(own); });
  MadePrecursorListGroup made = makeGroup(*operation, run->objectID());
  // The ID is given despite the error, so a caller can't take its presence as proof that the group
  // was stored.
  EXPECT_TRUE(made.groupID.has_value());
  EXPECT_NE(made.chromatogram, nullptr);
  const std::vector<Error> errors = operation->errors();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].domain(), tessivaneErrorDomain);
  EXPECT_EQ(errors[0].code(), 163);
  // The message is a fixed text followed by the reason of the failed save, so only its start can
  // be compared.
  EXPECT_TRUE(errors[0].message().starts_with(precursorListGroupSaveText));
  EXPECT_GT(errors[0].message().size(), precursorListGroupSaveText.size()) << "the reason follows";
  EXPECT_EQ(existingPrecursorListGroup(context(), made.groupID), nullptr) << "the store was not reached";
}

TEST_F(PrecursorSearchWorkerTest, AnEmptySliceFindsNothingAndAdvancesNothing) {
  auto operation = operationFor(fragmentGroup->objectID());
  int searches = 0;
  SliceRun slice = runSlice(
      *operation, {}, [&](ManagedObjectContext*, CorrelationTimePoint&, double) -> Expected<CorrelatedPrecursorArray> {
        ++searches;
        return CorrelatedPrecursorArray{};
      });
  EXPECT_TRUE(slice.lists.empty());
  EXPECT_EQ(searches, 0);
  // Progress counts time points, so a slice without any must not report a step.
  EXPECT_EQ(incrementsOfProgress(), 0u);
}

TEST_F(PrecursorSearchWorkerTest, TimePointsWithCandidatesGiveListsInSliceOrderInTheWorkersContext) {
  auto operation = operationFor(fragmentGroup->objectID());
  // The ten time points lie at 0 to 9; only these three give candidates, and the others must leave
  // no empty lists behind.
  const std::set<double> yielding{2.0, 5.0, 9.0};
  std::vector<double> noiseSeen;
  NoiseLevel noise;
  // Noise rises from 10 at time 0 to 20 at time 10, one unit per minute of the axis, so time 3
  // must be searched with 13.
  noise.setNoiseLevels({{0.0, 10.0}, {10.0, 20.0}});
  std::vector<ManagedObjectContext*> searchedIn;
  auto search = [&](ManagedObjectContext* context, CorrelationTimePoint& point,
                    double noiseIntensity) -> Expected<CorrelatedPrecursorArray> {
    searchedIn.push_back(context);
    noiseSeen.push_back(noiseIntensity);
    if (!yielding.contains(point.timePoint)) return CorrelatedPrecursorArray{};
    // The point is passed by reference and the list takes it as the search left it, hence 2.25 and
    // not 2.0 in the result. A worker that kept the original point would lose the apex.
    point.timePoint += 0.25;  // the search moves the time point to its apex
    // Made without a context on purpose: the worker has to put the candidates into its own, as
    // checked below.
    return CorrelatedPrecursorArray{std::make_shared<CorrelatedPrecursor>(500.0 + point.timePoint, 1.0, std::nullopt,
                                                                          std::nullopt, nullptr)};
  };
  SliceRun slice = runSlice(*operation, timePoints(10), search, &noise);
  EXPECT_EQ(timesOf(slice.lists), (std::vector<double>{2.25, 5.25, 9.25}));
  // Each time point counts once, whether it gave candidates or not; otherwise the progress would
  // never reach its total.
  EXPECT_EQ(incrementsOfProgress(), 10u);
  // Whole numbers show that the noise is looked up at the time before the search moves it: 2.0
  // gives 12, where 2.25 would give 12.25.
  EXPECT_EQ(noiseSeen, (std::vector<double>{10, 11, 12, 13, 14, 15, 16, 17, 18, 19}));
  EXPECT_FALSE(slice.contextLeftOnThread);
  EXPECT_TRUE(operation->errors().empty());
  for (const CorrelatedPrecursorList& list : slice.lists) {
    // The worker leaves the maximum at 0; counting fragments belongs to the consolidation that
    // follows.
    EXPECT_EQ(list.maxNumOfPrecFragCorrelations, 0);
    ASSERT_EQ(list.correlatedPrecursors.size(), 1u);
    EXPECT_NE(list.correlatedPrecursors[0]->managedObjectContext(), nullptr) << "the worker's context";
    EXPECT_EQ(list.correlatedPrecursors[0]->managedObjectContext(), searchedIn.front());
  }
  ASSERT_FALSE(searchedIn.empty());
  EXPECT_NE(searchedIn.front(), nullptr);
  EXPECT_EQ(std::set<ManagedObjectContext*>(searchedIn.begin(), searchedIn.end()).size(), 1u)
      << "every search of the slice reads in the worker's context";
}

TEST_F(PrecursorSearchWorkerTest, AFailingSearchAddsItsErrorAndTheSliceGoesOn) {
  auto operation = operationFor(fragmentGroup->objectID());
  auto search = [](ManagedObjectContext*, CorrelationTimePoint& point, double) -> Expected<CorrelatedPrecursorArray> {
    // Only the middle one of three time points fails, so the lists at 0 and 2 show that the work
    // went on past it.
    if (point.timePoint == 1.0) return unexpected(Error(std::string(tessivaneErrorDomain), 160, "no spectrum"));
    return CorrelatedPrecursorArray{std::make_shared<CorrelatedPrecursor>(400.0, 1.0, std::nullopt, std::nullopt, nullptr)};
  };
  SliceRun slice = runSlice(*operation, timePoints(3), search);
  EXPECT_EQ(timesOf(slice.lists), (std::vector<double>{0.0, 2.0}));
  EXPECT_EQ(codesOf(*operation), (std::vector<std::int64_t>{160}));
  // The failed time point counts as done too.
  EXPECT_EQ(incrementsOfProgress(), 3u);
}

TEST_F(PrecursorSearchWorkerTest, ACancelStopsTheSliceAfterItsTimePointAndKeepsWhatWasFound) {
  auto operation = operationFor(fragmentGroup->objectID());
  int searches = 0;
  auto search = [&](ManagedObjectContext*, CorrelationTimePoint& point, double) -> Expected<CorrelatedPrecursorArray> {
    ++searches;
    // The cancel comes during the fourth search. That search still ends normally, its list is kept
    // and its progress counted; the worker stops before the fifth.
    if (point.timePoint == 3.0) operation->cancel();
    return CorrelatedPrecursorArray{std::make_shared<CorrelatedPrecursor>(400.0, 1.0, std::nullopt, std::nullopt, nullptr)};
  };
  SliceRun slice = runSlice(*operation, timePoints(10), search);
  EXPECT_EQ(searches, 4);
  EXPECT_EQ(timesOf(slice.lists), (std::vector<double>{0.0, 1.0, 2.0, 3.0}));
  EXPECT_EQ(incrementsOfProgress(), 4u);
  // Leaving early must clear the thread's context just as a full pass does, since threads of the
  // queue are used again.
  EXPECT_FALSE(slice.contextLeftOnThread);
}

// The real search in a worker: the candidates are found in the worker's private context.
class PrecursorSearchWorkerOnRun : public testing::TinyRunCorrelationTest {
protected:
  void SetUp() override {
    TinyRunCorrelationTest::SetUp();
    group = *context().insertNewObject<MarkerFragmentGroup>("MarkerFragmentGroup");
    // Saved first, so that the operation can find the group by its ID from contexts of its own.
    save();
  }

  MarkerFragmentGroup* group = nullptr;
};

TEST_F(PrecursorSearchWorkerOnRun, TheSearchRunsInTheWorkersContextAndFindsTheIon) {
  auto operation = std::make_shared<FraChroCorrelationOperation>(
      delegate_.services(),
      FragmentPrecursorCorrelationRequest{
          .fragmentGroupID = group->objectID(), .chromatogramIDs = {built.run->objectID()}, .maxNumOfPrecursors = 30});
  // Set by hand as start, end and step, because no axis step runs before the search in this test.
  operation->setChromatogramAxisParameters({0.0, spec.runMinutes, spec.cycleMinutes});
  // The time point starts 0.1 after the apex of precursor 1, so the search has something to
  // correct.
  const std::vector<CorrelationTimePoint> points{testing::precursorTimePoint(spec, built, group->objectID(), 1)};
  std::vector<CorrelatedPrecursorList> lists;
  onDefaultQueue([&] {
    lists = findPrecursorsAtTimePoints(*operation, points, nullptr, *operation->progressManager(),
                                       operationPrecursorSearch(*operation, built.run->objectID()));
  });
  EXPECT_TRUE(operation->errors().empty());
  ASSERT_EQ(lists.size(), 1u);
  EXPECT_NEAR(lists[0].correlationTimePoint.timePoint, spec.precursors[1].apexTime, 2 * spec.cycleMinutes)
      << "the list holds the time point moved to its apex";
  // Other candidates may turn up beside the ion, so one match within 0.02 is enough.
  bool foundIon = false;
  for (const std::shared_ptr<CorrelatedPrecursor>& candidate : lists[0].correlatedPrecursors) {
    EXPECT_NE(candidate->managedObjectContext(), nullptr);
    EXPECT_NE(candidate->managedObjectContext(), &context()) << "the worker's context, not the main one";
    foundIon = foundIon || std::fabs(candidate->precursorMZ() - spec.precursors[1].mz) < 0.02;
  }
  EXPECT_TRUE(foundIon);
}

TEST_F(PrecursorSearchWorkerOnRun, ThePeakWidthInAxisStepsIsTakenAtTheMiddleOfTheRun) {
  const std::int64_t points = PrecursorListConsolidation::peakWidthPoints(*built.run, spec.cycleMinutes);
  EXPECT_GT(points, 0);
  // Rounding up explains the - 1. A width of 4.2 steps gives 5 points; at half the step it is 8.4,
  // which gives 9 and not 10.
  EXPECT_GE(PrecursorListConsolidation::peakWidthPoints(*built.run, spec.cycleMinutes / 2), 2 * points - 1)
      << "half the step, about twice the points";
  EXPECT_EQ(PrecursorListConsolidation::peakWidthPoints(*built.run, 0.0), 0) << "no finite width: every time point alone";
}

}  // namespace
}  // namespace tessivane
