// Stage 2 of the correlation: the windows of a run in which fragments start peaks together, read
// back from what stage 1 left on the marker fragments; its slices, progress, messages, missing
// objects, unreadable records and cancellation.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "foundations/ErrorDomains.h"
#include "foundations/ProgressWindowOnMainThread.h"
#include "platform/ops/BlockOperation.h"
#include "platform/ops/MainQueue.h"
#include "platform/ops/OperationQueue.h"
#include "platform/progress/RecordingProgressManager.h"
#include "stored/MarkerFragmentGroup.h"
#include "operations/correlation/CorrelationStageTest.h"
#include "support/stored/ParallelFragmentationRun.h"
#include "operations/correlation/FragmentCharacterizationStage.h"
#include "operations/correlation/FragmentChromatogramCorrelationStage.h"
#include "operations/correlation/ScriptedPeakModel.h"
#include "operations/correlation/TimePointCandidateSelection.h"

namespace tessivane {
namespace {

using namespace std::chrono_literals;
using CorrelationStage = FragmentChromatogramCorrelationStage;
using StageAxis = FraChroCorrelationOperation::ChromatogramAxisParameters;

// The expected lengths follow max(4, windows / threads rounded up), with a thread count below 1
// taken as 1. So 100 windows on 8 threads give 12.5, hence 13, while 3 windows on 8 threads are
// raised to the minimum of 4. No windows also give 4, so a caller stepping by the length never
// steps by zero.
TEST(FragmentChromatogramCorrelationSplit, SlicesHoldAtLeastFourWindows) {
  struct Case {
    std::size_t windows;
    std::int64_t threads;
    std::size_t length;
  };
  const Case cases[] = {{32, 8, 4}, {3, 8, 4}, {100, 8, 13}, {33, 8, 5}, {40, 1, 40}, {5, 0, 5}, {6, -2, 6}, {0, 8, 4}};
  for (const Case& example : cases)
    EXPECT_EQ(CorrelationStage::sliceLength(example.windows, example.threads), example.length)
        << example.windows << " windows, " << example.threads << " threads";
}

TEST(FragmentChromatogramCorrelationSplit, Message) {
  EXPECT_EQ(CorrelationStage::correlatingMessage(std::string("run A")),
            "Correlating fragment chromatograms \nextracted from chromatogram \"run A\"");
  // A run without a name still gets the full text with an empty pair of quotes. The stage tests
  // below compare the progress message with this same result.
  EXPECT_EQ(CorrelationStage::correlatingMessage(std::nullopt),
            "Correlating fragment chromatograms \nextracted from chromatogram \"\"");
}

// Calls correlationField directly on fragments built in memory, so neither a store, a queue nor an
// operation takes part and only the peak model is scripted.
class CorrelationFieldTest : public ::testing::Test {
protected:
  CorrelationFieldTest() : entity_("PrecursorSelection"), window_(Uuid::random(), entity_, 4) {}

  // A fragment with a peak of five points from index first on an axis of step 0.25 from 0.
  FragmentCharacteristics fragmentStartingAt(std::size_t first, std::size_t points = 40) const {
    // One made-up ID serves as both the group and the window, since these tests only read the
    // window's ID back from the result.
    FragmentCharacteristics fragment(window_, Uuid::random(), window_);
    fragment.noiseFilteredFragChromData.resize(points * sizeof(XYPoint));
    const double peak[] = {2, 4, 8, 4, 2};
    for (std::size_t i = 0; i < points; ++i) {
      // Outside the peak the intensity is 0.5 and not 0, so the start has to be found from the
      // peak's shape and not from the edge of an empty stretch.
      const XYPoint point{0.25 * static_cast<double>(i), i >= first && i < first + 5 ? peak[i - first] : 0.5};
      std::memcpy(fragment.noiseFilteredFragChromData.data() + i * sizeof(XYPoint), &point, sizeof(XYPoint));
    }
    return fragment;
  }

