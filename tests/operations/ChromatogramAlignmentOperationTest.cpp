// The retention-time alignment of a group over saved synthetic runs whose ions elute at known,
// warped times: the anchors found at base peaks and at peptides, the reference and the workers,
// the failures, cancelling, and the parts of the fingerprint and of the search on their own.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "foundations/ErrorDomains.h"
#include "numerics/chemistry/PeptideModel.h"
#include "platform/ops/MainQueue.h"
#include "platform/ops/OperationQueue.h"
#include "platform/progress/RecordingProgressManager.h"
#include "stored/Chromatogram.h"
#include "stored/ChromatogramAlignment.h"
#include "stored/ChromatogramGroup.h"
#include "stored/DatabaseSearchResult.h"
#include "stored/PeptideID.h"
#include "stored/groups/ChromatogramTimeTransformator.h"
#include "support/stored/SyntheticRunStoreTest.h"
#include "operations/AlignmentFingerprint.h"
#include "operations/AlignmentTraceMatching.h"
#include "operations/ChromatogramAlignmentOperation.h"

namespace tessivane {
namespace {

using namespace std::chrono_literals;
using Warp = std::function<double(double)>;

// In minutes, like the other times here: 401 spectra at this step run from 0 to 20. Doubling it
// gives the 0.1 min between trace points that the anchor tolerances below are built on.
constexpr double runStep = 0.05;
constexpr double samplingStep = 2 * runStep;  // the traces take every second spectrum

// Each warp takes a time of the reference run and gives the time at which the same ion elutes in
// the other run. All of them keep the ions inside the 20 minutes: the last one, at 18.5, moves to
// 18.9 when delayed and to 19.17 when stretched.
double unwarped(double t) { return t; }
double delayed(double t) { return t + 0.4; }
double stretched(double t) { return 0.3 + 1.02 * t; }

// 401 spectra from 0 to 20 min; 18 ions, one a minute from 1.5 min on, each at its own m/z, eluting
// at warp(time) of the reference.
testing::SyntheticRunSpec baseRunSpec(const Warp& warp, double heightFactor = 1.0) {
  testing::SyntheticRunSpec spec;
  spec.startTimes = testing::evenStartTimes(401, 0.0, runStep);
  spec.grid = {400.0, 0.005, 200};
  spec.mzSigma = 0.004;
  // The ions lie at m/z 400.05 to 400.90 and their apexes are four sigmas apart, so the base peak
  // passes from one ion to the next as time goes on. The heights grow from 1000 to 1629, and
  // heightFactor scales them all to make one run the most intense.
  for (int i = 0; i < 18; ++i)
    spec.ions.push_back({.mz = 400.05 + 0.05 * i,
                         .apexTime = warp(1.5 + i),
                         .timeSigma = 0.25,
                         .height = heightFactor * (1000.0 + 37.0 * i)});
  return spec;
}

// Six doubly charged peptides, one every 3 min from 2 min on.
struct SyntheticPeptide {
  double mass;
  double apexTime;
};
std::vector<SyntheticPeptide> syntheticPeptides() {
  std::vector<SyntheticPeptide> peptides;
  // The mass is worked back from the wanted m/z of the doubly charged ion, 400.1 to 400.65, so
  // mass / 2 + protonMass gives that m/z again. The apexes lie at 2, 5, 8, 11, 14 and 17 min.
  for (int i = 0; i < 6; ++i)
    peptides.push_back({2.0 * (400.1 + 0.11 * i - PeptideModel::protonMass), 2.0 + 3.0 * i});
  return peptides;
}

// Only the apex times go through the warp. Masses, charge and heights are the same in every run
// built here, so a peptide known from one run can be looked for in another by its mass.
testing::SyntheticRunSpec peptideRunSpec(const Warp& warp) {
  testing::SyntheticRunSpec spec;
  spec.startTimes = testing::evenStartTimes(401, 0.0, runStep);
  spec.grid = {400.0, 0.005, 600};
  spec.mzSigma = 0.004;
  for (const SyntheticPeptide& peptide : syntheticPeptides())
    spec.ions.push_back(testing::peptideIon(peptide.mass, 2, warp(peptide.apexTime), 0.25, 1000.0));
  return spec;
}

// Cancels its operation once the workers' message is shown.
class CancelAtAligningProgressManager final : public ProgressManager {
public:
  // Must be set before the operation is run, because presented() calls cancel() through it without
  // a check.
  std::shared_ptr<Operation> operation;
  std::atomic<bool> cancelled = false;

protected:
  void present(const ProgressUpdate& update, const ProgressState&) override {
    // Only notes that the message has come; the cancelling itself is left to presented().
    if (update.kind == ProgressUpdate::Kind::messageText && update.text == "Aligning Chromatograms") aligning_ = true;
  }
  void presented(const ProgressUpdate*) override {
    // The exchange lets a single call through, so cancel() is called once however many updates
    // follow. Both flags are atomic, so the two callbacks may come from different threads.
    if (aligning_ && !cancelled.exchange(true)) operation->cancel();
  }

private:
  std::atomic<bool> aligning_ = false;
};

class ChromatogramAlignmentOperationTest : public testing::SyntheticRunStoreTest {
protected:
  // Queues the operation and keeps the main queue running until it has finished, for at most 300
  // seconds. A failed assertion here leaves only this helper and not the calling test, which goes
  // on to its own checks.
  void run(const std::shared_ptr<ChromatogramAlignmentOperation>& operation) {
    ASSERT_TRUE(delegate_.defaultOperationQueue().addOperation(operation).has_value());
    ASSERT_TRUE(MainQueue::shared().runUntil([&] { return operation->isFinished(); }, 300s));
  }

