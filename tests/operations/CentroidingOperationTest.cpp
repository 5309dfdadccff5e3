// The centroided copy of a saved synthetic run: the copy's spectra, files, precursor selections,
// links and map; shared selections under parallel fragmentation; copies of centroided spectra;
// free file names; and that a cancel or the deadline leaves nothing of the copy behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/io/BoundedFileRead.h"
#include "platform/ops/BlockOperation.h"
#include "platform/ops/MainQueue.h"
#include "platform/ops/OperationQueue.h"
#include "platform/progress/ProgressManager.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/Predicate.h"
#include "stored/Chromatogram.h"
#include "stored/FragmentSpectrum.h"
#include "stored/PrecursorSelection.h"
#include "stored/Spectrum.h"
#include "stored/datafiles/DataFileBatch.h"
#include "stored/runs/ChromatogramTimeLookups.h"
#include "support/operations/ManualSubOperationClock.h"
#include "support/stored/SyntheticRunStoreTest.h"
#include "operations/CentroidedSpectrumMaker.h"
#include "operations/CentroidingOperation.h"
#include "support/operations/RegisteredRunOperations.h"

namespace tessivane {
namespace {

using namespace std::chrono_literals;

// Keeps the last info line and the indicator; cancels its operation at the first step when asked.
class CentroidingProgress final : public ProgressManager {
public:
  // Left empty, the manager cancels nothing. A test sets it before the operation is queued, and it
  // keeps the operation alive as long as the manager.
  std::shared_ptr<Operation> cancelAtFirstStep;

protected:
  // The step is only noted here; the cancel follows in presented.
  void present(const ProgressUpdate& update, const ProgressState&) override {
    if (update.kind == ProgressUpdate::Kind::incrementIndicator) stepped_ = true;
  }
  void presented(const ProgressUpdate*) override {
    // The exchange lets a single call through, so the operation is cancelled once even when
    // updates are presented from several threads.
    if (stepped_ && cancelAtFirstStep && !cancelled_.exchange(true)) cancelAtFirstStep->cancel();
  }

private:
  std::atomic<bool> stepped_ = false;
  std::atomic<bool> cancelled_ = false;
};

// Cancels its operation at the given step of the indicator.
class CancelAtStep final : public ProgressManager {
public:
  CancelAtStep(std::shared_ptr<Operation> operation, int step) : operation_(std::move(operation)), step_(step) {}

protected:
  void present(const ProgressUpdate& update, const ProgressState&) override {
    // The kind is tested first, so other updates do not advance the count. The count equals the
    // wanted step only once, which is why the hit is kept in a flag for presented. Steps count
    // from 1.
    if (update.kind == ProgressUpdate::Kind::incrementIndicator && ++steps_ == step_) reached_ = true;
  }
  void presented(const ProgressUpdate*) override {
    if (reached_ && !cancelled_.exchange(true)) operation_->cancel();
  }

private:
  std::shared_ptr<Operation> operation_;
  int step_;
  std::atomic<int> steps_ = 0;
  std::atomic<bool> reached_ = false;
  std::atomic<bool> cancelled_ = false;
};

// Lists the names directly inside the folder, files and folders alike. The error code overload
// keeps a folder that cannot be opened from throwing; it gives an empty set.
std::set<std::string> fileNamesIn(const std::filesystem::path& folder) {
  std::set<std::string> names;
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ignored)) names.insert(entry.path().filename());
  return names;
}

// Carries a test from source to copy: runOf saves a synthetic run, centroidingOf prepares the
// operation for it, run executes it to the end, and copyOf fetches the resulting run from the
// store.
class CentroidingOperationTest : public testing::SyntheticRunStoreTest {
protected:
  void SetUp() override {
    SyntheticRunStoreTest::SetUp();
    runOperations_.emplace(delegate_.services());
    // Two threads fix how the work is divided, which the expected file names and the number of
    // suboperations depend on.
    delegate_.setMaximumNumberOfThreads(2);
  }

