// FraChroCorrelationOperation, its frame over recording stages: the order of the steps and their
// threads, the progress texts, the saves between the stages and the errors they leave, the early
// ends, cancellation at each step, the clean-up of the fragments' chromatogram data, and the
// working contexts of the worker threads.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <latch>
#include <memory>
#include <set>
#include <thread>

#include "foundations/ErrorDomains.h"
#include "foundations/ProgressWindowOnMainThread.h"
#include "platform/observe/NotificationCenter.h"
#include "platform/ops/BlockOperation.h"
#include "platform/ops/MainQueue.h"
#include "platform/ops/OperationQueue.h"
#include "platform/progress/RecordingProgressManager.h"
#include "stored/ManagedCachedData.h"
#include "stored/TessivaneModel.h"
#include "stored/markers/ExistingObjectLookups.h"
#include "support/foundations/TestProcessDelegate.h"
#include "operations/OperationContext.h"
#include "operations/correlation/FraChroCorrelationOperation.h"
#include "operations/correlation/RecordingCorrelationStages.h"
#include "operations/correlation/ThreadKeptContext.h"

namespace tessivane {
namespace {

using namespace std::chrono_literals;
using testing::RecordingCorrelationStages;

// A test delegate whose default queue a test can choose.
class CorrelationQueueDelegate final : public testing::TestProcessDelegate {
public:
  // The qualified call goes straight to the protocol's own implementation, without virtual
  // dispatch, so a delegate with no queue set behaves like the plain one.
  OperationQueue& defaultOperationQueue() override {
    return queue != nullptr ? *queue : ProcessDelegateProtocol::defaultOperationQueue();
  }
  // Not owned. A test that points this at a local queue puts null back before that queue is
  // destroyed.
  OperationQueue* queue = nullptr;
};

// The fixture: one store holding a group of two fragments and three runs, two of them with
// parallel fragmentation. Tests build an operation over recording stages, run it while serving the
// main queue, and then compare the recorded steps, the progress updates, the errors and what the
// main context holds.
class FraChroCorrelationOperationTest : public ::testing::Test {
protected:
  // The store is opened first, because everything after it is inserted into the main context. The
  // save at the end of the inserts puts the objects into the store, where contexts that read
  // straight from it can find them.
  void SetUp() override {
    delegate_.openStore(tessivaneModel());
    // Each window made replaces progress, so a test that runs several operations in a row reads
    // the updates of the latest one only.
    setProgressWindowFactory(delegate_.services(), [this] {
      progress = std::make_shared<RecordingProgressManager>();
      return progress;
    });
    group = insert<MarkerFragmentGroup>("MarkerFragmentGroup");
    group->setName("fragments");
    // Two fragments, so one cache attached to each makes a count of 2 in the cache checks below.
    for (double mz : {150.0, 250.0})
      group->addMarkerFragment(std::make_shared<MarkerFragment>(mz, &context(), Uuid::random(), group->objectID()));
    first = newRun("first", true);
    second = newRun("second", true);
    plain = newRun("plain", false);
    save();
    stages = std::make_shared<RecordingCorrelationStages>();
    // Stages are handed object IDs; this table turns them into the names that appear in the
    // recorded steps, such as "stage1 first". A test that replaces stages has to fill the table
    // again.
    for (Chromatogram* run : {first, second, plain}) stages->names[run->objectID()] = *run->chromatogramName();
  }

  ManagedObjectContext& context() { return delegate_.managedObjectContext(); }
  template <typename T> T* insert(std::string_view entity) { return *context().insertNewObject<T>(entity); }
  void save() {
    // A failed assertion in a helper like this returns from the helper only. The test is marked as
    // failed but goes on with its next statement.
    Expected<void> saved = context().save();
    ASSERT_TRUE(saved.has_value()) << saved.error().description();
  }
  Chromatogram* newRun(std::string name, bool parallel) {
    auto* run = insert<Chromatogram>("Chromatogram");
    run->setChromatogramName(std::move(name));
    run->setParallelFragmentation(parallel);
    return run;
  }
  // A marker fragment group that the store refuses to save (its required flag is nil), in context.
  static void spoil(ManagedObjectContext& context) {
    // The object stays inserted, so not just the next save of this context fails but each one
    // after it, until the context is rolled back. Call it on the context's own queue: on a worker
    // context, inside performAndWait.
    Expected<MarkerFragmentGroup*> victim = context.insertNewObject<MarkerFragmentGroup>("MarkerFragmentGroup");
    ASSERT_TRUE(victim.has_value());
    ASSERT_TRUE((*victim)->setValueForKey(MarkerFragmentGroup::Keys::objectStoreMember, PropertyValue()).has_value());
  }

