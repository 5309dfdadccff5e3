// The spectrum adding operation over saved synthetic runs: its batches, the sum against one
// computed from the synthetic intensities, the time windows, fragment spectra on their own grid,
// missing runs and selections, cancelling and the deadline of its wait.
#include <gtest/gtest.h>

#include <atomic>
#include <bit>
#include <chrono>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ops/BlockOperation.h"
#include "platform/ops/MainQueue.h"
#include "platform/ops/OperationQueue.h"
#include "stored/Chromatogram.h"
#include "stored/PrecursorSelection.h"
#include "support/stored/SyntheticRunStoreTest.h"
#include "support/operations/RegisteredRunOperations.h"
#include "operations/SpectrumAddingOperation.h"
#include "support/operations/ManualSubOperationClock.h"

namespace tessivane {
namespace {

using namespace std::chrono_literals;

// Runs the adding operation over synthetic runs and compares what it displays with a sum computed
// from the same specification. runOf saves a run and keeps its specification in spec_, addingOf
// builds an operation whose display block writes to shown_, run drives it to its end together with
// the main queue, and expectSum recomputes the sum and compares. The calls need that order, since
// spec_ describes the latest run and shown_ the latest operation. The last two tests hold the
// batches back behind a blocker, so that a deadline or a cancel reaches them before they start.
struct AddedSpectrum {
  std::string name;
  std::vector<double> mzValues;
  std::vector<double> intensities;
  bool onMainThread = false;
};

class SpectrumAddingOperationTest : public testing::SyntheticRunStoreTest {
protected:
  void SetUp() override {
    SyntheticRunStoreTest::SetUp();
    runOperations_.emplace(delegate_.services());
  }

  // count MS1 spectra at 1, 2, ... min on a grid of 20 points from m/z 400, each followed by a
  // fragment spectrum on a grid of 20 points from m/z 100.
  testing::SyntheticRun runOf(std::size_t count) {
    spec_ = {};
    spec_.startTimes = testing::evenStartTimes(count, 1.0, 1.0);
    spec_.grid = {400.0, 0.01, 20};
    spec_.fragmentSpectra = true;
    spec_.fragmentGrid = {100.0, 0.01, 20};
    // The ion sits on grid point 10 (400.0 + 10 * 0.01) and its fragment on point 5 of the other
    // grid. A sigma of 30 min spreads the signal over many spectra instead of a few around 5 min.
    spec_.ions = {{.mz = 400.1, .apexTime = 5.0, .timeSigma = 30.0, .fragments = {{100.05, 0.5}}}};
    return savedRun(spec_);
  }

  // The summing of run's spectra in range, shown into shown_; more changes the request first.
  std::shared_ptr<SpectrumAddingOperation> addingOf(const Chromatogram* run, Interval range,
                                                    const std::function<void(SpectrumAddingRequest&)>& more = {}) {
    // Clears the last result, so that an operation that shows nothing is not taken for one that
    // repeats it.
    shown_.reset();
    SpectrumAddingRequest request{
        .chromatogramID = run->objectID(),
        .timeRange = range,
        .displayBlock = [this](const std::string& name, const std::vector<double>& mz,
                               const std::vector<double>& intensities) {
          shown_ = AddedSpectrum{name, mz, intensities, MainQueue::shared().isMainThread()};
        }};
    // Comes after the defaults, so that a caller can replace them, the run's ID included.
    if (more) more(request);
    return std::make_shared<SpectrumAddingOperation>(delegate_.services(), std::move(request));
  }

  // Runs the operation and then the main queue's pending displays.
  void run(const std::shared_ptr<Operation>& operation) {
    ASSERT_TRUE(delegate_.defaultOperationQueue().addOperation(operation).has_value());
    ASSERT_TRUE(MainQueue::shared().runUntil([&] { return operation->isFinished(); }, 300s));
    // The display is a main queue task and may still be pending when the operation reports that it
    // has finished.
    MainQueue::shared().runPendingTasks();
  }