  // count MS1 spectra one time unit apart, each followed by a fragment spectrum; an ion at m/z 401
  // (fragment at 150) elutes over the whole run. Without parallel fragmentation each fragment
  // spectrum has a selection of its own; with it, all share two selections.
  testing::SyntheticRun runOf(std::size_t count, bool parallelFragmentation) {
    testing::SyntheticRunSpec spec;
    spec.startTimes = testing::evenStartTimes(count, 1.0, 1.0);
    spec.grid = {400.0, 0.01, 300};
    spec.fragmentSpectra = true;
    spec.parallelFragmentation = parallelFragmentation;
    spec.fragmentGrid = {149.0, 0.01, 200};
    // The time sigma of 1000 is far longer than any run built here, so the ion's intensity hardly
    // changes and each spectrum shows its peak.
    spec.ions = {{.mz = 401.0, .apexTime = count / 2.0, .timeSigma = 1000.0, .fragments = {{150.0, 0.5}}}};
    testing::SyntheticRun built = savedRun(spec);
    built.run->setChromatogramName("Run1");
    std::vector<PrecursorSelection*> shared;
    if (parallelFragmentation) shared = {newSelection(built.run, 400.0), newSelection(built.run, 425.0)};
    for (FragmentSpectrum* fragment : built.fragmentSpectra) {
      // Starts with the two shared selections, or with none, in which case the fragment spectrum
      // gets a new one at the ion's m/z.
      std::vector<PrecursorSelection*> own = shared;
      if (!parallelFragmentation) own.push_back(newSelection(built.run, 401.0));
      for (PrecursorSelection* selection : own) EXPECT_TRUE(fragment->mutablePrecursorSelections().insert(selection));
    }
    // The name and the selections were added after the run was first saved, so they need a save of
    // their own before an operation reads the run.
    save();
    return built;
  }

  std::shared_ptr<CentroidingOperation> centroidingOf(const Chromatogram* run) {
    // The operation gets the run's object ID, not the object. The progress manager is passed as a
    // plain pointer, so it has to live until the operation has finished; as a member of the
    // fixture it does.
    auto operation = std::make_shared<CentroidingOperation>(delegate_.services());
    operation->setChromatogramID(run->objectID());
    operation->setProgressManager(&progress_);
    return operation;
  }

  // Runs the operation to its end while serving the main queue on this thread, so tasks posted
  // there can proceed. A failed assertion leaves only this helper, and the calling test goes on.
  void run(const std::shared_ptr<CentroidingOperation>& operation) {
    ASSERT_TRUE(delegate_.defaultOperationQueue().addOperation(operation).has_value());
    ASSERT_TRUE(MainQueue::shared().runUntil([&] { return operation->isFinished(); }, 300s));
    // Tasks that were still queued when the operation finished are run before the test looks at
    // the results.
    MainQueue::shared().runPendingTasks();
  }

  // Null when the operation holds no ID for a copy, when the ID leads to no object, or when the
  // object is not a run.
  Chromatogram* copyOf(const std::shared_ptr<CentroidingOperation>& operation) {
    if (!operation->centroidedChromatogramID()) return nullptr;
    // Refreshed first, so the tests see what the operation stored and not values the context held
    // from before.
    context().refreshAllObjects();
    return dynamic_cast<Chromatogram*>(
        context().existingObjectWithID(*operation->centroidedChromatogramID()).value_or(nullptr));
  }

  std::size_t runsNamed(const std::string& name) {
    FetchRequest request;
    request.entityName = "Chromatogram";
    request.predicate = *Predicate::withFormat("chromatogramName == %@", {name});
    // A failed count becomes 99, so a test that expects 0 runs fails and does not pass by mistake.
    return context().countForFetchRequest(request).value_or(99);
  }

  CentroidingProgress progress_;
  std::optional<testing::RegisteredRunOperations> runOperations_;
};