  // The group is saved before it is returned, since the operation is given just its object ID. A
  // test that changes the group afterwards has to save again before it runs the operation.
  ChromatogramGroup* newGroup(const std::vector<Chromatogram*>& runs) {
    auto* group = *context().insertNewObject<ChromatogramGroup>("ChromatogramGroup");
    group->addChromatograms(runs);
    save();
    return group;
  }

  // Sets the operation up without starting it; run() does that. The progress manager is held by
  // the caller and has to outlive the run, or it may be null for a run without progress.
  std::shared_ptr<ChromatogramAlignmentOperation> alignmentOf(ChromatogramGroup* group, ProgressManager* progress) {
    auto operation = std::make_shared<ChromatogramAlignmentOperation>(delegate_.services());
    operation->setChromatogramGroupID(group->objectID());
    operation->setProgressManager(progress);
    return operation;
  }

  // The group's alignments by aligned chromatogram, as the main context sees them.
  static std::map<Chromatogram*, ChromatogramAlignment*> alignmentsByRun(ChromatogramGroup* group) {
    // Two alignments of the same run would share one entry, so a size equal to the number of runs
    // shows that each run has its own. Looking up a run without an alignment through operator[]
    // gives null, which expectAnchorsOnWarp reports.
    std::map<Chromatogram*, ChromatogramAlignment*> alignments;
    for (ChromatogramAlignment* alignment : group->chromatogramAlignments())
      alignments[alignment->alignedChromatogram()] = alignment;
    return alignments;
  }

  // Every anchor lies on the warp within the sampling step, in ascending reference time.
  static void expectAnchorsOnWarp(ChromatogramAlignment* alignment, const Warp& warp, std::size_t atLeast,
                                  const char* what) {
    ASSERT_NE(alignment, nullptr) << what;
    const std::vector<AlignmentAnchor> anchors = alignment->alignmentPoints();
    EXPECT_GE(anchors.size(), atLeast) << what;
    for (std::size_t i = 0; i < anchors.size(); ++i) {
      // An anchor can be off by one trace step, 0.1 min, since apexes are looked for on the
      // sampled traces. The extra 1e-9 keeps a deviation of exactly one step from failing through
      // rounding.
      EXPECT_NEAR(anchors[i].alignedTime, warp(anchors[i].referenceTime), samplingStep + 1e-9)
          << what << ": anchor " << i << " at " << anchors[i].referenceTime;
      // Alignment moves times only, so both sides of an anchor carry exactly the same m/z.
      EXPECT_EQ(anchors[i].alignedMZ, anchors[i].referenceMZ) << what;
      if (i > 0) {
        // Equal neighbours are allowed, as two anchors may share a reference time; only a step
        // backwards fails.
        EXPECT_LE(anchors[i - 1].referenceTime, anchors[i].referenceTime) << what;
      }
    }
    EXPECT_TRUE(alignment->axisTransformation().has_value()) << what;
  }

