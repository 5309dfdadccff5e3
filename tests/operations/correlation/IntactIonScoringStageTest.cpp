// Stage 4 of the correlation with scripted searches: the stored lists and their order, the group's
// fate when nothing is found or something is missing, failing saves and cancellation.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/store/ManagedObjectContext.h"
#include "stored/Chromatogram.h"
#include "stored/MarkerFragmentGroup.h"
#include "stored/PrecursorList.h"
#include "stored/PrecursorListGroup.h"
#include "stored/markers/ExistingObjectLookups.h"
#include "operations/correlation/FraChroCorrelationOperation.h"
#include "operations/correlation/IntactIonScoringStage.h"
#include "operations/correlation/PrecursorScoringTest.h"

namespace tessivane {
namespace {

using ScoringStage = IntactIonScoringStage;
// The candidates a scripted search gives at a time point: (m/z, number of correlated fragments).
using ScriptedCandidates = std::vector<std::pair<double, int>>;

// Each test scripts what the search finds at each time point, runs the stage on the default queue
// and then reads the result back through the fixture's own context. The hook of a scripted search
// is the place to interfere while the stage is running, after it has made its group and before it
// stores the lists.
class IntactIonScoringStageTest : public testing::PrecursorScoringTest {
protected:
  // The operation is only constructed and never started: the tests call the stage directly and use
  // the operation for its request, its context, its errors and the ID of the new group.
  std::shared_ptr<FraChroCorrelationOperation> operationFor(const ManagedObjectID& groupID) {
    auto operation = std::make_shared<FraChroCorrelationOperation>(
        delegate_.services(),
        FragmentPrecursorCorrelationRequest{
            .fragmentGroupID = groupID, .chromatogramIDs = {run->objectID()}, .maxNumOfPrecursors = 30});
    operation->setChromatogramAxisParameters({0.0, 60.0, 0.1});
    return operation;
  }

  // A search that answers script's candidates at each time, and runs hook (if any) first.
  ScoringStage stageWith(std::map<double, ScriptedCandidates> script,
                         std::function<void(CorrelationTimePoint&)> hook = nullptr) {
    // The stage takes a factory and not a search: the outer function is given the operation and an
    // ID and returns the function that is called for each time point. The inner one holds its own
    // copies of script and hook, so it does not depend on how long the outer one lives.
    return ScoringStage([script = std::move(script), hook = std::move(hook)](const FraChroCorrelationOperation&,
                                                                             const ManagedObjectID&) {
      return [script, hook](ManagedObjectContext*, CorrelationTimePoint& point,
                            double) -> Expected<CorrelatedPrecursorArray> {
        // The hook runs before the candidates are made but does not prevent them: a time point
        // whose hook cancels the operation still answers with its script.
        if (hook) hook(point);
        CorrelatedPrecursorArray found;
        // The lookup compares the doubles exactly, so the keys must be the very times of the
        // points. A time without an entry gives an empty array, which is a successful search and
        // not an error.
        if (auto scripted = script.find(point.timePoint); scripted != script.end())
          for (const auto& [mz, fragments] : scripted->second) {
            auto candidate = std::make_shared<CorrelatedPrecursor>(mz, 1.0, std::nullopt, std::nullopt, nullptr);
            std::set<Uuid> ids;
            // Only the number of IDs matters to these tests. They are random, so no two candidates
            // share a fragment.
            for (int i = 0; i < fragments; ++i) ids.insert(Uuid::random());
            candidate->addCorrelatedFragmentIDs(ids);
            found.push_back(std::move(candidate));
          }
        return found;
      };
    });
  }

  void score(const ScoringStage& stage, FraChroCorrelationOperation& operation,
             const std::vector<CorrelationTimePoint>& points) {
    onDefaultQueue([&] { stage.scoreIntactIons(operation, points, run->objectID()); });
    // The stage saves through the operation's context. The fixture's context may still hold older
    // states of the same objects, and refreshing makes the checks that follow read what was
    // stored.
    context().refreshAllObjects();
  }

