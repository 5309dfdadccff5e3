// The characterisation of a marker group's markers over synthetic parallel-fragmentation runs: the
// run over the chromatograms (runs without parallel fragmentation skipped, one marker list per run,
// the caches removed at the end and on a cancel), the marker chromatograms of stage 1 and the
// fragment chromatograms of stage 2 read from the nearest precursor selection, and the errors of
// the stages (failed fetches, a read-only pool that times out) after which the run goes on.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "foundations/ApplicationDataContainer.h"
#include "numerics/chemistry/Residue.h"
#include "numerics/chemistry/ResidueLibrary.h"
#include "platform/archive/KeyedArchiver.h"
#include "platform/core/ApplicationPaths.h"
#include "platform/core/RecordingReportSink.h"
#include "platform/ops/BlockOperation.h"
#include "platform/ops/MainQueue.h"
#include "platform/ops/OperationQueue.h"
#include "platform/progress/RecordingProgressManager.h"
#include "platform/settings/UserDefaults.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/Chromatogram.h"
#include "stored/IonVolumeGroup.h"
#include "stored/ManagedCachedData.h"
#include "stored/MarkerFragmentGroup.h"
#include "stored/MolecularMarker.h"
#include "stored/MolecularMarkerGroup.h"
#include "stored/MolecularReference.h"
#include "stored/MolecularReferenceGroup.h"
#include "stored/extraction/ExistingObject.h"
#include "stored/markers/ChromatographicTimeWidthEntry.h"
#include "stored/quantification/LinkActionLaunch.h"
#include "stored/runs/RunOperationRegistry.h"
#include "support/TemporaryFolder.h"
#include "support/store/FailingStoreReads.h"
#include "support/stored/ParallelFragmentationRun.h"
#include "support/stored/RunStoreTest.h"
#include "operations/OperationContext.h"
#include "support/operations/RegisteredRunOperations.h"
#include "operations/markers/MarkerCharacterizationOperation.h"
#include "operations/markers/MarkerExtractionRules.h"

namespace tessivane {
namespace {

using namespace std::chrono_literals;
using testing::ParallelFragmentationRunSpec;

// Cancels its operation when a stage announces itself with infoText or, with indicatorValue set,
// once the indicator has reached that value after the announcement.
class CancelAtStageProgressManager final : public ProgressManager {
public:
  // Weak, because the operation holds its progress manager: a strong pointer back would keep both
  // alive for good. The test sets it after the operation is made and before it runs.
  std::weak_ptr<Operation> operation;
  std::string infoText;
  // Without a value the announcement alone is enough to cancel.
  std::optional<double> indicatorValue;
  std::atomic<bool> closed = false;

protected:
  // Both conditions latch. An indicator value seen before the announcement does not count, but the
  // announcing update is itself checked against the indicator, so with no value set it marks the
  // stage as reached at once.
  void present(const ProgressUpdate& update, const ProgressState& state) override {
    if (update.kind == ProgressUpdate::Kind::close) closed = true;
    if (update.kind == ProgressUpdate::Kind::infoText && update.text == infoText) announced_ = true;
    if (announced_ && (!indicatorValue || state.indicatorValue >= *indicatorValue)) reached_ = true;
  }
  // The cancel is sent from here and not from present(), which just notes that the point was
  // reached. The exchange makes it happen once, even when slices report from several threads.
  void presented(const ProgressUpdate* update) override {
    if (update == nullptr || !reached_ || cancelled_.exchange(true)) return;
    if (std::shared_ptr<Operation> cancelling = operation.lock()) cancelling->cancel();
  }

private:
  std::atomic<bool> announced_ = false;
  std::atomic<bool> reached_ = false;
  std::atomic<bool> cancelled_ = false;
};

class MarkerCharacterizationOperationTest : public testing::RunStoreTest {
protected:
  void SetUp() override {
    RunStoreTest::SetUp();
    delegate_.setMaximumNumberOfThreads(4);
  }

  // Uses EXPECT and returns null on failure, because the ASSERT macros need a function without a
  // return value. Repeated calls build further runs with the same contents in the same context.
  Chromatogram* tinyRun() {
    Expected<testing::ParallelFragmentationRun> built =
        testing::buildParallelFragmentationRun(context(), library(), spec);
    EXPECT_TRUE(built.has_value()) << built.error().description();
    return built ? built->run : nullptr;
  }
  // One marker per chosen precursor of the tiny run, each with one decoy fragment; saved.
  MolecularMarkerGroup* markerGroup(const std::vector<std::size_t>& chosen = {0, 1}) {
    // chosen may name a precursor more than once, which gives several markers at the same m/z.
    // Tests that need many markers make use of this.
    Expected<MolecularMarkerGroup*> group = testing::makeParallelFragmentationMarkerGroup(context(), spec, chosen, 1);
    EXPECT_TRUE(group.has_value()) << group.error().description();
    save();
    return group.value_or(nullptr);
  }
  // Sorted by m/z so that, in groups with one marker for each of the two precursors, marker m
  // belongs to spec.precursors[m]. The tests rely on this pairing when they compare times and
  // fragments.
  static std::vector<MolecularMarker*> markersOf(MolecularMarkerGroup* group) {
    std::vector<MolecularMarker*> markers = group->molecularMarkers();
    std::ranges::sort(markers, [](auto* a, auto* b) { return a->mz() < b->mz(); });
    return markers;
  }
  static std::vector<ManagedObjectID> idsOf(const std::vector<MolecularMarker*>& markers) {
    std::vector<ManagedObjectID> ids;
    for (MolecularMarker* marker : markers) ids.push_back(marker->objectID());
    return ids;
  }

  // The characterisation of group's markers in runs; more changes the request first.
  std::shared_ptr<MarkerCharacterizationOperation> characterization(
      MolecularMarkerGroup* group, const std::vector<Chromatogram*>& runs, std::shared_ptr<ProgressManager> progress,
      const std::function<void(MarkerCharacterizationRequest&)>& more = {}) {
    MarkerCharacterizationRequest request{
        .markerGroupID = group->objectID(), .chromatogramIDs = {}, .progressManager = std::move(progress)};
    for (Chromatogram* run : runs) request.chromatogramIDs.push_back(run->objectID());
    // Comes last, so a test can replace what was filled in above.
    if (more) more(request);
    return std::make_shared<MarkerCharacterizationOperation>(delegate_.services(), std::move(request));
  }
  // Serves the main queue while waiting, so work sent to main by the stages can be done. A plain
  // wait on this thread would hold such work back.
  void run(const std::shared_ptr<Operation>& operation) {
    ASSERT_TRUE(delegate_.defaultOperationQueue().addOperation(operation).has_value());
    ASSERT_TRUE(MainQueue::shared().runUntil([&] { return operation->isFinished(); }, 300s));
  }
  // Runs a stage outside main, in an operation context of its own, as main would.
  void runStage(const std::shared_ptr<MarkerCharacterizationOperation>& operation, std::function<void()> stage) {
    // The context must be there before the stage starts, since the stages are called here without
    // the main method that would set it. The block then runs on the default queue while run()
    // serves the main queue.
    operation->setManagedObjectContext(newOperationContext(context()));
    run(std::make_shared<BlockOperation>(std::move(stage)));
  }