  testing::ScriptedPeakModel model;
  // Declared before window_ because members are initialised in this order and the ID is built from
  // the entity.
  EntityDescription entity_;
  ManagedObjectID window_;
};

TEST_F(CorrelationFieldTest, TwoCoincidingFragmentsGiveTheWindowItsField) {
  // A peak start at index L votes for L - 1 to L + 2. Starts 10 and 11 therefore vote for 9-12 and
  // 10-13 and share 10-12 with a count of 2, while start 30 votes alone for 29-32.
  const std::vector<FragmentCharacteristics> fragments{fragmentStartingAt(10), fragmentStartingAt(11),
                                                       fragmentStartingAt(30)};
  const std::optional<FragmentWindowCorrelation> found =
      CorrelationStage::correlationField(fragments, model, StageAxis{0.0, 10.0, 0.25});
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->maxCorrelationCount, 2);
  EXPECT_EQ(found->precursorID, window_);
  // The field covers the axis and not just the peaks: 10.0 / 0.25 gives 40 points, the end itself
  // excluded, so the last one lies at 9.75.
  ASSERT_EQ(found->correlationField.size(), 40 * sizeof(XYPoint));
  std::vector<XYPoint> field(40);
  std::memcpy(field.data(), found->correlationField.data(), found->correlationField.size());
  EXPECT_EQ(field[39].x, 9.75);
  // The sum shows that the clusters were collapsed. The three fragments cast four votes each, 12
  // in all, and only 2 + 1 may remain once each cluster is a single count.
  double total = 0;
  for (const XYPoint& point : field) total += point.y;
  EXPECT_EQ(total, 3.0) << "one cluster of 2 and the lone fragment's 1";
}

TEST_F(CorrelationFieldTest, NoCoincidenceNoFragmentsOrNoUsableAxisGiveNothing) {
  EXPECT_FALSE(
      CorrelationStage::correlationField(std::vector{fragmentStartingAt(10)}, model, StageAxis{0.0, 10.0, 0.25}));
  // Starts 10 and 25 vote for 9-12 and 24-27, which do not overlap, so the largest count is 1.
  // That is no coincidence, and the window yields nothing instead of a field of ones.
  EXPECT_FALSE(CorrelationStage::correlationField(std::vector{fragmentStartingAt(10), fragmentStartingAt(25)}, model,
                                                  StageAxis{0.0, 10.0, 0.25}));
  EXPECT_FALSE(CorrelationStage::correlationField({}, model, StageAxis{0.0, 10.0, 0.25}));
  const std::vector<FragmentCharacteristics> coinciding{fragmentStartingAt(10), fragmentStartingAt(10)};
  for (double step : {0.0, -0.25, std::nan("")})
    EXPECT_FALSE(CorrelationStage::correlationField(coinciding, model, StageAxis{0.0, 10.0, step}));
  // The control for the loop above: the same two fragments do coincide on a usable axis, so it was
  // the step alone that made the earlier calls return nothing.
  EXPECT_TRUE(CorrelationStage::correlationField(coinciding, model, StageAxis{0.0, 10.0, 0.25}));
}

TEST_F(CorrelationFieldTest, ChromatogramsShorterThanTheAxisAreReadAsFarAsTheyGo) {
  // The first chromatogram ends at index 13, inside its own peak, and the axis of 80 points
  // outruns both. The cut peak must still vote, and the field must keep the axis's length, not
  // that of the data.
  const std::vector<FragmentCharacteristics> fragments{fragmentStartingAt(10, 14), fragmentStartingAt(10, 40)};
  const std::optional<FragmentWindowCorrelation> found =
      CorrelationStage::correlationField(fragments, model, StageAxis{0.0, 20.0, 0.25});
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->correlationField.size(), 80 * sizeof(XYPoint));
  EXPECT_EQ(found->maxCorrelationCount, 2);
}

// Runs the whole stage against stored objects. The records come either from a real stage 1 or from
// storeCharacteristics, which lets a test choose the peak starts and leave some records
// unreadable.
class FragmentChromatogramCorrelationStageTest : public testing::CorrelationStageTest {
protected:
  struct StageRun {
    std::shared_ptr<FraChroCorrelationOperation> operation;
    std::vector<FragmentWindowCorrelation> correlations;
    // Starts as true so that a run which never gets as far as the check fails the test instead of
    // passing by default.
    bool contextLeftOnThread = true;
  };

  std::shared_ptr<FraChroCorrelationOperation> operationFor(const MarkerFragmentGroup& group, const Chromatogram& run,
                                                            StageAxis axis) {
    auto operation = std::make_shared<FraChroCorrelationOperation>(
        delegate_.services(),
        FragmentPrecursorCorrelationRequest{
            .fragmentGroupID = group.objectID(), .chromatogramIDs = {run.objectID()}, .maxNumOfPrecursors = 30});
    // The tests call the stages directly instead of starting the operation, so the axis and the
    // number of windows are set here by hand before a stage reads them.
    operation->setChromatogramAxisParameters(axis);
    operation->setNumberOfPrecursorSelections(static_cast<std::int64_t>(run.precursorSelections().size()));
    return operation;
  }

