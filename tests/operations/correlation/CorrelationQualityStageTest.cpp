// Stage 3 of the correlation: the candidates of a run checked with the fragments' located and
// m/z-confirmed peaks; a slice's re-timing and merging, the slices, progress, messages and errors,
// and that keeping a window's decoded records for the slice changes nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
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
#include "operations/correlation/CoincidencePeakModel.h"
#include "operations/correlation/CorrelationQualityStage.h"
#include "operations/correlation/FragmentCharacterizationStage.h"
#include "operations/correlation/FragmentChromatogramCorrelationStage.h"
#include "operations/correlation/FragmentPeaksAtTimePoint.h"
#include "operations/correlation/StoredWindowRecords.h"
#include "operations/correlation/TimePointCandidateSelection.h"

namespace tessivane {
namespace {

using namespace std::chrono_literals;
using QualityStage = CorrelationQualityStage;
using QualityAxis = FraChroCorrelationOperation::ChromatogramAxisParameters;

// Takes the third correlation stage from its static helpers up to a whole queued operation. The
// slicing, message and merging functions are called directly with hand-made values. The
// store-backed tests hand the stage candidates, run it on a queue thread and read back its time
// points, errors and progress steps. correlatedTinyRun supplies real candidates by running stages
// one and two in order first, while the failure tests write candidates by hand. checkedOneByOne
// recomputes the expected result without keeping any records between candidates.
TEST(CorrelationQualitySplit, SlicesHoldAtLeastFourCandidatesAndTheMessageNamesTheRun) {
  // 32 candidates on 8 threads divide evenly into slices of 4, which is also the lower limit.
  EXPECT_EQ(QualityStage::sliceLength(32, 8), 4u);
  // 3 / 8 would round up to 1; the minimum lifts it to 4, so a single slice takes all three
  // candidates.
  EXPECT_EQ(QualityStage::sliceLength(3, 8), 4u);
  // 100 / 8 = 12.5 rounds up to 13. Rounding down to 12 would leave 4 candidates outside the eight
  // slices.
  EXPECT_EQ(QualityStage::sliceLength(100, 8), 13u);
  EXPECT_EQ(QualityStage::sliceLength(9, 1), 9u);
  EXPECT_EQ(QualityStage::checkingMessage(std::string("run A")),
            "Checking the quality of fragment correlation time points\n in \"run A\".");
  // A run without a name still gives the full sentence, with nothing between the quotes.
  EXPECT_EQ(QualityStage::checkingMessage(std::nullopt),
            "Checking the quality of fragment correlation time points\n in \"\".");
}

// Builds time points without a store: a made-up object ID is enough for the peaks, because these
// tests look at nothing but centroid times, peak counts and fragment IDs.
class CorrelationQualityMerge : public ::testing::Test {
protected:
  CorrelationQualityMerge() : entity_("MarkerFragmentGroup"), group_(Uuid::random(), entity_, 1) {}

  // A time point at the candidate time 99 whose peaks have the given centroid times; named by the
  // fragment ID of its first peak.
  CorrelationTimePoint pointWithPeaksAt(const std::vector<double>& centroids) {
    // 99 differs from every centroid time used in these tests, so a time that was not replaced by
    // the mean would show up in the result.
    CorrelationTimePoint point{99.0, {}};
    for (double time : centroids)
      point.correlatedFragmentPeaks.push_back(
          ChromatographicFragmentPeak{FragmentCharacteristics(group_, Uuid::random(), group_), 0, {}, {time, 1.0}});
    return point;
  }
  // With all centroids equal, their mean is exactly time, so a test can choose the time and the
  // number of peaks independently.
  CorrelationTimePoint pointAt(double time, std::size_t peaks) { return pointWithPeaksAt(std::vector(peaks, time)); }

  // Leaves out the random fragment IDs, so that results can be compared with literal lists of time
  // and peak count.
  static std::vector<std::pair<double, std::size_t>> summary(const std::vector<CorrelationTimePoint>& points) {
    std::vector<std::pair<double, std::size_t>> found;
    for (const CorrelationTimePoint& point : points) found.emplace_back(point.timePoint, point.correlatedFragmentPeaks.size());
    return found;
  }
  static Uuid nameOf(const CorrelationTimePoint& point) {
    // front() needs at least one peak, so this is not for a point made from an empty list.
    return point.correlatedFragmentPeaks.front().fragmentCharacteristics.fragmentID;
  }

