// Chromatograms and summed spectra made for the displays: the operations started (the program's
// own, as registered at start), their completion chains on the main queue, the termination and
// script counters, and the errors shown to the user.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "foundations/ErrorDomains.h"
#include "numerics/spectrum/SpectrumModel.h"
#include "platform/ops/BlockOperation.h"
#include "platform/ops/MainQueue.h"
#include "platform/ops/OperationQueue.h"
#include "stored/extraction/ChromatogramAsyncExtraction.h"
#include "stored/extraction/ChromatogramReconstruction.h"
#include "stored/extraction/SpectrumAdding.h"
#include "stored/runs/ChromatogramFirstMap.h"
#include "stored/runs/RunOperationRegistry.h"
#include "support/stored/StoredTestSupport.h"
#include "support/stored/SyntheticRunStoreTest.h"
#include "support/operations/RegisteredRunOperations.h"

namespace tessivane {
namespace {

using namespace std::chrono_literals;

// What a display block received.
struct Shown {
  // For a chromatogram the x values are times in minutes, for a summed spectrum they are m/z
  // values.
  std::string name;
  std::vector<double> xValues;
  std::vector<double> yValues;
  // Stays 0.0 for spectra, whose display block has no such argument.
  double deltaXMin = 0.0;
  // Has to be taken inside the display block, since it describes the thread that called it. Blocks
  // that do not look at the thread store false.
  bool onMainThread = false;
};

// Fixture for one extraction chain at a time. completion() and spectrumBlock() hand out blocks
// that write into the fixture through this, so a test starts a chain, waits with waitFor() for
// completed_, and reads the results after that. Making the next completion or block clears what
// the previous chain left.
class AsyncExtractionTest : public testing::SyntheticRunStoreTest {
protected:
  void SetUp() override {
    testing::SyntheticRunStoreTest::SetUp();
    // Registration takes the delegate's services, so it comes after the base class has been set
    // up.
    runOperations_.emplace(delegate_.services());
  }

  // Waits for the default queue before the base class is torn down. A failed ASSERT returns at
  // this point, and the base TearDown is then not reached.
  void TearDown() override {
    // Internal completion steps may still run on the default queue; they use the delegate.
    ASSERT_TRUE(delegate_.defaultOperationQueue().waitUntilAllOperationsAreFinished().has_value());
    testing::SyntheticRunStoreTest::TearDown();
  }

  // Runs the main queue's tasks on the test's own thread while it waits. Completions and spectrum
  // display blocks run there, so a plain sleep or a blocking wait would hold up the very steps
  // being waited for. The result is false if the condition is not met within 120 seconds.
  static bool waitFor(const std::function<bool()>& condition) { return MainQueue::shared().runUntil(condition, 120s); }

  // A completion operation that records that it ran, and whether on the main thread.
  std::shared_ptr<BlockOperation> completion() {
    // The flags belong to the fixture, not to the operation, so they are cleared here for each new
    // chain. Without this a second waitFor() in the same test would return at once on the first
    // chain's result. Do not make a new completion while an earlier one is still to run.
    completed_ = false;
    completedOnMainThread_ = false;
    return std::make_shared<BlockOperation>([this] {
      // Stored before completed_, so a test that has seen completed_ turn true reads the final
      // value here.
      completedOnMainThread_ = MainQueue::shared().isMainThread();
      completed_ = true;
    });
  }

  // shown_ is cleared when the block is made, not when it is called. An empty shown_ after the
  // completion therefore means that this chain displayed nothing, even if an earlier one did.
  SpectrumDisplayBlock spectrumBlock() {
    shown_.reset();
    return [this](const std::string& name, const std::vector<double>& mz, const std::vector<double>& intensities) {
      shown_ = Shown{name, mz, intensities, 0.0, MainQueue::shared().isMainThread()};
    };
  }