  // Stage 2 of operation over group for run; stage 1 first when asked.
  StageRun runStage(std::shared_ptr<FraChroCorrelationOperation> operation, const MarkerFragmentGroup& group,
                    const Chromatogram& run, bool characteriseFirst) {
    StageRun result{std::move(operation), {}, true};
    // The IDs are taken before the work is handed over, so that the blocks on the other queue use
    // only IDs and never touch the managed objects of the test's own context.
    const ManagedObjectID groupID = group.objectID();
    const ManagedObjectID runID = run.objectID();
    if (characteriseFirst)
      onDefaultQueue([&] { FragmentCharacterizationStage().characteriseFragments(*result.operation, groupID, runID); });
    onDefaultQueue([&] {
      result.correlations = CorrelationStage().correlateFragmentChromatograms(*result.operation, groupID, runID);
      // Asked inside the same block as the stage, because the answer concerns the thread the stage
      // ran on. The test's own thread would tell nothing.
      result.contextLeftOnThread = testing::threadKeepsContext();
    });
    return result;
  }

  // Gives the fragments rising values from 300.0 and IDs of their own. The new objects are not
  // saved here, so a test must save before a stage looks them up by ID.
  MarkerFragmentGroup* groupOf(std::size_t fragments) {
    auto* group = *context().insertNewObject<MarkerFragmentGroup>("MarkerFragmentGroup");
    for (std::size_t i = 0; i < fragments; ++i)
      group->addMarkerFragment(std::make_shared<MarkerFragment>(300.0 + static_cast<double>(i), &context(),
                                                                Uuid::random(), group->objectID()));
    return group;
  }

  // Leaves on each fragment of group, for window of run, what stage 1 would: the characteristics of
  // a peak starting at the given index of an axis of step 0.25 (none: bytes that do not decode).
  void storeCharacteristics(MarkerFragmentGroup& group, const Chromatogram& run, const PrecursorSelection& window,
                            const std::vector<std::optional<std::size_t>>& peakStarts) {
    std::size_t k = 0;
    for (const std::shared_ptr<MarkerFragment>& fragment : group.fragmentList()) {
      // Starts are paired with fragments in the order of fragmentList. A list shorter than the
      // group makes at() throw instead of leaving a fragment without a record unnoticed.
      const std::optional<std::size_t> first = peakStarts.at(k++);
      // Valid JSON without the expected fields, so it is the decoding of the record that fails and
      // not the parsing of the text.
      std::string json = "{\"not\": \"characteristics\"}";
      if (first) {
        FragmentCharacteristics record(group.objectID(), fragment->id(), window.objectID());
        // 200 points at a step of 0.25 end at 49.75, which fills the axis of 0 to 50 used by the
        // tests that read these records.
        for (std::size_t i = 0; i < 200; ++i) {
          // The maximum lies six points behind the start. With a start of 20 the intensity jumps
          // from 0 to about 11 at index 20 and reaches 1000 at index 26, so the start is a clear
          // edge.
          const double distance = static_cast<double>(i) - static_cast<double>(*first) - 6.0;
          const XYPoint point{0.25 * static_cast<double>(i),
                              i >= *first ? 1000.0 * std::exp(-distance * distance / 8.0) : 0.0};
          const auto* bytes = reinterpret_cast<const std::uint8_t*>(&point);
          record.noiseFilteredFragChromData.insert(record.noiseFilteredFragChromData.end(), bytes,
                                                   bytes + sizeof(point));
        }
        json = *record.encodedJSON();
      }
      // The key joins run and window, so one fragment can hold a record for each window. It is
      // built from object IDs, which is why the tests save the objects before calling this helper,
      // and they save again to store the records.
      const std::string key = FragmentCharacterizationStage::characteristicsKey(run.objectID().uriRepresentation(),
                                                                                window.objectID().uriRepresentation());
      // A failed ASSERT only leaves this helper, not the test that called it. The test would go on
      // with the records stored so far.
      ASSERT_TRUE(fragment->addChromatogramsData({{key, Data(json.begin(), json.end())}}).has_value());
    }
  }
};