  std::vector<PrecursorListGroup*> storedGroups() {
    Expected<std::vector<ManagedObject*>> fetched = context().executeFetchRequest(PrecursorListGroup::fetchRequest());
    std::vector<PrecursorListGroup*> groups;
    if (fetched)
      for (ManagedObject* object : *fetched) groups.push_back(dynamic_cast<PrecursorListGroup*>(object));
    return groups;
  }

  // The stored lists of the group by retention time, each as its candidates' m/z values.
  static std::map<double, std::vector<double>> listsOf(const PrecursorListGroup& group) {
    // The map orders the lists by time, while the m/z values stay in their stored order, so a
    // comparison also checks the order within a list. Lists of equal time would run together under
    // one key, and a list without a time appears under -1.
    std::map<double, std::vector<double>> lists;
    for (const PrecursorList* list : group.precursorLists()) {
      std::vector<double>& mzs = lists[list->retentionTime().value_or(-1)];
      for (const std::shared_ptr<CorrelatedPrecursor>& candidate : list->correlatedPrecursors().value_or(CorrelatedPrecursorArray{}))
        mzs.push_back(candidate->precursorMZ());
    }
    return lists;
  }

  void spoil(ManagedObjectContext& target) {
    (void)target.performAndWait([&] {
      // The new object is valid until its member is set to an empty value. Setting it succeeds; it
      // is the next save of the context that fails, and with it everything else waiting to be
      // saved there. The work is done through performAndWait because the context may only be used
      // on its own queue.
      Expected<MarkerFragmentGroup*> victim = target.insertNewObject<MarkerFragmentGroup>("MarkerFragmentGroup");
      ASSERT_TRUE(victim.has_value());
      ASSERT_TRUE((*victim)->setValueForKey(MarkerFragmentGroup::Keys::objectStoreMember, PropertyValue()).has_value());
    });
  }