  // Reads what the store holds, past the objects the main context keeps in memory.
  template <typename Read>
  void inStore(Read read) {
    // A new context on the same coordinator holds no objects yet, so what it reads comes from the
    // store and not from unsaved changes in the main context. Its objects may be used inside read
    // and no longer: callers therefore bring IDs and take out plain values or copies.
    ManagedObjectContext fresh(ManagedObjectContext::ConcurrencyType::privateQueue);
    fresh.setPersistentStoreCoordinator(delegate_.persistentStoreCoordinator());
    ASSERT_TRUE(fresh.performAndWait([&] { read(fresh); }).has_value());
  }
  std::size_t cachesInStore() {
    std::size_t count = 0;
    inStore([&](ManagedObjectContext& fresh) {
      // A failed count becomes 99, which matches none of the expected numbers. A default of 0
      // would let the tests that expect no caches pass.
      count = fresh.countForFetchRequest(ManagedCachedData::fetchRequest()).value_or(99);
    });
    return count;
  }
  static std::vector<std::string> messages(const RecordingProgressManager& progress, ProgressUpdate::Kind kind) {
    std::vector<std::string> texts;
    for (const ProgressUpdate& update : progress.updates())
      if (update.kind == kind) texts.push_back(update.text);
    return texts;
  }
  // Needs at least one point, since the result of the search is dereferenced. Of several equal
  // heights the first is taken.
  static XYPoint highestPoint(const std::vector<XYPoint>& points) {
    return *std::ranges::max_element(points, {}, &XYPoint::y);
  }