  std::shared_ptr<FraChroCorrelationOperation> operationFor(std::set<ManagedObjectID> chromatogramIDs,
                                                            std::optional<ManagedObjectID> groupID = std::nullopt) {
    // The operation gets the recording stages that are current at this moment, so a test that
    // wants fresh stages must replace them before calling this. Without a group ID the fixture's
    // group is requested.
    return std::make_shared<FraChroCorrelationOperation>(
        delegate_.services(),
        FragmentPrecursorCorrelationRequest{.fragmentGroupID = groupID.value_or(group->objectID()),
                                            .chromatogramIDs = std::move(chromatogramIDs),
                                            .maxNumOfPrecursors = 30},
        stages);
  }
  void run(const std::shared_ptr<FraChroCorrelationOperation>& operation) {
    // The operation works on a queue thread but needs the main queue for its saves into the main
    // context, so the test's thread serves that queue until the operation is finished. The limit
    // of 60 seconds turns a hang into a failure.
    ASSERT_TRUE(delegate_.defaultOperationQueue().addOperation(operation).has_value());
    ASSERT_TRUE(MainQueue::shared().runUntil([&] { return operation->isFinished(); }, 60s));
  }
  // The chromatogram data caches of the group's fragments, as the main context holds them.
  std::size_t cachesInMainContext() {
    // Sums over the group's fragments as they are loaded in the main context, without a fresh
    // read, so the result also shows whether changes made in other contexts have arrived here.
    std::size_t count = 0;
    for (const std::shared_ptr<MarkerFragment>& fragment : group->fragmentList())
      count += static_cast<std::size_t>(fragment->numberOfDataCaches());
    return count;
  }
  std::vector<ProgressUpdate> progressOf(ProgressUpdate::Kind kind) const {
    // Keeps the order in which the updates were recorded, which the checks on message texts rely
    // on.
    std::vector<ProgressUpdate> kept;
    for (const ProgressUpdate& update : progress->updates())
      if (update.kind == kind) kept.push_back(update);
    return kept;
  }
  std::vector<std::int64_t> codesOf(const FraChroCorrelationOperation& operation) const {
    // Lists codes in the order the errors were added, so a comparison checks the number of errors
    // and their order at once.
    std::vector<std::int64_t> codes;
    for (const Error& error : operation.errors()) codes.push_back(error.code());
    return codes;
  }
  static CorrelationTimePoint timePointOf(double time, std::size_t peaks, const ManagedObjectID& id) {
    // Only the time and the number of peaks matter to the sorting under test. The one ID therefore
    // stands in for both the group and the precursor of each peak, and the fragment IDs are
    // random.
    CorrelationTimePoint point;
    point.timePoint = time;
    for (std::size_t i = 0; i < peaks; ++i)
      point.correlatedFragmentPeaks.push_back({FragmentCharacteristics(id, Uuid::random(), id), 0, {}, {}});
    return point;
  }