  // Derives the m/z from mass and charge, so the three values agree with each other: the first
  // synthetic peptide comes back to 400.1 at charge 2. The charge must not be 0.
  PeptideID* newPeptide(DatabaseSearchResult* result, double mass, std::int32_t charge, double time) {
    auto* peptide = *context().insertNewObject<PeptideID>("PeptideID");
    peptide->setCalculatedMass(mass);
    peptide->setCharge(charge);
    peptide->setMzValue(mass / charge + PeptideModel::protonMass);
    peptide->setElutionTime(time);
    peptide->setDatabaseSearchResult(result);
    return peptide;
  }

  DatabaseSearchResult* newSearchResult(Chromatogram* run) {
    auto* result = *context().insertNewObject<DatabaseSearchResult>("DatabaseSearchResult");
    run->setDatabaseSearchResult(result);
    return result;
  }
};

TEST_F(ChromatogramAlignmentOperationTest, RecoversKnownDriftsAtBasePeaks) {
  // The factor 1.3 makes this run the most intense, which decides the choice of the reference
  // because no run has identifications.
  Chromatogram* reference = savedRun(baseRunSpec(unwarped, 1.3)).run;
  Chromatogram* late = savedRun(baseRunSpec(delayed)).run;
  Chromatogram* stretchedRun = savedRun(baseRunSpec(stretched)).run;
  ASSERT_TRUE(reference && late && stretchedRun);
  ChromatogramGroup* group = newGroup({reference, late, stretchedRun});

  RecordingProgressManager progress;
  const std::shared_ptr<ChromatogramAlignmentOperation> operation = alignmentOf(group, &progress);
  run(operation);
  EXPECT_TRUE(operation->errors().empty()) << operation->errors().front().description();
  EXPECT_TRUE(operation->alignmentSuccess());
  EXPECT_FALSE(operation->useOfPeptideIDs());
  EXPECT_EQ(operation->referenceChromatogramID(), reference->objectID()) << "the most intense run";
  EXPECT_EQ(operation->numberOfWorkers(), 2u) << "the reference was given its alignment when it was chosen";
  const std::size_t dataSets = operation->referenceDataSets().size();
  EXPECT_GT(dataSets, 40u);
  EXPECT_LE(dataSets, 81u);

  std::map<Chromatogram*, ChromatogramAlignment*> alignments = alignmentsByRun(group);
  ASSERT_EQ(alignments.size(), 3u);
  EXPECT_EQ(group->referenceChromatogram(), reference);
  expectAnchorsOnWarp(alignments[late], delayed, 30, "delayed run");
  expectAnchorsOnWarp(alignments[stretchedRun], stretched, 30, "stretched run");

  const std::vector<ProgressUpdate> updates = progress.updates();
  ASSERT_FALSE(updates.empty());
  EXPECT_EQ(updates.back().kind, ProgressUpdate::Kind::close);
  const auto maximum = std::ranges::find_if(updates, [&](const ProgressUpdate& update) {
    // The reference has its alignment already, so the steps count the two remaining runs, each
    // going through every data set.
    return update.kind == ProgressUpdate::Kind::maximumIndicatorValue && update.number == 2.0 * dataSets;
  });
  EXPECT_NE(maximum, updates.end()) << "one step per data set and chromatogram";
  EXPECT_EQ(progress.state().indicatorValue, 2.0 * dataSets);

  // Overlays convert through the alignments the operation stored.
  ChromatogramTimeTransformator transformator(group, late, stretchedRun);
  ASSERT_TRUE(transformator.enableTransformator());
  // These are reference times. At 3.0 the delayed run is at 3.4 and the stretched run at 3.36, so
  // converting 3.4 has to give about 3.36.
  for (double normTime : {3.0, 8.0, 13.0, 17.0}) {
    const double baseTime = delayed(normTime);
    const double eigenTime = transformator.convertBaseTimeToEigenTime(baseTime);
    // The conversion goes through two alignments, each of which may be off by one sampling step,
    // hence twice the tolerance used for a single one.
    EXPECT_NEAR(eigenTime, stretched(normTime), 2 * samplingStep) << normTime;
    // The way back is held to 1e-6 because the two conversions must undo each other, however far
    // the anchors lie from the true warp.
    EXPECT_NEAR(transformator.convertEigenTimeToBaseTime(eigenTime), baseTime, 1e-6) << normTime;
  }
}

TEST_F(ChromatogramAlignmentOperationTest, AFreshGroupAlignsEveryRunAtPeptidesTheReferenceToItself) {
  delegate_.setMaximumNumberOfThreads(8);
  // The later reference stands in the middle, so being first or last in the group cannot be what
  // gets it chosen.
  Chromatogram* runs[3] = {savedRun(peptideRunSpec(delayed)).run, savedRun(peptideRunSpec(unwarped)).run,
                           savedRun(peptideRunSpec(stretched)).run};
  ASSERT_TRUE(runs[0] && runs[1] && runs[2]);
  Chromatogram* reference = runs[1];
  DatabaseSearchResult* result = newSearchResult(reference);
  for (const SyntheticPeptide& peptide : syntheticPeptides()) newPeptide(result, peptide.mass, 2, peptide.apexTime);
  // This run has a search result without peptides and the third run has none at all. The operation
  // still works with peptides, since the identifications of the reference are enough.
  newSearchResult(runs[0]);  // fewer identifications than the reference
  ChromatogramGroup* group = newGroup({runs[0], runs[1], runs[2]});

  const std::shared_ptr<ChromatogramAlignmentOperation> operation = alignmentOf(group, nullptr);
  run(operation);
  EXPECT_TRUE(operation->errors().empty()) << operation->errors().front().description();
  EXPECT_TRUE(operation->alignmentSuccess());
  EXPECT_TRUE(operation->useOfPeptideIDs());
  EXPECT_EQ(operation->referenceChromatogramID(), reference->objectID()) << "the run with most identifications";
  // The reference is counted here, unlike in the base peak test: it has no alignment when the
  // workers are set up, so a worker aligns it to itself.
  EXPECT_EQ(operation->numberOfWorkers(), 3u) << "three runs on eight threads";
  EXPECT_EQ(operation->referenceDataSets().size(), 6u);

  std::map<Chromatogram*, ChromatogramAlignment*> alignments = alignmentsByRun(group);
  ASSERT_EQ(alignments.size(), 3u);
  const std::vector<AlignmentAnchor> own = alignments[reference]->alignmentPoints();
  ASSERT_EQ(own.size(), 6u);
  for (std::size_t i = 0; i < own.size(); ++i) {
    // Compared exactly, because the reference takes over its peptides' elution times and does not
    // search its traces for them.
    EXPECT_EQ(own[i].alignedTime, own[i].referenceTime);
    EXPECT_EQ(own[i].referenceTime, syntheticPeptides()[i].apexTime);
    EXPECT_NEAR(own[i].referenceMZ, syntheticPeptides()[i].mass / 2 + PeptideModel::protonMass, 1e-9);
  }
  EXPECT_EQ(group->referenceChromatogram(), reference);
  // Six data sets and at least six anchors mean that every peptide has to be found again in runs
  // that hold no identification of it.
  expectAnchorsOnWarp(alignments[runs[0]], delayed, 6, "delayed run");
  expectAnchorsOnWarp(alignments[runs[2]], stretched, 6, "stretched run");
}

TEST_F(ChromatogramAlignmentOperationTest, AGroupWhoseRunsAreAllAlignedIsReportedAndLeftAlone) {
  // Three spectra without ions are enough, as the operation should stop before it reads any
  // intensities.
  testing::SyntheticRunSpec spec;
  spec.startTimes = testing::evenStartTimes(3, 0.0, 1.0);
  Chromatogram* first = savedRun(spec).run;
  Chromatogram* second = savedRun(spec).run;
  ChromatogramGroup* group = newGroup({first, second});
  // Gives the first run its alignment as the reference; the second run's is put together by hand
  // below. With both saved, no run is left to align.
  ASSERT_TRUE(group->createReferenceAlignmentWithChromatogram(first).has_value());
  auto* alignment = *context().insertNewObject<ChromatogramAlignment>("ChromatogramAlignment");
  alignment->setChromatogramGroup(group);
  alignment->setAlignedChromatogram(second);
  alignment->setReferenceChromatogram(first);
  alignment->setAxisTransformation(ChromatogramAxisTransformation::identity(0));
  save();

  RecordingProgressManager progress;
  const std::shared_ptr<ChromatogramAlignmentOperation> operation = alignmentOf(group, &progress);
  run(operation);
  EXPECT_TRUE(operation->errors().empty());
  // Success stays false although there is no error, because nothing was aligned; the report is
  // what tells the user why.
  EXPECT_FALSE(operation->alignmentSuccess());
  EXPECT_TRUE(progress.updates().empty()) << "no window";
  const std::vector<Report> reports = delegate_.recordingSink().reports();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].messageText, "All chromatograms are already aligned.");
  EXPECT_EQ(reports[0].style, ReportStyle::informational);
  EXPECT_EQ(group->chromatogramAlignments().size(), 2u);
}

