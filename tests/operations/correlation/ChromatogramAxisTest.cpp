// The correlation's time axis: the time steps of a chromatogram's points, the grid made of five
// samples, and its determination from sampled fragment chromatograms of a run in the store, with
// its errors, its progress and its working contexts.
#include <gtest/gtest.h>

#include <chrono>
#include <limits>
#include <optional>
#include <set>
#include <vector>

#include "foundations/ErrorDomains.h"
#include "foundations/ProgressWindowOnMainThread.h"
#include "platform/ops/BlockOperation.h"
#include "platform/ops/MainQueue.h"
#include "platform/ops/OperationQueue.h"
#include "platform/progress/RecordingProgressManager.h"
#include "stored/MarkerFragmentGroup.h"
#include "support/stored/ParallelFragmentationRun.h"
#include "support/stored/RunStoreTest.h"
#include "operations/correlation/ChromatogramAxisDetermination.h"
#include "operations/correlation/StandardCorrelationStages.h"
#include "operations/correlation/ThreadKeptContext.h"
#include "operations/correlation/SamplingSteps.h"

namespace tessivane {
namespace {

using namespace std::chrono_literals;
using AxisParameters = FraChroCorrelationOperation::ChromatogramAxisParameters;

// The smallest step reported when no time follows an earlier one. As the largest double it loses
// every minimum against a real step, so such a sample can't lower the smallest step of the others.
constexpr double noStep = std::numeric_limits<double>::max();

// The intensity is the same for all points because the expected steps depend on the times alone.
std::vector<XYPoint> pointsAtTimes(const std::vector<double>& times) {
  std::vector<XYPoint> points;
  for (double time : times) points.push_back({time, 1.0});
  return points;
}

TEST(SamplingSteps, SmallestPositiveAndAverageStep) {
  struct Case {
    std::vector<double> times;
    std::optional<SamplingSteps> expected;
  };
  // The average runs over all differences, the smallest step over the positive ones only. Times 0,
  // 1, 1, 3 have the differences 1, 0 and 2: the repeated time is no smallest step, but it counts
  // in the average of 3 / 3 = 1. Falling times give a negative average and noStep. Fewer than two
  // points have no difference, hence no steps at all.
  const Case cases[] = {
      {{0, 1, 1, 3}, SamplingSteps{1.0, 1.0}},
      {{2, 2.5, 4}, SamplingSteps{0.5, 1.0}},
      {{5}, std::nullopt},
      {{}, std::nullopt},
      {{3, 3, 3}, SamplingSteps{noStep, 0.0}},
      {{3, 2, 0}, SamplingSteps{noStep, -1.5}},
  };
  for (const Case& example : cases) {
    SCOPED_TRACE(::testing::PrintToString(example.times));
    EXPECT_EQ(samplingSteps(pointsAtTimes(example.times)), example.expected);
  }
}

TEST(ChromatogramAxisFromSamples, TakesTheMidpointOfTheSmallestAndTheMeanAverageStep) {
  // The smallest step is 0.02 and the mean of the averages is (0.05 + 0.07) / 2 = 0.06, so the
  // midpoint is 0.04. The empty samples have to be left out of the mean: divided by all five, it
  // would be 0.024.
  const std::vector<std::optional<SamplingSteps>> samples = {
      std::nullopt, SamplingSteps{0.02, 0.05}, std::nullopt, SamplingSteps{0.03, 0.07}, std::nullopt};
  Expected<AxisParameters> axis = ChromatogramAxisDetermination::axisFromSamples(samples, Interval{0.5, 60.0});
  ASSERT_TRUE(axis.has_value()) << axis.error().description();
  EXPECT_DOUBLE_EQ(axis->deltaX, 0.04);
  EXPECT_EQ(axis->startX, 0.0) << "a start below 1 is 0";
  // The second number of the interval is a length, so the end is 0.5 + 60. It is taken from the
  // start of the run as given, not from the start that was set to 0.
  EXPECT_EQ(axis->endX, 60.5);

  // A start of 1 or more is kept, and the end is again start plus length, 2 + 10.
  axis = ChromatogramAxisDetermination::axisFromSamples(samples, Interval{2.0, 10.0});
  ASSERT_TRUE(axis.has_value());
  EXPECT_EQ(axis->startX, 2.0);
  EXPECT_EQ(axis->endX, 12.0);

  // A sample whose times never increase still counts towards the average.
  const std::vector<std::optional<SamplingSteps>> withFlat = {SamplingSteps{0.1, 0.1}, SamplingSteps{noStep, 0.0}};
  // The flat sample leaves the smallest step at 0.1 but halves the mean average to 0.05, so the
  // grid step is (0.1 + 0.05) / 2 = 0.075.
  axis = ChromatogramAxisDetermination::axisFromSamples(withFlat, Interval{0.0, 10.0});
  ASSERT_TRUE(axis.has_value());
  EXPECT_DOUBLE_EQ(axis->deltaX, 0.075);
}

TEST(ChromatogramAxisFromSamples, RefusesAxesWithoutAUsableStep) {
  struct Case {
    const char* what;
    std::vector<std::optional<SamplingSteps>> samples;
    Interval timeSpan;
  };
  // Each case reaches the same refusal by another way. Samples that all carry noStep are the
  // subtle one: half of the largest double is still finite and positive, so a check for these two
  // properties alone would let it pass. A step of 1e-5 over a length of 100 would need ten million
  // points.
  const Case cases[] = {
      {"all samples empty", {std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt}, {0, 60}},
      {"no sample", {}, {0, 60}},
      {"times that never increase", {SamplingSteps{noStep, 0.0}, SamplingSteps{noStep, -0.5}}, {0, 60}},
      {"a step that is not positive", {SamplingSteps{0.1, -1.0}}, {0, 60}},
      {"a step that is not finite", {SamplingSteps{0.1, std::numeric_limits<double>::infinity()}}, {0, 60}},
      {"more than a million points", {SamplingSteps{1e-5, 1e-5}}, {0, 100}},
      {"a run that is not finite", {SamplingSteps{0.1, 0.1}}, {0, std::numeric_limits<double>::quiet_NaN()}},
  };
  for (const Case& example : cases) {
    SCOPED_TRACE(example.what);
    Expected<AxisParameters> axis = ChromatogramAxisDetermination::axisFromSamples(example.samples, example.timeSpan);
    // The assertion has to be fatal, since the lines after it read the error, which exists only
    // when there is no axis.
    ASSERT_FALSE(axis.has_value());
    EXPECT_EQ(axis.error().domain(), tessivaneErrorDomain);
    EXPECT_EQ(axis.error().code(), ChromatogramAxisDetermination::noSpacingCode);
    EXPECT_EQ(axis.error().message(), ChromatogramAxisDetermination::noSpacingText);
  }
  // A million points exactly is still an axis.
  EXPECT_TRUE(ChromatogramAxisDetermination::axisFromSamples(
                  std::vector<std::optional<SamplingSteps>>{SamplingSteps{1e-4, 1e-4}}, Interval{0, 100})
                  .has_value());
}

// Builds small runs and marker groups in the store and determines their axis on a worker thread,
// with a recording progress manager in place of a window. A test creates its objects, saves them,
// calls determineAxis and then compares the returned AxisRun and the recorded progress.
class ChromatogramAxisTest : public testing::RunStoreTest {
protected:
  void SetUp() override {
    RunStoreTest::SetUp();
    // The factory puts a new manager into progress whenever a progress window is asked for. Thus
    // progress shows the latest determination only, and the counts of a test that determines
    // several axes don't add up across its cases.
    setProgressWindowFactory(delegate_.services(), [this] {
      progress = std::make_shared<RecordingProgressManager>();
      return progress;
    });
  }