  CorrelationQueueDelegate delegate_;
  std::shared_ptr<RecordingProgressManager> progress;
  std::shared_ptr<RecordingCorrelationStages> stages;
  MarkerFragmentGroup* group = nullptr;
  Chromatogram* first = nullptr;
  Chromatogram* second = nullptr;
  Chromatogram* plain = nullptr;
};

TEST_F(FraChroCorrelationOperationTest, RunsTheStagesOfEachParallelChromatogramInOrder) {
  // A cache another run attached before: the clean-up leaves it.
  ASSERT_TRUE(group->fragmentList().front()->addChromatogramsData({{"earlier", Data{9}}}).has_value());
  save();
  const ManagedObjectID id = first->objectID();
  // Both chromatograms get records with the counts 2, 5 and 5. The data fields (empty, 1 and 2)
  // tell the records apart, so the two with count 5 show whether equal counts keep their order.
  for (const char* name : {"first", "second"})
    stages->correlations[name] = {FragmentWindowCorrelation{Data{}, 2, id}, FragmentWindowCorrelation{Data{1}, 5, id},
                                  FragmentWindowCorrelation{Data{2}, 5, id}};
  // The peak counts are 2, 3, 3 and 4 at the times 1 to 4. Sorted by count, largest first and
  // stable, this gives the times 4, 2, 3, 1.
  stages->timePoints = {timePointOf(1.0, 2, id), timePointOf(2.0, 3, id), timePointOf(3.0, 3, id),
                        timePointOf(4.0, 4, id)};
  // Saved before it is deleted, so that its ID is that of an object the store really held and then
  // lost.
  Chromatogram* deleted = newRun("deleted", true);
  save();
  const ManagedObjectID deletedID = deleted->objectID();
  ASSERT_TRUE(context().deleteObject(deleted).has_value());
  save();
  // Entity and primary key are those of the first run and only the store's UUID differs. A filter
  // that looked at entity and key alone would let this ID through.
  const ManagedObjectID ofAnotherStore(Uuid::random(), first->objectID().entity(), first->objectID().primaryKey());
  auto operation = operationFor(
      {first->objectID(), second->objectID(), plain->objectID(), group->objectID(), deletedID, ofAnotherStore});
  run(operation);

  EXPECT_TRUE(operation->errors().empty()) << operation->errors().front().description();
  // Of the six IDs requested two remain.
  EXPECT_EQ(operation->parallelFragChromatogramIDs(), (std::set{first->objectID(), second->objectID()}))
      << "a run without parallel fragmentation, a group, a deleted run and a run of another store are dropped";
  std::vector<std::string> expected;
  // The set is ordered by object ID, not by name, so which run comes first is not known here. The
  // expected steps are built in the operation's own order.
  for (const ManagedObjectID& chromatogram : operation->parallelFragChromatogramIDs()) {
    const std::string name = stages->names.at(chromatogram);
    expected.insert(expected.end(),
                    {"axis " + name, "stage1 " + name, "stage2 " + name, "candidates", "stage3 " + name, "stage4 " + name});
  }
  EXPECT_EQ(stages->steps(), expected);

  // Stages 1, 2 and 4 run as operations of their own; the selection and stage 3 on the frame's thread.
  const std::vector<RecordingCorrelationStages::Call> calls = stages->calls();
  // Calls 0 to 5 belong to the first chromatogram handled: axis, stage 1, stage 2, candidates,
  // stage 3 and stage 4. Index 0 thus gives the frame's thread, which indices 3 and 4 must share
  // and 1, 2 and 5 must not.
  EXPECT_EQ(calls[0].thread, calls[3].thread);
  EXPECT_EQ(calls[0].thread, calls[4].thread);
  for (std::size_t stage : {1, 2, 5}) EXPECT_NE(calls[stage].thread, calls[0].thread) << calls[stage].step;

  // Stage-2 records by count, largest first and stable; time points by their number of peaks.
  std::vector<Data> fields;
  for (const FragmentWindowCorrelation& record : stages->selected) fields.push_back(record.correlationField);
  EXPECT_EQ(fields, (std::vector<Data>{Data{1}, Data{2}, Data{}}));
  std::vector<double> times;
  for (const CorrelationTimePoint& point : stages->scored) times.push_back(point.timePoint);
  EXPECT_EQ(times, (std::vector<double>{4.0, 2.0, 3.0, 1.0}));

  // The window: shown, its texts in order, closed at the end.
  const std::vector<ProgressUpdate> updates = progress->updates();
  ASSERT_FALSE(updates.empty());
  EXPECT_EQ(updates.back().kind, ProgressUpdate::Kind::close);
  // One window serves the whole run, however many chromatograms it handles.
  EXPECT_EQ(progressOf(ProgressUpdate::Kind::show).size(), 1u);
  std::vector<std::string> messages;
  for (const ProgressUpdate& update : progressOf(ProgressUpdate::Kind::messageText)) messages.push_back(update.text);
  const std::vector<std::string> perChromatogram{"Correlating fragment chromatograms.", "Checking fragment correlation quality.",
                                                 "Scoring intact ions", "Saving results"};
  std::vector<std::string> expectedMessages{"Characterising fragments in chromatograms"};
  // The opening text comes once and the other four once for each chromatogram: 1 + 2 * 4 = 9
  // messages.
  for (int i = 0; i < 2; ++i) expectedMessages.insert(expectedMessages.end(), perChromatogram.begin(), perChromatogram.end());
  EXPECT_EQ(messages, expectedMessages);

  // Both groups reached the store; the run's caches are gone from the main context, the other stays.
  PrecursorListGroup* stored = existingPrecursorListGroup(context(), operation->precursorListGroupID());
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(stored->name(), stages->names.at(*operation->parallelFragChromatogramIDs().rbegin()));
  EXPECT_EQ(first->precursorListGroups().size(), 1u);
  EXPECT_EQ(second->precursorListGroups().size(), 1u);
  // The one cache left is "earlier", attached before the run. A count of 0 would mean the clean-up
  // deleted too much, a higher one that it left some of the run's own.
  EXPECT_EQ(cachesInMainContext(), 1u);
  EXPECT_EQ(group->fragmentList().front()->consolidatedChromatogramsData().count("earlier"), 1u);
}

TEST_F(FraChroCorrelationOperationTest, EndsEarlyWithoutGroupOrParallelChromatogram) {
  MarkerFragmentGroup* deleted = insert<MarkerFragmentGroup>("MarkerFragmentGroup");
  save();
  // The ID is taken after the save and before the deletion, while the object can still be asked
  // for it.
  const ManagedObjectID deletedID = deleted->objectID();
  ASSERT_TRUE(context().deleteObject(deleted).has_value());
  save();
  struct Case {
    const char* name;
    std::set<ManagedObjectID> chromatograms;
    std::optional<ManagedObjectID> groupID;
    std::vector<std::int64_t> codes;  // -1: the read's own error
  };
  // An empty request and one without parallel runs end without any error. A group ID of the wrong
  // entity gives code 154, while a group that is gone passes on the error of the read itself.
  const std::vector<Case> cases{
      {"no chromatograms", {}, std::nullopt, {}},
      {"a group ID of another entity", {first->objectID()}, first->objectID(), {154}},
      {"a deleted group", {first->objectID()}, deletedID, {-1}},
      {"no parallel fragmentation", {plain->objectID()}, std::nullopt, {}},
  };
  for (const Case& example : cases) {
    SCOPED_TRACE(example.name);
    auto operation = operationFor(example.chromatograms, example.groupID);
    run(operation);
    // The same stages serve all four cases and their calls add up, so this also confirms that no
    // earlier case reached a stage.
    EXPECT_TRUE(stages->calls().empty());
    EXPECT_FALSE(operation->precursorListGroupID().has_value());
    // The window is closed on the early ends too, with or without an error.
    EXPECT_EQ(progress->updates().back().kind, ProgressUpdate::Kind::close);
    const std::vector<Error> errors = operation->errors();
    ASSERT_EQ(errors.size(), example.codes.size());
    if (!errors.empty() && example.codes.front() == 154) {
      EXPECT_TRUE(errors.front().is(tessivaneErrorDomain, 154));
      EXPECT_EQ(errors.front().message(), FraChroCorrelationOperation::missingFragmentGroupText);
    } else if (!errors.empty()) {
      // The exact error belongs to the store layer, so only its foreign domain is checked, not its
      // code.
      EXPECT_NE(errors.front().domain(), tessivaneErrorDomain) << "the read's own error";
    }
  }
}

TEST_F(FraChroCorrelationOperationTest, AChromatogramWithoutCorrelationWarnsAndTheNextFollows) {
  // An empty list of correlations for the first run; the second keeps what the recording stages
  // give by default.
  stages->correlations["first"] = {};
  auto operation = operationFor({first->objectID(), second->objectID()});
  run(operation);
  const std::vector<Error> errors = operation->errors();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_TRUE(errors[0].is(tessivaneErrorDomain, 165));
  EXPECT_EQ(errors[0].message(), "No fragment chromatogram correlations could be found.");
  EXPECT_TRUE(FragmentPrecursorCorrelation::isWarning(errors[0]));
  const std::vector<std::string> steps = stages->steps();
  // Either run may come first, as the order follows the object IDs. Steps are therefore counted by
  // name instead of being compared as a sequence.
  EXPECT_EQ(std::ranges::count(steps, "stage4 second"), 1);
  EXPECT_EQ(std::ranges::count(steps, "stage3 first"), 0);
  EXPECT_EQ(std::ranges::count(steps, "stage1 second"), 1);
  ASSERT_TRUE(operation->precursorListGroupID().has_value());
  // The run without correlations stores no group, so the ID kept is that of the second run
  // whichever of the two was handled last.
  EXPECT_EQ(existingPrecursorListGroup(context(), operation->precursorListGroupID())->name(), "second");
  // Covers both runs: the caches of the run that ended with a warning are deleted as well.
  EXPECT_EQ(cachesInMainContext(), 0u);
}

TEST_F(FraChroCorrelationOperationTest, CancellingStopsAtTheNextLookThenCleansUp) {
  struct Case {
    const char* step;
    const char* lastStep;  // of the run
  };
  // The frame looks after stage 1 and after stage 4: a cancel in the axis step is seen after stage 1.
  for (const Case& example : {Case{"axis", "stage1"}, Case{"stage1", "stage1"}, Case{"stage2", "stage4"},
                              Case{"stage3", "stage4"}, Case{"stage4", "stage4"}}) {
    SCOPED_TRACE(example.step);
    // Fresh stages for each case, so that the recorded steps are those of this run alone. The
    // names have to be entered again before the operation is made.
    stages = std::make_shared<RecordingCorrelationStages>();
    for (Chromatogram* runToName : {first, second}) stages->names[runToName->objectID()] = *runToName->chromatogramName();
    stages->storesGroups = false;
    // The hook runs inside the stage it is called from, so the cancel arrives in the middle of
    // that step. The step's name is copied into the closure, which is kept by the stages.
    stages->hook = [step = std::string(example.step)](FraChroCorrelationOperation& operation, const std::string& at,
                                                       const std::string&) {
      if (at != step) return;
      // Once through the window's Cancel button, else through the operation.
      if (step == "stage4")
        operation.progressManager()->cancel();
      else
        operation.cancel();
    };
    auto operation = operationFor({first->objectID(), second->objectID()});
    run(operation);
    // Holds for the stage 4 case as well, where only the window was cancelled: the window's cancel
    // reaches the operation.
    EXPECT_TRUE(operation->isCancelled());
    const std::vector<std::string> steps = stages->steps();
    ASSERT_FALSE(steps.empty());
    // A step reads "stage1 first"; cutting at the space leaves "stage1". Cancelling in stage 2
    // still ends at stage 4, because the frame does not look in between.
    EXPECT_EQ(steps.back().substr(0, steps.back().find(' ')), example.lastStep) << "one chromatogram only";
    EXPECT_EQ(std::ranges::count_if(steps, [](const std::string& step) { return step.starts_with("axis"); }), 1);
    EXPECT_EQ(cachesInMainContext(), 0u) << "the clean-up ran";
    EXPECT_TRUE(operation->errors().empty());
    // The texts show where the frame looks. After a cancel seen behind stage 1 the opening text is
    // still the last one, so "Correlating fragment chromatograms." is sent after that look; in the
    // same way "Saving results" is sent after the look behind stage 4.
    EXPECT_EQ(progressOf(ProgressUpdate::Kind::messageText).back().text,
              std::string(example.lastStep) == "stage1" ? "Characterising fragments in chromatograms" : "Scoring intact ions")
        << "no saving after a cancel";
    EXPECT_EQ(progress->updates().back().kind, ProgressUpdate::Kind::close);
  }
}

// The workers save into the main context through the main queue; a main thread that waits for the
// run, or is busy with other work queued there, serves them meanwhile.
TEST_F(FraChroCorrelationOperationTest, TheMainThreadMayWaitForTheRunOrBeBusy) {
  std::atomic<int> otherWork = 0;
  // Posted before the operation is queued, so these blocks stand ahead of the saves the run will
  // post to the same queue.
  for (int i = 0; i < 20; ++i) MainQueue::shared().post([&] { ++otherWork; });
  auto operation = operationFor({first->objectID(), second->objectID()});
  ASSERT_TRUE(delegate_.defaultOperationQueue().addOperation(operation).has_value());
  // No runUntil here: the wait itself, called on the main thread, has to serve the main queue. If
  // it merely blocked, the run's saves could not go through and the wait would end at its limit.
  ASSERT_TRUE(operation->waitUntilFinished(60s).has_value());
  EXPECT_TRUE(operation->errors().empty());
  EXPECT_NE(existingPrecursorListGroup(context(), operation->precursorListGroupID()), nullptr);
  // Serves whatever is still queued. The posted blocks refer to the local counter, so all 20 must
  // have run before the test returns.
  EXPECT_TRUE(MainQueue::shared().runUntil([&] { return otherWork.load() == 20; }, 60s));
}

TEST_F(FraChroCorrelationOperationTest, CancelClosesTheWindowFirst) {
  auto operation = operationFor({first->objectID()});
  operation->cancel();
  EXPECT_TRUE(operation->isCancelled());
  // The operation was never queued, so no show or text comes before the close. The window already
  // exists at this point, and cancelling alone closes it.
  ASSERT_EQ(progress->updates().size(), 1u);
  EXPECT_EQ(progress->updates().front().kind, ProgressUpdate::Kind::close);
}

TEST_F(FraChroCorrelationOperationTest, AxisFailureEndsTheRunAndCleansUpOnlyAfterAStageOne) {
  const Error axisError(std::string(tessivaneErrorDomain), 563, "no axis");
  // Both runs are set to fail because the order by object ID decides which is tried first. A
  // single error and a single step then prove that the second was not tried.
  stages->axisFailures.emplace("first", axisError);
  stages->axisFailures.emplace("second", axisError);
  auto failing = operationFor({first->objectID(), second->objectID()});
  run(failing);
  EXPECT_EQ(codesOf(*failing), (std::vector<std::int64_t>{563}));
  EXPECT_EQ(stages->steps().size(), 1u) << "no later chromatogram";

  // When the second chromatogram's axis fails, the first's caches still go.
  stages = std::make_shared<RecordingCorrelationStages>();
  for (Chromatogram* runToName : {first, second}) stages->names[runToName->objectID()] = *runToName->chromatogramName();
  // The set hands out IDs in ascending order, so the larger ID is the run handled second. Only its
  // axis fails, which means the other run has already attached its caches by then.
  const std::string laterName = stages->names.at(std::max(first->objectID(), second->objectID()));
  stages->axisFailures.emplace(laterName, axisError);
  auto later = operationFor({first->objectID(), second->objectID()});
  run(later);
  EXPECT_EQ(codesOf(*later), (std::vector<std::int64_t>{563}));
  EXPECT_EQ(stages->steps().back(), "axis " + laterName);
  EXPECT_EQ(cachesInMainContext(), 0u);
}

TEST_F(FraChroCorrelationOperationTest, FailingSavesLeaveOneErrorEach) {
  // The main context refuses: the save after stage 1 (560) and the last one after stage 4 (562).
  spoil(context());
  auto mainRefuses = operationFor({first->objectID()});
  run(mainRefuses);
  std::vector<Error> errors = mainRefuses->errors();
  ASSERT_EQ(codesOf(*mainRefuses), (std::vector<std::int64_t>{560, 562}));
  EXPECT_TRUE(errors[0].message().starts_with("Error when trying to save the fragment chromatograms. Reason: "));
  // The message must be longer than the fixed text, so a reason really follows it.
  EXPECT_GT(errors[0].message().size(), FraChroCorrelationOperation::fragmentChromatogramsSaveText.size());
  EXPECT_TRUE(errors[1].message().starts_with("Error when trying to save the determined precursor lists. Reason: "));
  // Drops the spoiled object. Without this the second half would fail in the main context again
  // and report 560 too.
  context().rollback();

  // The operation's own context refuses after stage 4: its save (562) and the clean-up's (158).
  stages->hook = [](FraChroCorrelationOperation& operation, const std::string& step, const std::string&) {
    if (step != "stage4") return;
    ManagedObjectContext& own = *operation.mainObjectContext();
    (void)own.performAndWait([&] { spoil(own); });
  };
  auto ownRefuses = operationFor({first->objectID()});
  run(ownRefuses);
  errors = ownRefuses->errors();
  ASSERT_EQ(codesOf(*ownRefuses), (std::vector<std::int64_t>{562, 158}));
  EXPECT_TRUE(errors[1].message().starts_with(FraChroCorrelationOperation::cleanUpSaveText));
}

TEST_F(FraChroCorrelationOperationTest, AGroupWithoutFragmentsRunsButIsNotCleanedUp) {
  // The empty group is saved, so the operation reads a valid group that has no fragments.
  group->setMarkerFragments(MarkerFragmentSet{});
  save();
  // The operation's context is spoiled after stage 4, so a clean-up that tried to save would add
  // code 158. Only 562 in the list shows that it made no attempt.
  stages->hook = [](FraChroCorrelationOperation& operation, const std::string& step, const std::string&) {
    if (step != "stage4") return;
    ManagedObjectContext& own = *operation.mainObjectContext();
    (void)own.performAndWait([&] { spoil(own); });
  };
  auto operation = operationFor({first->objectID()});
  run(operation);
  EXPECT_EQ(stages->steps().back(), "stage4 first");
  EXPECT_EQ(codesOf(*operation), (std::vector<std::int64_t>{562})) << "the clean-up saves nothing";
}

TEST_F(FraChroCorrelationOperationTest, SavingAContextChainGoesOutwardsAndStopsAtTheFirstFailure) {
  auto operation = operationFor({first->objectID()});
  ManagedObjectContext& own = *operation->mainObjectContext();
  // The chain is worker, then the operation's context, then the main context, then the store. Each
  // save moves the changes one step outwards.
  std::unique_ptr<ManagedObjectContext> worker = newOperationContext(own);
  // The fixture group's ID is only a starting value; the block below replaces it with the ID of
  // the new object.
  ManagedObjectID groupID = group->objectID();
  (void)worker->performAndWait([&] {
    auto* made = *worker->insertNewObject<PrecursorListGroup>("PrecursorListGroup");
    made->setName("chained");
    groupID = made->objectID();
  });
  EXPECT_TRUE(saveContextChain(*worker).has_value());
  // No changes left in the main context means the last link, from there to the store, was saved
  // too.
  EXPECT_FALSE(context().hasChanges());
  EXPECT_NE(existingPrecursorListGroup(context(), groupID), nullptr) << "saved through to the store";

  (void)worker->performAndWait([&] {
    auto* made = *worker->insertNewObject<PrecursorListGroup>("PrecursorListGroup");
    groupID = made->objectID();
  });
  (void)own.performAndWait([&] { spoil(own); });
  // The worker's own save into its parent succeeds; the parent, which holds the spoiled object, is
  // the one that fails. So the new group ends up one level out and no further.
  Expected<void> chained = saveContextChain(*worker);
  EXPECT_FALSE(chained.has_value()) << "the parent refuses";
  bool inParent = false;
  (void)own.performAndWait([&] { inParent = own.objectRegisteredForID(groupID) != nullptr; });
  EXPECT_TRUE(inParent) << "the child's changes stay in the parent";
  EXPECT_EQ(context().objectRegisteredForID(groupID), nullptr) << "the main context is not saved into";

  // A context without parent is saved once.
  EXPECT_TRUE(saveContextChain(context()).has_value());
}

// A context straight on the store writes on its own thread, with the main thread not serving its
// queue meanwhile; the operation's context and the main context then merge what changed, so that
// their loaded views of the group list the new caches, and no longer the deleted ones, without
// holding anything unsaved. After a failed save nothing is merged.
TEST_F(FraChroCorrelationOperationTest, SavingStraightToTheStoreWritesOffTheMainQueueAndIsMerged) {
  auto operation = operationFor({first->objectID()});
  ManagedObjectContext& own = *operation->mainObjectContext();
  // The group is read on the context's own queue. The first call also loads the group there, so
  // that later calls show whether a merge refreshed an already loaded view.
  auto cachesInOwnContext = [&] {
    std::size_t count = 0;
    (void)own.performAndWait([&] {
      for (const std::shared_ptr<MarkerFragment>& fragment :
           existingMarkerFragmentGroup(own, group->objectID())->fragmentList())
        count += static_cast<std::size_t>(fragment->numberOfDataCaches());
    });
    return count;
  };
  ASSERT_EQ(cachesInMainContext(), 0u);
  ASSERT_EQ(cachesInOwnContext(), 0u);

  // The cases build on one another in one store: the caches go from 0 to 2, stay at 2 after the
  // refused save, and return to 0. Their order must not change.
  struct Case {
    const char* name;
    std::function<void(ManagedObjectContext&)> change;
    bool saves;
    std::size_t cachesAfter;
  };
  const Case cases[] = {
      {"two caches added",
       [this](ManagedObjectContext& writer) {
         for (const std::shared_ptr<MarkerFragment>& fragment :
              existingMarkerFragmentGroup(writer, group->objectID())->fragmentList())
           ASSERT_TRUE(fragment->addChromatogramsData({{"key", Data{1, 2}}}).has_value());
       },
       true, 2},
      {"a refused save", [](ManagedObjectContext& writer) { spoil(writer); }, false, 2},
      {"the caches deleted",
       [this](ManagedObjectContext& writer) {
         for (const std::shared_ptr<MarkerFragment>& fragment :
              existingMarkerFragmentGroup(writer, group->objectID())->fragmentList())
           fragment->deleteChromatogramsData();
       },
       true, 0},
  };
  for (const Case& example : cases) {
    SCOPED_TRACE(example.name);
    std::unique_ptr<ManagedObjectContext> writer = newStoreOperationContext(own);
    ASSERT_NE(writer, nullptr);
    (void)writer->performAndWait([&] { example.change(*writer); });
    // Fulfilled from the writer's didSave notification. A promise can be set once only, which fits
    // the single save made in each round.
    std::promise<void> written;
    const Subscription subscription = NotificationCenter::defaultCenter().addObserver(
        std::string(ManagedObjectContext::didSaveNotification), writer.get(),
        [&written](const Notification&) { written.set_value(); });
    std::atomic<bool> finished = false;
    Expected<void> saved;
    // The save runs on a thread of its own, leaving the test's thread, which is the main one, free
    // to hold back the main queue at first and serve it later.
    std::thread saving([&] {
      saved = saveStraightToStore(*writer, own);
      finished = true;
    });
    // While this waits, nobody serves the main queue, so a write that needed it would run into the
    // limit. The refused save is left out because it writes nothing and would never fulfil the
    // promise.
    if (example.saves) {
      EXPECT_EQ(written.get_future().wait_for(60s), std::future_status::ready) << "written without the main queue";
    }
    // Now the main queue is served, which lets the merge into the main context, and with it the
    // call, come to an end.
    EXPECT_TRUE(MainQueue::shared().runUntil([&] { return finished.load(); }, 60s));
    // The result is a plain variable written by the other thread; joining first makes it readable
    // here.
    saving.join();
    EXPECT_EQ(saved.has_value(), example.saves);
    EXPECT_EQ(cachesInMainContext(), example.cachesAfter);
    EXPECT_EQ(cachesInOwnContext(), example.cachesAfter);
    EXPECT_FALSE(context().hasChanges());
  }
}

TEST_F(FraChroCorrelationOperationTest, WorkersHaveContextsOfTheirOwnAndShareOneErrorList) {
  auto operation = operationFor({first->objectID()});
  constexpr int workers = 8;
  constexpr int errorsEach = 50;
  // Sized in advance, and each thread writes only its own slot, so no lock is needed.
  std::vector<ManagedObjectContext*> contexts(workers);
  // Counts a wrong parent and a context left in the thread's dictionary alike; the threads only
  // count, and the check follows after the joins.
  std::atomic<int> wrongParents = 0;
  // All contexts are alive at once before any is cleared: a cleared one's address may be reused.
  std::latch allMade(workers);
  std::vector<std::thread> threads;
  for (int w = 0; w < workers; ++w)
    threads.emplace_back([&, w] {
      ManagedObjectContext& made = operation->makeThreadContext();
      contexts[w] = &made;
      if (made.parentContext() != operation->mainObjectContext()) ++wrongParents;
      allMade.arrive_and_wait();
      for (int e = 0; e < errorsEach; ++e) operation->addError(Error::internal("worker"));
      operation->clearThreadContext();
      // A working context lives in no thread's dictionary: what reads in it is handed it.
      if (testing::threadKeepsContext()) ++wrongParents;
    });
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(wrongParents.load(), 0);
  EXPECT_EQ(std::set<ManagedObjectContext*>(contexts.begin(), contexts.end()).size(), std::size_t{workers});
  // 8 * 50 = 400: an unguarded list would lose entries when the workers add at the same time.
  EXPECT_EQ(operation->errors().size(), std::size_t{workers * errorsEach});
}

// Frame -> stage -> batch -> fragment -> chunk: each level waits for the operations it queued on the
// same queue, which must finish whatever its count.
TEST_F(FraChroCorrelationOperationTest, NestedWaitsOnTheQueueFinishAtAnyCount) {
  for (int count : {1, 2, 8}) {
    SCOPED_TRACE(count);
    // With a count of 1 the frame alone fills the queue, so each wait inside it can end only if
    // waiting lets queued operations run.
    OperationQueue queue;
    ASSERT_TRUE(queue.setMaxConcurrentOperationCount(count).has_value());
    // The frame takes its queue from the delegate, so its stages land on the same limited queue as
    // the nested work.
    delegate_.queue = &queue;
    std::atomic<int> chunks = 0;
    // Queues width operations and waits for each of them. Only operations the queue accepted are
    // waited for, as a refused one would never finish.
    auto fanOut = [&queue](int width, const std::function<void()>& work) {
      std::vector<std::shared_ptr<Operation>> queued;
      for (int i = 0; i < width; ++i) {
        auto operation = std::make_shared<BlockOperation>(work);
        if (queue.addOperation(operation)) queued.push_back(operation);
      }
      for (const std::shared_ptr<Operation>& operation : queued) (void)operation->waitUntilFinished();
    };
    stages->attachesCaches = false;
    stages->hook = [&](FraChroCorrelationOperation&, const std::string& step, const std::string&) {
      if (step != "stage1") return;
      // Three levels of three give 3 * 3 * 3 = 27 chunks, counted at the innermost level only.
      // Each outer operation stays unfinished while it waits for its inner ones.
      fanOut(3, [&] { fanOut(3, [&] { fanOut(3, [&] { ++chunks; }); }); });
    };
    auto operation = operationFor({first->objectID()});
    ASSERT_TRUE(queue.addOperation(operation).has_value());
    ASSERT_TRUE(MainQueue::shared().runUntil([&] { return operation->isFinished(); }, 60s));
    EXPECT_EQ(chunks.load(), 27);
    // The queue is destroyed at the end of this round, so the delegate must not keep pointing at
    // it.
    delegate_.queue = nullptr;
  }
}

}  // namespace
}  // namespace tessivane