  // The sum of the synthetic intensities at each grid point over the spectra starting at starts.
  std::vector<double> expectedSum(const std::vector<double>& starts, bool fragments) const {
    const testing::MzGrid& grid = fragments ? spec_.fragmentGrid : spec_.grid;
    std::vector<double> sums(grid.points, 0.0);
    // Each intensity is rounded to float before it is added in double. That rounding can reach
    // about 6e-8 of the value, far more than the 1e-9 that expectSum allows, so the sums could
    // miss without it. Fragment spectra are also given by their MS1 start, and fragmentTimeOffset
    // is added here.
    for (double start : starts)
      for (std::size_t i = 0; i < sums.size(); ++i)
        sums[i] += static_cast<float>(
            fragments ? testing::syntheticFragmentIntensity(spec_, grid.mzAt(i), start + spec_.fragmentTimeOffset)
                      : testing::syntheticIntensity(spec_, grid.mzAt(i), start));
    return sums;
  }

  // Grid points whose sum is not above 0 are left out of the display, so the shown arrays can be
  // shorter than the grid: i walks the grid, while point walks the shown values and moves on at a
  // positive sum. The sizes are asserted first to keep point in range.
  void expectSum(const std::vector<double>& starts, bool fragments, const char* what) {
    ASSERT_TRUE(shown_.has_value()) << what;
    const testing::MzGrid& grid = fragments ? spec_.fragmentGrid : spec_.grid;
    const std::vector<double> expected = expectedSum(starts, fragments);
    std::size_t positive = 0;
    for (double sum : expected) positive += sum > 0.0 ? 1 : 0;
    ASSERT_EQ(shown_->intensities.size(), positive) << what << ": only grid points above 0";
    ASSERT_EQ(shown_->mzValues.size(), positive) << what;
    std::size_t point = 0;
    for (std::size_t i = 0; i < expected.size(); ++i) {
      if (!(expected[i] > 0.0)) continue;
      EXPECT_NEAR(shown_->mzValues[point], grid.mzAt(i), 1e-9) << what << ": on its grid";
      EXPECT_NEAR(shown_->intensities[point], expected[i], 1e-9 * expected[i]) << what;
      ++point;
    }
  }