  // A run of MS1 spectra at 1, 2, ... count min on a grid of 20 points from m/z 400 with one ion.
  testing::SyntheticRun smallRun(std::size_t count, bool fragments = false) {
    // The grid runs from m/z 400.00 to 400.19 in steps of 0.01, so the ion at 400.1 falls on grid
    // index 10. Its intensity peaks at 5 min, the start time of the fifth spectrum.
    testing::SyntheticRunSpec spec;
    spec.startTimes = testing::evenStartTimes(count, 1.0, 1.0);
    spec.grid = {400.0, 0.01, 20};
    spec.fragmentGrid = {100.0, 0.01, 20};
    spec.fragmentSpectra = fragments;
    spec.ions = {{.mz = 400.1, .apexTime = 5.0, .timeSigma = 3.0, .fragments = {{100.05, 0.5}}}};
    // Kept for expectedSum(), which works the intensities out again from the same specification.
    // It describes the run of the latest smallRun() call; runs made directly with savedRun() do
    // not change it.
    spec_ = spec;
    return savedRun(spec);
  }

  // The expected sum of the MS1 spectra at the given start times, per grid point with intensity.
  std::vector<double> expectedSum(const std::vector<double>& starts) const {
    // Needs a smallRun() before it, since the grid comes from spec_. Each intensity is rounded to
    // float first and then added up in double. Fragment spectra do not enter the sum.
    std::vector<double> sums(spec_.grid.points, 0.0);
    for (double start : starts)
      for (std::size_t i = 0; i < sums.size(); ++i)
        sums[i] += static_cast<float>(testing::syntheticIntensity(spec_, spec_.grid.mzAt(i), start));
    return sums;
  }