// Two 5-minute runs over a constant background whose intensity climbs to their end, as the first
// minutes of a longer gradient do: a model of the climb reaches its quarter point only after the
// run, so the start of elution stays at the first spectrum, and the runs align at their base peaks.
TEST_F(ChromatogramAlignmentOperationTest, ShortRunsWhoseIntensityClimbsToTheirEndAlign) {
  auto climbing = [](const Warp& warp) {
    testing::SyntheticRunSpec spec;
    // 376 spectra 0.8 s apart cover 375 * 0.8 / 60 = 5 min.
    spec.startTimes = testing::evenStartTimes(376, 0.0, 0.8 / 60.0);
    spec.grid = {400.0, 0.005, 200};
    spec.mzSigma = 0.004;
    // With a sigma of 1000 min this ion hardly changes within the run and serves as the constant
    // background of 1e4.
    spec.ions.push_back({.mz = 400.02, .apexTime = 2.5, .timeSigma = 1000.0, .height = 1e4});
    for (int i = 0; i < 100; ++i) {
      const double apex = 0.05 * i;
      // The heights follow a logistic curve with its middle at 8 min, from about 6 at the start to
      // about 1e4 at 4.95 min. It reaches a quarter of 1e6 at 8 - ln(3) / 1.5, about 7.3 min, well
      // after the run ends. The height depends on the unwarped apex, so an ion is equally high in
      // both runs.
      spec.ions.push_back({.mz = 400.05 + 0.009 * i,
                           .apexTime = warp(apex),
                           .timeSigma = 0.2,
                           .height = 1e6 / (1.0 + std::exp(-1.5 * (apex - 8.0)))});
    }
    return spec;
  };
  Chromatogram* reference = savedRun(climbing(unwarped)).run;
  Chromatogram* late = savedRun(climbing([](double t) { return t + 0.1; })).run;
  ASSERT_TRUE(reference && late);
  ChromatogramGroup* group = newGroup({reference, late});
  const std::shared_ptr<ChromatogramAlignmentOperation> operation = alignmentOf(group, nullptr);
  run(operation);
  EXPECT_TRUE(operation->errors().empty()) << operation->errors().front().description();
  EXPECT_TRUE(operation->alignmentSuccess());
  EXPECT_EQ(alignmentsByRun(group).size(), 2u);
}