  // Has to stay declared before group_, whose constructor takes it: members are initialised in
  // declaration order, whatever the initialiser list says.
  EntityDescription entity_;
  ManagedObjectID group_;
};

TEST_F(CorrelationQualityMerge, EqualTimesMergeIntoTheMostPeaksOnlyFromThreeTimePointsOn) {
  using Summary = std::vector<std::pair<double, std::size_t>>;
  // Three time points are enough to merge: of the two at 5.0 the one with 3 peaks stays, and 6.0
  // is untouched.
  EXPECT_EQ(summary(QualityStage::retimedAndMerged({pointAt(5.0, 2), pointAt(5.0, 3), pointAt(6.0, 2)})),
            (Summary{{5.0, 3}, {6.0, 2}}));
  EXPECT_EQ(summary(QualityStage::retimedAndMerged({pointAt(5.0, 2), pointAt(5.0, 3)})), (Summary{{5.0, 2}, {5.0, 3}}))
      << "two are not merged";
  // The input is unsorted and the three points at 5.0 have 3, 2 and 4 peaks, so the largest count
  // comes last among them and must still win. The pair at 7.0 shows that equal times at the end of
  // the list are merged too.
  EXPECT_EQ(summary(QualityStage::retimedAndMerged({pointAt(6.0, 2), pointAt(5.0, 3), pointAt(5.0, 2), pointAt(5.0, 4),
                                                    pointAt(7.0, 2), pointAt(7.0, 2)})),
            (Summary{{5.0, 4}, {6.0, 2}, {7.0, 2}}));
  EXPECT_TRUE(QualityStage::retimedAndMerged({}).empty());

  // Of equal times and counts the first one stays; the sort keeps their order.
  const std::vector<CorrelationTimePoint> equal{pointAt(5.0, 3), pointAt(5.0, 3), pointAt(4.0, 2)};
  // The point at 4.0 is there to bring the number to three, below which nothing is merged. It
  // sorts to the front, so the survivor of the two at 5.0 is merged[1].
  const std::vector<CorrelationTimePoint> merged = QualityStage::retimedAndMerged(equal);
  ASSERT_EQ(merged.size(), 2u);
  // Time and count are the same for both points at 5.0; only the random ID of the first peak tells
  // which one was kept.
  EXPECT_EQ(nameOf(merged[1]), nameOf(equal[0]));
}

TEST_F(CorrelationQualityMerge, TimePointsAreRetimedToTheirMeanCentroidBeforeTheSort) {
  // The means are (4.0 + 6.5) / 2 = 5.25, 5.0 and 1.0, so the sort has to reverse the input. All
  // three points come in with the time 99; if they were merged before being re-timed, they would
  // collapse into one.
  const std::vector<CorrelationTimePoint> retimed =
      QualityStage::retimedAndMerged({pointWithPeaksAt({4.0, 6.5}), pointWithPeaksAt({5.0, 5.0}), pointAt(1.0, 2)});
  using Summary = std::vector<std::pair<double, std::size_t>>;
  EXPECT_EQ(summary(retimed), (Summary{{1.0, 2}, {5.0, 2}, {5.25, 2}}));
}

// Runs the stage against a real store. Each test makes its own operation, and its errors and
// progress are read after the work has finished.
class CorrelationQualityStageTest : public testing::CorrelationStageTest {
protected:
  std::shared_ptr<FraChroCorrelationOperation> operationFor(const ManagedObjectID& groupID,
                                                            const ManagedObjectID& runID, QualityAxis axis) {
    auto operation = std::make_shared<FraChroCorrelationOperation>(
        delegate_.services(), FragmentPrecursorCorrelationRequest{
                                  .fragmentGroupID = groupID, .chromatogramIDs = {runID}, .maxNumOfPrecursors = 30});
    // The operation made here is not queued, so the axis is handed to it from outside. The test
    // that queues a whole operation sets no axis.
    operation->setChromatogramAxisParameters(axis);
    return operation;
  }

  struct QualityRun {
    std::vector<CorrelationTimePoint> timePoints;
    // Starts as true, so that a run whose work was never carried out fails the tests that expect
    // false.
    bool contextLeftOnThread = true;
  };

