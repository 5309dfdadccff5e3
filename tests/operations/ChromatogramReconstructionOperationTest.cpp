// The chromatogram reconstruction over saved synthetic runs: the slices and passes, the trace
// against one summed from the synthetic intensities, the windows' rules, the time range, the
// checks of its inputs, cancelling, and a slice cancelled at its deadline.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/ops/BlockOperation.h"
#include "platform/ops/MainQueue.h"
#include "platform/ops/OperationQueue.h"
#include "stored/Chromatogram.h"
#include "stored/PrecursorSelection.h"
#include "stored/Spectrum.h"
#include "stored/extraction/ChromatographicDataPoints.h"
#include "stored/spectra/SpectrumSinglePointQueries.h"
#include "support/stored/SyntheticRunStoreTest.h"
#include "operations/ChromatogramReconstructionOperation.h"
#include "support/operations/RegisteredRunOperations.h"
#include "support/operations/ManualSubOperationClock.h"

namespace tessivane {
namespace {

using namespace std::chrono_literals;

// Every display of a reconstruction.
struct ReconstructionDisplay {
  // One call of the display block, as plain copies. times and intensities run in parallel: the
  // point at index i is (times[i], intensities[i]), so a test checks both sizes before it indexes
  // them together.
  std::string name;
  std::vector<double> times;
  std::vector<double> intensities;
  double deltaXMin = 0.0;
};

// Each test saves a synthetic run, reconstructs a trace over it on the delegate's queue and
// compares the recorded displays with values worked out from spec_. The order is runOf, then
// reconstructionOf, then run, then displays: spec_ describes the run built last, and displays_
// gathers calls until a test clears it.
class ChromatogramReconstructionOperationTest : public testing::SyntheticRunStoreTest {
protected:
  void SetUp() override {
    SyntheticRunStoreTest::SetUp();
    // Has to follow the base set-up, since the registration takes the delegate's services; that is
    // why the member is optional and not built with the fixture.
    runOperations_.emplace(delegate_.services());
  }
  void TearDown() override {
    // Drops the thread limit that some tests set, while the base fixture is still up.
    delegate_.setMaximumNumberOfThreads(std::nullopt);
    SyntheticRunStoreTest::TearDown();
  }

  // count spectra at 1, 2, ... min on a grid of 30 points from m/z 400; one ion at 400.1.
  testing::SyntheticRun runOf(std::size_t count, bool fragments = false) {
    // Starts from an empty spec, so nothing of an earlier run stays in what expectedSum reads
    // later.
    spec_ = {};
    spec_.startTimes = testing::evenStartTimes(count, 1.0, 1.0);
    spec_.grid = {400.0, 0.01, 30};
    spec_.fragmentGrid = {100.0, 0.01, 20};
    spec_.fragmentSpectra = fragments;
    // The wide timeSigma keeps the ion in every spectrum of the short runs: in a run of 12 spectra
    // the last one is 7 min from the apex, under a quarter of a sigma.
    spec_.ions = {{.mz = 400.1, .apexTime = 5.0, .timeSigma = 30.0, .fragments = {{100.05, 0.5}}}};
    return savedRun(spec_);
  }

  // The reconstruction of run's trace over ranges, shown into displays_; more changes the request
  // first.
  std::shared_ptr<ChromatogramReconstructionOperation> reconstructionOf(
      const Chromatogram* run, MzRangeList ranges, std::optional<Interval> timeRange,
      const std::function<void(ChromatogramReconstructionRequest&)>& more = {}) {
    ChromatogramReconstructionRequest request{
        .chromatogramID = run->objectID(),
        .xRanges = std::move(ranges),
        .displayBlock = [this](const std::string& name, const std::vector<double>& times,
                               const std::vector<double>& intensities, double deltaXMin) {
          // The block may be called on a thread other than the test's, so writes here and the copy
          // made in displays() take the same mutex.
          std::lock_guard lock(displaysMutex_);
          displays_.push_back({name, times, intensities, deltaXMin});
        },
        .timeRangeValue = timeRange};
    // Runs on the finished request, just before it is moved into the operation, so a test can
    // override any field set above.
    if (more) more(request);
    return std::make_shared<ChromatogramReconstructionOperation>(delegate_.services(), std::move(request));
  }