TEST_F(ChromatogramAlignmentOperationTest, AReferenceOfOneSpectrumEndsTheRunWithItsError) {
  testing::SyntheticRunSpec single;
  single.startTimes = {1.0};
  testing::SyntheticRunSpec three;
  three.startTimes = testing::evenStartTimes(3, 0.0, 1.0);
  Chromatogram* reference = savedRun(single).run;
  Chromatogram* other = savedRun(three).run;
  ChromatogramGroup* group = newGroup({reference, other});
  // Fixes the one-spectrum run as the reference beforehand, so the operation does not choose for
  // itself and has to meet the run that is too short.
  ASSERT_TRUE(group->createReferenceAlignmentWithChromatogram(reference).has_value());
  save();

  RecordingProgressManager progress;
  const std::shared_ptr<ChromatogramAlignmentOperation> operation = alignmentOf(group, &progress);
  run(operation);
  const std::vector<Error> errors = operation->errors();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_TRUE(errors[0].is(tessivaneErrorDomain, 55));
  EXPECT_EQ(errors[0].message(), "The chromatogram contains to few spectra");
  EXPECT_FALSE(operation->alignmentSuccess());
  EXPECT_FALSE(progress.state().visible);
  // Only the alignment created above is left; the other run got none.
  EXPECT_EQ(group->chromatogramAlignments().size(), 1u);
}

