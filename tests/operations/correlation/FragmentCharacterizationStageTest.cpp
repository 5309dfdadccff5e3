// Stage 1 of the correlation: every marker fragment characterised in every fragmentation window of
// a generated run, left on the fragments as data caches keyed by chromatogram and window; its
// split into batches and chunks, its progress, its messages, its cancellation.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "foundations/ErrorDomains.h"
#include "foundations/ProgressWindowOnMainThread.h"
#include "numerics/spectrum/SpectrumModel.h"
#include "platform/ops/BlockOperation.h"
#include "platform/ops/MainQueue.h"
#include "platform/ops/OperationQueue.h"
#include "platform/progress/RecordingProgressManager.h"
#include "stored/ManagedCachedData.h"
#include "stored/MarkerFragmentGroup.h"
#include "operations/correlation/CorrelationStageTest.h"
#include "support/stored/ParallelFragmentationRun.h"
#include "operations/correlation/FragmentCharacterizationStage.h"
#include "operations/correlation/FragmentCharacteristics.h"
#include "operations/correlation/StandardCorrelationStages.h"

namespace tessivane {
namespace {

using namespace std::chrono_literals;
using Stage = FragmentCharacterizationStage;

// The batch size is fixed first and the chunk length follows from it, so one wrong batch size can
// make both checks of a row fail. The expected lengths equal windows divided by batch size,
// rounded up and at least 1: 32 windows with a batch of 3 give 11, with a batch of 4 they give 8.
TEST(FragmentCharacterizationSplit, BatchSizeAndChunkLengthFollowThreadsAndWindows) {
  struct Case {
    std::int64_t threads;
    std::int64_t windows;
    std::size_t batchSize;
    std::size_t chunkLength;
  };
  // The later rows are the borders. Thread counts of 1, 0 and -3 must all give a batch of 1, since
  // a size of 0 would leave nothing to divide by, and 0 windows must still give a chunk length of
  // 1.
  const Case cases[] = {
      {8, 2, 8, 1},  // 5 fragments in one batch, 2 chunks of one window
      {8, 4, 3, 2},  // batches of 3 and 2, chunks of 2 windows
      {8, 3, 3, 1},  {8, 32, 3, 11}, {16, 32, 4, 8}, {1, 5, 1, 5}, {0, 5, 1, 5}, {-3, 1, 1, 1}, {4, 0, 4, 1},
  };
  for (const Case& example : cases) {
    SCOPED_TRACE(::testing::Message() << example.threads << " threads, " << example.windows << " windows");
    const std::size_t size = Stage::batchSize(example.threads, example.windows);
    EXPECT_EQ(size, example.batchSize);
    // chunkLength takes an unsigned count, so the signed one is held at 0 or above before the
    // cast; a negative number would otherwise wrap to a huge one.
    EXPECT_EQ(Stage::chunkLength(static_cast<std::size_t>(std::max<std::int64_t>(0, example.windows)), size),
              example.chunkLength);
  }
}

// A run without a name keeps the empty pair of quotes in the message, so its two-line shape does
// not change. The key joins the two URIs in the order run, window; the tests below build their
// expected keys with the same function, so this literal is what fixes the format.
TEST(FragmentCharacterizationSplit, MessageAndKey) {
  EXPECT_EQ(Stage::characterisingMessage(5, std::string("run A")), "Characterising 5 fragments in chromatogram\n\"run A\"");
  EXPECT_EQ(Stage::characterisingMessage(0, std::nullopt), "Characterising 0 fragments in chromatogram\n\"\"");
  EXPECT_EQ(Stage::characteristicsKey("c://1", "w://2"), "c://1&&&&w://2");
}

// Runs the stage by itself, without the operation's other stages, and gives back the operation so
// that a test can read the caches, errors and progress it left. Tests must save the store before
// runStage, because the stage is handed object IDs and not the objects.
class FragmentCharacterizationStageTest : public testing::CorrelationStageTest {
protected:
  struct StageRun {
    std::shared_ptr<FraChroCorrelationOperation> operation;
    // Starts as true, the failing value, so a block that never ran cannot pass for one that left
    // its thread without a context.
    bool contextLeftOnThread = true;
  };