TEST(CentroidingOperationRules, SlicesNamesAndInfoLines) {
  struct SliceCase {
    std::size_t spectra, threads, slices, firstLength, lastLength;
  };
  // The slice length is rounded up, which can need fewer slices than threads: 481 spectra on 24
  // threads give 481 / 24 = 20.04, so 21 per slice. 22 slices hold 462 spectra and a 23rd takes
  // the last 19.
  for (const SliceCase& c : {SliceCase{45, 8, 3, 15, 15}, SliceCase{45, 2, 2, 23, 22}, SliceCase{481, 24, 23, 21, 19},
                             SliceCase{19, 8, 1, 19, 19}}) {
    const std::vector<WorkSlice> slices = CentroidingOperation::centroidingSlices(c.spectra, c.threads);
    ASSERT_EQ(slices.size(), c.slices) << c.spectra << " on " << c.threads;
    EXPECT_EQ(slices.front().count, c.firstLength);
    EXPECT_EQ(slices.back().count, c.lastLength);
    // The last slice ends at the number of spectra, so none is left over.
    EXPECT_EQ(slices.back().end(), c.spectra);
  }
  // No spectra means no slices, so front and back must not be called on such a result.
  EXPECT_TRUE(CentroidingOperation::centroidingSlices(0, 8).empty());

  EXPECT_EQ(CentroidingOperation::centroidedChromatogramName("Run1"), "Run1-c");
  // An empty name and an absent one both get the default name before the suffix.
  EXPECT_EQ(CentroidingOperation::centroidedChromatogramName(""), "New Chromatogram-c");
  EXPECT_EQ(CentroidingOperation::centroidedChromatogramName(std::nullopt), "New Chromatogram-c");

  // The next line is worked out from the one shown: its number grows by 20, and a line without a
  // number starts at 20. The flag selects the wording for fragment spectra.
  EXPECT_EQ(CentroidingOperation::nextCentroidedInfoText("", false), "20 spectra centroided");
  EXPECT_EQ(CentroidingOperation::nextCentroidedInfoText("40 spectra centroided", false), "60 spectra centroided");
  EXPECT_EQ(CentroidingOperation::nextCentroidedInfoText("Centroiding", false), "20 spectra centroided");
  EXPECT_EQ(CentroidingOperation::nextCentroidedInfoText("20 fragment spectra centroided", true),
            "40 fragment spectra centroided");
}

TEST_F(CentroidingOperationTest, CopiesEverySpectrumCentroidedIntoANewRun) {
  const testing::SyntheticRun source = runOf(45, false);
  const auto operation = centroidingOf(source.run);
  run(operation);
  // The streamed message is evaluated only when the expectation fails, so front is not called on
  // an empty list of errors.
  EXPECT_TRUE(operation->errors().empty()) << operation->errors().front().description();
  EXPECT_FALSE(operation->isCancelled());
  Chromatogram* copy = copyOf(operation);
  ASSERT_NE(copy, nullptr);

  EXPECT_EQ(copy->chromatogramName(), "Run1-c");
  EXPECT_EQ(copy->deltaTimeMin(), source.run->deltaTimeMin());
  ASSERT_EQ(copy->spectrum().size(), 45u);
  std::size_t linked = 0;
  // Counts along the links from spectrum to spectrum. A broken link would end the walk early
  // although the run still holds 45 spectra.
  for (Spectrum* spectrum = firstSpectrum(*copy); spectrum != nullptr; spectrum = spectrum->nextSpectrum()) ++linked;
  EXPECT_EQ(linked, 45u);
  Spectrum* apex = firstSpectrum(*copy);
  // 22 links from the first spectrum lead to the 23rd, the middle one of 45 and close to the ion's
  // apex.
  for (int i = 0; i < 22 && apex != nullptr; ++i) apex = apex->nextSpectrum();
  ASSERT_NE(apex, nullptr);
  EXPECT_TRUE(apex->centroided().value_or(false));
  const std::vector<XYPoint>& centroids = apex->dataArray();
  ASSERT_FALSE(centroids.empty());
  // The strongest centroid has to lie within half a grid step of the ion's m/z.
  const auto strongest = std::ranges::max_element(centroids, {}, &XYPoint::y);
  EXPECT_NEAR(strongest->x, 401.0, 0.005);
  EXPECT_LT(centroids.size(), 10u) << "one point per peak, not the profile";

  EXPECT_EQ(copy->numberOfFragmentSpectra(), 45);
  EXPECT_EQ(copy->precursorSelections().size(), 45u) << "one copied selection per fragment spectrum";
  for (SpectrumSingle* made : copy->fragmentSpectrum()) {
    auto* fragment = dynamic_cast<FragmentSpectrum*>(made);
    ASSERT_NE(fragment, nullptr);
    ASSERT_EQ(fragment->precursorSelections().size(), 1u);
    // The selection must belong to the copy; one still tied to the source run would carry the same
    // m/z and pass the next check.
    EXPECT_EQ(fragment->precursorSelections().front()->chromatogram(), copy);
    EXPECT_EQ(fragment->precursorSelections().front()->mz(), 401.0);
  }
  EXPECT_TRUE(copy->mapData().has_value()) << "the copy gets its first map";

  // 45 MS1 spectra on 2 threads are slices 0 and 1 (23 and 22); the fragment slices go on as 2 and 3.
  const std::set<std::string> files = fileNamesIn(*library().URLForRelativePath(*copy->dataFolderRelativePath()) / "acquired");
  // One file for each of the 45 MS1 and 45 fragment spectra. The first number in a name is the
  // slice, the second counts from 1 within it.
  EXPECT_EQ(files.size(), 90u);
  for (const char* name : {"Spectrum-0-1", "Spectrum-0-23", "Spectrum-1-22", "Spectrum-2-1", "Spectrum-3-22"})
    EXPECT_TRUE(files.contains(name)) << name;

  // The source is only read.
  EXPECT_EQ(source.run->precursorSelections().size(), 45u);
  // The fallback is true, so a missing flag fails the check just as a changed one does.
  EXPECT_FALSE(source.spectra.front()->centroided().value_or(true));
  // The indicator moves one step per spectrum, 45 of each level.
  EXPECT_EQ(progress_.indicatorValue(), 90);
  EXPECT_NE(progress_.state().infoText.find("fragment spectra centroided"), std::string::npos);
}