TEST_F(ChromatogramAlignmentOperationTest, ACancelledRunSavesNothingAndDoesNotSucceed) {
  Chromatogram* reference = savedRun(baseRunSpec(unwarped, 1.3)).run;
  Chromatogram* late = savedRun(baseRunSpec(delayed)).run;
  ChromatogramGroup* group = newGroup({reference, late});

  RecordingProgressManager untouched;
  const std::shared_ptr<ChromatogramAlignmentOperation> beforeStart = alignmentOf(group, &untouched);
  // Cancelled before it is queued, the operation must still reach its finished state, or run()
  // would wait until its time limit.
  beforeStart->cancel();
  run(beforeStart);
  // Either no window was opened at all, or the last thing that happened to it was its closing.
  EXPECT_TRUE(untouched.updates().empty() || untouched.updates().back().kind == ProgressUpdate::Kind::close);
  EXPECT_TRUE(beforeStart->errors().empty());

  CancelAtAligningProgressManager progress;
  const std::shared_ptr<ChromatogramAlignmentOperation> operation = alignmentOf(group, &progress);
  progress.operation = operation;
  run(operation);
  // Shows that the run got as far as the workers' message, so the checks below are about
  // cancelling in the middle of the work.
  EXPECT_TRUE(progress.cancelled);
  EXPECT_FALSE(operation->alignmentSuccess());
  EXPECT_FALSE(progress.state().visible);
  // This includes the alignment that the reference is given when it is chosen, which must not be
  // stored on its own either.
  EXPECT_TRUE(group->chromatogramAlignments().empty()) << "nothing reached the main context";
  EXPECT_TRUE(delegate_.recordingSink().reports().empty());
}

// ---- the parts on their own ---------------------------------------------------------------------

TEST(AlignmentDrift, IsTheLowerMiddleOfTheLastFiveShifts) {
  AlignmentDrift drift;
  EXPECT_EQ(drift.shift(), 0.0);
  const double shifts[] = {3, 1, 5, 4, 2, 9, 8};
  // With four shifts, 1 3 4 5, the lower middle is 3. The sixth shift pushes out the oldest,
  // leaving 1 2 4 5 9 and so 4; the seventh leaves 2 4 5 8 9 and so 5.
  const double expected[] = {3, 1, 3, 3, 3, 4, 5};  // after two: the smaller; later the median of five
  for (std::size_t i = 0; i < std::size(shifts); ++i) {
    drift.addShift(shifts[i]);
    EXPECT_EQ(drift.shift(), expected[i]) << "after " << i + 1;
  }
}