  // Stage 3 on a thread of its own, as the frame's thread is.
  QualityRun runStage(FraChroCorrelationOperation& operation, const std::vector<CorrelationTimePointCandidate>& candidates,
                      const ManagedObjectID& groupID, const ManagedObjectID& runID) {
    QualityRun result;
    onDefaultQueue([&] {
      result.timePoints = QualityStage().checkCorrelationQuality(operation, candidates, groupID, runID);
      // Asked on the queue's thread directly after the stage returns. After onDefaultQueue the
      // same question would be about the test's own thread.
      result.contextLeftOnThread = testing::threadKeepsContext();
    });
    return result;
  }

  // Checks the domain along the way, so that callers compare codes and messages alone, in the
  // order in which the errors were added.
  static std::vector<std::pair<std::int64_t, std::string>> errorsOf(const Operation& operation) {
    std::vector<std::pair<std::int64_t, std::string>> errors;
    for (const Error& error : operation.errors()) {
      EXPECT_EQ(error.domain(), tessivaneErrorDomain);
      errors.emplace_back(error.code(), error.message());
    }
    return errors;
  }

  // The tiny run characterised (stage 1) and correlated (stage 2) for a group of the first
  // precursor's fragments and two decoys; the candidates selected from stage 2.
  struct CorrelatedRun {
    testing::ParallelFragmentationRun built;
    MarkerFragmentGroup* group = nullptr;
    std::shared_ptr<FraChroCorrelationOperation> operation;
    std::vector<CorrelationTimePointCandidate> candidates;
  };
  CorrelatedRun correlatedTinyRun(const testing::ParallelFragmentationRunSpec& spec) {
    CorrelatedRun made;
    Expected<testing::ParallelFragmentationRun> built =
        testing::buildParallelFragmentationRun(context(), library(), spec);
    // EXPECT and an early return instead of ASSERT, which does not compile in a function that
    // returns a value. On failure the candidates stay empty, and the callers stop at their own
    // ASSERT on that.
    EXPECT_TRUE(built.has_value()) << built.error().description();
    if (!built) return made;
    made.built = std::move(*built);
    made.group = *testing::makeParallelFragmentationMarkers(context(), spec, {0}, 2);
    // The stages receive object IDs and work on another thread, so the objects have to be saved
    // before they start.
    save();
    const ManagedObjectID groupID = made.group->objectID();
    const ManagedObjectID runID = made.built.run->objectID();
    made.operation =
        operationFor(groupID, runID, QualityAxis{0.0, made.built.run->duration().value_or(0), spec.cycleMinutes});
    // Set by hand like the axis, with one selection for each window that the builder made.
    made.operation->setNumberOfPrecursorSelections(static_cast<std::int64_t>(made.built.windows.size()));
    std::vector<FragmentWindowCorrelation> correlations;
    // One block holds both stages, so that the second starts after the first has returned, on the
    // same thread. Their progress steps stay in the recorder, which is why a later count must
    // subtract them.
    onDefaultQueue([&] {
      FragmentCharacterizationStage().characteriseFragments(*made.operation, groupID, runID);
      correlations = FragmentChromatogramCorrelationStage().correlateFragmentChromatograms(*made.operation, groupID, runID);
    });
    made.candidates = selectTimePointCandidates(correlations);
    return made;
  }

  // Stage 3's work bodies on this thread, every candidate with its window's records read and
  // decoded anew: what the stage must find with one slice.
  std::vector<CorrelationTimePoint> checkedOneByOne(const CorrelatedRun& made, const QualityAxis& axis) {
    Chromatogram& run = *made.built.run;
    // The run must have a chromatographic peak model and a fragment spectrum model, since both are
    // dereferenced here; the runs of the builder are used for that reason.
    const std::unique_ptr<CoincidencePeakModel> peakModel = CoincidencePeakModel::of(*run.chromatographicPeakModel());
    std::vector<CorrelationTimePoint> found;
    for (const CorrelationTimePointCandidate& candidate : made.candidates) {
      // The key joins the URIs of the run and of the candidate's window, so candidates of the same
      // window lead to the same stored records.
      const std::string key = FragmentCharacterizationStage::characteristicsKey(
          run.objectID().uriRepresentation(), candidate.precursorID.uriRepresentation());
      const StoredWindowRecords records = readStoredWindowRecords(*made.group, std::vector{key});
      const std::vector<FragmentCharacteristics> characteristics = decodedWindowRecords(records.at(key));
      // Two steps, as in the stage: first the peaks that the fragments' chromatograms have at the
      // candidate time, then those of them that the run's fragment spectra confirm.
      std::vector<ChromatographicFragmentPeak> peaks = verifiedFragmentPeaks(
          &context(), fragmentPeaksAtTime(&context(), candidate.timePoint, characteristics, *peakModel, axis), run,
          *run.fragmentSpectrumModel());
      // A candidate needs two confirmed peaks to remain, as a single fragment coincides with
      // nothing.
      if (peaks.size() >= 2) found.push_back(CorrelationTimePoint{candidate.timePoint, std::move(peaks)});
    }
    return QualityStage::retimedAndMerged(std::move(found));
  }