TEST_F(CentroidingOperationTest, ParallelFragmentationSharesOneCopyOfEachSelection) {
  const testing::SyntheticRun source = runOf(25, true);
  const auto operation = centroidingOf(source.run);
  run(operation);
  EXPECT_TRUE(operation->errors().empty());
  Chromatogram* copy = copyOf(operation);
  ASSERT_NE(copy, nullptr);
  EXPECT_TRUE(copy->parallelFragmentation().value_or(false));
  // The 25 fragment spectra refer to two selections each, yet these 50 references must lead to
  // just two copies.
  EXPECT_EQ(operation->mappedPrecursors().size(), 2u);
  const std::vector<PrecursorSelection*> selections = copy->precursorSelections();
  ASSERT_EQ(selections.size(), 2u);
  const std::set<PrecursorSelection*> copied(selections.begin(), selections.end());
  ASSERT_EQ(copy->fragmentSpectrum().size(), 25u);
  for (SpectrumSingle* made : copy->fragmentSpectrum()) {
    const std::vector<PrecursorSelection*> own = static_cast<FragmentSpectrum*>(made)->precursorSelections();
    // Compared as sets, because the order of a spectrum's selections does not matter here.
    EXPECT_EQ(std::set<PrecursorSelection*>(own.begin(), own.end()), copied);
  }
}

TEST_F(CentroidingOperationTest, CentroidedSpectraAreCopiedWithTheirFiles) {
  const testing::SyntheticRun source = runOf(21, false);
  // Only the flag changes; the stored points stay as they were. The operation goes by the flag, so
  // these spectra are to be copied and not centroided again.
  for (Spectrum* spectrum : source.spectra) spectrum->setCentroided(true);
  save();
  const auto operation = centroidingOf(source.run);
  run(operation);
  Chromatogram* copy = copyOf(operation);
  ASSERT_NE(copy, nullptr);
  ASSERT_EQ(copy->spectrum().size(), 21u);
  Spectrum* made = firstSpectrum(*copy);
  ASSERT_NE(made, nullptr);
  Spectrum* original = source.spectra.front();
  ASSERT_NE(made->dataFileURL(), original->dataFileURL());
  // The copy has a file of its own whose bytes equal the original's. Reading is limited to 16 MiB
  // per file.
  EXPECT_EQ(readFileUpTo(*made->dataFileURL(), 1 << 24), readFileUpTo(*original->dataFileURL(), 1 << 24));
}