TEST(AlignmentLag, IsTheShiftAtTheBestCorrelation) {
  XYValues reference;
  XYValues later;
  for (int i = 0; i <= 200; ++i) {
    const double t = 0.1 * i;
    reference.xValues.push_back(t);
    reference.yValues.push_back(1000.0 * std::exp(-0.5 * std::pow((t - 10.0) / 0.5, 2)));
    later.xValues.push_back(t);
    later.yValues.push_back(1000.0 * std::exp(-0.5 * std::pow((t - 10.7) / 0.5, 2)));
  }
  const std::optional<double> lag = alignmentLagOfTraces(reference, later);
  ASSERT_TRUE(lag.has_value());
  // The sign follows from reference time - lag: the peak at 10.0 is found at 10.0 + 0.7 = 10.7 in
  // the later trace, so a later run has a negative lag.
  EXPECT_NEAR(*lag, -0.7, 0.1 + 1e-9) << "matched at reference time - lag, within one grid step";
  XYValues silent = later;
  // A flat trace has no variance, so no shift can make it correlate with the peak. The result is
  // then empty and not a lag of 0, which would mean a match without drift.
  std::ranges::fill(silent.yValues, 0.5);
  EXPECT_FALSE(alignmentLagOfTraces(reference, silent).has_value()) << "correlates nowhere";
  EXPECT_FALSE(alignmentLagOfTraces(reference, XYValues{}).has_value());
}

class AlignmentFingerprintTest : public testing::SyntheticRunStoreTest {
protected:
  // Takes the m/z separately from mass and charge, so that a test can store values that do not fit
  // together.
  PeptideID* newPeptide(DatabaseSearchResult* result, double mass, std::int32_t charge, double mz, double time) {
    auto* peptide = *context().insertNewObject<PeptideID>("PeptideID");
    peptide->setCalculatedMass(mass);
    peptide->setCharge(charge);
    peptide->setMzValue(mz);
    peptide->setElutionTime(time);
    peptide->setDatabaseSearchResult(result);
    return peptide;
  }
  Chromatogram* smallRun() {
    testing::SyntheticRunSpec spec;
    spec.startTimes = testing::evenStartTimes(5, 0.0, 1.0);
    return savedRun(spec).run;
  }
};

TEST_F(AlignmentFingerprintTest, PeptideMassAndChargeComeFromWhatIsKnown) {
  DatabaseSearchResult* result = *context().insertNewObject<DatabaseSearchResult>("DatabaseSearchResult");
  const double proton = PeptideModel::protonMass;
  struct Case {
    const char* what;
    double calculatedMass;
    std::int32_t charge;
    double mz;
    double mass;
    std::int64_t expectedCharge;
  };
  // In the last two cases the charge follows from the mass divided by the m/z less a proton: 998 /
  // 498.99 is about 2 and 1497 / 498.99 about 3. A stored charge of 1 is thus replaced when mass
  // and m/z speak for another. A mass of 0 counts as unknown and is worked out from charge and
  // m/z.
  const Case cases[] = {
      {"calculated mass and charge", 1000.0, 2, 501.0, 1000.0, 2},
      {"mass 0 at charge 3", 0.0, 3, 500.0, 3 * (500.0 - proton), 3},
      {"charge 0 from mass and m/z", 998.0, 0, 500.0, 998.0, 2},
      {"charge 1 from mass and m/z", 1497.0, 1, 500.0, 1497.0, 3},
  };
  for (const Case& c : cases) {
    PeptideID* peptide = newPeptide(result, c.calculatedMass, c.charge, c.mz, 1.0);
    const auto [mass, charge] = alignmentPeptideMassAndCharge(*peptide);
    EXPECT_DOUBLE_EQ(mass, c.mass) << c.what;
    EXPECT_EQ(charge, c.expectedCharge) << c.what;
  }
}