  testing::SyntheticRunSpec spec_;
  // Not atomic: the spectrum blocks set it on the main thread, and the tests read it there once
  // the completion has run.
  std::optional<Shown> shown_;
  // Atomic because the completion block sets it from whichever thread runs it, while the test
  // polls it.
  std::atomic<bool> completed_{false};
  std::atomic<bool> completedOnMainThread_{false};
  // Optional because it can be made only once SetUp() has the services. As the last member it is
  // destroyed first, while the inherited delegate_ still exists.
  std::optional<testing::RegisteredRunOperations> runOperations_;
};

// ---- Chromatograms ---------------------------------------------------------------------------

TEST_F(AsyncExtractionTest, ChromatogramIsExtractedOffTheMainThreadWhileTerminationIsHeldOff) {
  // Both passes expect the same chromatogram and the same hold on termination. What differs is the
  // script counter, which must reach 1 only when a script command is being executed.
  for (const bool script : {false, true}) {
    SCOPED_TRACE(script ? "started by a script command" : "no script command");
    delegate_.setExecutingScriptCommand(script);
    testing::SyntheticRunSpec spec;
    // One spectrum a minute from 0 to 30 min, so index 12 of the result is the spectrum at 12 min,
    // the ion's apex.
    spec.startTimes = testing::evenStartTimes(31, 0.0, 1.0);
    spec.grid = {499.9, 0.01, 70};
    spec.ions = {{.mz = 500.2, .apexTime = 12.0, .timeSigma = 3.0}};
    Chromatogram* run = savedRun(spec).run;
    ASSERT_NE(run, nullptr);
    run->setDuration(30.0);

    // The display block waits on this promise and so keeps the operation running. That gives the
    // test a stable moment in which to look at the counters, which it could otherwise miss.
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> entered = false;
    Shown shown;
    auto done = completion();
    // The m/z limits are handed over in descending order on purpose. They must come out as an
    // interval of start and length, {500.0, 0.5}. Without a time range the operation takes 0 to
    // the duration plus 0.5, here 30.5 min.
    auto operation = chromatogramFromXToXTimeRangeWithDisplayBlockAndCompletionBlockOperation(
        *run, 500.5, 500.0, std::nullopt,
        [&](const std::string& name, const std::vector<double>& times, const std::vector<double>& intensities,
            double deltaXMin) {
          shown = Shown{name, times, intensities, deltaXMin, MainQueue::shared().isMainThread()};
          // Set once shown is filled and before the wait, so seeing it true means the operation is
          // inside the display block.
          entered = true;
          released.wait();
        },
        done);
    ASSERT_NE(operation, nullptr);
    EXPECT_EQ(operation->timeRangeValue(), (Interval{0.0, 30.5})) << "the run's duration and half a minute";
    ASSERT_EQ(operation->xRanges().size(), 1u);
    EXPECT_EQ(operation->xRanges()[0].mzInterval, (Interval{500.0, 0.5})) << "the smaller m/z first";
    EXPECT_EQ(operation->xRanges()[0].relativeIntensity, 1.0);
    EXPECT_FALSE(operation->isFragmentChromatogram());

    ASSERT_TRUE(waitFor([&] { return entered.load(); }));
    EXPECT_EQ(delegate_.terminationActivityCounter().activeReasons(),
              std::vector<std::string>{"Generating a chromatogram"});
    EXPECT_EQ(delegate_.scriptOperationCounter().count(), script ? 1 : 0);
    // The operation is still held in its display block here, so a completion that had already run
    // would not depend on it.
    EXPECT_FALSE(completed_) << "the completion waits for the work";
    release.set_value();
    ASSERT_TRUE(waitFor([&] { return completed_.load(); }));

    EXPECT_TRUE(completedOnMainThread_);
    EXPECT_FALSE(shown.onMainThread) << "the display block is called from the operation's thread";
    // The name holds the middle of the m/z range in hundredths: 500.0 to 500.5 has its middle at
    // 500.25, which gives 50025.
    EXPECT_EQ(shown.name, "massChromatogram-50025");
    EXPECT_EQ(shown.xValues.size(), 31u);
    ASSERT_EQ(shown.yValues.size(), 31u);
    EXPECT_GT(shown.yValues[12], shown.yValues[0]) << "the ion elutes at 12 min";
    EXPECT_DOUBLE_EQ(shown.deltaXMin, 1.0 / 60.0) << "one pass, at the default spacing";
    // Read without a further wait, so termination must already be enabled again, and the script
    // counter released, by the time the completion has run.
    EXPECT_TRUE(delegate_.terminationActivityCounter().isIdle());
    EXPECT_EQ(delegate_.lastTerminationEnablingReason(), "Chromatogram generation finished");
    EXPECT_TRUE(delegate_.scriptOperationCounter().isIdle());
    EXPECT_TRUE(delegate_.recordingSink().reports().empty());
  }
}

TEST_F(AsyncExtractionTest, RangeListsAndTimeRangesArePassedUnchanged) {
  Chromatogram* run = smallRun(5).run;
  ASSERT_NE(run, nullptr);
  // Each entry is an m/z start and length with a relative intensity. The first covers 400.05 to
  // 400.15, so its middle is 400.10 and the name ends in 40010. The second range has no part in
  // the name.
  const MzRangeList ranges{{{400.05, 0.1}, 1.0}, {{400.15, 0.02}, 0.4}};
  std::optional<Shown> shown;
  auto done = completion();
  auto operation = chromatogramFromXRangesTimeRangeWithDisplayBlockAndCompletionBlockOperation(
      *run, ranges, Interval{2.0, 2.0},
      [&](const std::string& name, const std::vector<double>& times, const std::vector<double>&, double) {
        shown = Shown{name, times, {}, 0.0, false};
      },
      done);
  ASSERT_NE(operation, nullptr);
  EXPECT_EQ(operation->timeRangeValue(), (Interval{2.0, 2.0}));
  EXPECT_EQ(operation->xRanges().size(), 2u);
  ASSERT_TRUE(waitFor([&] { return completed_.load(); }));
  ASSERT_TRUE(shown.has_value());
  EXPECT_EQ(shown->name, "multipleMassChromatogram-40010") << "named after the middle of the first range";
  // The time range is a start and a length too: {2.0, 2.0} means 2 to 4 min with both ends
  // included, so the spectra at 1 and 5 min are left out.
  EXPECT_EQ(shown->xValues, (std::vector<double>{2.0, 3.0, 4.0}));
}

TEST_F(AsyncExtractionTest, ReconstructionErrorsAreCombinedForTheUser) {
  // The third error is of another kind than the first two. The combined error must still have code
  // 122 in the program's own domain, whatever it is made from.
  const std::vector<Error> three{Error(std::string(tessivaneErrorDomain), 118, "a"),
                                 Error(std::string(tessivaneErrorDomain), 118, "b"), Error::notFound("c")};
  struct Case {
    const char* what;
    std::size_t errors;
    std::optional<std::string> message;
  };
  // A single error is given as one reason without a number. Several are numbered from 1, and each
  // of them, the last included, ends with a carriage return.
  const Case cases[] = {
      {"none", 0, std::nullopt},
      {"one", 1, "An error occurred during chromatogram reconstruction.\rReason: a"},
      {"three", 3, "Errors occurred during chromatogram reconstruction.\rReasons:\r1 : a\r2 : b\r3 : c\r"},
  };
  for (const Case& c : cases) {
    const std::optional<Error> combined = ChromatogramReconstruction::combinedError(std::span(three).first(c.errors));
    ASSERT_EQ(combined.has_value(), c.message.has_value()) << c.what;
    // Without errors there is no combined error, and nothing further to look into.
    if (!combined) continue;
    EXPECT_EQ(combined->code(), 122) << c.what;
    EXPECT_EQ(combined->domain(), tessivaneErrorDomain) << c.what;
    EXPECT_EQ(combined->message(), *c.message) << c.what;
  }
}

TEST_F(AsyncExtractionTest, AMissingChromatogramIsReportedAndTheCompletionStillRuns) {
  Chromatogram* run = smallRun(3).run;
  ASSERT_NE(run, nullptr);
  ASSERT_TRUE(context().deleteObject(run).has_value());  // pending: the operation's context no longer finds it
  bool displayed = false;
  auto done = completion();
  auto operation = chromatogramFromXToXTimeRangeWithDisplayBlockAndCompletionBlockOperation(
      *run, 400.0, 400.1, std::nullopt, [&](auto&&...) { displayed = true; }, done);
  ASSERT_NE(operation, nullptr);
  ASSERT_TRUE(waitFor([&] { return completed_.load(); }));
  EXPECT_FALSE(displayed);
  // The failure shows at two levels: the operation keeps the original error, code 118, while the
  // user gets one report with the combined error, code 122.
  ASSERT_EQ(operation->errors().size(), 1u);
  EXPECT_EQ(operation->errors()[0].code(), 118);
  const std::vector<Report> reports = delegate_.recordingSink().reports();
  ASSERT_EQ(reports.size(), 1u);
  ASSERT_TRUE(reports[0].error.has_value());
  EXPECT_EQ(reports[0].error->code(), 122);
  EXPECT_TRUE(reports[0].informativeText.starts_with("An error occurred during chromatogram reconstruction."));
  EXPECT_TRUE(delegate_.terminationActivityCounter().isIdle());
}

// A spectrum whose points cannot be read makes the chromatogram and the sum errors of their
// operations: nothing partial is shown.
TEST_F(AsyncExtractionTest, ASpectrumThatCannotBeReadIsAnErrorAndNothingIsShown) {
  testing::SyntheticRun built = smallRun(20);
  ASSERT_NE(built.run, nullptr);
  // Index 4 is the spectrum at 5 min. It lies inside both the whole-run chromatogram and the sum
  // from 1 to 12 min, so both operations have to read it.
  testing::damageDataFile(*built.spectra[4]);
  context().refreshAllObjects();

  bool displayed = false;
  auto done = completion();
  auto chromatogram = chromatogramFromXToXTimeRangeWithDisplayBlockAndCompletionBlockOperation(
      *built.run, 400.0, 400.2, std::nullopt, [&](auto&&...) { displayed = true; }, done);
  ASSERT_NE(chromatogram, nullptr);
  ASSERT_TRUE(waitFor([&] { return completed_.load(); }));
  EXPECT_FALSE(displayed);
  ASSERT_EQ(chromatogram->errors().size(), 1u);
  EXPECT_NE(chromatogram->errors()[0].description().find("could not be read"), std::string::npos);

  // A new completion is needed here, as it also clears completed_ before the second wait.
  done = completion();
  // The window from 1 to 12 min holds 12 spectra, more than the 10 that are summed at once. An
  // operation is therefore returned, and its errors can be looked at.
  std::shared_ptr<SpectrumAdding> sum =
      spectrumFromTimeToTimeWithDisplayBlockAndCompletionBlockOperation(*built.run, 1.0, 12.0, spectrumBlock(), done);
  ASSERT_NE(sum, nullptr);
  ASSERT_TRUE(waitFor([&] { return completed_.load(); }));
  EXPECT_FALSE(shown_.has_value());
  ASSERT_EQ(sum->errors().size(), 1u);
  EXPECT_NE(sum->errors()[0].description().find("could not be read"), std::string::npos);
}

TEST_F(AsyncExtractionTest, PrecursorVariantWithoutSelectionStartsNothing) {
  Chromatogram* run = smallRun(3, true).run;
  ASSERT_NE(run, nullptr);
  auto done = completion();
  EXPECT_EQ(fragmentChromatogramFromXToXTimeRangeForPrecursorSelectionWithDisplayBlockAndCompletionBlockOperation(
                *run, 100.0, 100.1, std::nullopt, nullptr, [](auto&&...) {}, done),
            nullptr);
  EXPECT_TRUE(delegate_.terminationActivityCounter().isIdle());
  // Gives a completion that had been posted to the main queue by mistake the chance to run.
  // Without this the two checks below would pass simply because nothing had been executed yet.
  MainQueue::shared().runPendingTasks();
  EXPECT_FALSE(completed_) << "the completion is not scheduled";
  EXPECT_FALSE(done->isFinished());
}

TEST_F(AsyncExtractionTest, FragmentChromatogramsUseTheSelectionOrTheRunsOnlyOne) {
  testing::SyntheticRun built = smallRun(6, true);
  ASSERT_NE(built.run, nullptr);
  // Only three of the run's six fragment spectra are linked to the selection, so a result of 3
  // points shows that the others were left out.
  PrecursorSelection* selection = newSelection(built.run, 400.1);
  for (std::size_t i = 1; i < 4; ++i)  // the fragment spectra after 2, 3 and 4 min
    ASSERT_TRUE(built.fragmentSpectra[i]->mutablePrecursorSelections().insert(selection).has_value());
  save();
  struct Case {
    const char* what;
    PrecursorSelection* selection;
    bool parallelFragmentation;
    std::size_t points;  // 0: nothing shown, an error
    bool windows = false;  // the selection handed with a window list
  };
  const Case cases[] = {
      {"the selection's fragment spectra", selection, true, 3},
      {"the selection's fragment spectra over a window list", selection, true, 3, true},
      {"without a selection: the run's only one", nullptr, true, 3},
      {"without parallel fragmentation: none", nullptr, false, 0},
  };
  for (const Case& c : cases) {
    built.run->setParallelFragmentation(c.parallelFragmentation);
    save();
    std::optional<Shown> shown;
    auto block = [&](const std::string& name, const std::vector<double>& times, const std::vector<double>& values,
                     double deltaXMin) {
      shown = Shown{name, times, values, deltaXMin, false};
    };
    auto done = completion();
    const MzRangeList ranges{{{100.0, 0.1}, 1.0}};
    // A case with windows uses the range list variant with a selection, a case with just a
    // selection the variant with two m/z limits, and a case without one the variant that has no
    // selection argument and must find it itself.
    auto operation =
        c.windows ? fragmentChromatogramFromXRangesTimeRangeForPrecursorSelectionWithDisplayBlockAndCompletionBlockOperation(
                        *built.run, ranges, Interval{0.0, 10.0}, c.selection, block, done)
        : c.selection != nullptr
            ? fragmentChromatogramFromXToXTimeRangeForPrecursorSelectionWithDisplayBlockAndCompletionBlockOperation(
                  *built.run, 100.0, 100.1, Interval{0.0, 10.0}, c.selection, block, done)
            : fragmentChromatogramFromXRangesTimeRangeWithDisplayBlockAndCompletionBlockOperation(
                  *built.run, ranges, Interval{0.0, 10.0}, block, done);
    ASSERT_NE(operation, nullptr) << c.what;
    EXPECT_TRUE(operation->isFragmentChromatogram());
    ASSERT_TRUE(waitFor([&] { return completed_.load(); })) << c.what;
    EXPECT_EQ(shown.has_value(), c.points > 0) << c.what;
    EXPECT_EQ(operation->errors().empty(), c.points > 0) << c.what;
    if (!shown) continue;
    // Holds for the case that passed no selection as well: the operation must have found the run's
    // only one.
    EXPECT_EQ(operation->precursorID(), selection->objectID()) << c.what;
    EXPECT_EQ(shown->xValues.size(), c.points) << c.what;
    EXPECT_GT(*std::max_element(shown->yValues.begin(), shown->yValues.end()), 1.0) << c.what;
  }
}

TEST_F(AsyncExtractionTest, CancelledWorkStillEndsItsChain) {
  Chromatogram* run = smallRun(12).run;
  ASSERT_NE(run, nullptr);
  auto done = completion();
  auto operation =
      threadedSpectrumFromTimeToTimeWithDisplayBlockAndCompletionBlockOperation(*run, 1.0, 12.0, spectrumBlock(), done);
  ASSERT_NE(operation, nullptr);
  // Spectrum display blocks run on the main thread, which this test occupies until waitFor(). The
  // cancellation therefore comes before the block could be called, however far the summing has
  // got.
  operation->cancel();
  ASSERT_TRUE(waitFor([&] { return completed_.load(); }));
  EXPECT_FALSE(shown_.has_value()) << "a cancelled sum is not shown";
  EXPECT_TRUE(delegate_.terminationActivityCounter().isIdle());

  // A chromatogram's display block is called from the operation's own thread and may run before
  // cancel() does. For this reason the test checks that the chain ends, but not whether something
  // was displayed.
  auto chromatogramDone = completion();
  auto reconstruction = chromatogramFromXToXTimeRangeWithDisplayBlockAndCompletionBlockOperation(
      *run, 400.0, 400.1, std::nullopt, [](auto&&...) {}, chromatogramDone);
  ASSERT_NE(reconstruction, nullptr);
  reconstruction->cancel();
  ASSERT_TRUE(waitFor([&] { return completed_.load(); }));
  EXPECT_TRUE(delegate_.terminationActivityCounter().isIdle());
}

// ---- Summed spectra --------------------------------------------------------------------------

TEST_F(AsyncExtractionTest, SmallWindowsAreSummedAtOnceLargerOnesByAnOperation) {
  Chromatogram* run = smallRun(20).run;
  ASSERT_NE(run, nullptr);
  struct Case {
    double to;
    bool byOperation;
    const char* name;
  };
  // Summed at once the name holds the middle time in hundredths, by the operation 50 times the
  // range's end.
  for (const Case& c : {Case{10.0, false, "spectrum-550"}, Case{11.0, true, "spectrum-550"}}) {
    SCOPED_TRACE(c.name);
    auto done = completion();
    std::shared_ptr<SpectrumAdding> operation =
        spectrumFromTimeToTimeWithDisplayBlockAndCompletionBlockOperation(*run, c.to, 1.0, spectrumBlock(), done);
    EXPECT_EQ(operation != nullptr, c.byOperation) << "10 spectra at once, 11 by an operation";
    if (operation) {
      // Start and length again: for the window from 1 to 11 min this is {1.0, 10.0}, although the
      // limits were passed with the larger one first.
      EXPECT_EQ(operation->timeRange(), (Interval{1.0, c.to - 1.0}));
      EXPECT_FALSE(operation->isFragmentSpectrum());
    }
    ASSERT_TRUE(waitFor([&] { return completed_.load(); }));
    ASSERT_TRUE(shown_.has_value()) << "shown before the completion ran";
    EXPECT_TRUE(shown_->onMainThread);
    EXPECT_TRUE(completedOnMainThread_);
    // Both cases end in 550 by different routes. At once, the middle of 1 and 10 is 5.5 min, which
    // gives 550. By the operation, 50 times 11 is 550, while the middle of 1 and 11 would have
    // given 600.
    EXPECT_EQ(shown_->name, c.name);
    std::vector<double> starts;
    // Both ends of the window count: 10 start times for the first case and 11 for the second.
    for (double t = 1.0; t <= c.to; t += 1.0) starts.push_back(t);
    const std::vector<double> expected = expectedSum(starts);
    ASSERT_EQ(shown_->yValues.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
      EXPECT_NEAR(shown_->xValues[i], spec_.grid.mzAt(i), 1e-9);
      // The tolerance is relative to the expected sum, so weak points at the edge of the peak are
      // checked as strictly as its top.
      EXPECT_NEAR(shown_->yValues[i], expected[i], 1e-6 * expected[i]);
    }
    EXPECT_TRUE(delegate_.terminationActivityCounter().isIdle());
    if (operation) {
      EXPECT_EQ(delegate_.lastTerminationEnablingReason(), "Spectrum generation finished");
    }
  }
}

TEST_F(AsyncExtractionTest, SummedSpectraAreNamedAfterTheMiddleTimeInHundredths) {
  testing::SyntheticRun built = smallRun(14, true);
  ASSERT_NE(built.run, nullptr);
  auto done = completion();
  // The times are passed in descending order. The middle of 10 and 12.5 is 11.25 min, which gives
  // 1125.
  singleSpectrumFromTimeToTimeWithDisplayBlockAndCompletionBlockOperation(*built.run, 12.5, 10.0, spectrumBlock(),
                                                                          done);
  ASSERT_TRUE(waitFor([&] { return completed_.load(); }));
  ASSERT_TRUE(shown_.has_value());
  EXPECT_EQ(shown_->name, "spectrum-1125");

  for (const bool byOperation : {false, true}) {
    auto fragmentDone = completion();
    auto block = spectrumBlock();
    if (byOperation) {
      auto operation = threadedFragmentSpectrumFromTimeToTimeWithDisplayBlockAndCompletionBlockOperation(
          *built.run, 10.0, 12.5, block, fragmentDone);
      ASSERT_NE(operation, nullptr);
      EXPECT_TRUE(operation->isFragmentSpectrum());
    } else {
      EXPECT_EQ(fragmentSpectrumFromTimeToTimeWithDisplayBlockAndCompletionBlockOperation(*built.run, 10.0, 12.5, block,
                                                                                          fragmentDone),
                nullptr);
    }
    ASSERT_TRUE(waitFor([&] { return completed_.load(); }));
    ASSERT_TRUE(shown_.has_value()) << (byOperation ? "by operation" : "at once");
    // The two ways differ in prefix and in number. The operation names the sum "spectrum" even for
    // fragments and uses 50 times 12.5, which is 625; at once the name says "fragmentSpectrum" and
    // holds the middle time, 1125.
    EXPECT_EQ(shown_->name, byOperation ? "spectrum-625" : "fragmentSpectrum-1125");
    EXPECT_NEAR(shown_->xValues.front(), 100.0, 1e-9) << "on the fragment grid";
  }
}

TEST_F(AsyncExtractionTest, WindowsOutsideTheRunSumTheNearestSpectrum) {
  Chromatogram* run = smallRun(20).run;
  ASSERT_NE(run, nullptr);
  struct Case {
    double t1, t2;
    double nearest;
    const char* name;
  };
  // The name follows the window asked for, not the spectrum used. The middle of 100 and 200 min
  // gives 15000. The middle of -5 and -1 is -3 min, which gives -300, and its minus sign makes the
  // second hyphen in the name.
  for (const Case& c : {Case{100.0, 200.0, 20.0, "spectrum-15000"}, Case{-5.0, -1.0, 1.0, "spectrum--300"}}) {
    auto done = completion();
    EXPECT_EQ(
        spectrumFromTimeToTimeWithDisplayBlockAndCompletionBlockOperation(*run, c.t1, c.t2, spectrumBlock(), done),
        nullptr);
    ASSERT_TRUE(waitFor([&] { return completed_.load(); }));
    ASSERT_TRUE(shown_.has_value()) << c.name;
    EXPECT_EQ(shown_->name, c.name);
    const std::vector<double> expected = expectedSum({c.nearest});
    ASSERT_EQ(shown_->yValues.size(), expected.size()) << c.name;
    // Index 10 is the grid point at the ion's m/z, 400.1.
    EXPECT_NEAR(shown_->yValues[10], expected[10], 1e-6 * expected[10]) << c.name;
  }
}

TEST_F(AsyncExtractionTest, NothingIsShownWithoutSpectraOrModelButTheCompletionRuns) {
  Chromatogram* empty = newRun();
  save();
  Chromatogram* withoutModel = smallRun(3).run;
  ASSERT_NE(withoutModel, nullptr);
  withoutModel->setSpectrumModel(nullptr);
  struct Case {
    const char* what;
    Chromatogram* run;
    bool byOperation;
  };
  const Case cases[] = {
      {"a run without spectra, at once", empty, false},
      {"a run without spectra, by operation", empty, true},
      {"a run without a spectrum model", withoutModel, false},
  };
  for (const Case& c : cases) {
    auto done = completion();
    if (c.byOperation) {
      // An operation is returned even though the run has nothing to sum; it ends without calling
      // the display block.
      ASSERT_NE(threadedSpectrumFromTimeToTimeWithDisplayBlockAndCompletionBlockOperation(*c.run, 1.0, 2.0,
                                                                                          spectrumBlock(), done),
                nullptr);
    } else {
      singleSpectrumFromTimeToTimeWithDisplayBlockAndCompletionBlockOperation(*c.run, 1.0, 2.0, spectrumBlock(), done);
    }
    ASSERT_TRUE(waitFor([&] { return completed_.load(); })) << c.what;
    EXPECT_FALSE(shown_.has_value()) << c.what;
  }
  // Having nothing to sum is not an error to the user, unlike a chromatogram that is missing.
  EXPECT_TRUE(delegate_.recordingSink().reports().empty());
}

TEST_F(AsyncExtractionTest, AGridBeyondTheCapIsReportedAndNothingSummed) {
  Chromatogram* run = smallRun(12).run;
  ASSERT_NE(run, nullptr);
  // A copy of the standard model, so that the changed coefficients stay within this test.
  auto fine = std::make_shared<SpectrumModel>(SpectrumModel::standardSpectrumModel());
  fine->setXAxisModelCoefficients({0.0, 1e-5});  // m/z 400 lies at grid index 4 * 10^7
  run->setSpectrumModel(fine);
  for (const double to : {2.0, 12.0}) {  // at once, by operation
    // The sink collects reports, so it is emptied for each window; otherwise the second pass would
    // count the first one's report as well.
    delegate_.recordingSink().clear();
    auto done = completion();
    (void)spectrumFromTimeToTimeWithDisplayBlockAndCompletionBlockOperation(*run, 1.0, to, spectrumBlock(), done);
    ASSERT_TRUE(waitFor([&] { return completed_.load(); }));
    EXPECT_FALSE(shown_.has_value()) << "window to " << to;
    const std::vector<Report> reports = delegate_.recordingSink().reports();
    ASSERT_EQ(reports.size(), 1u) << "window to " << to;
    ASSERT_TRUE(reports[0].error.has_value());
    EXPECT_EQ(reports[0].error->code(), static_cast<std::int64_t>(Error::Code::limitExceeded));
  }
}

// Fills every map with zeros in place of the operations layer's filling, which is tested there.
class ZeroMapFilling final : public MapDataFilling {
public:
  explicit ZeroMapFilling(MapDataFillJob job) : job_(std::move(job)) {}
  // Empty until main() has run.
  const std::optional<ChromatogramMapData>& filledMapData() const override { return map_; }

protected:
  void main() override {
    const MapSize size = job_.mapSizeOfInterest;
    // The values start out as 0. There is one more column than the width says: a width of 4 and a
    // height of 2 need 5 * 2 = 10 values.
    map_ = ChromatogramMapData{job_.dataRangeOfInterest, size, std::vector<float>((size.width + 1) * size.height)};
  }

private:
  MapDataFillJob job_;
  std::optional<ChromatogramMapData> map_;
};

TEST_F(AsyncExtractionTest, FirstMapHoldsOffTerminationUntilItIsFilled) {
  // Done before the map is asked for, and after SetUp() has registered the program's own
  // operations, so that this filling is the one used.
  delegate_.services().registry<RunOperationRegistry>().registerMapDataFiller(
      [](MapDataFillJob job) -> std::shared_ptr<MapDataFilling> { return std::make_shared<ZeroMapFilling>(job); });
  Chromatogram* run = smallRun(6).run;
  ASSERT_NE(run, nullptr);
  std::shared_ptr<BlockOperation> operation = generateFirstMapWithImportManager(*run, nullptr, {4, 2});
  ASSERT_NE(operation, nullptr);
  // Waits for both conditions, because the operation being finished does not by itself show that
  // termination has been enabled again.
  ASSERT_TRUE(waitFor([&] { return operation->isFinished() && delegate_.terminationActivityCounter().isIdle(); }));
  EXPECT_TRUE(run->mapData().has_value());
  EXPECT_EQ(delegate_.lastTerminationEnablingReason(), "Chromatographic map generation finished");

  std::shared_ptr<BlockOperation> cancelled = generateFirstMapWithImportManager(*run, nullptr, {4, 2});
  ASSERT_NE(cancelled, nullptr);
  cancelled->cancel();
  // Waits on the counter alone: what matters here is that a cancelled operation does not leave
  // termination held off.
  EXPECT_TRUE(waitFor([&] { return delegate_.terminationActivityCounter().isIdle(); }))
      << "a cancelled map enables termination again";
}

}  // namespace
}  // namespace tessivane