  // The runs and the marker groups are built from this one description, so expected times and
  // masses can be read from it.
  const ParallelFragmentationRunSpec spec = ParallelFragmentationRunSpec::tiny();
};

TEST_F(MarkerCharacterizationOperationTest, CharacterizesTheParallelRunsThatResolveAndRemovesTheCachesAtTheEnd) {
  Chromatogram* parallel = tinyRun();
  Chromatogram* plain = newRun();
  plain->setChromatogramName("Selected ions");
  plain->setParallelFragmentation(false);
  // Saved with the other runs and then deleted, so the request holds an ID that no longer leads to
  // a run. It stands before the parallel run in the request, which shows that the operation goes
  // on past it.
  Chromatogram* gone = newRun();
  gone->setParallelFragmentation(true);
  save();
  ASSERT_TRUE(context().deleteObject(gone).has_value());
  MolecularMarkerGroup* group = markerGroup();
  // Another group's cache is none of this run's business.
  MolecularMarker* other = markersOf(markerGroup({0})).front();
  ASSERT_TRUE(other->setChromatogramsData(MolecularMarker::ChromatogramsData{{"elsewhere", ArchiveValue(Data{1, 2})}})
                  .has_value());
  save();
  auto progress = std::make_shared<RecordingProgressManager>();
  auto operation = characterization(group, {plain, gone, parallel}, progress);
  run(operation);

  EXPECT_TRUE(operation->errors().empty()) << operation->errors().front().description();
  // Two markers in the one run that is worked on; the plain and the deleted run add nothing.
  EXPECT_EQ(operation->numberOfCharacterizedMarkers(), 2);
  EXPECT_GT(operation->cachedBytesWritten(), 0) << "both stages cached traces";
  // The single cache left is the one given to the other group's marker above.
  EXPECT_EQ(cachesInStore(), 1u);
  EXPECT_NE(other->managedCachedData(), nullptr);
  for (MolecularMarker* marker : markersOf(group)) {
    EXPECT_EQ(marker->managedCachedData(), nullptr) << "the main context let go of the removed caches";
    EXPECT_FALSE(marker->chromatogramsData().has_value());
  }
  // One message for the start and one that names the parallel run: a skipped run is not announced.
  EXPECT_EQ(
      messages(*progress, ProgressUpdate::Kind::messageText),
      (std::vector<std::string>{"Characterizing Molecular Markers",
                                "Characterizing Molecular Markers\nin Chromatogam: Synthetic parallel fragmentation"}));
  const std::vector<std::string> infos = messages(*progress, ProgressUpdate::Kind::infoText);
  EXPECT_NE(std::ranges::find(infos, "Precursor Marker Chromatograms"), infos.end());
  EXPECT_NE(std::ranges::find(infos, "Fragment Chromatograms"), infos.end());
  const auto updates = progress->updates();
  EXPECT_EQ(updates.back().kind, ProgressUpdate::Kind::close);
}

TEST_F(MarkerCharacterizationOperationTest, EachRunTakesOnlyTheMarkersWithoutATimeThere) {
  Chromatogram* first = tinyRun();
  Chromatogram* second = tinyRun();
  MolecularMarkerGroup* group = markerGroup();
  // The second run already has a time for this marker, so it takes the other one alone: 2 + 1 = 3.
  markersOf(group)[0]->setCorrelationBasedTimeInChromatogram(0.8, second);
  save();
  auto operation = characterization(group, {first, second}, nullptr);
  run(operation);

  EXPECT_TRUE(operation->errors().empty());
  EXPECT_EQ(operation->numberOfCharacterizedMarkers(), 3) << "two in the first run, one in the second";
  EXPECT_EQ(cachesInStore(), 0u);
}

TEST_F(MarkerCharacterizationOperationTest, NothingHappensWithoutRunsOrWhenCancelledBeforeItStarts) {
  MolecularMarkerGroup* group = markerGroup();
  // Shared by both operations, so a single check at the end shows that neither opened its window.
  auto progress = std::make_shared<RecordingProgressManager>();
  auto empty = characterization(group, {}, progress);
  run(empty);
  Chromatogram* parallel = tinyRun();
  auto cancelled = characterization(group, {parallel}, progress);
  cancelled->cancel();
  run(cancelled);
  EXPECT_TRUE(messages(*progress, ProgressUpdate::Kind::show).empty());
  EXPECT_EQ(empty->numberOfCharacterizedMarkers(), 0);
  EXPECT_EQ(cancelled->numberOfCharacterizedMarkers(), 0);
  EXPECT_TRUE(empty->errors().empty());
}

TEST_F(MarkerCharacterizationOperationTest, ARunWithoutSpectraOrSelectionsCachesNothingAndStillCounts) {
  // Marked as parallel fragmentation, so it is not skipped like a plain run, but it has no spectra
  // to trace. Its markers still count as characterized, two of them, while no byte is cached.
  Chromatogram* bare = newRun();
  bare->setChromatogramName("Bare");
  bare->setParallelFragmentation(true);
  MolecularMarkerGroup* group = markerGroup();
  auto operation = characterization(group, {bare}, nullptr);
  run(operation);

  EXPECT_TRUE(operation->errors().empty());
  EXPECT_EQ(operation->numberOfCharacterizedMarkers(), 2);
  EXPECT_EQ(operation->cachedBytesWritten(), 0);
  EXPECT_EQ(cachesInStore(), 0u);
}

// The last save of the correlation takes the times of the last markers to the store: when it fails,
// the operation says so.
TEST_F(MarkerCharacterizationOperationTest, AFailedLastSaveOfTheCorrelationIsAnErrorOfTheOperation) {
  Chromatogram* parallel = tinyRun();
  MolecularMarkerGroup* group = markerGroup();
  const std::vector<ManagedObjectID> ids = idsOf(markersOf(group));
  auto operation = characterization(group, {parallel}, nullptr);
  runStage(operation, [&] {
    // The bad change must be made in the operation's own context and on its queue, because that is
    // the context whose last save is to fail.
    ManagedObjectContext& own = *operation->managedObjectContext();
    // A group of another context cannot be set: every save of the operation's context fails.
    ASSERT_TRUE(own.performAndWait([&] {
      dynamic_cast<MolecularMarker&>(*own.objectWithID(ids.front())).setMolecularMarkerGroup(group);
    }).has_value());
    operation->markerAndFragmentCorrelationForMarkerIDs(ids, parallel->objectID());
  });
  const std::vector<Error> errors = operation->errors();
  // Looks for the message among the recorded errors, as other saves of the same context may have
  // failed and been recorded before it.
  EXPECT_TRUE(std::ranges::any_of(errors, [](const Error& error) {
    return error.description().find("correlation times of the last markers could not be saved") != std::string::npos;
  })) << errors.size() << " errors";
}

TEST_F(MarkerCharacterizationOperationTest, ACancelDuringTheFragmentStageRemovesTheCachesOnceItReturns) {
  Chromatogram* parallel = tinyRun();
  MolecularMarkerGroup* group = markerGroup();
  auto progress = std::make_shared<CancelAtStageProgressManager>();
  // This text announces stage 2, so stage 1 has already cached its traces. That is why bytes were
  // written although no cache is left in the end.
  progress->infoText = "Fragment Chromatograms";
  auto operation = characterization(group, {parallel}, progress);
  progress->operation = operation;
  run(operation);

  EXPECT_TRUE(operation->isCancelled());
  EXPECT_TRUE(progress->closed);
  EXPECT_EQ(operation->numberOfCharacterizedMarkers(), 0);
  EXPECT_GT(operation->cachedBytesWritten(), 0) << "the marker chromatograms were cached before the cancel";
  EXPECT_EQ(cachesInStore(), 0u);
}

// Both cases use twelve markers. The first cancels on the report after ten markers, the second
// once the indicator reads 4, which is before the regular save. In both, the times decided so far
// must be in the store, although the caches are removed and no marker counts as characterized.
TEST_F(MarkerCharacterizationOperationTest, ACancelDuringTheCorrelationKeepsTheTimesDecidedBeforeIt) {
  struct Case {
    std::string infoText;
    std::optional<double> indicatorValue;
    std::size_t timed;
    std::string_view why;
  };
  const std::vector<Case> cases{
      {"10 molecular markers correlated with their fragments", std::nullopt, 10, "one slice, stopped after its tenth marker"},
      {"Marker - Fragment Correlation", 4.0, 4, "stopped before the slice's first save was due"},
  };
  Chromatogram* parallel = tinyRun();
  // Taken here in the main context, because the code inside inStore works with a context of its
  // own and finds the run again by its ID.
  const ManagedObjectID runID = parallel->objectID();
  for (const Case& each : cases) {
    MolecularMarkerGroup* group = markerGroup({0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1});
    const std::vector<ManagedObjectID> ids = idsOf(markersOf(group));
    auto progress = std::make_shared<CancelAtStageProgressManager>();
    progress->infoText = each.infoText;
    progress->indicatorValue = each.indicatorValue;
    auto operation = characterization(group, {parallel}, progress, [](MarkerCharacterizationRequest& request) {
      request.useEnvironmentToQualifyChromatographicPeak = false;
    });
    progress->operation = operation;
    run(operation);

    EXPECT_TRUE(operation->isCancelled()) << each.why;
    EXPECT_EQ(operation->numberOfCharacterizedMarkers(), 0) << each.why;
    EXPECT_EQ(cachesInStore(), 0u) << each.why;
    inStore([&](ManagedObjectContext& fresh) {
      auto* chromatogram = existingObject<Chromatogram>(fresh, runID);
      ASSERT_NE(chromatogram, nullptr);
      // Counts times over the twelve markers without asking which ones have them, so the order of
      // work inside the slice is left open.
      std::size_t timed = 0;
      for (const ManagedObjectID& id : ids) {
        auto* marker = existingObject<MolecularMarker>(fresh, id);
        ASSERT_NE(marker, nullptr);
        if (marker->correlationBasedTimeInChromatogram(chromatogram)) ++timed;
      }
      EXPECT_EQ(timed, each.timed) << each.why;
    });
  }
}

TEST_F(MarkerCharacterizationOperationTest, ARetentionTimePastTheRunMakesLaterRunsUseTheWholeRun) {
  Chromatogram* parallel = tinyRun();
  MolecularMarkerGroup* group = markerGroup({0});
  // 50 min lies far past the end of the run, so the time window of 0.5 min asked for below would
  // hold no spectrum. The operation answers by setting its width to 0, which stands for the whole
  // run.
  markersOf(group)[0]->setElutionTime(50.0);  // the run lasts 2 min
  save();
  auto operation = characterization(group, {parallel}, nullptr,
                                    [](MarkerCharacterizationRequest& request) { request.precursorTimeWidth = 0.5; });
  run(operation);

  EXPECT_TRUE(operation->errors().empty());
  EXPECT_EQ(operation->precursorTimeWidth(), 0.0);
}

TEST_F(MarkerCharacterizationOperationTest, MarkerChromatogramsTraceTheMarkerInItsWindowBesideOtherRunsEntries) {
  Chromatogram* parallel = tinyRun();
  MolecularMarkerGroup* group = markerGroup();
  std::vector<MolecularMarker*> markers = markersOf(group);
  // An entry under another run's key. It must still be there afterwards, which shows that the
  // stage adds its trace to the stored data and does not replace them.
  ASSERT_TRUE(markers[0]
                  ->setChromatogramsData(MolecularMarker::ChromatogramsData{{"other run", ArchiveValue(Data{1, 2})}})
                  .has_value());
  auto* withoutMZ = *context().insertNewObject<MolecularMarker>("MolecularMarker");
  ASSERT_TRUE(group->mutableMolecularMarkers().insert(withoutMZ).has_value());
  auto* late = *context().insertNewObject<MolecularMarker>("MolecularMarker");
  // The same m/z as the first precursor, which does have signal, so the elution time is the one
  // reason why no trace is made for this marker.
  late->setMzValue(412.71);
  late->setElutionTime(50.0);
  ASSERT_TRUE(group->mutableMolecularMarkers().insert(late).has_value());
  save();
  std::vector<ManagedObjectID> ids = idsOf(markers);
  // Added after the sorted IDs, so ids[2] is the marker without m/z and ids[3] the late one.
  ids.push_back(withoutMZ->objectID());
  ids.push_back(late->objectID());
  auto progress = std::make_shared<RecordingProgressManager>();
  auto operation = characterization(group, {parallel}, progress,
                                    [](MarkerCharacterizationRequest& request) { request.precursorTimeWidth = 0.5; });
  runStage(operation, [&] { operation->markerCharacterization(ids, parallel->objectID()); });

  // Markers that get no trace still move the indicator: two traced, one without m/z and one after
  // the end make four.
  EXPECT_EQ(progress->maximumIndicatorValue(), 4);
  EXPECT_EQ(progress->indicatorValue(), 4);
  // Goes through what the main context has in memory. A cache object may be known there, but its
  // bytes must not be loaded, or the traces of a large group would pile up in memory.
  for (ManagedObject* object : context().registeredObjects()) {
    if (dynamic_cast<ManagedCachedData*>(object) == nullptr) continue;
    EXPECT_TRUE(object->isFault()) << "saved traces stay in the store";
  }
  const std::string key = parallel->objectID().uriRepresentation();
  inStore([&](ManagedObjectContext& fresh) {
    auto* first = existingObject<MolecularMarker>(fresh, ids[0]);
    ASSERT_NE(first, nullptr);
    const MolecularMarker::ChromatogramsData data =
        first->chromatogramsData().value_or(MolecularMarker::ChromatogramsData{});
    EXPECT_TRUE(data.contains("other run"));
    ASSERT_TRUE(data.contains(key));
    const std::vector<XYPoint> points = pointsOfPointDataBytes(*data.at(key).dataValue());
    ASSERT_FALSE(points.empty());
    // The apex at 0.8 min, the window 0.5 min wide around it.
    for (const XYPoint& point : points) {
      // Half of the width lies on either side of the apex: 0.8 - 0.25 = 0.55 and 0.8 + 0.25 =
      // 1.05. The 1e-9 allows for rounding.
      EXPECT_GE(point.x, 0.55 - 1e-9);
      EXPECT_LE(point.x, 1.05 + 1e-9);
    }
    EXPECT_NEAR(highestPoint(points).x, 0.8, 0.05);
    auto* second = existingObject<MolecularMarker>(fresh, ids[1]);
    ASSERT_NE(second, nullptr);
    EXPECT_NEAR(highestPoint(pointsOfPointDataBytes(*second->chromatogramsData()->at(key).dataValue())).x, 1.2, 0.05);
    EXPECT_FALSE(existingObject<MolecularMarker>(fresh, ids[2])->chromatogramsData().has_value()) << "no m/z";
    EXPECT_FALSE(existingObject<MolecularMarker>(fresh, ids[3])->chromatogramsData().has_value()) << "after the run";
  });
}

TEST_F(MarkerCharacterizationOperationTest, FragmentChromatogramsComeFromTheNearestSelectionAndOnlyWithSignal) {
  Chromatogram* parallel = tinyRun();
  MolecularMarkerGroup* group = markerGroup();
  const std::vector<ManagedObjectID> ids = idsOf(markersOf(group));
  auto progress = std::make_shared<RecordingProgressManager>();
  auto operation = characterization(group, {parallel}, progress);
  // Stage 2 is called without stage 1 before it: the fragment traces do not need the marker
  // traces.
  runStage(operation, [&] { operation->fragmentCharacterizationForMarkerIDs(ids, parallel->objectID()); });

  EXPECT_TRUE(operation->errors().empty());
  // The decoys are counted although they get no trace: 2 markers with 4 fragments each make 8.
  EXPECT_EQ(progress->maximumIndicatorValue(), 8) << "three fragments and a decoy for each marker";
  EXPECT_EQ(progress->indicatorValue(), 8);
  const std::string key = parallel->objectID().uriRepresentation();
  inStore([&](ManagedObjectContext& fresh) {
    for (std::size_t m = 0; m < ids.size(); ++m) {
      SCOPED_TRACE(::testing::Message() << "marker " << m);
      auto* marker = existingObject<MolecularMarker>(fresh, ids[m]);
      ASSERT_NE(marker, nullptr);
      const MarkerFragmentSet fragments = marker->sortedMarkerFragments();
      std::size_t traced = 0;
      for (const std::shared_ptr<MarkerFragment>& fragment : fragments) {
        const FragmentChromatogramsData data = fragment->consolidatedChromatogramsData();
        // A fragment is real when its m/z is in the description of the precursor; the rest is the
        // decoy. The next check works both ways: a real fragment must have a trace and the decoy
        // must have none.
        const bool real = std::ranges::any_of(
            spec.precursors[m].fragments, [&](const auto& f) { return std::abs(f.mz - fragment->mzValue()) < 1e-9; });
        EXPECT_EQ(data.contains(key), real) << "fragment " << fragment->mzValue();
        if (!data.contains(key)) continue;
        ++traced;
        // 512.27 is also a fragment of an ion eluting at 1.6 min in the third window.
        EXPECT_NEAR(highestPoint(pointsOfPointDataBytes(data.at(key))).x, spec.precursors[m].apexTime, 0.05);
      }
      EXPECT_EQ(traced, 3u);
    }
  });
}

// The slices write their caches to the store past the main context, unless it holds a changed
// fragment group unsaved: then the caches go into it and reach the store with its own change.
TEST_F(MarkerCharacterizationOperationTest, FragmentCachesReachTheStoreAlsoWhenTheMainContextHoldsAGroupUnsaved) {
  Chromatogram* parallel = tinyRun();
  MolecularMarkerGroup* group = markerGroup();
  const std::vector<MolecularMarker*> markers = markersOf(group);
  const std::vector<ManagedObjectID> ids = idsOf(markers);
  MarkerFragmentGroup* edited = markers[0]->markerFragmentGroup();
  ASSERT_NE(edited, nullptr);
  // Changed and deliberately not saved, so the main context holds an unsaved fragment group when
  // the slices want to store their caches.
  edited->setName("edited meanwhile");
  auto operation = characterization(group, {parallel}, nullptr);
  runStage(operation, [&] { operation->fragmentCharacterizationForMarkerIDs(ids, parallel->objectID()); });

  EXPECT_TRUE(operation->errors().empty());
  // No changes are left, so the edit went to the store together with the caches. 3 fragments for 2
  // markers make the 6 caches expected below.
  EXPECT_FALSE(context().hasChanges());
  EXPECT_EQ(cachesInStore(), 3u * ids.size()) << "three real fragments for each marker";
  inStore([&](ManagedObjectContext& fresh) {
    auto* stored = existingObject<MarkerFragmentGroup>(fresh, edited->objectID());
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->name(), "edited meanwhile");
  });
}

TEST_F(MarkerCharacterizationOperationTest, FailedFetchesOfTheFragmentStageAreRecordedAndTheRunGoesOn) {
  Chromatogram* parallel = tinyRun();
  MolecularMarkerGroup* group = markerGroup();
  const std::vector<ManagedObjectID> ids = idsOf(markersOf(group));
  auto operation = characterization(group, {parallel}, nullptr);
  {
    // Reads fail as long as this object lives. The block ends its life before cachesInStore()
    // below, which itself has to read the store.
    testing::FailingStoreReads failing(*delegate_.persistentStore(), testing::FailingStoreReads::everyRead());
    runStage(operation, [&] { operation->fragmentCharacterizationForMarkerIDs(ids, parallel->objectID()); });
  }
  const std::vector<Error> errors = operation->errors();
  // Two separate fetches fail, first the markers and then the precursors. The second error shows
  // that the stage did not stop at the first.
  ASSERT_EQ(errors.size(), 2u);
  for (const Error& error : errors) EXPECT_EQ(error.code(), MarkerCharacterizationOperation::stageFetchErrorCode);
  EXPECT_NE(errors[0].message().find("The markers could not be retrieved from the store."), std::string::npos);
  EXPECT_NE(errors[1].message().find("The precursors could not be retrieved from the store."), std::string::npos);
  EXPECT_EQ(cachesInStore(), 0u);
}

// A store whose pool of read-only coordinators is waited for only briefly.
class MarkerCharacterizationPoolTest : public MarkerCharacterizationOperationTest {
protected:
  void SetUp() override {
    MarkerCharacterizationOperationTest::SetUp();
    // Opens the store again with a wait of 20 ms for the pool, so the test does not have to sit
    // out a longer one. The data library is then made anew and handed to the delegate.
    delegate_.openStore(tessivaneModel(), 20ms);
    Expected<std::shared_ptr<DataLibrary>> library = DataLibrary::create();
    ASSERT_TRUE(library.has_value()) << library.error().description();
    delegate_.setDataLibrary(*library);
  }
};

TEST_F(MarkerCharacterizationPoolTest, APoolThatTimesOutIsAnErrorOfTheSliceAndTheStageGoesOn) {
  Chromatogram* parallel = tinyRun();
  MolecularMarkerGroup* group = markerGroup();
  const std::vector<ManagedObjectID> ids = idsOf(markersOf(group));
  auto operation = characterization(group, {parallel}, nullptr);
  {
    // Holding this lock keeps the slices from getting a coordinator from the pool, so their wait
    // runs out. It is let go at the end of the block, before the results are checked.
    std::unique_lock pool(delegate_.persistentDataContainer()->storeCoordinatorAccessLock());
    runStage(operation, [&] { operation->markerCharacterization(ids, parallel->objectID()); });
  }
  // The error belongs to the slice and not to its markers: both markers share one slice, so there
  // is one error.
  EXPECT_EQ(operation->errors().size(), 1u) << "one slice of two markers";
  EXPECT_EQ(operation->cachedBytesWritten(), 0);
  EXPECT_GT(operation->readOnlyPoolWait(), 0ns);
  EXPECT_EQ(cachesInStore(), 0u);
}

TEST_F(MarkerCharacterizationOperationTest, TheDumpOfMarkerPeaksStaysInTheDataFolderWhateverTheRunsName) {
  Chromatogram* run = newRun();
  // Read as a path, this name would lead out of the folder. The file must nevertheless lie
  // directly in temp, with a name that begins with the marker's m/z.
  run->setChromatogramName("../../outside/run");
  MolecularMarkerGroup* group = markerGroup({0});
  MolecularMarker* marker = markersOf(group)[0];
  std::vector<XYPoint> points;
  // Point i lies at 0.1 * i with height 100 * i, so the lines of the file tell which indexes were
  // written.
  for (int i = 0; i < 10; ++i) points.push_back({0.1 * i, 100.0 * i});
  ASSERT_TRUE(marker
                  ->setChromatogramsData(MolecularMarker::ChromatogramsData{
                      {run->objectID().uriRepresentation(), ArchiveValue(pointDataBytes(points))}})
                  .has_value());
  save();
  auto operation = characterization(group, {run}, nullptr);
  std::optional<std::filesystem::path> written;
  std::optional<std::filesystem::path> withoutMarker;
  runStage(operation, [&] {
    // The pair after the peak index is a start and a length: {6, 3} stands for points 6 to 8 and
    // {1, 2} for points 1 and 2. The file lists them by time, 0.1 and 0.2 before 0.6 to 0.8,
    // although the later peak is given first.
    const std::vector<AcceptedMarkerPeak> peaks{{7, {6, 3}}, {2, {1, 2}}};
    written = operation->saveCorrelationMarkerChromatogram(peaks, marker->objectID(), run->objectID());
    // Without a marker there is no trace to write, and the result is empty.
    withoutMarker = operation->saveCorrelationMarkerChromatogram(peaks, std::nullopt, run->objectID());
  });

  EXPECT_FALSE(withoutMarker.has_value());
  ASSERT_TRUE(written.has_value());
  EXPECT_EQ(written->parent_path(), applicationDataFolder() / "temp");
  // rfind with position 0 looks at the start alone, so it tests for a prefix; what follows the m/z
  // is left open.
  EXPECT_EQ(written->filename().string().rfind("Marker_412.71-", 0), 0u) << *written;
  std::ifstream file(*written);
  std::stringstream text;
  text << file.rdbuf();
  EXPECT_EQ(text.str(), "0.1\t100\n0.2\t200\n0.6\t600\n0.7\t700\n0.8\t800\n");
}

// The reads of the run fail one at a time, in order, until one is reported: the run's own row read
// before the fetch only makes it skip the run, so the first reported failure is the markers' fetch.
TEST_F(MarkerCharacterizationOperationTest, AFailedFetchOfTheMarkersIsRecordedAndTheRunGoesOn) {
  Chromatogram* parallel = tinyRun();
  MolecularMarkerGroup* group = markerGroup();
  std::shared_ptr<MarkerCharacterizationOperation> operation;
  // Goes through reads 0 to 9 with a new operation for each and stops at the first one that
  // records an error. If none does, the loop still ends, and the size check below fails.
  for (std::size_t read = 0; read < 10 && (operation == nullptr || operation->errors().empty()); ++read) {
    operation = characterization(group, {parallel}, nullptr);
    // Lives for one turn of the loop, so the next turn starts with a store that reads normally and
    // then fails one read further on.
    testing::FailingStoreReads failing(*delegate_.persistentStore(), testing::FailingStoreReads::onlyRead(read));
    run(operation);
  }
  const std::vector<Error> errors = operation->errors();
  ASSERT_EQ(errors.size(), 1u) << "the stages after the failed fetch go on without markers";
  EXPECT_EQ(errors.front().code(), MarkerCharacterizationOperation::markerFetchErrorCode);
  EXPECT_EQ(errors.front().message().rfind(
                "Error when trying to find molecular markers for chromatographic characterisation.", 0),
            0u);
  EXPECT_EQ(operation->numberOfCharacterizedMarkers(), 0);
}

TEST_F(MarkerCharacterizationOperationTest, ASliceReportsEveryFifthMarkerAndSavesEveryTenth) {
  Chromatogram* parallel = tinyRun();
  // Twelve markers pass the reports at 5 and 10 and the save at 10 and leave two over. The check
  // that all twelve have a trace covers these two, which depend on the save at the end of the
  // slice.
  MolecularMarkerGroup* group = markerGroup({0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1});
  const std::vector<ManagedObjectID> ids = idsOf(markersOf(group));
  auto progress = std::make_shared<RecordingProgressManager>();
  auto operation = characterization(group, {parallel}, progress);
  runStage(operation, [&] { operation->markerCharacterization(ids, parallel->objectID()); });

  const std::vector<std::string> infos = messages(*progress, ProgressUpdate::Kind::infoText);
  EXPECT_NE(std::ranges::find(infos, "5 molecular markers characterized"), infos.end());
  EXPECT_NE(std::ranges::find(infos, "10 molecular markers characterized"), infos.end());
  const std::string key = parallel->objectID().uriRepresentation();
  inStore([&](ManagedObjectContext& fresh) {
    for (const ManagedObjectID& id : ids) {
      auto* marker = existingObject<MolecularMarker>(fresh, id);
      ASSERT_NE(marker, nullptr);
      EXPECT_TRUE(marker->chromatogramsData() && marker->chromatogramsData()->contains(key));
    }
  });
}

// Slices of more than markersBetweenMarkerCacheWrites markers (four slices of 105 here) write their
// caches to the store on the way and go on tracing.
TEST_F(MarkerCharacterizationOperationTest, SlicesWritingTheirCachesOnTheWayCacheEveryMarker) {
  Chromatogram* parallel = tinyRun();
  // Sized from the constant so that a slice passes the write on the way and still has five markers
  // to trace after it. Across four slices, 4 * 105 makes 420 markers, which take the two
  // precursors in turn.
  std::vector<std::size_t> chosen(4 * (MarkerCharacterizationOperation::markersBetweenMarkerCacheWrites + 5));
  for (std::size_t i = 0; i < chosen.size(); ++i) chosen[i] = i % 2;
  MolecularMarkerGroup* group = markerGroup(chosen);
  const std::vector<ManagedObjectID> ids = idsOf(markersOf(group));
  auto operation = characterization(group, {parallel}, std::make_shared<RecordingProgressManager>());
  runStage(operation, [&] { operation->markerCharacterization(ids, parallel->objectID()); });

  const std::string key = parallel->objectID().uriRepresentation();
  inStore([&](ManagedObjectContext& fresh) {
    // Counts first and compares once at the end, so a failure gives one number and not a message
    // for each of the many markers.
    std::size_t cached = 0;
    for (const ManagedObjectID& id : ids)
      if (auto* marker = existingObject<MolecularMarker>(fresh, id);
          marker != nullptr && marker->chromatogramsData() && marker->chromatogramsData()->contains(key))
        ++cached;
    EXPECT_EQ(cached, ids.size());
  });
}

TEST_F(MarkerCharacterizationOperationTest, TheWholeRunGivesEachMarkerItsTimeAndQuantitiesInBothRuns) {
  Chromatogram* first = tinyRun();
  Chromatogram* second = tinyRun();
  MolecularMarkerGroup* group = markerGroup();
  const std::vector<ManagedObjectID> ids = idsOf(markersOf(group));
  // A time from before on each decoy, which has no trace: it goes.
  for (std::size_t m = 0; m < ids.size(); ++m)
    for (const std::shared_ptr<MarkerFragment>& fragment : markersOf(group)[m]->sortedMarkerFragments())
      if (std::ranges::none_of(spec.precursors[m].fragments,
                               [&](const auto& f) { return std::abs(f.mz - fragment->mzValue()) < 1e-9; }))
        fragment->setCorrelationBasedTimeIn(0.5, first);
  save();
  auto progress = std::make_shared<RecordingProgressManager>();
  auto operation = characterization(group, {first, second}, progress, [](MarkerCharacterizationRequest& request) {
    request.useEnvironmentToQualifyChromatographicPeak = false;
  });
  run(operation);

  EXPECT_TRUE(operation->errors().empty()) << operation->errors().front().description();
  // Two markers in two runs; the count is of characterizations, not of distinct markers.
  EXPECT_EQ(operation->numberOfCharacterizedMarkers(), 4);
  EXPECT_EQ(cachesInStore(), 0u);
  const std::vector<std::string> infos = messages(*progress, ProgressUpdate::Kind::infoText);
  EXPECT_NE(std::ranges::find(infos, "Marker - Fragment Correlation"), infos.end());
  EXPECT_NE(std::ranges::find(infos, "Quantifying Markers"), infos.end());
  const ManagedObjectID groupID = group->objectID();
  const std::vector<ManagedObjectID> runIDs{first->objectID(), second->objectID()};
  inStore([&](ManagedObjectContext& fresh) {
    auto* markers = existingObject<MolecularMarkerGroup>(fresh, groupID);
    ASSERT_NE(markers, nullptr);
    for (const ManagedObjectID& runID : runIDs) {
      auto* chromatogram = existingObject<Chromatogram>(fresh, runID);
      ASSERT_NE(chromatogram, nullptr);
      // The quantities are kept per run, so each of the two runs must have its own volume group.
      IonVolumeGroup* volumes = markers->ionVolumeGroupForChromatogram(chromatogram);
      ASSERT_NE(volumes, nullptr);
      for (std::size_t m = 0; m < ids.size(); ++m) {
        SCOPED_TRACE(::testing::Message() << "marker " << m);
        auto* marker = existingObject<MolecularMarker>(fresh, ids[m]);
        ASSERT_NE(marker, nullptr);
        const std::optional<double> time = marker->correlationBasedTimeInChromatogram(chromatogram);
        ASSERT_TRUE(time.has_value());
        EXPECT_NEAR(*time, spec.precursors[m].apexTime, 0.05);
        std::shared_ptr<IonVolume> volume = volumes->ionVolumeFor(IonVolumeObjectKey{ids[m]});
        ASSERT_NE(volume, nullptr);
        EXPECT_GT(volume->value().value_or(0), 0);
        EXPECT_EQ(volume->typeOfQuantification(), 1u);
        // Compared exactly with the stored time: the quantification takes the time found by the
        // correlation and does not search again.
        EXPECT_EQ(volume->quantificationInfo().at("retentionTime"), ArchiveValue(*time));
        std::size_t correlated = 0;
        for (const std::shared_ptr<MarkerFragment>& fragment : marker->sortedMarkerFragments()) {
          const std::optional<double> fragmentTime = fragment->correlationBasedTimeIn(chromatogram);
          if (!fragmentTime) continue;
          ++correlated;
          EXPECT_NEAR(*fragmentTime, spec.precursors[m].apexTime, 0.05);
          std::shared_ptr<IonVolume> fragmentVolume = fragment->ionVolumeFor(chromatogram);
          ASSERT_NE(fragmentVolume, nullptr) << fragment->mzValue();
          EXPECT_EQ(fragmentVolume->typeOfQuantification(), 2u);
        }
        // A marker has three real fragments and a decoy. At least two must correlate, while fewer
        // than four means that the decoy has no time, so in the first run the old 0.5 is gone.
        EXPECT_GE(correlated, 2u) << "the decoy never correlates";
        EXPECT_LT(correlated, 4u);
      }
    }
  });
}

TEST_F(MarkerCharacterizationOperationTest, QuantificationSkipsMarkersWithoutTimeAndACancelStoresNoMarkerVolumes) {
  Chromatogram* parallel = tinyRun();
  std::vector<std::size_t> chosen;
  for (std::size_t i = 0; i < 45; ++i) chosen.push_back(i % 2);
  MolecularMarkerGroup* group = markerGroup(chosen);
  std::vector<MolecularMarker*> markers = markersOf(group);
  // Starts at 1: the first marker gets no time and must be passed over by the quantification.
  for (std::size_t i = 1; i < markers.size(); ++i)
    markers[i]->setCorrelationBasedTimeInChromatogram(markers[i]->retentionTime(), parallel);
  save();
  const std::vector<ManagedObjectID> ids = idsOf(markers);
  auto progress = std::make_shared<RecordingProgressManager>();
  auto operation = characterization(group, {parallel}, progress);
  // Times handed on by the correlation only order the batches: these run backwards and give the
  // marker without a stored time one, which is still skipped.
  std::vector<double> handedOn;
  // Gives 100, 99 and so on down to 56, values that have nothing to do with the stored times.
  // Taken as times, they would lie far outside the run and give no sensible volumes.
  for (std::size_t i = 0; i < ids.size(); ++i) handedOn.push_back(100.0 - static_cast<double>(i));
  runStage(operation, [&] { operation->quantifyMarkers(ids, parallel->objectID(), handedOn); });

  EXPECT_TRUE(operation->errors().empty()) << operation->errors().front().description();
  EXPECT_EQ(progress->maximumIndicatorValue(), 45);
  EXPECT_EQ(progress->indicatorValue(), 44) << "the marker without a time is skipped";
  const std::vector<std::string> infos = messages(*progress, ProgressUpdate::Kind::infoText);
  EXPECT_NE(std::ranges::find(infos, "40 markers and their fragments quantified"), infos.end());
  const ManagedObjectID groupID = group->objectID();
  const ManagedObjectID runID = parallel->objectID();
  inStore([&](ManagedObjectContext& fresh) {
    auto* chromatogram = existingObject<Chromatogram>(fresh, runID);
    IonVolumeGroup* volumes =
        existingObject<MolecularMarkerGroup>(fresh, groupID)->ionVolumeGroupForChromatogram(chromatogram);
    ASSERT_NE(volumes, nullptr);
    // Despite its value of 100 in handedOn, the first marker has no volume: the stored time
    // decides.
    EXPECT_EQ(volumes->ionVolumeFor(IonVolumeObjectKey{ids[0]}), nullptr);
    for (std::size_t i = 1; i < ids.size(); ++i) EXPECT_NE(volumes->ionVolumeFor(IonVolumeObjectKey{ids[i]}), nullptr);
  });

  auto cancelling = std::make_shared<CancelAtStageProgressManager>();
  // No indicator value is set, so the cancel comes with the announcement of the stage.
  cancelling->infoText = "Quantifying Markers";
  Chromatogram* other = tinyRun();
  // Here the first marker gets a time too, so a missing volume can be put down to the cancel
  // alone.
  for (MolecularMarker* marker : markers) marker->setCorrelationBasedTimeInChromatogram(marker->retentionTime(), other);
  save();
  auto cancelled = characterization(group, {other}, cancelling);
  cancelling->operation = cancelled;
  runStage(cancelled, [&] { cancelled->quantifyMarkers(ids, other->objectID()); });
  EXPECT_TRUE(cancelled->isCancelled());
  const ManagedObjectID otherID = other->objectID();
  inStore([&](ManagedObjectContext& fresh) {
    auto* chromatogram = existingObject<Chromatogram>(fresh, otherID);
    IonVolumeGroup* volumes =
        existingObject<MolecularMarkerGroup>(fresh, groupID)->ionVolumeGroupForChromatogram(chromatogram);
    // No volume group at all is as good as an empty one: in both cases nothing was stored for the
    // markers.
    if (volumes == nullptr) return;
    for (const ManagedObjectID& id : ids) EXPECT_EQ(volumes->ionVolumeFor(IonVolumeObjectKey{id}), nullptr);
  });
}

TEST_F(MarkerCharacterizationOperationTest, TheMarkerGroupsLaunchRunsTheRegisteredCharacterizationToItsCompletion) {
  Chromatogram* first = tinyRun();
  Chromatogram* second = tinyRun();
  MolecularMarkerGroup* group = markerGroup();
  // Must outlive the launch, which finds the operation to make through the registry. The cast
  // below shows that it made the real characterization.
  const testing::RegisteredRunOperations registered(delegate_.services());
  LinkActionLaunch::setProgressDisplayFactory(delegate_.services(),
                                              [] { return std::make_shared<RecordingProgressManager>(); });
  // Answers at once in place of a dialog: accepted, with a width of 0, which stands for the whole
  // run.
  ChromatographicTimeWidthEntry::setPrompt(
      delegate_.services(), [](const ChromatographicTimeWidthRequest&, ChromatographicTimeWidthEntry::Answer answer) {
        answer({true, 0.0});
      });
  std::shared_ptr<MarkerMultipleSelectionChromatogramOperation> started =
      group->characterizeMarkersInChromatograms({first, second}, false);
  ASSERT_NE(dynamic_cast<MarkerCharacterizationOperation*>(started.get()), nullptr);
  // Waits for two things, as neither is enough: the counter might be idle before the work has
  // begun, and the report might appear while some of it is still going on.
  EXPECT_TRUE(MainQueue::shared().runUntil(
      [&] { return delegate_.terminationActivityCounter().isIdle() && !delegate_.recordingSink().reports().empty(); },
      300s));

  EXPECT_TRUE(started->errors().empty()) << started->errors().front().description();
  const std::vector<Report> reports = delegate_.recordingSink().reports();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].messageText, "Characterization of Molecular Markers completed.");
  // Two markers in two chromatograms make the four characterisations in the second part of the
  // text.
  EXPECT_EQ(reports[0].informativeText,
            "2 molecular markers characterized in 2 chromatograms.\r4 marker characterisations done.");
  for (MolecularMarker* marker : markersOf(group)) {
    EXPECT_TRUE(marker->correlationBasedTimeInChromatogram(first).has_value());
    EXPECT_TRUE(marker->correlationBasedTimeInChromatogram(second).has_value());
  }
}