  void run(const std::shared_ptr<Operation>& operation) {
    ASSERT_TRUE(delegate_.defaultOperationQueue().addOperation(operation).has_value());
    // Keeps the main queue turning while it waits, instead of blocking the test's thread, so that
    // work handed to that queue can go on until the operation has finished.
    ASSERT_TRUE(MainQueue::shared().runUntil([&] { return operation->isFinished(); }, 300s));
  }

  std::vector<ReconstructionDisplay> displays() {
    // Returns a copy made under the lock; a test can then go through it without holding the mutex
    // and clear displays_ for its next case.
    std::lock_guard lock(displaysMutex_);
    return displays_;
  }

  // The sum of the synthetic intensities of the grid points in [low, high] at time.
  double expectedSum(double low, double high, double time) const {
    double sum = 0.0;
    for (std::size_t i = 0; i < spec_.grid.points; ++i) {
      const double mz = spec_.grid.mzAt(i);
      // Both ends of the window count. Each intensity is rounded to float before it is added in
      // double: that rounding alone can move a value by about 6e-8 of its size, far more than the
      // 1e-9 that the callers allow between this sum and the trace.
      if (mz >= low && mz <= high) sum += static_cast<float>(testing::syntheticIntensity(spec_, mz, time));
    }
    return sum;
  }