TEST_F(AlignmentFingerprintTest, ReferencePeptidesTakeFourAWindowBetweenTheFirstAndTheLast) {
  struct Case {
    const char* what;
    std::size_t peptides;
    double step;
    std::size_t expected;
  };
  // 100 peptides 0.1 apart span 9.9, which makes ten windows of four plus the first and the last,
  // 42 in all. 400 peptides span 39.9, where windows of 1.0 would give far more; the limit of 82
  // equals twenty windows of four plus the two ends.
  const Case cases[] = {
      {"one peptide is the whole fingerprint", 1, 0.1, 1},
      {"a span below 20 has windows of 1.0 that end at the last time", 100, 0.1, 1 + 10 * 4 + 1},
      {"at most 82", 400, 0.1, 82},
  };
  for (const Case& c : cases) {
    Chromatogram* run = smallRun();
    ASSERT_NE(run, nullptr);
    DatabaseSearchResult* result = *context().insertNewObject<DatabaseSearchResult>("DatabaseSearchResult");
    run->setDatabaseSearchResult(result);
    std::vector<PeptideID*> peptides;
    // The times go up to 39.95 although the run ends at 4 min, so the choice rests on the
    // peptides' own times and not on the spectra. Creating them in ascending time makes front and
    // back the first and last to elute.
    for (std::size_t i = 0; i < c.peptides; ++i)
      peptides.push_back(newPeptide(result, 1000.0, 2, 501.0, 0.05 + c.step * static_cast<double>(i)));
    const std::vector<PeptideID*> chosen = extractReferencePeptideIDs(*run);
    ASSERT_EQ(chosen.size(), c.expected) << c.what;
    EXPECT_EQ(chosen.front(), peptides.front()) << c.what;
    EXPECT_EQ(chosen.back(), peptides.back()) << c.what;
  }
}

TEST_F(AlignmentFingerprintTest, DeletedPeptidesAreSkippedAndTheReferencePairsTimesWithThemselves) {
  Chromatogram* run = smallRun();
  ASSERT_NE(run, nullptr);
  DatabaseSearchResult* result = *context().insertNewObject<DatabaseSearchResult>("DatabaseSearchResult");
  PeptideID* kept = newPeptide(result, 1000.0, 2, 501.0, 3.0);
  PeptideID* deleted = newPeptide(result, 1200.0, 2, 601.0, 1.0);
  save();
  const XYValues trace{{0.0, 1.0, 2.0}, {5.0, 9.0, 5.0}};
  // Both data sets refer to their peptide by object ID, so the second one still exists after its
  // peptide has been deleted and has to be passed over during the alignment.
  std::vector<AlignmentReferenceDataSet> dataSets{{kept->objectID(), std::nullopt, trace, 3.0},
                                                  {deleted->objectID(), std::nullopt, trace, 1.0}};
  ASSERT_TRUE(context().deleteObject(deleted).has_value());
  save();

  double progress = 0;
  // Passing the same run twice makes it the reference that is aligned to itself.
  const std::optional<std::vector<AlignmentAnchor>> anchors =
      alignChromatogramToReference(*run, *run, dataSets, [&](double steps) { progress += steps; });
  ASSERT_TRUE(anchors.has_value());
  ASSERT_EQ(anchors->size(), 1u);
  // The time is the 3.0 of the data set and not 1.0, where the trace has its maximum, so the trace
  // is not searched. The m/z is the stored 501.0, not the 501.007 that mass and charge would give.
  EXPECT_EQ(anchors->front(), (AlignmentAnchor{501.0, 3.0, 501.0, 3.0}));
  // The deleted peptide counts as a step too, so the indicator can still reach its maximum.
  EXPECT_EQ(progress, 2.0) << "the reference advances by every data set at once";
  // Without data sets there is no result at all, as opposed to an empty list of anchors, and the
  // progress callback may be left empty.
  EXPECT_FALSE(alignChromatogramToReference(*run, *run, {}, {}).has_value());
}

}  // namespace
}  // namespace tessivane