  // An empty list of m/z values gives a group without fragments, which is itself one of the
  // failing inputs tested below.
  MarkerFragmentGroup* groupOf(const std::vector<double>& mzValues) {
    auto* group = *context().insertNewObject<MarkerFragmentGroup>("MarkerFragmentGroup");
    for (double mz : mzValues)
      group->addMarkerFragment(std::make_shared<MarkerFragment>(mz, &context(), Uuid::random(), group->objectID()));
    return group;
  }

  // A parallel-fragmentation run of duration 10 with one window whose fragment spectra start at times.
  Chromatogram* runWithSpectraAt(const std::vector<double>& times) {
    // With a single window there is just one to pick, so the expected step follows from the given
    // times whatever the seed. Repeated times make steps of 0, and an empty list leaves a window
    // without spectra. The duration of 10 is what the tests find again as the end of the axis.
    Chromatogram* run = newRun();
    run->setParallelFragmentation(true);
    run->setDuration(10.0);
    PrecursorSelection* window = newSelection(run);
    for (double time : times) newFragmentSpectrum(run, time, {window});
    return run;
  }

  // What is left after one determination. contextLeftOnThread starts as true so that a block that
  // never ran fails the checks that expect false.
  struct AxisRun {
    Expected<void> result;
    AxisParameters axis;
    std::int64_t precursorSelections = -1;
    bool contextLeftOnThread = true;
  };