TEST_F(MarkerCharacterizationOperationTest, AStoreThatCannotBeSavedAfterQuantificationIsError87) {
  Chromatogram* parallel = tinyRun();
  MolecularMarkerGroup* group = markerGroup({0});
  MolecularMarker* marker = markersOf(group)[0];
  marker->setCorrelationBasedTimeInChromatogram(spec.precursors[0].apexTime, parallel);
  save();
  // A value the store refuses: the group's flag is required.
  ASSERT_TRUE(group->setValueForKey(MolecularMarkerGroup::Keys::objectStoreMember, PropertyValue()).has_value());
  auto operation = characterization(group, {parallel}, nullptr);
  runStage(operation, [&] { operation->quantifyMarkers({marker->objectID()}, parallel->objectID()); });

  const std::vector<Error> errors = operation->errors();
  ASSERT_FALSE(errors.empty());
  // More than one save may fail, so the number of errors is left open, but they must agree in code
  // and beginning.
  for (const Error& error : errors) {
    EXPECT_EQ(error.code(), MarkerCharacterizationOperation::quantificationSaveErrorCode) << error.description();
    EXPECT_EQ(error.message().rfind("Error when quantifying molecular markers. The store could not be saved.", 0), 0u);
  }
  // Drops the refused value, so the main context is not left with a change that cannot be saved.
  context().rollback();
}