// The one test here that runs both stages, so it also checks that stage 2 finds the records under
// the keys stage 1 wrote. Only the first precursor gets marker fragments, hence only its window
// may correlate.
TEST_F(FragmentChromatogramCorrelationStageTest, TheFragmentsOfAnElutingPrecursorCoincideInItsWindowOnly) {
  const testing::ParallelFragmentationRunSpec spec = testing::ParallelFragmentationRunSpec::tiny();
  Expected<testing::ParallelFragmentationRun> built =
      testing::buildParallelFragmentationRun(context(), library(), spec);
  ASSERT_TRUE(built.has_value()) << built.error().description();
  Expected<MarkerFragmentGroup*> made = testing::makeParallelFragmentationMarkers(context(), spec, {0}, 2);
  ASSERT_TRUE(made.has_value()) << made.error().description();
  save();
  // A run without a duration would give an axis from 0 to 0, which has no points, and the checks
  // on the correlations would then fail.
  const StageAxis axis{0.0, built->run->duration().value_or(0), spec.cycleMinutes};
  const StageRun run = runStage(operationFor(**made, *built->run, axis), **made, *built->run, true);
  EXPECT_FALSE(run.contextLeftOnThread);
  EXPECT_EQ(codesOf(*run.operation), std::vector<std::int64_t>{});

  const ProgressState state = progress->state();
  EXPECT_EQ(state.messageText, CorrelationStage::correlatingMessage(built->run->chromatogramName()));
  // The maximum counts the three windows of stage 2, whereas the increments below are summed over
  // both stages of the operation: 15 for five fragments in three windows, then 3.
  EXPECT_EQ(state.maximumIndicatorValue, 3.0);
  EXPECT_EQ(incrementsOfProgress(), 15u + 3u) << "stage 1: fragments x windows; stage 2: windows";

  ASSERT_EQ(run.correlations.size(), 1u);
  const FragmentWindowCorrelation& found = run.correlations[0];
  EXPECT_EQ(found.precursorID, built->windows[0]->objectID());
  // Two is the least a reported window can have, as a largest count of 1 is dropped. The upper
  // bound leaves room for fragments whose starts fall too far apart to share a point.
  EXPECT_GE(found.maxCorrelationCount, 2);
  EXPECT_LE(found.maxCorrelationCount, 3);
  const std::vector<CorrelationTimePointCandidate> candidates = selectTimePointCandidates(run.correlations);
  ASSERT_FALSE(candidates.empty());
  EXPECT_EQ(candidates[0].correlationCount, found.maxCorrelationCount);
  // The field places a cluster at the maximum of its peak and not at the start, so the candidate
  // can be compared with the apex time of the simulated precursor.
  EXPECT_NEAR(candidates[0].timePoint, spec.precursors[0].apexTime, 0.25);
}

TEST_F(FragmentChromatogramCorrelationStageTest, WindowsAreCorrelatedFromTheStoredRecordsThatDecode) {
  MarkerFragmentGroup* group = groupOf(3);
  Chromatogram* chromatogram = newRun();
  chromatogram->setChromatogramName("stored");
  std::vector<PrecursorSelection*> windows;
  for (double mz : {400.0, 425.0, 450.0, 475.0, 500.0}) windows.push_back(newSelection(chromatogram, mz));
  save();
  // Starts 20, 20 and 60 give a count of 2. In the next window the bad record is skipped and the
  // other two still coincide, but the third window is left with one readable record and so yields
  // nothing.
  storeCharacteristics(*group, *chromatogram, *windows[0], {20, 20, 60});
  storeCharacteristics(*group, *chromatogram, *windows[1], {20, std::nullopt, 20});  // one record unreadable
  storeCharacteristics(*group, *chromatogram, *windows[2], {std::nullopt, std::nullopt, 20});
  // The window at index 3 gets no records at all. It must add no result and no error, yet still
  // count in the progress.
  storeCharacteristics(*group, *chromatogram, *windows[4], {40, 40, 40});
  save();

  // One slice of all five windows, read four and one; or slices of four and one.
  for (std::int64_t threads : {1, 8}) {
    SCOPED_TRACE(threads);
    // With 1 thread the slice length is 5, one slice for all windows. With 8 it is the minimum of
    // 4, which leaves a second slice of one window. Both must give identical results.
    delegate_.setMaximumNumberOfThreads(threads);
    const StageRun run =
        runStage(operationFor(*group, *chromatogram, StageAxis{0.0, 50.0, 0.25}), *group, *chromatogram, false);
    EXPECT_FALSE(run.contextLeftOnThread);
    EXPECT_EQ(codesOf(*run.operation), std::vector<std::int64_t>{});
    EXPECT_EQ(progress->state().maximumIndicatorValue, 5.0);
    // Windows without a result are counted too, and the second pass expects 5 again, so the count
    // does not carry over from one operation to the next.
    EXPECT_EQ(incrementsOfProgress(), 5u);
    std::vector<std::pair<ManagedObjectID, std::int64_t>> found;
    for (const FragmentWindowCorrelation& correlation : run.correlations)
      found.emplace_back(correlation.precursorID, correlation.maxCorrelationCount);
    // The comparison is of ordered lists, so slices joined in the order they finish, and not in
    // the order of their windows, could fail it.
    EXPECT_EQ(found, (std::vector<std::pair<ManagedObjectID, std::int64_t>>{
                         {windows[0]->objectID(), 2}, {windows[1]->objectID(), 2}, {windows[4]->objectID(), 3}}))
        << "in the order of the windows";
  }
}