  // Stage 1 of an operation over group for chromatogram, on a thread of the default queue, on the
  // axis given; cancelled first when asked.
  StageRun runStage(const MarkerFragmentGroup& group, const Chromatogram& chromatogram,
                    FraChroCorrelationOperation::ChromatogramAxisParameters axis, bool cancelled = false) {
    StageRun run;
    run.operation = std::make_shared<FraChroCorrelationOperation>(
        delegate_.services(), FragmentPrecursorCorrelationRequest{.fragmentGroupID = group.objectID(),
                                                                  .chromatogramIDs = {chromatogram.objectID()},
                                                                  .maxNumOfPrecursors = 30});
    // The operation itself is never started here, so the axis and the number of windows are set by
    // hand before the stage is called.
    run.operation->setChromatogramAxisParameters(axis);
    run.operation->setNumberOfPrecursorSelections(static_cast<std::int64_t>(chromatogram.precursorSelections().size()));
    // Cancelling before the block is queued makes the outcome certain: the stage meets a cancelled
    // operation from its first step, not somewhere in the middle.
    if (cancelled) run.operation->cancel();
    const ManagedObjectID groupID = group.objectID();
    const ManagedObjectID chromatogramID = chromatogram.objectID();
    // The block refers to local variables, run among them, and run is returned right after. This
    // holds only as long as onDefaultQueue comes back after the block has finished.
    onDefaultQueue([&] {
      Stage().characteriseFragments(*run.operation, groupID, chromatogramID);
      // Asked inside the block because the answer concerns the worker thread that ran the stage;
      // the test's own thread would tell nothing about it.
      run.contextLeftOnThread = testing::threadKeepsContext();
    });
    return run;
  }