  // The axis of chromatogramID determined by an operation over group, on a thread of the default
  // queue, starting from a recognisable axis.
  AxisRun determineAxis(const MarkerFragmentGroup& group, const ManagedObjectID& chromatogramID,
                        std::uint64_t seed = 7) {
    // This operation is not put on a queue. It carries the request and receives the axis and the
    // number of precursor selections, while the block below calls the determination directly, so
    // none of the correlation stages run.
    auto operation = std::make_shared<FraChroCorrelationOperation>(
        delegate_.services(),
        FragmentPrecursorCorrelationRequest{
            .fragmentGroupID = group.objectID(), .chromatogramIDs = {chromatogramID}, .maxNumOfPrecursors = 30});
    operation->setChromatogramAxisParameters(initialAxis);
    const ChromatogramAxisDetermination determination(std::make_shared<RandomIndexPicker>(seed));
    AxisRun run{Expected<void>(), {}, -1, true};
    auto work = std::make_shared<BlockOperation>([&] {
      run.result = determination.determineChromatogramAxis(*operation, chromatogramID);
      // The question has to be asked inside the block, because it concerns the thread that did the
      // work. Asked after the wait, it would be answered for the test's own thread.
      run.contextLeftOnThread = testing::threadKeepsContext();
    });
    EXPECT_TRUE(delegate_.defaultOperationQueue().addOperation(work).has_value());
    // The main queue is kept running during the wait, so work that the determination sends there
    // can proceed; simply blocking this thread would hold it up. The operation's values are read
    // after the wait because the worker thread writes them.
    EXPECT_TRUE(MainQueue::shared().runUntil([&] { return work->isFinished(); }, 60s));
    run.axis = operation->chromatogramAxisParameters();
    run.precursorSelections = operation->numberOfPrecursorSelections();
    return run;
  }

  // Only increments by exactly 1 are counted, so progress advanced in other portions would show as
  // a wrong number here.
  std::size_t incrementsOfProgress() const {
    std::size_t count = 0;
    for (const ProgressUpdate& update : progress->updates())
      if (update.kind == ProgressUpdate::Kind::incrementIndicator && update.number == 1.0) ++count;
    return count;
  }