TEST_F(CentroidingOperationTest, CentroidedFragmentSpectraAreCopiedWithTheirSelections) {
  // Both passes use one store, so the second finds the runs of the first still there. The checks
  // therefore go through the copy's ID and the source object and count nothing across the store.
  for (const bool parallel : {false, true}) {
    SCOPED_TRACE(parallel ? "parallel fragmentation" : "a selection per fragment spectrum");
    const testing::SyntheticRun source = runOf(25, parallel);
    // The MS1 spectra keep their profile flag, so one operation handles both ways of making a
    // spectrum.
    for (FragmentSpectrum* fragment : source.fragmentSpectra) fragment->setCentroided(true);
    save();
    const auto operation = centroidingOf(source.run);
    run(operation);
    EXPECT_TRUE(operation->errors().empty());
    Chromatogram* copy = copyOf(operation);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->numberOfFragmentSpectra(), 25);
    EXPECT_EQ(copy->precursorSelections().size(), parallel ? 2u : 25u);
    ASSERT_EQ(copy->fragmentSpectrum().size(), 25u);
    for (SpectrumSingle* made : copy->fragmentSpectrum()) {
      auto* fragment = static_cast<FragmentSpectrum*>(made);
      EXPECT_TRUE(fragment->centroided().value_or(false));
      EXPECT_TRUE(fragment->startX2().has_value()) << "the source's attributes";
      const std::vector<PrecursorSelection*> selections = fragment->precursorSelections();
      ASSERT_EQ(selections.size(), parallel ? 2u : 1u);
      for (PrecursorSelection* selection : selections) EXPECT_EQ(selection->chromatogram(), copy);
      if (!parallel) {
        EXPECT_EQ(selections.front()->mz(), 401.0);
      }
      ASSERT_TRUE(made->dataFileURL().has_value());
      EXPECT_FALSE(made->dataArray().empty()) << "the copied file reads";
    }
    EXPECT_EQ(source.run->precursorSelections().size(), parallel ? 2u : 25u) << "the source keeps its own";
  }
}

TEST_F(CentroidingOperationTest, ACancelAfterCopiesReachedTheStoreLeavesNothingOfThem) {
  // Two slices of 225 copies each: each writes its first 200 to the store before the cancel.
  const testing::SyntheticRun source = runOf(450, false);
  for (Spectrum* spectrum : source.spectra) spectrum->setCentroided(true);
  for (FragmentSpectrum* fragment : source.fragmentSpectra) fragment->setCentroided(true);
  save();
  const std::filesystem::path folders = source.run->dataFolderURL()->parent_path();
  // Taken after the source is saved, so the source's own folder is part of what must remain.
  const std::set<std::string> before = fileNamesIn(folders);
  // Built by hand because this progress manager needs the operation in its constructor, whereas
  // centroidingOf installs the fixture's manager.
  auto operation = std::make_shared<CentroidingOperation>(delegate_.services());
  operation->setChromatogramID(source.run->objectID());
  // 450 MS1 and 450 fragment spectra make 900 steps, so the cancel at step 890 comes when nearly
  // all copies are made.
  CancelAtStep progress(operation, 890);
  operation->setProgressManager(&progress);
  run(operation);
  EXPECT_TRUE(operation->isCancelled());
  EXPECT_EQ(runsNamed("Run1-c"), 0u);
  EXPECT_EQ(fileNamesIn(folders), before);
  context().refreshAllObjects();
  FetchRequest spectra;
  spectra.entityName = "Spectrum";
  // Fragment spectra are counted under this entity too: 450 and 450 of the source. A failed count
  // gives 0 and fails.
  EXPECT_EQ(context().countForFetchRequest(spectra).value_or(0), 900u);
  FetchRequest selections;
  selections.entityName = "PrecursorSelection";
  EXPECT_EQ(context().countForFetchRequest(selections).value_or(0), 450u);
}

TEST_F(CentroidingOperationTest, FileNamesSkipNamesTakenOnDisk) {
  Chromatogram* copy = newRun();
  copy->setSpectrumModel(testing::MzGrid{}.spectrumModel());
  copy->setDataFolderRelativePath(*library().createDataFolderForChromatogramWithBaseName("Names"));
  const std::string folder = *library().relativePathForSpectrumFolderOfChromatogram(*copy, true);
  const std::filesystem::path absolute = *library().URLForRelativePath(folder);
  // Takes the first name that slice 3 would use. The temporary stream closes at once, so the file
  // exists before the maker looks for a name.
  std::ofstream(absolute / "Spectrum-3-1") << "taken";
  DataFileBatch files(absolute, nullptr);
  // The 3 is the slice number that appears in the file names.
  CentroidedSpectrumMaker maker(files, folder, 3, nullptr);
  Spectrum* source = addSpectraAt(copy, {1.0}).front();
  Expected<Spectrum*> made = maker.spectrumWithCentroids(*copy, *source, {{401.0, 10.0}, {402.0, 20.0}});
  ASSERT_TRUE(made.has_value()) << made.error().description();
  EXPECT_TRUE((*made)->dataFileRelativePath().value_or("").ends_with("acquired/Spectrum-3-2"));
  // The batch must be finished without errors before the file is looked for on disk; until then
  // only the path in the object is checked.
  EXPECT_TRUE(files.finishBatch().empty());
  EXPECT_TRUE(std::filesystem::exists(absolute / "Spectrum-3-2"));
}