// Markers of charge 2 in a run whose references shift K by deltaMass.
class MarkerReferenceQuantificationTest : public MarkerCharacterizationOperationTest {
protected:
  void SetUp() override {
    MarkerCharacterizationOperationTest::SetUp();
    // The library is filled before it is handed to the delegate, so the sequences can be read from
    // the first use on.
    residues_.setResidues(ResidueLibrary::standardAminoAcids());
    delegate_.setResidueLibrary(&residues_);
  }
  // The delegate holds a plain pointer to residues_, a member of this fixture. It is taken back
  // here, before the member is destroyed.
  void TearDown() override {
    delegate_.setResidueLibrary(nullptr);
    (void)UserDefaults::standard().removeObjectForKey("referenceQuantityByPeakHeightComparison");
  }
  // The marker's volume in the run after stage 4, with the marker given sequence and its apex as time.
  std::shared_ptr<IonVolume> quantifiedWithReference(double deltaMass, const std::string& sequence) {
    // Builds a new run, reference group and marker group on each call, so a test may call it twice
    // with different values without one result touching the other.
    Chromatogram* parallel = tinyRun();
    auto* references = *context().insertNewObject<MolecularReferenceGroup>("MolecularReferenceGroup");
    auto* reference = *context().insertNewObject<MolecularReference>("MolecularReference");
    Residue lysine;
    lysine.setCode("K");
    // The residue is stored in archived form, and its code K ties the reference to sequences that
    // contain this letter, such as PEPTIDEK.
    reference->setResidueBasedUpon(ArchivedBytes{KeyedArchiver::archivedDataWithRootObject(lysine)});
    reference->setDeltaMass(deltaMass);
    reference->setMolecularReferenceGroup(references);
    parallel->setMolecularReferenceGroup(references);
    // Kept in the fixture because the function returns the volume alone; the test compares it with
    // the reference ID in that volume.
    referencesID = references->objectID();
    MolecularMarkerGroup* group = markerGroup({0});
    MolecularMarker* marker = markersOf(group)[0];
    // The charge divides the mass shift: 0.9 moves the ion by 0.45 m/z and 0.4 by 0.2.
    marker->setCharge(2);
    marker->setSequence(sequence);
    marker->setCorrelationBasedTimeInChromatogram(spec.precursors[0].apexTime, parallel);
    save();
    auto operation = characterization(group, {parallel}, nullptr);
    runStage(operation, [&] { operation->quantifyMarkers({marker->objectID()}, parallel->objectID()); });
    EXPECT_TRUE(operation->errors().empty());
    std::shared_ptr<IonVolume> volume;
    const ManagedObjectID markerID = marker->objectID();
    const ManagedObjectID groupID = group->objectID();
    const ManagedObjectID runID = parallel->objectID();
    inStore([&](ManagedObjectContext& fresh) {
      IonVolumeGroup* volumes = existingObject<MolecularMarkerGroup>(fresh, groupID)
                                    ->ionVolumeGroupForChromatogram(existingObject<Chromatogram>(fresh, runID));
      if (volumes != nullptr) volume = volumes->ionVolumeFor(IonVolumeObjectKey{markerID});
      // The volume comes from a context that ends with inStore, so a copy is taken out for the
      // caller.
      if (volume) volume = volume->exactCopy();
    });
    return volume;
  }