  // Start 7, end 8 and step 0.25 match no result expected from a successful determination in these
  // tests, so an axis equal to this one was not written.
  static constexpr AxisParameters initialAxis{7.0, 8.0, 0.25};
  std::shared_ptr<RecordingProgressManager> progress;
};

TEST_F(ChromatogramAxisTest, TheGridOfAGeneratedRunFollowsItsFragmentSpectra) {
  const testing::ParallelFragmentationRunSpec spec = testing::ParallelFragmentationRunSpec::tiny();
  Expected<testing::ParallelFragmentationRun> built = testing::buildParallelFragmentationRun(context(), library(), spec);
  ASSERT_TRUE(built.has_value()) << built.error().description();
  Expected<MarkerFragmentGroup*> group = testing::makeParallelFragmentationMarkers(context(), spec, {0, 1}, 2);
  ASSERT_TRUE(group.has_value()) << group.error().description();
  save();

  // The first star takes the group pointer out of the Expected, the second gives the group itself.
  const AxisRun run = determineAxis(**group, built->run->objectID());
  ASSERT_TRUE(run.result.has_value()) << run.result.error().description();
  EXPECT_EQ(run.axis.startX, 0.0);
  // A missing duration reads as -1, which no axis end equals, so the comparison fails instead of
  // matching by chance.
  EXPECT_EQ(run.axis.endX, built->run->duration().value_or(-1));
  // Every window has one fragment spectrum a cycle.
  EXPECT_NEAR(run.axis.deltaX, spec.cycleMinutes, 1e-9);
  EXPECT_EQ(run.precursorSelections, 3);
  EXPECT_FALSE(run.contextLeftOnThread);

  // After success the progress is cleared: the text is empty and the maximum is back at 0. The
  // history of updates still shows the maximum of 5 that was set for the sampling.
  const ProgressState state = progress->state();
  EXPECT_EQ(state.infoText, "");
  EXPECT_EQ(state.maximumIndicatorValue, 0.0);
  EXPECT_EQ(incrementsOfProgress(), ChromatogramAxisDetermination::numberOfSamples);
  const std::vector<ProgressUpdate> updates = progress->updates();
  ASSERT_FALSE(updates.empty());
  EXPECT_EQ(updates.front(), (ProgressUpdate{ProgressUpdate::Kind::infoText, 0, "Analyzing submitted data"}));
  std::vector<double> maxima;
  for (const ProgressUpdate& update : updates)
    if (update.kind == ProgressUpdate::Kind::maximumIndicatorValue) maxima.push_back(update.number);
  // The order matters too: the maximum is set once for the five samples and reset once at the end.
  EXPECT_EQ(maxima, (std::vector<double>{5.0, 0.0}));
}

TEST_F(ChromatogramAxisTest, OneWindowAndOneFragmentAreSampledFiveTimes) {
  // Steps 0.5 and 1.0: the smallest 0.5, the average 0.75, the grid step between them.
  Chromatogram* run = runWithSpectraAt({0.5, 1.0, 2.0});
  MarkerFragmentGroup* group = groupOf({500.0});
  save();
  const AxisRun axisRun = determineAxis(*group, run->objectID());
  ASSERT_TRUE(axisRun.result.has_value()) << axisRun.result.error().description();
  // Exact comparison is possible because 0.5, 0.75 and their midpoint 0.625 have exact binary
  // values.
  EXPECT_EQ(axisRun.axis, (AxisParameters{0.0, 10.0, 0.625}));
  EXPECT_EQ(axisRun.precursorSelections, 1);
  // There is one window and one fragment to choose from, yet five samples are taken, so picks may
  // repeat and the number of samples doesn't shrink with the data.
  EXPECT_EQ(incrementsOfProgress(), 5u);
}

TEST_F(ChromatogramAxisTest, MissingInputLeavesTheAxisAsItWas) {
  MarkerFragmentGroup* fragments = groupOf({500.0, 600.0});
  MarkerFragmentGroup* empty = groupOf({});
  Chromatogram* withoutWindows = newRun();
  withoutWindows->setDuration(10.0);
  Chromatogram* withoutSpectra = runWithSpectraAt({});
  Chromatogram* oneSpectrum = runWithSpectraAt({1.0});
  Chromatogram* sameTimes = runWithSpectraAt({2.0, 2.0, 2.0});
  Chromatogram* good = runWithSpectraAt({1.0, 2.0});
  save();

  struct Case {
    const char* what;
    MarkerFragmentGroup* group;
    ManagedObjectID chromatogramID;
    std::int64_t code;
    std::string_view text;
    std::int64_t precursorSelections;
  };
  // The cases show how far each determination gets. A group without fragments still reports 1
  // precursor selection, so the windows are counted before the fragments are missed. The ID of a
  // marker group stands where a chromatogram is expected and is reported as no chromatogram. Code
  // 563 means that input is missing, 564 that samples were taken but gave no usable step.
  const Case cases[] = {
      {"a group without fragments", empty, good->objectID(), 563, ChromatogramAxisDetermination::noFragmentsText, 1},
      {"no chromatogram", fragments, fragments->objectID(), 563, ChromatogramAxisDetermination::noChromatogramText, 0},
      {"a run without windows", fragments, withoutWindows->objectID(), 563,
       ChromatogramAxisDetermination::noChromatogramText, 0},
      {"windows without fragment spectra", fragments, withoutSpectra->objectID(), 564,
       ChromatogramAxisDetermination::noSpacingText, 1},
      {"a single fragment spectrum", fragments, oneSpectrum->objectID(), 564,
       ChromatogramAxisDetermination::noSpacingText, 1},
      {"times that never increase", fragments, sameTimes->objectID(), 564,
       ChromatogramAxisDetermination::noSpacingText, 1},
  };
  for (const Case& example : cases) {
    SCOPED_TRACE(example.what);
    const AxisRun run = determineAxis(*example.group, example.chromatogramID);
    ASSERT_FALSE(run.result.has_value());
    EXPECT_EQ(run.result.error().domain(), tessivaneErrorDomain);
    EXPECT_EQ(run.result.error().code(), example.code);
    EXPECT_EQ(run.result.error().message(), example.text);
    // The axis is written on success only; the operation still holds the one it had before.
    EXPECT_EQ(run.axis, initialAxis);
    EXPECT_EQ(run.precursorSelections, example.precursorSelections);
    EXPECT_FALSE(run.contextLeftOnThread);
    // Unlike after success, the progress is not cleared: the text of the analysis stays.
    const ProgressState state = progress->state();
    EXPECT_EQ(state.infoText, ChromatogramAxisDetermination::analyzingInfoText);
    // With code 564 the failure comes after the sampling, so the maximum of 5 stays and all five
    // samples have been counted, although they were empty or had no positive step.
    if (example.code == 564) {
      EXPECT_EQ(state.maximumIndicatorValue, 5.0);
      EXPECT_EQ(incrementsOfProgress(), 5u);
    } else {
      EXPECT_EQ(incrementsOfProgress(), 0u) << "nothing was sampled";
    }
  }
}

TEST_F(ChromatogramAxisTest, TheSameSeedGivesTheSameAxis) {
  // Windows of different spacing: which ones the samples pick shows in the step.
  Chromatogram* run = newRun();
  run->setParallelFragmentation(true);
  run->setDuration(10.0);
  // The four windows have steps of 0.1, 0.2, 0.4 and 0.8. Whatever is picked, the smallest step
  // and the mean average both lie within 0.1 to 0.8, and so does their midpoint. The times are
  // summed up step by step, which is why the bounds below allow 1e-9 for rounding.
  for (double step : {0.1, 0.2, 0.4, 0.8}) {
    PrecursorSelection* window = newSelection(run);
    for (double time = step; time < 5.0; time += step) newFragmentSpectrum(run, time, {window});
  }
  MarkerFragmentGroup* group = groupOf({500.0, 600.0, 700.0});
  save();
  // Both calls build a new picker from seed 11, so the second starts the same sequence again. A
  // picker shared by the two would continue its sequence and could choose other windows.
  const AxisRun once = determineAxis(*group, run->objectID(), 11);
  const AxisRun again = determineAxis(*group, run->objectID(), 11);
  ASSERT_TRUE(once.result.has_value());
  ASSERT_TRUE(again.result.has_value());
  EXPECT_DOUBLE_EQ(once.axis.deltaX, again.axis.deltaX);
  EXPECT_GE(once.axis.deltaX, 0.1 - 1e-9);
  EXPECT_LE(once.axis.deltaX, 0.8 + 1e-9);
}

TEST_F(ChromatogramAxisTest, TheOperationDeterminesTheAxisOfEachRunBeforeItsStages) {
  const testing::ParallelFragmentationRunSpec spec = testing::ParallelFragmentationRunSpec::tiny();
  Expected<testing::ParallelFragmentationRun> built = testing::buildParallelFragmentationRun(context(), library(), spec);
  ASSERT_TRUE(built.has_value()) << built.error().description();
  Expected<MarkerFragmentGroup*> group = testing::makeParallelFragmentationMarkers(context(), spec, {0}, 1);
  ASSERT_TRUE(group.has_value());
  Chromatogram* withoutSpectra = runWithSpectraAt({});
  save();

  // Here the operation itself goes on the queue, with its standard stages and a picker of fixed
  // seed, so the determination runs as its first part and not through a direct call.
  auto runOperation = [&](const ManagedObjectID& chromatogramID) {
    auto operation = std::make_shared<FraChroCorrelationOperation>(
        delegate_.services(),
        FragmentPrecursorCorrelationRequest{
            .fragmentGroupID = (*group)->objectID(), .chromatogramIDs = {chromatogramID}, .maxNumOfPrecursors = 30},
        std::make_shared<StandardCorrelationStages>(std::make_shared<RandomIndexPicker>(3)));
    EXPECT_TRUE(delegate_.defaultOperationQueue().addOperation(operation).has_value());
    EXPECT_TRUE(MainQueue::shared().runUntil([&] { return operation->isFinished(); }, 60s));
    return operation;
  };
  // Reduces the errors to their codes in the order in which the operation holds them, so a
  // comparison also fails on an additional error.
  auto codesOf = [](const FraChroCorrelationOperation& operation) {
    std::vector<std::int64_t> codes;
    for (const Error& error : operation.errors()) codes.push_back(error.code());
    return codes;
  };

  std::shared_ptr<FraChroCorrelationOperation> operation = runOperation(built->run->objectID());
  EXPECT_NEAR(operation->chromatogramAxisParameters().deltaX, spec.cycleMinutes, 1e-9);
  EXPECT_EQ(operation->numberOfPrecursorSelections(), 3);
  EXPECT_EQ(codesOf(*operation), std::vector<std::int64_t>{})
      << "stage 2 finds the first precursor's fragments together, and the later stages end without error";

  operation = runOperation(withoutSpectra->objectID());
  // The list holds this one code and no other: a run whose axis can't be determined adds no
  // further errors from the stages.
  EXPECT_EQ(codesOf(*operation), (std::vector<std::int64_t>{ChromatogramAxisDetermination::noSpacingCode}));
}

}  // namespace
}  // namespace tessivane