TEST_F(CentroidingOperationTest, ACancelLeavesNothingOfTheCopy) {
  const testing::SyntheticRun source = runOf(45, false);
  const std::filesystem::path folders = source.run->dataFolderURL()->parent_path();
  const std::set<std::string> before = fileNamesIn(folders);
  const auto operation = centroidingOf(source.run);
  // This cancel comes at the very first step, early in the copying, and the result must be as
  // empty as after a late one.
  progress_.cancelAtFirstStep = operation;
  run(operation);
  EXPECT_TRUE(operation->isCancelled());
  EXPECT_FALSE(operation->centroidedChromatogramID().has_value());
  EXPECT_EQ(runsNamed("Run1-c"), 0u);
  EXPECT_EQ(fileNamesIn(folders), before) << "the copy's data folder is removed";
  FetchRequest spectra;
  spectra.entityName = "Spectrum";
  // 45 MS1 and 45 fragment spectra. Half-made copies left in the store would raise the count.
  EXPECT_EQ(context().countForFetchRequest(spectra).value_or(0), 90u) << "only the source's spectra are left";
}

TEST_F(CentroidingOperationTest, SlicesLateAtTheDeadlineFailTheCopy) {
  const testing::SyntheticRun source = runOf(45, false);
  OperationQueue slices;
  // With one operation at a time, the blocker holds the queue and the copy's slices cannot start
  // behind it.
  ASSERT_TRUE(slices.setMaxConcurrentOperationCount(1).has_value());
  // Declared after the queue and so destroyed before it. If an assertion ends the test early, the
  // abandoned promise still wakes the blocker.
  std::promise<void> release;
  // A shared future can be copied, so the lambda that holds it can be copied too.
  auto blocker = std::make_shared<BlockOperation>([released = release.get_future().share()] { released.wait(); });
  ASSERT_TRUE(slices.addOperation(blocker).has_value());

  testing::ManualSubOperationClock manual;
  const auto operation = centroidingOf(source.run);
  // The queue and the timing have to be set before the operation is added, since it may start
  // right away.
  operation->setSubOperationQueue(&slices);
  operation->setSubOperationTiming({1ms, 3600s, manual.clock()});
  ASSERT_TRUE(delegate_.defaultOperationQueue().addOperation(operation).has_value());
  // 45 spectra on 2 threads make two slices, and both must be waiting before the clock moves.
  ASSERT_TRUE(MainQueue::shared().runUntil([&] { return operation->subOperations().size() == 2; }, 120s));
  // Waits until the clock has been read once. If the time were shifted earlier, the operation
  // could take its start from the shifted clock and the deadline would move along with it.
  ASSERT_TRUE(MainQueue::shared().runUntil([&] { return manual.reads > 0; }, 120s));
  // One second past the 3600 allowed, reached without waiting.
  manual.offset = std::chrono::steady_clock::duration(3601s);
  // The blocker is released only after the last slice is cancelled; released earlier, the slices
  // could still run and complete the copy.
  ASSERT_TRUE(MainQueue::shared().runUntil([&] { return operation->subOperations().back()->isCancelled(); }, 120s));
  release.set_value();
  ASSERT_TRUE(MainQueue::shared().runUntil([&] { return operation->isFinished(); }, 300s));
  MainQueue::shared().runPendingTasks();
  // Two late slices are still reported as a single error.
  ASSERT_EQ(operation->errors().size(), 1u);
  EXPECT_EQ(operation->errors()[0].code(), static_cast<std::int64_t>(Error::Code::timedOut));
  EXPECT_EQ(runsNamed("Run1-c"), 0u) << "a partial copy does not stand";
}

}  // namespace
}  // namespace tessivane