  // The order of these members matters: the defaults file lies in the folder, and the library is
  // built from the folder, the defaults and the alerts, which must therefore exist before it.
  testing::TemporaryFolder folder_;
  UserDefaults defaults_{folder_.path() / "defaults.json"};
  RecordingReportSink alerts_;
  ResidueLibrary residues_{folder_.path(), defaults_, alerts_};
  std::optional<ManagedObjectID> referencesID;
};

TEST_F(MarkerReferenceQuantificationTest, AShiftAbovePointTwoPerChargeQuantifiesTheReferenceIon) {
  std::shared_ptr<IonVolume> volume = quantifiedWithReference(0.9, "PEPTIDEK");
  ASSERT_NE(volume, nullptr);
  EXPECT_EQ(volume->typeOfQuantification(), 1u);
  ASSERT_EQ(volume->relatedIonVolumes().size(), 1u);
  const std::shared_ptr<IonVolume>& reference = volume->relatedIonVolumes().front();
  EXPECT_EQ(reference->referenceObjectID(), referencesID);
  EXPECT_EQ(reference->typeOfQuantification(), 1u);
  // 0.9 over charge 2 is 0.45, above the limit of 0.2, so the reference is looked for at the m/z
  // of the marker plus 0.45.
  EXPECT_EQ(reference->quantificationInfo().at("mz"), ArchiveValue(spec.precursors[0].mz + 0.45));
}