  // Gives each fragment a fresh random id, so fragments stay distinct even where their m/z values
  // are equal or not a number. The group is not saved here; the callers do that once the rest of
  // their objects exist.
  MarkerFragmentGroup* groupOf(const std::vector<double>& mzValues) {
    auto* group = *context().insertNewObject<MarkerFragmentGroup>("MarkerFragmentGroup");
    for (double mz : mzValues)
      group->addMarkerFragment(std::make_shared<MarkerFragment>(mz, &context(), Uuid::random(), group->objectID()));
    return group;
  }
};

// Takes the markers of the first precursor and two decoys, 5 fragments, through the 3 windows of
// the tiny run. Progress is counted in pairs, so 5 x 3 = 15 steps are expected, while the caches
// are counted per fragment, so 5 of them.
TEST_F(FragmentCharacterizationStageTest, EveryFragmentGetsOneCacheKeyedByRunAndWindow) {
  const testing::ParallelFragmentationRunSpec spec = testing::ParallelFragmentationRunSpec::tiny();
  Expected<testing::ParallelFragmentationRun> built = testing::buildParallelFragmentationRun(context(), library(), spec);
  ASSERT_TRUE(built.has_value()) << built.error().description();
  Expected<MarkerFragmentGroup*> made = testing::makeParallelFragmentationMarkers(context(), spec, {0}, 2);
  ASSERT_TRUE(made.has_value()) << made.error().description();
  MarkerFragmentGroup& group = **made;
  // The stage finds the group and the run by their IDs from another thread, so both have to be in
  // the store before it starts.
  save();
  const std::size_t fragments = group.fragmentList().size();
  ASSERT_EQ(fragments, 5u);
  const double duration = built->run->duration().value_or(0);

  const StageRun run = runStage(group, *built->run, {0.0, duration, spec.cycleMinutes});
  EXPECT_FALSE(run.contextLeftOnThread);
  EXPECT_EQ(codesOf(*run.operation), std::vector<std::int64_t>{});
  EXPECT_EQ(run.operation->addedFragmentDataCaches().size(), fragments);

  const ProgressState state = progress->state();
  EXPECT_EQ(state.messageText, Stage::characterisingMessage(5, built->run->chromatogramName()));
  EXPECT_EQ(state.maximumIndicatorValue, 15.0);
  EXPECT_EQ(incrementsOfProgress(), 15u) << "one step per fragment and window";
  // Only the end of the text is compared; the number in front of it is left open.
  EXPECT_TRUE(state.infoText.ends_with(" fragment chromatograms calculated")) << state.infoText;

  const std::string runURI = built->run->objectID().uriRepresentation();
  std::set<std::string> windowKeys;
  // The full set of keys that may occur. A key outside it would mean a record filed under another
  // run or under a window this run does not have.
  for (const PrecursorSelection* window : built->windows)
    windowKeys.insert(Stage::characteristicsKey(runURI, window->objectID().uriRepresentation()));
  const std::string firstWindowKey = Stage::characteristicsKey(runURI, built->windows[0]->objectID().uriRepresentation());
  // The lookup further down compares doubles exactly, so the values are taken from the spec
  // unrounded.
  std::set<double> ownFragments;
  for (const testing::SyntheticFragment& fragment : spec.precursors[0].fragments) ownFragments.insert(fragment.mz);

  for (const std::shared_ptr<MarkerFragment>& fragment : group.fragmentList()) {
    SCOPED_TRACE(fragment->mzValue());
    // One cache although the fragment was worked on in three windows: the results of its windows
    // are brought together before they are stored.
    EXPECT_EQ(fragment->numberOfDataCaches(), 1);
    const FragmentChromatogramsData data = fragment->consolidatedChromatogramsData();
    for (const auto& [key, bytes] : data) {
      EXPECT_EQ(windowKeys.count(key), 1u) << key;
      // The stored bytes are JSON text, viewed here without a copy; the view is valid because data
      // outlives the loop body.
      Expected<FragmentCharacteristics> read =
          FragmentCharacteristics::decodedJSON(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
      ASSERT_TRUE(read.has_value()) << read.error().description();
      EXPECT_EQ(read->fragmentID, fragment->id());
      // The key is built again from the window named inside the record. This catches a record
      // stored under the key of a different window, which the membership check above would let
      // through.
      EXPECT_EQ(Stage::characteristicsKey(runURI, read->precursorID.uriRepresentation()), key);
      // A record with fewer than 2 points is not stored at all, so one that is found must have at
      // least 2.
      EXPECT_GE(read->numberOfPoints(), 2u);
    }
    // A decoy may have no signal and so no record. The fragments of the first precursor must have
    // one in the first window, where that precursor is fragmented.
    if (ownFragments.count(fragment->mzValue()) != 0) {
      EXPECT_EQ(data.count(firstWindowKey), 1u);
    }
  }
}

// The stage reads each window once for all fragments; what it stores must be, byte for byte, what
// characterising each pair on its own (reading the window for that fragment alone) gives: the same
// keys, the same JSON. With 8 threads, with 4 (two chunks sharing a fragment's three windows) and
// with 1, for the fragments of two precursors, two decoys,
// an m/z shared with an interferer, a repeated m/z and an m/z that is not finite.
TEST_F(FragmentCharacterizationStageTest, TheCachesHoldWhatCharacterisingEachPairOnItsOwnGives) {
  const testing::ParallelFragmentationRunSpec spec = testing::ParallelFragmentationRunSpec::tiny();
  Expected<testing::ParallelFragmentationRun> built = testing::buildParallelFragmentationRun(context(), library(), spec);
  ASSERT_TRUE(built.has_value()) << built.error().description();
  const double duration = built->run->duration().value_or(0);
  // The axis starts a quarter of a cycle after 0 on purpose of the comparison: the end handed to
  // characterise below is startX + endX, and with a start of 0 a mix-up of that sum with endX
  // alone would not show.
  const FraChroCorrelationOperation::ChromatogramAxisParameters axis{0.25 * spec.cycleMinutes, duration,
                                                                     spec.cycleMinutes};
  // Held in a shared pointer for the whole test because characterise is given the bare pointer.
  std::shared_ptr<const SpectrumModel> model = built->run->fragmentSpectrumModel();
  ASSERT_NE(model, nullptr);
  const std::string runURI = built->run->objectID().uriRepresentation();

  // By the table of the split test, 8 threads and 3 windows mean batches of 3 fragments and chunks
  // of one window. The stored bytes must not depend on how the work was divided.
  for (const std::int64_t threads : {8, 4, 1}) {
    SCOPED_TRACE(::testing::Message() << threads << " threads");
    delegate_.setMaximumNumberOfThreads(threads);
    // Each pass makes a new group, so caches left on the fragments by one thread count cannot be
    // read back as the result of the next.
    Expected<MarkerFragmentGroup*> made = testing::makeParallelFragmentationMarkers(context(), spec, {0, 1}, 2);
    ASSERT_TRUE(made.has_value()) << made.error().description();
    MarkerFragmentGroup& group = **made;
    for (double mz : {512.27, 463.26, std::numeric_limits<double>::quiet_NaN()})
      group.addMarkerFragment(std::make_shared<MarkerFragment>(mz, &context(), Uuid::random(), group.objectID()));
    save();

    // Keyed by fragment id and not by m/z, since one m/z occurs twice and a NaN has no place in
    // the order of a map.
    std::map<Uuid, FragmentChromatogramsData> expected;
    for (const std::shared_ptr<MarkerFragment>& fragment : group.fragmentList())
      for (const PrecursorSelection* window : built->windows) {
        // A new record for each pair, characterised on the test's own context and without any
        // shared reading; this is the reference the stage is measured against.
        FragmentCharacteristics alone(group.objectID(), fragment->id(), window->objectID());
        ASSERT_TRUE(
            alone.characterise(&context(), *built->run, model.get(), axis.startX, axis.startX + axis.endX, axis.deltaX)
                .has_value());
        // Pairs with fewer than 2 points get no entry, the same rule the stage follows when it
        // stores. A fragment for which this holds in each window is missing from the map
        // altogether.
        if (alone.numberOfPoints() < 2) continue;
        Expected<std::string> json = alone.encodedJSON();
        ASSERT_TRUE(json.has_value());
        expected[fragment->id()].emplace(Stage::characteristicsKey(runURI, window->objectID().uriRepresentation()),
                                         Data(json->begin(), json->end()));
      }
    // Keeps the comparison from passing on nothing: if the reference were empty, an empty result
    // of the stage would match it.
    ASSERT_GE(expected.size(), 6u);

    const StageRun run = runStage(group, *built->run, axis);
    EXPECT_EQ(codesOf(*run.operation), std::vector<std::int64_t>{});
    for (const std::shared_ptr<MarkerFragment>& fragment : group.fragmentList()) {
      SCOPED_TRACE(fragment->mzValue());
      const FragmentChromatogramsData stored = fragment->consolidatedChromatogramsData();
      // For a fragment without an entry, operator[] adds an empty one, so the check then demands
      // that the stage stored nothing for it.
      EXPECT_EQ(stored.size(), expected[fragment->id()].size());
      EXPECT_TRUE(stored == expected[fragment->id()]);
    }
    // One cache a fragment, made in list order also when several contexts hand them on.
    std::map<Uuid, std::int64_t> cacheKeyOfFragment;
    for (const ManagedObjectID& cacheID : run.operation->addedFragmentDataCaches()) {
      Expected<ManagedObject*> object = context().existingObjectWithID(cacheID);
      // A failed lookup and an object of another class both end as null, so the one assertion
      // below covers the two.
      const auto* cache = object ? dynamic_cast<const ManagedCachedData*>(*object) : nullptr;
      ASSERT_NE(cache, nullptr);
      // Ties the primary key of the cache to the fragment it belongs to. A cache with no
      // associated id falls under the default Uuid, which shows as a surplus entry in the size
      // check below.
      cacheKeyOfFragment.emplace(cache->associatedObjectID().value_or(Uuid()), cacheID.primaryKey());
    }
    std::vector<std::int64_t> cacheKeys;
    for (const std::shared_ptr<MarkerFragment>& fragment : group.fragmentList())
      cacheKeys.push_back(cacheKeyOfFragment[fragment->id()]);
    // The loop above has already put each fragment of the list into the map, so a larger size
    // means a cache that belongs to something else.
    EXPECT_EQ(cacheKeyOfFragment.size(), group.fragmentList().size());
    // Keys that rise along the fragment list show that the caches were created in list order,
    // whichever batch finished first.
    EXPECT_TRUE(std::is_sorted(cacheKeys.begin(), cacheKeys.end()));
  }
}

// With no windows there are no pairs, so the progress maximum is 2 x 0 = 0. The two fragments
// still get a cache each, holding an empty map, so code that expects one cache per fragment needs
// no special case.
TEST_F(FragmentCharacterizationStageTest, ARunWithoutWindowsGivesEveryFragmentAnEmptyCache) {
  MarkerFragmentGroup* group = groupOf({500.0, 600.0});
  Chromatogram* run = newRun();
  run->setDuration(10.0);
  save();
  const StageRun stage = runStage(*group, *run, {0.0, 10.0, 0.5});
  EXPECT_FALSE(stage.contextLeftOnThread);
  EXPECT_EQ(codesOf(*stage.operation), std::vector<std::int64_t>{});
  EXPECT_EQ(stage.operation->addedFragmentDataCaches().size(), 2u);
  EXPECT_EQ(progress->state().maximumIndicatorValue, 0.0);
  for (const std::shared_ptr<MarkerFragment>& fragment : group->fragmentList()) {
    EXPECT_EQ(fragment->numberOfDataCaches(), 1);
    EXPECT_TRUE(fragment->consolidatedChromatogramsData().empty());
  }
}

TEST_F(FragmentCharacterizationStageTest, AGroupWithoutFragmentsShowsZeroAndStoresNothing) {
  MarkerFragmentGroup* group = groupOf({});
  // groupOf with an empty list never touches the group's fragments, so the empty set is assigned
  // here explicitly.
  group->setMarkerFragments(MarkerFragmentSet{});
  Chromatogram* run = newRun();
  // The run does get a window, so the maximum of 0 comes from the missing fragments alone: 0 x 1.
  newSelection(run);
  save();
  const StageRun stage = runStage(*group, *run, {0.0, 10.0, 0.5});
  EXPECT_FALSE(stage.contextLeftOnThread);
  EXPECT_TRUE(stage.operation->addedFragmentDataCaches().empty());
  const ProgressState state = progress->state();
  EXPECT_EQ(state.messageText, "Characterising 0 fragments in chromatogram\n\"\"");
  EXPECT_EQ(state.maximumIndicatorValue, 0.0);
}

TEST_F(FragmentCharacterizationStageTest, ARunWithoutModelsIsReportedOncePerFragment) {
  testing::ParallelFragmentationRunSpec spec = testing::ParallelFragmentationRunSpec::tiny();
  // Leaves the generated run without any spectrum models, which is why the spec is a changeable
  // copy in this test.
  spec.spectrumModels = false;
  Expected<testing::ParallelFragmentationRun> built = testing::buildParallelFragmentationRun(context(), library(), spec);
  ASSERT_TRUE(built.has_value()) << built.error().description();
  Expected<MarkerFragmentGroup*> made = testing::makeParallelFragmentationMarkers(context(), spec, {0}, 0);
  ASSERT_TRUE(made.has_value());
  save();
  const std::size_t fragments = (*made)->fragmentList().size();
  const StageRun run = runStage(**made, *built->run, {0.0, built->run->duration().value_or(0), spec.cycleMinutes});
  const std::vector<Error> errors = run.operation->errors();
  // One error per fragment and not one per pair: with 3 windows, reporting each pair would give
  // three times as many.
  ASSERT_EQ(errors.size(), fragments);
  for (const Error& error : errors) {
    EXPECT_EQ(error.domain(), tessivaneErrorDomain);
    EXPECT_EQ(error.code(), Stage::missingSpectrumModelCode);
    EXPECT_EQ(error.message(), Stage::noSpectrumModelText);
  }
  // The work goes on: every fragment still gets its cache.
  EXPECT_EQ(run.operation->addedFragmentDataCaches().size(), fragments);
  // The missing model does not shorten the work; the steps of all 3 windows are still counted for
  // each fragment.
  EXPECT_EQ(incrementsOfProgress(), 3 * fragments);
}

TEST_F(FragmentCharacterizationStageTest, ARunWithTheIntactIonModelOnlyIsReportedOncePerFragment) {
  const testing::ParallelFragmentationRunSpec spec = testing::ParallelFragmentationRunSpec::tiny();
  Expected<testing::ParallelFragmentationRun> built = testing::buildParallelFragmentationRun(context(), library(), spec);
  ASSERT_TRUE(built.has_value()) << built.error().description();
  // The model and its stored data are both cleared before the save, and the assertion below makes
  // sure that the getter then gives null. Without that the test would check the ordinary case.
  built->run->setFragmentSpectrumModel(nullptr);
  built->run->setFragmentSpectrumModelData(std::nullopt);
  Expected<MarkerFragmentGroup*> made = testing::makeParallelFragmentationMarkers(context(), spec, {0}, 0);
  ASSERT_TRUE(made.has_value());
  save();
  ASSERT_EQ(built->run->fragmentSpectrumModel(), nullptr);
  const std::size_t fragments = (*made)->fragmentList().size();
  const StageRun run = runStage(**made, *built->run, {0.0, built->run->duration().value_or(0), spec.cycleMinutes});
  // Counts the errors with this code and this text and passes over others. The text differs from
  // that of a run with no model at all, so both must match.
  std::size_t reported = 0;
  for (const Error& error : run.operation->errors())
    if (error.code() == Stage::missingSpectrumModelCode && error.message() == Stage::noFragmentSpectrumModelText)
      ++reported;
  EXPECT_EQ(reported, fragments);
}

TEST_F(FragmentCharacterizationStageTest, FragmentsWithoutAUsableMzGiveNoPairs) {
  const testing::ParallelFragmentationRunSpec spec = testing::ParallelFragmentationRunSpec::tiny();
  Expected<testing::ParallelFragmentationRun> built = testing::buildParallelFragmentationRun(context(), library(), spec);
  ASSERT_TRUE(built.has_value()) << built.error().description();
  // Zero, a negative number and NaN: three m/z values around which no window can be read.
  MarkerFragmentGroup* group = groupOf({0.0, -5.0, std::numeric_limits<double>::quiet_NaN()});
  save();
  const StageRun run = runStage(*group, *built->run, {0.0, built->run->duration().value_or(0), spec.cycleMinutes});
  EXPECT_EQ(codesOf(*run.operation), std::vector<std::int64_t>{});
  // 3 fragments x 3 windows. A pair that is passed over still counts as a step, so the progress
  // reaches its maximum; the m/z is not reported as an error either.
  EXPECT_EQ(incrementsOfProgress(), 9u);
  for (const std::shared_ptr<MarkerFragment>& fragment : group->fragmentList()) {
    EXPECT_EQ(fragment->numberOfDataCaches(), 1);
    EXPECT_TRUE(fragment->consolidatedChromatogramsData().empty()) << fragment->mzValue();
  }
}

// Cancellation skips the pairs, not the bookkeeping: no step is counted, yet each of the 5
// fragments gets an empty cache and the worker thread must be left without a context, as after a
// full run.
TEST_F(FragmentCharacterizationStageTest, ACancelledRunCharacterisesNothingButStillGivesEveryFragmentItsCache) {
  const testing::ParallelFragmentationRunSpec spec = testing::ParallelFragmentationRunSpec::tiny();
  Expected<testing::ParallelFragmentationRun> built = testing::buildParallelFragmentationRun(context(), library(), spec);
  ASSERT_TRUE(built.has_value()) << built.error().description();
  Expected<MarkerFragmentGroup*> made = testing::makeParallelFragmentationMarkers(context(), spec, {0}, 2);
  ASSERT_TRUE(made.has_value());
  save();
  const StageRun run =
      runStage(**made, *built->run, {0.0, built->run->duration().value_or(0), spec.cycleMinutes}, /*cancelled=*/true);
  EXPECT_FALSE(run.contextLeftOnThread);
  EXPECT_EQ(run.operation->addedFragmentDataCaches().size(), 5u);
  EXPECT_EQ(incrementsOfProgress(), 0u);
  for (const std::shared_ptr<MarkerFragment>& fragment : (*made)->fragmentList())
    EXPECT_TRUE(fragment->consolidatedChromatogramsData().empty());
}

// Runs the whole operation with its standard stages instead of the first stage alone, since taking
// the caches away again is the operation's task and not the stage's.
TEST_F(FragmentCharacterizationStageTest, TheOperationRemovesTheCachesOfItsStageAtTheEnd) {
  const testing::ParallelFragmentationRunSpec spec = testing::ParallelFragmentationRunSpec::tiny();
  Expected<testing::ParallelFragmentationRun> built = testing::buildParallelFragmentationRun(context(), library(), spec);
  ASSERT_TRUE(built.has_value()) << built.error().description();
  Expected<MarkerFragmentGroup*> made = testing::makeParallelFragmentationMarkers(context(), spec, {0}, 1);
  ASSERT_TRUE(made.has_value());
  save();
  auto operation = std::make_shared<FraChroCorrelationOperation>(
      delegate_.services(),
      FragmentPrecursorCorrelationRequest{.fragmentGroupID = (*made)->objectID(),
                                          .chromatogramIDs = {built->run->objectID()},
                                          .maxNumOfPrecursors = 30},
      std::make_shared<StandardCorrelationStages>(std::make_shared<RandomIndexPicker>(3)));
  ASSERT_TRUE(delegate_.defaultOperationQueue().addOperation(operation).has_value());
  // The test thread works through the main queue while it waits, so blocks sent there can run;
  // simply blocking this thread would hold them up. After 120 seconds the wait counts as failed.
  ASSERT_TRUE(MainQueue::shared().runUntil([&] { return operation->isFinished(); }, 120s));
  EXPECT_EQ(codesOf(*operation), std::vector<std::int64_t>{});
  // The operation's list still names the caches after their removal. Read with the loop below, it
  // shows that they were made and then deleted, and not that they never existed.
  EXPECT_EQ(operation->addedFragmentDataCaches().size(), (*made)->fragmentList().size());
  for (const std::shared_ptr<MarkerFragment>& fragment : (*made)->fragmentList())
    EXPECT_EQ(fragment->numberOfDataCaches(), 0);
}

}  // namespace
}  // namespace tessivane