  testing::SyntheticRunSpec spec_;
  std::mutex displaysMutex_;
  std::vector<ReconstructionDisplay> displays_;
  std::optional<testing::RegisteredRunOperations> runOperations_;
};

TEST_F(ChromatogramReconstructionOperationTest, SpectraAreSlicedAndInterleavedOverPasses) {
  struct Case {
    const char* what;
    std::size_t spectra, threads, slices, sliceSize, passes;
  };
  // The passes follow the size of a slice and not the size of the run: 3000 spectra on 8 threads
  // give slices of 375 and 3 passes, while 151 on one thread stay one slice with 2 passes. More
  // threads do not force more slices, as 10 spectra on 8 threads show.
  const Case cases[] = {
      {"10 spectra make one slice and one pass", 10, 8, 1, 10, 1},
      {"3000 spectra on 8 threads", 3000, 8, 8, 375, 3},
      {"151 spectra on one thread", 151, 1, 1, 151, 2},
      {"no spectra", 0, 8, 0, 0, 0},
  };
  for (const Case& c : cases) {
    const auto plan = ChromatogramReconstructionOperation::reconstructionPlan(c.spectra, c.threads);
    EXPECT_EQ(plan.slices.size(), c.slices) << c.what;
    // The case without spectra has no slices, and front() of an empty vector is undefined.
    if (!plan.slices.empty()) {
      EXPECT_EQ(plan.slices.front().count, c.sliceSize) << c.what;
    }
    EXPECT_EQ(plan.passes, c.passes) << c.what;
  }
  const double spacing = 0.05;
  // The arguments are the pass counted from 0, the number of passes and the spacing of the
  // spectra. Passes before the last give 3 * 1.8 * 0.05 = 0.27, because with one spectrum in three
  // shown the neighbouring points lie further apart; the last pass gives the plain 0.05. Without a
  // spacing the value is 1/60.
  EXPECT_DOUBLE_EQ(ChromatogramReconstructionOperation::displayedDeltaXMin(0, 3, spacing), 3 * 1.8 * spacing);
  EXPECT_DOUBLE_EQ(ChromatogramReconstructionOperation::displayedDeltaXMin(1, 3, spacing), 3 * 1.8 * spacing);
  EXPECT_DOUBLE_EQ(ChromatogramReconstructionOperation::displayedDeltaXMin(2, 3, spacing), spacing);
  EXPECT_DOUBLE_EQ(ChromatogramReconstructionOperation::displayedDeltaXMin(0, 1, std::nullopt), 1.0 / 60.0);
  // The number in the name is the middle of the first window times 100: 5.0 plus half of 1.0 is
  // 5.5, hence 550. Further windows change only the prefix, so the second window's middle of 7.5
  // does not appear.
  EXPECT_EQ(ChromatogramReconstruction::chromatogramName({{{5.0, 1.0}, 1.0}}), "massChromatogram-550");
  EXPECT_EQ(ChromatogramReconstruction::chromatogramName({{{5.0, 1.0}, 1.0}, {{7.0, 1.0}, 0.5}}),
            "multipleMassChromatogram-550");
}

TEST_F(ChromatogramReconstructionOperationTest, EachPassShowsTheTraceSoFarSortedByTime) {
  delegate_.setMaximumNumberOfThreads(2);
  const testing::SyntheticRun built = runOf(320);  // two slices of 160, two passes
  ASSERT_NE(built.run, nullptr);
  // The window runs from 400.055 to 400.155 and holds the ten grid points 400.06 to 400.15. Its
  // ends lie halfway between grid points, so rounding of an m/z cannot decide whether a point
  // belongs to it.
  const Interval window{400.055, 0.1};
  auto operation = reconstructionOf(built.run, {{window, 1.0}}, std::nullopt,
                                    [](ChromatogramReconstructionRequest& request) { request.spectralDeltaXMin = 0.5; });
  run(operation);
  EXPECT_TRUE(operation->errors().empty());
  const std::vector<ReconstructionDisplay> shown = displays();
  ASSERT_EQ(shown.size(), 2u);
  // The first pass takes 80 spectra from each of the two slices. The second display is not the
  // other half but the whole trace, which is why the checks below use the last one.
  EXPECT_EQ(shown[0].times.size(), 160u) << "every other spectrum of each slice";
  EXPECT_DOUBLE_EQ(shown[0].deltaXMin, 2 * 1.8 * 0.5);
  EXPECT_DOUBLE_EQ(shown[1].deltaXMin, 0.5);
  const ReconstructionDisplay& trace = shown.back();
  // The middle of the window is 400.105, times 100 is 40010.5, which appears rounded up as 40011.
  EXPECT_EQ(trace.name, "massChromatogram-40011");
  // The default range runs from 0 to half a minute past the run's duration.
  const double end = built.run->duration().value_or(0.0) + 0.5;
  const auto inRange = static_cast<std::size_t>(
      std::count_if(spec_.startTimes.begin(), spec_.startTimes.end(), [&](double t) { return t <= end; }));
  EXPECT_LT(inRange, 320u) << "the last spectrum starts after the duration and a half";
  ASSERT_EQ(trace.times.size(), inRange);
  ASSERT_EQ(trace.intensities.size(), inRange);
  for (std::size_t i = 0; i < trace.times.size(); ++i) {
    // The second pass brings the spectra between those of the first, so points merely appended
    // would run 1, 3, 5, ... and then 2, 4, .... Comparing index by index with the start times
    // catches a wrong order as well as a missing point.
    ASSERT_DOUBLE_EQ(trace.times[i], spec_.startTimes[i]) << "sorted by time across passes";
    const double expected = expectedSum(window.location, window.end(), spec_.startTimes[i]);
    ASSERT_NEAR(trace.intensities[i], expected, 1e-9 * expected) << "at " << trace.times[i];
  }
}

TEST_F(ChromatogramReconstructionOperationTest, SeveralWindowsTakeTheSmallestScaledSum) {
  const testing::SyntheticRun built = runOf(12);
  ASSERT_NE(built.run, nullptr);
  const Interval ion{400.055, 0.1};
  // Covers 400.21, 400.22 and 400.23, away from the ion at 400.1, so its sum stays well below the
  // relative intensity of 1.0 that the second case gives it.
  const Interval baselineOnly{400.205, 0.03};  // three baseline points: at most 0.03 before scaling
  struct Case {
    const char* what;
    MzRangeList ranges;
    bool silenced;
  };
  // Each window's sum is divided by its relative intensity and the smallest quotient is the value.
  // In the first case that is min(sum / 1, sum / 0.5) = sum, with the 0 taken as 1 and no division
  // by zero. In the second the baseline window does not get above 1.0, so the value is 0 although
  // the ion's window is strong.
  const Case cases[] = {
      {"a relative intensity of 0 is weighted 1", {{ion, 0.0}, {ion, 0.5}}, false},
      {"a window at 1.0 or below silences the spectrum", {{ion, 1.0}, {baselineOnly, 1.0}}, true},
  };
  for (const Case& c : cases) {
    // Cleared for each case, so that the check for exactly one display counts this operation's
    // calls only.
    displays_.clear();
    run(reconstructionOf(built.run, c.ranges, Interval{0.0, 20.0}));
    const std::vector<ReconstructionDisplay> shown = displays();
    ASSERT_EQ(shown.size(), 1u) << c.what;
    EXPECT_EQ(shown[0].name, "multipleMassChromatogram-40011") << c.what;
    for (std::size_t i = 0; i < shown[0].times.size(); ++i) {
      const double sum = expectedSum(ion.location, ion.end(), shown[0].times[i]);
      EXPECT_NEAR(shown[0].intensities[i], c.silenced ? 0.0 : sum, 1e-9 * sum) << c.what << " at " << i;
    }
  }
}

// The trace holds, bit for bit, the sums of each spectrum's decoded points: windows over part of
// the points, all of them, none, and between two grid points (the interpolated middle).
TEST_F(ChromatogramReconstructionOperationTest, TheTraceHoldsTheSumsOfTheDecodedPoints) {
  const testing::SyntheticRun built = runOf(12);
  ASSERT_NE(built.run, nullptr);
  const Interval part{400.055, 0.1};
  const Interval all{399.0, 5.0};
  const Interval none{500.0, 1.0};
  // From 400.101 to 400.104 there is no grid point, as the nearest are 400.10 and 400.11; the
  // value has to come from interpolation.
  const Interval between{400.101, 0.003};
  struct Case {
    const char* what;
    MzRangeList ranges;
  };
  const Case cases[] = {
      {"part", {{part, 1.0}}},
      {"all", {{all, 1.0}}},
      {"none", {{none, 1.0}}},
      {"between", {{between, 1.0}}},
      {"several", {{part, 0.5}, {between, 0.25}, {all, 1.0}}},
  };
  for (const Case& c : cases) {
    displays_.clear();
    // The explicit range covers all 12 start times. The default one ends half a minute past the
    // run's duration and can leave out the last spectrum, which would break the size check below.
    run(reconstructionOf(built.run, c.ranges, Interval{0.0, 20.0}));
    const std::vector<ReconstructionDisplay> shown = displays();
    ASSERT_EQ(shown.size(), 1u) << c.what;
    ASSERT_EQ(shown[0].times.size(), built.spectra.size()) << c.what;
    for (std::size_t i = 0; i < built.spectra.size(); ++i) {
      const Spectrum& spectrum = *built.spectra[i];
      // The expected value takes the same two ways as the trace: several windows are combined by
      // their relative intensities, while a single window gives its plain sum.
      const double expected = c.ranges.size() > 1 ? spectrumRangeValue(spectrum, c.ranges).value
                                                  : ySumBetweenXAndX(spectrum, c.ranges[0].mzInterval.location,
                                                                     c.ranges[0].mzInterval.end());
      // Compared exactly and not within a tolerance: floating-point sums depend on the order of
      // the additions, so adding the same points in another order in the reconstruction can fail
      // here.
      EXPECT_EQ(shown[0].intensities[i], expected) << c.what << " at " << i;
    }
  }
}

TEST_F(ChromatogramReconstructionOperationTest, TheTimeRangeChoosesTheSpectra) {
  const testing::SyntheticRun built = runOf(10);
  ASSERT_NE(built.run, nullptr);
  struct Case {
    const char* what;
    Interval range;
    std::vector<double> times;
  };
  // A range is a start and a length, not a start and an end, and spectra at either end are
  // included: {3.0, 2.0} keeps both 3 and 5. {3.2, 0.5} ends at 3.7, before the spectrum at 4,
  // which is then taken alone. {-5.0, 6.5} ends at 1.5 and keeps only the spectrum at 1.
  const Case cases[] = {
      {"from 3 to 5", {3.0, 2.0}, {3.0, 4.0, 5.0}},
      {"no spectrum starts in the range: the one after it", {3.2, 0.5}, {4.0}},
      {"past the run's end: up to the last spectrum", {8.5, 100.0}, {9.0, 10.0}},
      {"a negative length counts back from the start", {5.0, -2.0}, {3.0, 4.0, 5.0}},
      {"negative times start at the first spectrum", {-5.0, 6.5}, {1.0}},
  };
  for (const Case& c : cases) {
    displays_.clear();
    auto operation = reconstructionOf(built.run, {{{400.055, 0.1}, 1.0}}, c.range);
    run(operation);
    EXPECT_TRUE(operation->errors().empty()) << c.what;
    const std::vector<ReconstructionDisplay> shown = displays();
    ASSERT_EQ(shown.size(), 1u) << c.what;
    EXPECT_EQ(shown[0].times, c.times) << c.what;
  }
}

TEST_F(ChromatogramReconstructionOperationTest, BadInputEndsWithoutADisplay) {
  const testing::SyntheticRun built = runOf(6, true);
  ASSERT_NE(built.run, nullptr);
  Chromatogram* empty = newRun();
  save();
  // Gives the built run the single selection that most cases count on; the empty run gets none,
  // which is what its fragment case needs.
  PrecursorSelection* first = newSelection(built.run, 400.1);
  save();
  struct Case {
    const char* what;
    Chromatogram* run;
    MzRangeList ranges;
    std::optional<Interval> range;
    bool fragment;
    bool parallel;
    std::size_t selections;  // of the built run
    // Without a value the operation must end silently, with no display and no error.
    std::optional<std::int64_t> code;
  };
  const MzRangeList window{{{100.0, 0.1}, 1.0}};
  // The cases also fix the order of the checks. The empty run ends silently for an ordinary trace
  // but with 120 for a fragment trace, so the precursor selection is looked for before the lack of
  // spectra ends the operation.
  const Case cases[] = {
      {"no windows: a silent end", built.run, {}, std::nullopt, false, false, 1, std::nullopt},
      {"a run without spectra: a silent end", empty, window, std::nullopt, false, false, 1, std::nullopt},
      {"a time range that is not a number", built.run, window, Interval{NAN, 1.0}, false, false, 1,
       static_cast<std::int64_t>(Error::Code::invalidArgument)},
      {"fragments of a run without parallel fragmentation", built.run, window, std::nullopt, true, false, 1, 119},
      {"fragments of a run without a precursor selection", empty, window, std::nullopt, true, true, 1, 120},
      {"fragments of a run with two precursor selections", built.run, window, std::nullopt, true, true, 2, 121},
  };
  for (const Case& c : cases) {
    displays_.clear();
    Chromatogram* run = c.run;
    // Set for every case, because the cases share two runs and the flag would otherwise carry over
    // from an earlier one.
    run->setParallelFragmentation(c.parallel);
    // Only the case with two selections adds another, and it is deleted again at the end of the
    // loop so that the built run is back at one.
    PrecursorSelection* second = c.selections == 2 ? newSelection(built.run, 400.2) : nullptr;
    // The operation gets the run by its object ID alone, so the flag and the selection are saved
    // before it starts.
    save();
    auto operation = reconstructionOf(run, c.ranges, c.range, [&](ChromatogramReconstructionRequest& request) {
      request.isFragmentChromatogram = c.fragment;
    });
    // The local variable run hides the fixture's method of that name, hence the explicit this.
    this->run(operation);
    EXPECT_TRUE(displays().empty()) << c.what;
    const std::vector<Error> errors = operation->errors();
    ASSERT_EQ(errors.size(), c.code ? 1u : 0u) << c.what;
    if (c.code) {
      EXPECT_EQ(errors[0].code(), *c.code) << c.what;
      if (*c.code >= 119) {
        // The fragment errors 119 to 121 cancel the operation besides being reported.
        EXPECT_TRUE(operation->isCancelled()) << c.what;
      }
    }
    if (second != nullptr) {
      ASSERT_TRUE(context().deleteObject(second).has_value());
      save();
    }
  }
  (void)first;
}

TEST_F(ChromatogramReconstructionOperationTest, ChecksOfTheInputsReportTheirMessages) {
  const testing::SyntheticRun built = runOf(3, true);
  ASSERT_NE(built.run, nullptr);
  // Taken while the object still exists; after the deletion the ID is all that the request can
  // name the run by.
  const ManagedObjectID id = built.run->objectID();
  ASSERT_TRUE(context().deleteObject(built.run).has_value());
  save();
  auto operation = std::make_shared<ChromatogramReconstructionOperation>(
      delegate_.services(),
      ChromatogramReconstructionRequest{.chromatogramID = id,
                                        .xRanges = {{{400.0, 0.1}, 1.0}},
                                        .displayBlock = [](auto&&...) { ADD_FAILURE() << "nothing to show"; }});
  run(operation);
  ASSERT_EQ(operation->errors().size(), 1u);
  EXPECT_EQ(operation->errors()[0].code(), 118);
  EXPECT_EQ(operation->errors()[0].message(),
            "A chromatogram reconstruction was canceled because the chromatogram could not be found.");
  // The combined error has a code of its own, 122, even when it is made from a single error with
  // code 118.
  EXPECT_EQ(ChromatogramReconstruction::combinedError(operation->errors())->code(), 122);
}

TEST_F(ChromatogramReconstructionOperationTest, AFragmentTraceTakesTheRunsOnlySelection) {
  const testing::SyntheticRun built = runOf(6, true);
  ASSERT_NE(built.run, nullptr);
  built.run->setParallelFragmentation(true);
  PrecursorSelection* selection = newSelection(built.run, 400.1);
  // Only the fragment spectra at indices 1 to 3 of the six belong to the selection, so the trace
  // must have three points although the time range covers the whole run.
  for (std::size_t i = 1; i < 4; ++i)
    ASSERT_TRUE(built.fragmentSpectra[i]->mutablePrecursorSelections().insert(selection).has_value());
  save();
  // The window holds one fragment grid point, 100.05, the m/z of the ion's fragment. The request
  // names no precursor; the operation has to find the run's only selection itself and report it
  // through precursorID().
  auto operation = reconstructionOf(built.run, {{{100.045, 0.01}, 1.0}}, Interval{0.0, 10.0},
                                    [](ChromatogramReconstructionRequest& request) { request.isFragmentChromatogram = true; });
  run(operation);
  EXPECT_TRUE(operation->errors().empty());
  EXPECT_EQ(operation->precursorID(), selection->objectID());
  const std::vector<ReconstructionDisplay> shown = displays();
  ASSERT_EQ(shown.size(), 1u);
  ASSERT_EQ(shown[0].times.size(), 3u) << "the selection's fragment spectra";
  for (std::size_t i = 0; i < 3; ++i) {
    // The offset of 1 matches the first index given to the selection. Fragment spectra start
    // fragmentTimeOffset after the spectrum of the same index, and the trace uses their own times.
    EXPECT_DOUBLE_EQ(shown[0].times[i], spec_.startTimes[i + 1] + spec_.fragmentTimeOffset);
    EXPECT_GT(shown[0].intensities[i], 1.0);
  }
}

TEST_F(ChromatogramReconstructionOperationTest, AfterACancelTheDisplayBlockIsCalledNoMore) {
  // One thread keeps the 320 spectra in a single slice and so gives three passes; on two threads
  // there would be two.
  delegate_.setMaximumNumberOfThreads(1);
  const testing::SyntheticRun built = runOf(320);  // three passes
  ASSERT_NE(built.run, nullptr);
  std::atomic<int> calls = 0;
  // The block cancels the operation it is called by.
  auto shownBy = std::make_shared<std::weak_ptr<ChromatogramReconstructionOperation>>();
  // The block is built before the operation it has to cancel, so it captures a shared holder that
  // is filled in before the operation is run. The holder keeps a weak pointer: a strong one would
  // make the operation own itself through its own block.
  auto operation = std::make_shared<ChromatogramReconstructionOperation>(
      delegate_.services(), ChromatogramReconstructionRequest{.chromatogramID = built.run->objectID(),
                                                              .xRanges = {{{400.055, 0.1}, 1.0}},
                                                              .displayBlock = [&calls, shownBy](auto&&...) {
                                                                ++calls;
                                                                if (auto self = shownBy->lock()) self->cancel();
                                                              }});
  *shownBy = operation;
  run(operation);
  // Two more passes were still to come, so a single call shows that a cancel made inside the first
  // display stops the later ones.
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(operation->subOperations().empty());
}

TEST_F(ChromatogramReconstructionOperationTest, ASliceLateAtItsDeadlineIsLeftOutWithAnError) {
  delegate_.setMaximumNumberOfThreads(1);
  const testing::SyntheticRun built = runOf(320);  // one slice, three passes
  ASSERT_NE(built.run, nullptr);
  // A queue of its own with room for one operation, so that the blocker below is enough to hold
  // back the reconstruction's slices without holding up the operation itself.
  OperationQueue slices;
  ASSERT_TRUE(slices.setMaxConcurrentOperationCount(1).has_value());
  std::promise<void> release;
  auto blocker = std::make_shared<BlockOperation>([released = release.get_future().share()] { released.wait(); });
  ASSERT_TRUE(slices.addOperation(blocker).has_value());  // the first pass's slice waits behind it

  testing::ManualSubOperationClock manual;
  auto operation = reconstructionOf(built.run, {{{400.055, 0.1}, 1.0}}, std::nullopt);
  operation->setSubOperationQueue(&slices);
  operation->setSubOperationTiming({1ms, 120s, manual.clock()});
  // Added directly and not through run(), which would wait for the end; the test has to step in
  // while the first slice is still held back.
  ASSERT_TRUE(delegate_.defaultOperationQueue().addOperation(operation).has_value());
  ASSERT_TRUE(MainQueue::shared().runUntil([&] { return operation->subOperations().size() == 1; }, 120s));
  // The clock must have been read once before it is moved. Moved earlier, the wait could be
  // counted from the shifted time and the deadline would not be reached.
  ASSERT_TRUE(MainQueue::shared().runUntil([&] { return manual.reads > 0; }, 120s));
  // Moves the clock 121 s on, just past the 120 s given in the timing, without the test waiting
  // that long.
  manual.offset = std::chrono::steady_clock::duration(121s);
  ASSERT_TRUE(MainQueue::shared().runUntil([&] { return operation->subOperations().front()->isCancelled(); }, 120s));
  // Released only after the slice is seen as cancelled; sooner, the slice could still run and
  // deliver its points. The slices of the later passes need the queue free as well.
  release.set_value();
  ASSERT_TRUE(MainQueue::shared().runUntil([&] { return operation->isFinished(); }, 300s));

  ASSERT_EQ(operation->errors().size(), 1u);
  EXPECT_EQ(operation->errors()[0].code(), static_cast<std::int64_t>(Error::Code::timedOut));
  const std::vector<ReconstructionDisplay> shown = displays();
  // Three passes give two displays, since the pass whose only slice was cancelled has nothing to
  // show.
  ASSERT_EQ(shown.size(), 2u) << "the later passes go on";
  const ReconstructionDisplay& trace = shown.back();
  const double end = built.run->duration().value_or(0.0) + 0.5;
  const auto inRange = static_cast<std::size_t>(
      std::count_if(spec_.startTimes.begin(), spec_.startTimes.end(), [&](double t) { return t <= end; }));
  // The division rounds up, because position 0 belongs to the first pass: 319 spectra in range
  // would give (319 + 2) / 3 = 107 in that pass and leave 212 for the trace.
  const std::size_t firstPass = (inRange + 2) / 3;  // positions 0, 3, 6, ...
  EXPECT_EQ(trace.times.size(), inRange - firstPass) << "without the first pass's points";
  EXPECT_TRUE(std::is_sorted(trace.times.begin(), trace.times.end()));
  for (double intensity : trace.intensities) ASSERT_GT(intensity, 0.0) << "no placeholder points";
}

}  // namespace
}  // namespace tessivane