  // Keeps the fragment IDs in peak order, so that comparing two outlines covers the times, the
  // fragments found and their order.
  static std::vector<std::pair<double, std::vector<Uuid>>> outline(const std::vector<CorrelationTimePoint>& points) {
    std::vector<std::pair<double, std::vector<Uuid>>> found;
    for (const CorrelationTimePoint& point : points) {
      std::vector<Uuid> fragments;
      for (const ChromatographicFragmentPeak& peak : point.correlatedFragmentPeaks)
        fragments.push_back(peak.fragmentCharacteristics.fragmentID);
      found.emplace_back(point.timePoint, fragments);
    }
    return found;
  }
};

TEST_F(CorrelationQualityStageTest, TheCandidatesOfAnElutingPrecursorHoldWithItsFragmentsAtItsApex) {
  const testing::ParallelFragmentationRunSpec spec = testing::ParallelFragmentationRunSpec::tiny();
  CorrelatedRun made = correlatedTinyRun(spec);
  ASSERT_FALSE(made.candidates.empty());
  // The lookup below is by exact equality of doubles, so it relies on the markers carrying the m/z
  // values of the spec unchanged.
  const std::set<double> precursorFragmentMzs = [&] {
    std::set<double> mzs;
    for (const testing::SyntheticFragment& fragment : spec.precursors[0].fragments) mzs.insert(fragment.mz);
    return mzs;
  }();

  const QualityRun run = runStage(*made.operation, made.candidates, made.group->objectID(), made.built.run->objectID());
  // The stage must take its context off the thread before it returns, because queue threads are
  // used again for other work.
  EXPECT_FALSE(run.contextLeftOnThread);
  EXPECT_EQ(errorsOf(*made.operation), (std::vector<std::pair<std::int64_t, std::string>>{}));
  EXPECT_EQ(progress->state().messageText, QualityStage::checkingMessage(made.built.run->chromatogramName()));
  // The indicator's full length is the number of candidates, matching the one step made for each
  // of them.
  EXPECT_EQ(progress->state().maximumIndicatorValue, static_cast<double>(made.candidates.size()));

  ASSERT_FALSE(run.timePoints.empty());
  for (const CorrelationTimePoint& point : run.timePoints) {
    // The time is a mean of centroids, not the apex of the spec itself, so two cycles of distance
    // are allowed either way.
    EXPECT_NEAR(point.timePoint, spec.precursors[0].apexTime, 2 * spec.cycleMinutes);
    ASSERT_GE(point.correlatedFragmentPeaks.size(), 2u);
    double sum = 0;
    for (std::size_t i = 0; i < point.correlatedFragmentPeaks.size(); ++i) {
      const ChromatographicFragmentPeak& peak = point.correlatedFragmentPeaks[i];
      sum += peak.centroidedPeak.x;
      // The index is unsigned, so i - 1 is valid only from the second peak on.
      if (i > 0) {
        EXPECT_LE(point.correlatedFragmentPeaks[i - 1].centroidedPeak.x, peak.centroidedPeak.x);
      }
      // The group's real fragments belong to the first precursor, so its window is the one that
      // may be named here.
      EXPECT_EQ(peak.fragmentCharacteristics.precursorID, made.built.windows[0]->objectID());
      const double mz = made.group->markerFragmentWith(peak.fragmentCharacteristics.fragmentID)->mzValue();
      EXPECT_EQ(precursorFragmentMzs.count(mz), 1u) << "a decoy has no peak in the fragment spectra";
    }
    // The comparison allows a few units in the last place, so the stage need not add the centroids
    // in the same order as this loop.
    EXPECT_DOUBLE_EQ(point.timePoint, sum / static_cast<double>(point.correlatedFragmentPeaks.size()));
  }
}

TEST_F(CorrelationQualityStageTest, KeepingTheDecodedRecordsOfTheSliceChangesNothing) {
  const testing::ParallelFragmentationRunSpec spec = testing::ParallelFragmentationRunSpec::tiny();
  CorrelatedRun made = correlatedTinyRun(spec);
  ASSERT_FALSE(made.candidates.empty());
  // Each candidate twice, in two orders: the windows' records are asked for again and again.
  std::vector<CorrelationTimePointCandidate> candidates = made.candidates;
  // Candidates A, B become A, B, B, A: the second B asks for its records directly after the first,
  // the second A only after others have come between.
  candidates.insert(candidates.end(), made.candidates.rbegin(), made.candidates.rend());
  made.candidates = candidates;
  // One thread gives one slice as long as the whole list, just as 9 candidates on 1 thread give 9.
  // Only then is the result comparable with checkedOneByOne, which merges everything at once.
  delegate_.setMaximumNumberOfThreads(1);

  const QualityAxis axis = made.operation->chromatogramAxisParameters();
  const std::size_t before = incrementsOfProgress();  // those of stages 1 and 2
  const QualityRun run = runStage(*made.operation, made.candidates, made.group->objectID(), made.built.run->objectID());
  // Repeated candidates count like any other: each makes its own step, whether or not its records
  // were already decoded.
  EXPECT_EQ(incrementsOfProgress() - before, made.candidates.size());
  EXPECT_EQ(outline(run.timePoints), outline(checkedOneByOne(made, axis)));
  // Without this, two empty outlines would pass as equal.
  EXPECT_FALSE(run.timePoints.empty());
}

TEST_F(CorrelationQualityStageTest, TheCorrelationChecksTheCandidatesOfStageTwo) {
  const testing::ParallelFragmentationRunSpec spec = testing::ParallelFragmentationRunSpec::tiny();
  Expected<testing::ParallelFragmentationRun> built = testing::buildParallelFragmentationRun(context(), library(), spec);
  ASSERT_TRUE(built.has_value()) << built.error().description();
  MarkerFragmentGroup* group = *testing::makeParallelFragmentationMarkers(context(), spec, {0}, 2);
  save();
  auto operation = std::make_shared<FraChroCorrelationOperation>(
      delegate_.services(),
      FragmentPrecursorCorrelationRequest{
          .fragmentGroupID = group->objectID(), .chromatogramIDs = {built->run->objectID()}, .maxNumOfPrecursors = 30});
  // Here the operation goes through its stages by itself; the test supplies only the request.
  ASSERT_TRUE(delegate_.defaultOperationQueue().addOperation(operation).has_value());
  // runUntil goes on serving the main queue while it waits, so work that the operation sends there
  // can still be done.
  ASSERT_TRUE(MainQueue::shared().runUntil([&] { return operation->isFinished(); }, 120s));
  EXPECT_EQ(errorsOf(*operation), (std::vector<std::pair<std::int64_t, std::string>>{}));
  // Searches all message updates instead of the final text, which may belong to another step of
  // the correlation.
  std::vector<std::string> messages;
  for (const ProgressUpdate& update : progress->updates())
    if (update.kind == ProgressUpdate::Kind::messageText) messages.push_back(update.text);
  EXPECT_NE(std::ranges::find(messages, QualityStage::checkingMessage(built->run->chromatogramName())), messages.end());
}

TEST_F(CorrelationQualityStageTest, ARunOrGroupThatCannotBeFetchedIsError164) {
  MarkerFragmentGroup* group = *context().insertNewObject<MarkerFragmentGroup>("MarkerFragmentGroup");
  Chromatogram* chromatogram = newRun();
  PrecursorSelection* window = newSelection(chromatogram);
  save();
  const std::vector<CorrelationTimePointCandidate> candidates{{1.0, 2, window->objectID()}};
  // Each pair has one ID of the wrong kind: first the group's ID in place of the run, then the
  // run's ID in place of the group. Both objects exist, so it is their type that makes the fetch
  // fail.
  for (const auto& [groupID, runID] : {std::pair{group->objectID(), group->objectID()},
                                       std::pair{chromatogram->objectID(), chromatogram->objectID()}}) {
    auto operation = operationFor(groupID, runID, QualityAxis{0.0, 10.0, 0.5});
    const QualityRun run = runStage(*operation, candidates, groupID, runID);
    EXPECT_TRUE(run.timePoints.empty());
    // The context must be off the thread on the early exit as well.
    EXPECT_FALSE(run.contextLeftOnThread);
    EXPECT_EQ(errorsOf(*operation), (std::vector<std::pair<std::int64_t, std::string>>{
                                        {QualityStage::missingObjectsCode, std::string(QualityStage::missingObjectsText)}}));
  }
}

TEST_F(CorrelationQualityStageTest, EverySliceOfARunWithoutSpectrumModelIsError165) {
  MarkerFragmentGroup* group = *context().insertNewObject<MarkerFragmentGroup>("MarkerFragmentGroup");
  Chromatogram* chromatogram = newRun();
  chromatogram->setChromatogramName("without models");
  PrecursorSelection* window = newSelection(chromatogram);
  save();
  // States the precondition of the test: neither of the two models is there to fall back on.
  ASSERT_EQ(chromatogram->fragmentSpectrumModel(), nullptr);
  ASSERT_EQ(chromatogram->spectrumModel(), nullptr);
  const std::vector<CorrelationTimePointCandidate> candidates(9, CorrelationTimePointCandidate{1.0, 2, window->objectID()});
  // 9 / 2 = 4.5 rounds up to 5, which leaves 4 for the second slice.
  delegate_.setMaximumNumberOfThreads(2);  // slices of 5 and 4
  auto operation = operationFor(group->objectID(), chromatogram->objectID(), QualityAxis{0.0, 10.0, 0.5});
  const QualityRun run = runStage(*operation, candidates, group->objectID(), chromatogram->objectID());
  EXPECT_TRUE(run.timePoints.empty());
  const std::pair<std::int64_t, std::string> noModel{QualityStage::sliceFailureCode,
                                                     std::string(QualityStage::noSpectrumModelText)};
  // Two equal entries, one from each slice: a failing slice neither stops the other nor hides its
  // error.
  EXPECT_EQ(errorsOf(*operation), (std::vector{noModel, noModel}));
  EXPECT_EQ(progress->state().messageText, QualityStage::checkingMessage(std::string("without models")));
  EXPECT_EQ(incrementsOfProgress(), 0u) << "a failed slice checks none of its candidates";
}

TEST_F(CorrelationQualityStageTest, CandidatesWithoutRecordsOrWithUnreadableOnesGiveNothing) {
  const testing::ParallelFragmentationRunSpec spec = testing::ParallelFragmentationRunSpec::tiny();
  Expected<testing::ParallelFragmentationRun> built = testing::buildParallelFragmentationRun(context(), library(), spec);
  ASSERT_TRUE(built.has_value()) << built.error().description();
  MarkerFragmentGroup* group = *testing::makeParallelFragmentationMarkers(context(), spec, {0}, 0);
  // Only the second window gets a record under its key. The first has none, so the two candidates
  // cover a missing record and an unreadable one.
  const std::string key = FragmentCharacterizationStage::characteristicsKey(
      built->run->objectID().uriRepresentation(), built->windows[1]->objectID().uriRepresentation());
  for (const std::shared_ptr<MarkerFragment>& fragment : group->fragmentList()) {
    // An empty JSON object parses, but has none of the members that a record needs.
    ASSERT_TRUE(fragment->addChromatogramsData({{key, Data{'{', '}'}}}).has_value());
  }
  save();
  // Both times are the apex, where a peak would be expected, so an empty result comes from the
  // records and not from the time.
  const std::vector<CorrelationTimePointCandidate> candidates{{spec.precursors[0].apexTime, 3, built->windows[0]->objectID()},
                                                              {spec.precursors[0].apexTime, 3, built->windows[1]->objectID()}};
  auto operation = operationFor(group->objectID(), built->run->objectID(),
                                QualityAxis{0.0, built->run->duration().value_or(0), spec.cycleMinutes});
  ::testing::internal::CaptureStdout();
  const QualityRun run = runStage(*operation, candidates, group->objectID(), built->run->objectID());
  // Nothing may be printed about the unreadable record. This call also ends the capture, so it has
  // to come before any output that should be seen.
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  EXPECT_TRUE(run.timePoints.empty());
  EXPECT_TRUE(operation->errors().empty());
  // Both candidates count as checked although neither gave a time point, so the indicator still
  // reaches its end.
  EXPECT_EQ(incrementsOfProgress(), 2u);
}

}  // namespace
}  // namespace tessivane