  // The text has to match in full and the kind has to be a message, so other progress updates with
  // the same text do not count.
  bool toldTheUser(const std::string& message) const {
    for (const ProgressUpdate& update : progress->updates())
      if (update.kind == ProgressUpdate::Kind::messageText && update.text == message) return true;
    return false;
  }
};

TEST_F(IntactIonScoringStageTest, NoTimePointsMakeNoGroupAndSayNothing) {
  auto operation = operationFor(fragmentGroup->objectID());
  // The set-up may already have reported something, so the count is compared with this starting
  // value and not with 0.
  const std::size_t updatesBefore = progress->updates().size();
  score(stageWith({}), *operation, {});
  EXPECT_TRUE(storedGroups().empty());
  EXPECT_FALSE(operation->precursorListGroupID().has_value());
  EXPECT_EQ(progress->updates().size(), updatesBefore);
  EXPECT_TRUE(operation->errors().empty());
}

TEST_F(IntactIonScoringStageTest, ListsAreStoredInTimeOrderWithCandidatesInMZOrderInTheNamedGroup) {
  auto operation = operationFor(fragmentGroup->objectID());
  // No peak model (every time point alone), no spectrum model (nothing combined).
  const std::map<double, ScriptedCandidates> script{
      {7.0, {{650.0, 4}, {520.0, 4}}},
      {2.0, {{700.0, 5}, {410.0, 6}, {300.0, 2}}},  // 2 is below 6 - 3: cut
      {5.0, {{450.0, 1}}},                          // below 6 - 4: the list is not kept
      {9.0, {{500.0, 3}, {500.0, 3}}},              // one m/z twice: both kept, nothing combined
  };
  // The largest number of fragments, 6 at time 2.0, is the measure for the lists of all times: 3
  // at time 9.0 is not below 6 - 4 = 2 and stays, 1 at time 5.0 goes. The cut within a list uses
  // that list's own candidates, so at 7.0 both with 4 stay.
  score(stageWith(script), *operation, timePoints(10));
  EXPECT_TRUE(operation->errors().empty());
  ASSERT_TRUE(operation->precursorListGroupID().has_value());
  PrecursorListGroup* group = existingPrecursorListGroup(context(), operation->precursorListGroupID());
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->name(), "Precursors-heavy");
  EXPECT_EQ(group->chromatogram(), run);
  // Times without scripted candidates leave no list behind. The script names 700.0 before 410.0
  // and 650.0 before 520.0, so the ascending order here comes from the stage.
  EXPECT_EQ(listsOf(*group), (std::map<double, std::vector<double>>{
                                 {2.0, {410.0, 700.0}}, {7.0, {520.0, 650.0}}, {9.0, {500.0, 500.0}}}));
  EXPECT_TRUE(toldTheUser("Scoring intact ions in chromatogram\n\"run A\"."));
  // Progress advances once per time point, whether or not anything was found there.
  EXPECT_EQ(incrementsOfProgress(), 10u);
  EXPECT_EQ(storedGroups().size(), 1u);
}

TEST_F(IntactIonScoringStageTest, StoredCandidatesBelongToTheirListAndAwaitTheirIntensities) {
  auto* group = *context().insertNewObject<PrecursorListGroup>("PrecursorListGroup");
  const CorrelatedPrecursorArray candidates{
      std::make_shared<CorrelatedPrecursor>(400.0, 1.0, std::nullopt, std::nullopt, nullptr),
      std::make_shared<CorrelatedPrecursor>(500.0, 2.0, std::nullopt, std::nullopt, nullptr)};
  // Storing is called on its own here, with a group made by hand, so neither a search nor the
  // filtering has a part in the result.
  ScoringStage::storePrecursorLists(*group, {CorrelatedPrecursorList{{3.5, {}}, candidates, 2}}, context());
  ASSERT_EQ(group->precursorLists().size(), 1u);
  const PrecursorList* list = group->precursorLists().front();
  EXPECT_EQ(list->retentionTime(), 3.5);
  const CorrelatedPrecursorArray held = list->correlatedPrecursors().value_or(CorrelatedPrecursorArray{});
  ASSERT_EQ(held.size(), 2u);
  // A candidate needs the ID of its list and the context to find its way back to the stored data,
  // and the mark tells later readers that its intensities are still to be measured.
  for (const std::shared_ptr<CorrelatedPrecursor>& candidate : held) {
    EXPECT_TRUE(candidate->requiresIntensitiesUpdate());
    EXPECT_EQ(candidate->precursorListID(), list->objectID());
    EXPECT_EQ(candidate->managedObjectContext(), &context());
  }
  save();

  // Every later reader of the saved lists measures the intensities.
  ManagedObjectContext reader;
  // A second context on the same coordinator has none of the objects above in memory, so it has to
  // build the candidates from the saved data. This shows that the mark is stored and is not just a
  // state of the live objects.
  reader.setPersistentStoreCoordinator(delegate_.persistentDataContainer()->persistentStoreCoordinator());
  Expected<ManagedObject*> stored = reader.existingObjectWithID(list->objectID());
  ASSERT_TRUE(stored.has_value()) << stored.error().description();
  const CorrelatedPrecursorArray read =
      dynamic_cast<PrecursorList&>(**stored).correlatedPrecursors().value_or(CorrelatedPrecursorArray{});
  ASSERT_EQ(read.size(), 2u);
  for (const std::shared_ptr<CorrelatedPrecursor>& candidate : read)
    EXPECT_TRUE(candidate->requiresIntensitiesUpdate());
}

TEST_F(IntactIonScoringStageTest, NoCandidateAtAllDeletesTheGroupAndStillSaves) {
  auto operation = operationFor(fragmentGroup->objectID());
  ::testing::internal::CaptureStdout();
  // Six time points are searched and none has a script entry, so the group made at the start
  // remains without lists.
  score(stageWith({}), *operation, timePoints(6));
  const std::string printed = ::testing::internal::GetCapturedStdout();
  EXPECT_NE(printed.find("No correlated precursors found\n"), std::string::npos);
  EXPECT_FALSE(operation->precursorListGroupID().has_value());
  // Deleting the group in the operation's context is not enough: without a save after it, the
  // fixture's context would still find the group that was stored earlier.
  EXPECT_TRUE(storedGroups().empty()) << "the deletion reached the store";
  EXPECT_TRUE(operation->errors().empty());
  EXPECT_EQ(incrementsOfProgress(), 6u);
}

TEST_F(IntactIonScoringStageTest, MissingObjectsAre164AndLeaveNoGroupBehind) {
  // The ID is copied because the second round deletes the run and still needs to name it.
  const ManagedObjectID runID = run->objectID();
  const std::vector<CorrelationTimePoint> points = timePoints(3);
  // First the fragment group is missing (the ID names the run), then the run itself.
  for (const bool runDeleted : {false, true}) {
    SCOPED_TRACE(runDeleted ? "no chromatogram" : "no fragment group");
    // The deletion lasts for the rest of the test, so the round that needs the run has to come
    // first. In that round the run's ID stands where the fragment group's belongs: the object
    // exists, but it is not a fragment group.
    if (runDeleted) {
      ASSERT_TRUE(context().deleteObject(run).has_value());
      save();
    }
    auto operation = std::make_shared<FraChroCorrelationOperation>(
        delegate_.services(),
        FragmentPrecursorCorrelationRequest{.fragmentGroupID = runDeleted ? fragmentGroup->objectID() : runID,
                                            .chromatogramIDs = {runID},
                                            .maxNumOfPrecursors = 30});
    int searches = 0;
    // The script does have a candidate at time 0.0, and the counter shows that the check for
    // missing objects comes before the first search.
    ScoringStage stage = stageWith({{0.0, {{500.0, 3}}}}, [&](CorrelationTimePoint&) { ++searches; });
    // The helper score is not used here because it asks run for its ID, which is no longer allowed
    // once the run has been deleted.
    onDefaultQueue([&] { stage.scoreIntactIons(*operation, points, runID); });
    context().refreshAllObjects();
    EXPECT_EQ(codesOf(*operation), std::vector<std::int64_t>{ScoringStage::missingObjectsCode});
    EXPECT_EQ(operation->errors().front().message(), ScoringStage::missingObjectsText);
    EXPECT_EQ(searches, 0);
    EXPECT_FALSE(operation->precursorListGroupID().has_value());
    EXPECT_TRUE(storedGroups().empty()) << "the group made before the check is removed again";
  }
}

TEST_F(IntactIonScoringStageTest, WhatIsDeletedDuringTheSearchDecidesWhetherTheListsAreStored) {
  // The new precursor list group gone: the lists have nowhere to go (164, its ID cleared). The
  // fragment group gone: the precursor list group keeps its own copy, and the lists are stored.
  for (const bool listGroupDeleted : {true, false}) {
    SCOPED_TRACE(listGroupDeleted ? "the precursor list group" : "the fragment group");
    auto operation = operationFor(fragmentGroup->objectID());
    // The hook acts once, at time 0.0. The stage has then passed its first check of the objects,
    // and the candidate at time 1.0 is still to come, so the search goes on and only the storing
    // of the lists can notice the loss.
    ScoringStage stage = stageWith({{1.0, {{500.0, 3}}}}, [&](CorrelationTimePoint& point) {
      if (point.timePoint != 0.0) return;
      // The deletion is made in the operation's own context, so the stage meets it at once and
      // without a save in between.
      ManagedObjectContext& own = *operation->mainObjectContext();
      (void)own.performAndWait([&] {
        ManagedObject* victim = nullptr;
        if (listGroupDeleted)
          victim = existingPrecursorListGroup(own, operation->precursorListGroupID());
        else
          victim = existingMarkerFragmentGroup(own, operation->fragmentGroupID());
        ASSERT_NE(victim, nullptr);
        ASSERT_TRUE(own.deleteObject(victim).has_value());
      });
    });
    score(stage, *operation, timePoints(3));
    if (listGroupDeleted) {
      EXPECT_EQ(codesOf(*operation), std::vector<std::int64_t>{ScoringStage::missingObjectsCode});
      EXPECT_FALSE(operation->precursorListGroupID().has_value());
      EXPECT_TRUE(storedGroups().empty());
      continue;
    }
    EXPECT_TRUE(operation->errors().empty());
    PrecursorListGroup* group = existingPrecursorListGroup(context(), operation->precursorListGroupID());
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(listsOf(*group), (std::map<double, std::vector<double>>{{1.0, {500.0}}}));
    // The group used for the search has been deleted, yet the precursor list group still has its
    // fragment group, because it refers to a copy of its own.
    EXPECT_NE(group->markerFragmentGroup(), nullptr);
  }
}

TEST_F(IntactIonScoringStageTest, AFailedSaveIs561WithItsReason) {
  auto operation = operationFor(fragmentGroup->objectID());
  // The operation's context is spoilt once the group is saved, while the search runs.
  ScoringStage stage = stageWith({{1.0, {{500.0, 3}}}}, [&](CorrelationTimePoint& point) {
    // At the first time point the save of the new group has already succeeded, so the invalid
    // object can only make the later save of the lists fail.
    if (point.timePoint == 0.0) spoil(*operation->mainObjectContext());
  });
  score(stage, *operation, timePoints(2));
  const std::vector<Error> errors = operation->errors();
  ASSERT_EQ(errors.size(), 1u);
  // A single error is expected, with the code for saving. Its message is the fixed text with the
  // reason from the store added after it, so only the start can be compared.
  EXPECT_EQ(errors[0].code(), ScoringStage::storeSaveCode);
  EXPECT_TRUE(errors[0].message().starts_with(ScoringStage::storeSaveText));
  EXPECT_GT(errors[0].message().size(), ScoringStage::storeSaveText.size()) << "the reason follows";
  PrecursorListGroup* group = existingPrecursorListGroup(context(), operation->precursorListGroupID());
  ASSERT_NE(group, nullptr) << "the group saved before stays";
  // The lists were only in the operation's context when the save failed, so the stored group is
  // empty, and the operation goes on naming it.
  EXPECT_TRUE(group->precursorLists().empty());
}

TEST_F(IntactIonScoringStageTest, ACancelledSearchStoresTheTimePointsSearchedSoFar) {
  auto operation = operationFor(fragmentGroup->objectID());
  int searches = 0;
  // Time 2.0 has a candidate as well, so its absence from the stored lists means that it was not
  // searched, not that nothing was found.
  ScoringStage stage = stageWith({{0.0, {{400.0, 3}}}, {1.0, {{410.0, 3}}}, {2.0, {{420.0, 3}}}},
                                 [&](CorrelationTimePoint& point) {
                                   ++searches;
                                   // The cancellation arrives during the second search. That
                                   // search still finishes and its list is kept; the remaining
                                   // points, 2.0 and 3.0, are no longer searched.
                                   if (point.timePoint == 1.0) operation->cancel();
                                 });
  score(stage, *operation, timePoints(4));  // one slice
  // All four points lie in one slice, so a count of 2 shows that the cancellation is noticed
  // between time points and not only between slices.
  EXPECT_EQ(searches, 2);
  PrecursorListGroup* group = existingPrecursorListGroup(context(), operation->precursorListGroupID());
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(listsOf(*group), (std::map<double, std::vector<double>>{{0.0, {400.0}}, {1.0, {410.0}}}));
}

}  // namespace
}  // namespace tessivane