TEST_F(FragmentChromatogramCorrelationStageTest, MissingWindowsOrFragmentsGiveNothingWithoutError) {
  MarkerFragmentGroup* group = groupOf(2);
  Chromatogram* withoutWindows = newRun();
  MarkerFragmentGroup* empty = groupOf(0);
  // Stores an explicit set without members, so the group has a fragment set that is empty.
  empty->setMarkerFragments(MarkerFragmentSet{});
  Chromatogram* withWindows = newRun();
  newSelection(withWindows);
  newSelection(withWindows, 600.0);
  save();

  StageRun run =
      runStage(operationFor(*group, *withoutWindows, StageAxis{0.0, 50.0, 0.25}), *group, *withoutWindows, false);
  EXPECT_TRUE(run.correlations.empty());
  EXPECT_EQ(codesOf(*run.operation), std::vector<std::int64_t>{});
  EXPECT_FALSE(run.contextLeftOnThread);
  EXPECT_NE(progress->state().messageText, CorrelationStage::correlatingMessage(std::nullopt))
      << "ended before its progress was set";

  run = runStage(operationFor(*empty, *withWindows, StageAxis{0.0, 50.0, 0.25}), *empty, *withWindows, false);
  EXPECT_TRUE(run.correlations.empty());
  EXPECT_EQ(codesOf(*run.operation), std::vector<std::int64_t>{});
  EXPECT_EQ(progress->state().messageText, CorrelationStage::correlatingMessage(std::nullopt));
  // The windows are found before the fragments, so message and maximum are already set when the
  // stage ends for lack of fragments. No window was worked on, hence no increments.
  EXPECT_EQ(progress->state().maximumIndicatorValue, 2.0);
  EXPECT_EQ(incrementsOfProgress(), 0u);
}

TEST_F(FragmentChromatogramCorrelationStageTest, AFailedFetchOfTheWindowsIsError155AndGivesNothing) {
  // Named by the ID of an object of another entity, the windows of the "chromatogram" cannot be fetched.
  MarkerFragmentGroup* group = groupOf(2);
  Chromatogram* chromatogram = newRun();
  newSelection(chromatogram);
  save();
  std::shared_ptr<FraChroCorrelationOperation> operation =
      operationFor(*group, *chromatogram, StageAxis{0.0, 50.0, 0.25});
  // Filled with one entry beforehand, so that an empty list afterwards can only come from the
  // stage's return value.
  std::vector<FragmentWindowCorrelation> found{FragmentWindowCorrelation{{}, 2, group->objectID()}};
  const ManagedObjectID groupID = group->objectID();
  // The operation itself names the real chromatogram. Only the run ID handed to the stage is
  // swapped for the group's.
  onDefaultQueue([&] { found = CorrelationStage().correlateFragmentChromatograms(*operation, groupID, groupID); });
  EXPECT_TRUE(found.empty());
  const std::vector<Error> errors = operation->errors();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].domain(), tessivaneErrorDomain);
  EXPECT_EQ(errors[0].code(), CorrelationStage::windowsFetchCode);
  EXPECT_TRUE(errors[0].message().starts_with(CorrelationStage::windowsFetchText)) << errors[0].message();
  EXPECT_GT(errors[0].message().size(), CorrelationStage::windowsFetchText.size()) << "the reason follows";
}

TEST_F(FragmentChromatogramCorrelationStageTest, ACancelledOperationGetsNothing) {
  MarkerFragmentGroup* group = groupOf(2);
  Chromatogram* chromatogram = newRun();
  PrecursorSelection* window = newSelection(chromatogram);
  save();
  storeCharacteristics(*group, *chromatogram, *window, {20, 20});
  save();
  std::shared_ptr<FraChroCorrelationOperation> operation =
      operationFor(*group, *chromatogram, StageAxis{0.0, 50.0, 0.25});
  // Run first without cancelling, to show that these records do give a correlation. The empty
  // result of the second run is then due to cancel() alone.
  const StageRun uncancelled = runStage(operation, *group, *chromatogram, false);
  EXPECT_EQ(uncancelled.correlations.size(), 1u);
  operation->cancel();
  const StageRun cancelled = runStage(operation, *group, *chromatogram, false);
  EXPECT_TRUE(cancelled.correlations.empty());
  // Leaving early must also take the context off the thread, just as a full run does.
  EXPECT_FALSE(cancelled.contextLeftOnThread);
}

}  // namespace
}  // namespace tessivane