TEST_F(MarkerReferenceQuantificationTest, NoReferenceWithoutSequenceOrForAShiftOfPointTwo) {
  // 0.4 over charge 2 is exactly the 0.2 of the limit, which does not count as above it. The
  // marker still gets its own volume, just without a related one.
  std::shared_ptr<IonVolume> unshifted = quantifiedWithReference(0.4, "PEPTIDEK");
  ASSERT_NE(unshifted, nullptr);
  EXPECT_TRUE(unshifted->relatedIonVolumes().empty());
  // The shift would be large enough here, but an empty sequence has no K to which the reference
  // could apply.
  std::shared_ptr<IonVolume> withoutSequence = quantifiedWithReference(0.9, "");
  ASSERT_NE(withoutSequence, nullptr);
  EXPECT_TRUE(withoutSequence->relatedIonVolumes().empty());
}

TEST_F(MarkerReferenceQuantificationTest, PeakHeightComparisonGivesTheReferenceTheRelativeQuantity) {
  // Set before the quantification runs; TearDown removes the key so that other tests keep the
  // default.
  ASSERT_TRUE(UserDefaults::standard().setObject("referenceQuantityByPeakHeightComparison", Value(true)).has_value());
  std::shared_ptr<IonVolume> volume = quantifiedWithReference(0.9, "PEPTIDEK");
  ASSERT_NE(volume, nullptr);
  EXPECT_EQ(volume->typeOfQuantification(), 1u);
  ASSERT_EQ(volume->relatedIonVolumes().size(), 1u);
  // The setting changes how the reference is quantified and leaves the marker's own volume as it
  // is: type 3 here, against type 1 without the setting.
  EXPECT_EQ(volume->relatedIonVolumes().front()->typeOfQuantification(), 3u);
}

}  // namespace
}  // namespace tessivane