  testing::SyntheticRunSpec spec_;
  std::optional<AddedSpectrum> shown_;
  std::optional<testing::RegisteredRunOperations> runOperations_;
};

// Includes last: 3.0 to 32.0 gives 30 times. Steps of 1.0 from whole minutes are exact in double,
// so rounding cannot drop the end.
std::vector<double> addingTimesFrom(double first, double last) {
  std::vector<double> times;
  for (double t = first; t <= last; t += 1.0) times.push_back(t);
  return times;
}

TEST_F(SpectrumAddingOperationTest, BatchesHoldAtMost25Spectra) {
  struct Case {
    std::size_t spectra;
    std::vector<std::size_t> sizes;
  };
  // The number of batches is spectra / 25 rounded up, and their size is spectra / batches rounded
  // up, with the rest in the last one. So 101 gives 5 batches, four of 21 and one of 17, and 26
  // gives 13 and 13 rather than 25 and 1.
  const Case cases[] = {{24, {24}}, {25, {25}}, {26, {13, 13}}, {100, {25, 25, 25, 25}}, {101, {21, 21, 21, 21, 17}}};
  for (const Case& c : cases) {
    std::vector<std::size_t> sizes;
    for (const WorkSlice& batch : SpectrumAddingOperation::batches(c.spectra)) sizes.push_back(batch.count);
    EXPECT_EQ(sizes, c.sizes) << c.spectra << " spectra";
  }
  EXPECT_EQ(SpectrumAddingOperation::spectrumName({10.0, 2.5}), "spectrum-625");
}

TEST_F(SpectrumAddingOperationTest, TheSpectraOfTheRangeAreSummedOnTheModelsGrid) {
  const testing::SyntheticRun built = runOf(40);
  ASSERT_NE(built.run, nullptr);
  struct Case {
    const char* what;
    Interval range;
    std::vector<double> starts;
    std::string name;
  };
  // An Interval is a start and a length, and both ends count: {3.0, 29.0} takes 3 ... 32. The
  // stretch from 10.2 to 10.7 holds no spectrum, so the next one, at 11.0, is taken; 35.0 to 135.0
  // stops at the last, at 40.0.
  const Case cases[] = {
      {"30 spectra in two batches", {3.0, 29.0}, addingTimesFrom(3.0, 32.0), "spectrum-1600"},
      {"between two spectra: the one after", {10.2, 0.5}, {11.0}, "spectrum-535"},
      {"past the run's end: up to the last", {35.0, 100.0}, addingTimesFrom(35.0, 40.0), "spectrum-6750"},
      {"10.0 to 12.5", {10.0, 2.5}, {10.0, 11.0, 12.0}, "spectrum-625"},
  };
  for (const Case& c : cases) {
    auto operation = addingOf(built.run, c.range);
    run(operation);
    EXPECT_TRUE(operation->errors().empty()) << c.what;
    expectSum(c.starts, false, c.what);
    // expectSum has already reported a missing result; this keeps the lines below from reading an
    // empty optional.
    if (!shown_) continue;
    EXPECT_EQ(shown_->name, c.name) << c.what;
    EXPECT_TRUE(shown_->onMainThread) << c.what;
  }
}

TEST_F(SpectrumAddingOperationTest, TheSumIsTheSameBitsOnOneWorkerAndOnMany) {
  // 120 spectra in five batches, which end in any order on several workers.
  const testing::SyntheticRun built = runOf(120);
  ASSERT_NE(built.run, nullptr);
  std::vector<std::vector<double>> sums;
  // Floating-point addition depends on its order, so equal bits need the five batch sums, of 24
  // spectra each, to be joined in a fixed order and not as they finish. The result on one thread
  // is the reference.
  for (const std::int64_t threads : {1, 8, 3}) {
    delegate_.setMaximumNumberOfThreads(threads);
    auto operation = addingOf(built.run, Interval{1.0, 119.0});
    run(operation);
    ASSERT_TRUE(shown_.has_value()) << threads << " threads";
    sums.push_back(shown_->intensities);
  }
  delegate_.setMaximumNumberOfThreads(std::nullopt);
  for (std::size_t run = 1; run < sums.size(); ++run) {
    ASSERT_EQ(sums[run].size(), sums[0].size());
    for (std::size_t i = 0; i < sums[0].size(); ++i)
      EXPECT_EQ(std::bit_cast<std::uint64_t>(sums[run][i]), std::bit_cast<std::uint64_t>(sums[0][i])) << i;
  }
  expectSum(addingTimesFrom(1.0, 120.0), false, "120 spectra");
}

TEST_F(SpectrumAddingOperationTest, FragmentSpectraAreSummedOnTheFragmentGrid) {
  const testing::SyntheticRun built = runOf(30);
  ASSERT_NE(built.run, nullptr);
  PrecursorSelection* selection = newSelection(built.run, 400.1);
  // fragmentSpectra[i] follows the MS1 spectrum at i + 1 min, so 2 ... 27 are 26 spectra. The
  // request covers 0 to 40 min and with it all 30, which leaves the selection to decide what is
  // summed.
  for (std::size_t i = 2; i < 28; ++i)  // the fragment spectra after 3 ... 28 min
    ASSERT_TRUE(built.fragmentSpectra[i]->mutablePrecursorSelections().insert(selection).has_value());
  save();
  auto operation = addingOf(built.run, Interval{0.0, 40.0}, [&](SpectrumAddingRequest& request) {
    request.isFragmentSpectrum = true;
    request.precursorID = selection->objectID();
  });
  run(operation);
  EXPECT_TRUE(operation->errors().empty());
  expectSum(addingTimesFrom(3.0, 28.0), true, "the selection's 26 fragment spectra");
}

TEST_F(SpectrumAddingOperationTest, AMissingRunOrSelectionIsLoggedAndCancelsTheOperation) {
  const testing::SyntheticRun built = runOf(3);
  ASSERT_NE(built.run, nullptr);
  PrecursorSelection* selection = newSelection(built.run, 400.1);
  save();
  // Both IDs are taken from saved objects that are then deleted, so they are well formed but lead
  // to no object.
  const ManagedObjectID selectionID = selection->objectID();
  ASSERT_TRUE(context().deleteObject(selection).has_value());
  save();
  Chromatogram* gone = newRun();
  save();
  const ManagedObjectID goneID = gone->objectID();
  ASSERT_TRUE(context().deleteObject(gone).has_value());
  save();
  struct Case {
    const char* what;
    ManagedObjectID run;
    std::optional<ManagedObjectID> selection;
    std::string line;
  };
  const Case cases[] = {
      {"a missing selection", built.run->objectID(), selectionID,
       "Spectrum reconstruction canceled because the precursor for a fragment spectrum could not be found."},
      {"a missing run", goneID, std::nullopt,
       "Spectrum reconstruction canceled because the chromatogram could not be found."},
  };
  for (const Case& c : cases) {
    auto operation = addingOf(built.run, Interval{0.0, 10.0}, [&](SpectrumAddingRequest& request) {
      request.chromatogramID = c.run;
      request.isFragmentSpectrum = c.selection.has_value();
      request.precursorID = c.selection;
    });
    ::testing::internal::CaptureStderr();
    run(operation);
    // Ends the capture in each pass, as gtest allows one stderr capture at a time.
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find(c.line), std::string::npos) << c.what << ": " << log;
    EXPECT_TRUE(operation->isCancelled()) << c.what;
    EXPECT_FALSE(shown_.has_value()) << c.what;
  }
}

TEST_F(SpectrumAddingOperationTest, BatchesLateAtTheDeadlineAreAnErrorAndNothingIsShown) {
  const testing::SyntheticRun built = runOf(30);
  ASSERT_NE(built.run, nullptr);
  OperationQueue batches;
  ASSERT_TRUE(batches.setMaxConcurrentOperationCount(1).has_value());
  // Declared after the queue and so destroyed before it: when an ASSERT returns early, the
  // abandoned promise makes the future ready, and the blocker can end before the queue goes.
  std::promise<void> release;
  auto blocker = std::make_shared<BlockOperation>([released = release.get_future().share()] { released.wait(); });
  ASSERT_TRUE(batches.addOperation(blocker).has_value());

  testing::ManualSubOperationClock manual;
  auto operation = addingOf(built.run, Interval{1.0, 29.0});
  operation->setSubOperationQueue(&batches);
  operation->setSubOperationTiming({1ms, 120s, manual.clock()});
  ASSERT_TRUE(delegate_.defaultOperationQueue().addOperation(operation).has_value());
  ASSERT_TRUE(MainQueue::shared().runUntil([&] { return operation->subOperations().size() == 2; }, 120s));
  // The clock has to be read once before it is moved. Otherwise the wait would start at the moved
  // time, and its deadline would lie another 120 s beyond that.
  ASSERT_TRUE(MainQueue::shared().runUntil([&] { return manual.reads > 0; }, 120s));
  manual.offset = std::chrono::steady_clock::duration(121s);
  // The blocker is released only after the last batch is cancelled. Released earlier, the batches
  // could still run and the sum could be shown.
  ASSERT_TRUE(MainQueue::shared().runUntil([&] { return operation->subOperations().back()->isCancelled(); }, 120s));
  release.set_value();
  ASSERT_TRUE(MainQueue::shared().runUntil([&] { return operation->isFinished(); }, 300s));
  MainQueue::shared().runPendingTasks();
  EXPECT_FALSE(shown_.has_value()) << "a sum without some batches is not shown";
  ASSERT_EQ(operation->errors().size(), 1u);
  EXPECT_EQ(operation->errors()[0].code(), static_cast<std::int64_t>(Error::Code::timedOut));
}

TEST_F(SpectrumAddingOperationTest, ACancelDuringTheBatchesShowsNothing) {
  const testing::SyntheticRun built = runOf(30);
  ASSERT_NE(built.run, nullptr);
  OperationQueue batches;
  ASSERT_TRUE(batches.setMaxConcurrentOperationCount(1).has_value());
  std::promise<void> release;
  auto blocker = std::make_shared<BlockOperation>([released = release.get_future().share()] { released.wait(); });
  ASSERT_TRUE(batches.addOperation(blocker).has_value());
  auto operation = addingOf(built.run, Interval{1.0, 29.0});
  operation->setSubOperationQueue(&batches);
  ASSERT_TRUE(delegate_.defaultOperationQueue().addOperation(operation).has_value());
  ASSERT_TRUE(MainQueue::shared().runUntil([&] { return operation->subOperations().size() == 2; }, 120s));
  // Both batches are still queued behind the blocker. The cancel reaches them before this call
  // returns, which is why the loop below checks without waiting.
  operation->cancel();
  for (const std::shared_ptr<Operation>& batch : operation->subOperations()) EXPECT_TRUE(batch->isCancelled());
  release.set_value();
  ASSERT_TRUE(MainQueue::shared().runUntil([&] { return operation->isFinished(); }, 300s));
  MainQueue::shared().runPendingTasks();
  EXPECT_FALSE(shown_.has_value());
  // A cancel is not recorded as an error, unlike the deadline in the test before, though neither
  // shows a sum.
  EXPECT_TRUE(operation->errors().empty());
}

}  // namespace
}  // namespace tessivane
