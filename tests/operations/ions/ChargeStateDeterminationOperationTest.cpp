// The charge states of an ion group's ions over a saved synthetic run of peptide isotope clusters:
// the charges found and stored with the ion set, ions without data or without a charge, the summed
// time range at the run's ends, the peak choice, cancelling and the deadline of the slices.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <vector>

#include "numerics/chemistry/PeptideModel.h"
#include "platform/ops/BlockOperation.h"
#include "platform/ops/MainQueue.h"
#include "platform/ops/OperationQueue.h"
#include "platform/progress/RecordingProgressManager.h"
#include "stored/Chromatogram.h"
#include "stored/IonGroup.h"
#include "stored/Spectrum.h"
#include "stored/SpectrumSingle.h"
#include "support/stored/SyntheticRunStoreTest.h"
#include "operations/WorkSlicing.h"
#include "operations/ions/ChargeStateDeterminationOperation.h"

namespace tessivane {
namespace {

using namespace std::chrono_literals;

// Saves a synthetic run of four peptide clusters and an ion group whose ions by default start at a
// charge the determination does not give, then queues the operation and serves the main queue
// until it finishes. The charges are read back from the same IonGroup object, so a value other
// than the start value shows that a result was stored. The time range and the peak choice are
// static functions of the operation and are called directly, without a queue. The deadline case
// brings its own slice queue, which it blocks.
struct PeptideAt {
  double mz;  // of the first isotope
  int charge;
  double apexTime;
};

const std::vector<PeptideAt>& chargedPeptides() {
  // Charges 2 and 3 alternate, so a determination that gave one constant charge would fail for two
  // of the four peptides.
  static const std::vector<PeptideAt> peptides = {{401.2, 2, 1.0}, {403.7, 3, 2.0}, {406.4, 2, 3.0}, {409.1, 3, 4.0}};
  return peptides;
}

// 121 spectra from 0 to 6 min on a grid from 395 to 415.
testing::SyntheticRunSpec peptideRunSpec() {
  testing::SyntheticRunSpec spec;
  spec.startTimes = testing::evenStartTimes(121, 0.0, 0.05);
  // 4000 steps of 0.005 cover 20 m/z, which leaves more than 5 m/z outside the first isotopes at
  // 401.2 and 409.1 and puts an ion at 600 far from the data.
  spec.grid = {395.0, 0.005, 4000};
  spec.mzSigma = 0.006;
  // peptideIon gets a neutral mass, so the proton masses are taken off first: 401.2 at charge 2
  // gives 2 * (401.2 - 1.00728), about 800.385.
  for (const PeptideAt& peptide : chargedPeptides())
    spec.ions.push_back(testing::peptideIon(peptide.charge * (peptide.mz - PeptideModel::protonMass), peptide.charge,
                                            peptide.apexTime, 0.15, 5000.0));
  return spec;
}

bool windowClosed(const RecordingProgressManager& progress) {
  for (const ProgressUpdate& update : progress.updates())
    if (update.kind == ProgressUpdate::Kind::close) return true;
  return false;
}

TEST(ChargeStateSlicingTest, CutsTheIonsIntoSlicesOfAtLeastFifty) {
  constexpr std::size_t minimum = ChargeStateDeterminationOperation::minimumIonsPerSlice;
  // The pairs are start and length, so {80, 40} covers ions 80 to 119. The last argument caps the
  // number of slices: 1000 ions are cut into four, while 120 stay below the cap with three.
  EXPECT_EQ(workSlices(120, minimum, 4), (std::vector<WorkSlice>{{0, 40}, {40, 40}, {80, 40}}));
  EXPECT_EQ(workSlices(1000, minimum, 4), (std::vector<WorkSlice>{{0, 250}, {250, 250}, {500, 250}, {750, 250}}));
}

class ChargeStateDeterminationOperationTest : public testing::SyntheticRunStoreTest {
protected:
  void SetUp() override {
    SyntheticRunStoreTest::SetUp();
    delegate_.setMaximumNumberOfThreads(4);
  }

  struct IonSpec {
    double mz;
    double time;
    std::int64_t charge = 9;  // a charge no determination gives
  };
  IonGroup* newIonGroup(const std::vector<IonSpec>& ions) {
    auto* group = *context().insertNewObject<IonGroup>("IonGroup");
    ChromatographicIonSet set;
    // ChromatographicIon takes the charge before the time, while IonSpec lists the time first so
    // that the charge can be left out.
    for (const IonSpec& ion : ions) set.push_back(std::make_shared<ChromatographicIon>(ion.mz, ion.charge, ion.time));
    group->setIonSet(std::move(set));
    // Saved before determination() asks for the group's ID, because the operation is handed IDs
    // and not these objects.
    save();
    return group;
  }

  std::shared_ptr<ChargeStateDeterminationOperation> determination(Chromatogram* run, IonGroup* group,
                                                                    std::shared_ptr<ProgressManager> progress) {
    return std::make_shared<ChargeStateDeterminationOperation>(
        delegate_.services(), ChargeStateDeterminationRequest{.chromatogramID = run->objectID(),
                                                              .ionGroupID = group->objectID(),
                                                              .progressManager = std::move(progress)});
  }

  // The main queue is served during the wait, so blocks sent to it can run. A failed assertion
  // leaves only this helper; the calling test goes on.
  void run(const std::shared_ptr<Operation>& operation) {
    ASSERT_TRUE(delegate_.defaultOperationQueue().addOperation(operation).has_value());
    ASSERT_TRUE(MainQueue::shared().runUntil([&] { return operation->isFinished(); }, 300s));
  }

  // Comparing doubles with == works because the tests ask with the same literal that the ion was
  // made from. An ion that is not found gives -1, which differs from the start charge 9.
  static std::int64_t chargeOfIonAt(IonGroup* group, double mz) {
    for (const std::shared_ptr<ChromatographicIon>& ion : group->ionSet())
      if (ion->mzValue() == mz) return ion->chargeState();
    return -1;
  }
};

TEST_F(ChargeStateDeterminationOperationTest, StoresTheChargesFoundAndCountsThem) {
  Chromatogram* chromatogram = savedRun(peptideRunSpec()).run;
  std::vector<IonSpec> ions;
  for (const PeptideAt& peptide : chargedPeptides()) ions.push_back({peptide.mz, peptide.apexTime});
  ions.push_back({600.0, 2.0, 4});  // no data within 10 m/z: unchanged
  IonGroup* group = newIonGroup(ions);
  auto progress = std::make_shared<RecordingProgressManager>();
  auto operation = determination(chromatogram, group, progress);
  run(operation);

  EXPECT_TRUE(operation->errors().empty());
  EXPECT_EQ(operation->numberOfDeterminedChargeStates(), chargedPeptides().size());
  // The progress counts five ions, the one at 600 included, whereas the number of determined
  // charges above is four.
  EXPECT_EQ(progress->maximumIndicatorValue(), static_cast<std::int64_t>(ions.size()));
  EXPECT_TRUE(windowClosed(*progress));
  EXPECT_TRUE(operation->subOperations().empty());
  for (const PeptideAt& peptide : chargedPeptides())
    EXPECT_EQ(chargeOfIonAt(group, peptide.mz), peptide.charge) << "ion at " << peptide.mz;
  EXPECT_EQ(chargeOfIonAt(group, 600.0), 4);
}

TEST_F(ChargeStateDeterminationOperationTest, SumsFromTheSpectrumBeforeToTheOneTwoAfterWithinTheRun) {
  testing::SyntheticRun built = savedRun(peptideRunSpec());
  const std::vector<Spectrum*>& spectra = built.spectra;
  ASSERT_GE(spectra.size(), 5u);
  const std::size_t last = spectra.size() - 1;
  struct Case {
    std::size_t at, from, to;
  };
  // In the middle, spectrum 10 sums 9 to 12. At the ends the range is cut to what exists: spectrum
  // 0 starts with itself, and the last one, 120, sums 119 and 120.
  for (const Case& c : {Case{10, 9, 12}, Case{0, 0, 2}, Case{last - 1, last - 2, last}, Case{last, last - 1, last}}) {
    const std::optional<Interval> range = ChargeStateDeterminationOperation::summingTimeRange(*built.run, *spectra[c.at]);
    ASSERT_TRUE(range.has_value()) << "spectrum " << c.at;
    EXPECT_DOUBLE_EQ(range->location, *spectra[c.from]->startX2()) << "spectrum " << c.at;
    EXPECT_DOUBLE_EQ(range->end(), *spectra[c.to]->endX2()) << "spectrum " << c.at;
  }
}

TEST_F(ChargeStateDeterminationOperationTest, TakesTheHighestPointNearTheIonElseTheClosestPoint) {
  const std::shared_ptr<const SpectrumAccess> spectrum = SpectrumSingle::nullSpectrum();
  const std::vector<XYPoint> data = {{399.0, 1.0}, {399.9, 5.0}, {400.0, 7.0}, {400.1, 9.0}, {400.2, 3.0}, {402.0, 80.0}};
  // The point at 400.1 with height 9 wins over the ion's own place with 7, while 402.0 is out of
  // reach despite its height of 80.
  EXPECT_EQ(ChargeStateDeterminationOperation::peakIndex(*spectrum, data, 400.0, 0.1), 3u);
  // A width too small for two points: the closest one, however low.
  EXPECT_EQ(ChargeStateDeterminationOperation::peakIndex(*spectrum, data, 400.21, 0.001), 4u);
}

TEST_F(ChargeStateDeterminationOperationTest, AnAbortClosesTheSendersWindowAndStoresNothing) {
  Chromatogram* chromatogram = savedRun(peptideRunSpec()).run;
  IonGroup* group = newIonGroup({{401.2, 1.0}});
  auto progress = std::make_shared<RecordingProgressManager>();
  auto operation = determination(chromatogram, group, progress);
  // The abort comes before the operation is queued. It is queued all the same, since run() waits
  // for it to finish, and the ion must still have charge 9 afterwards.
  operation->abort(progress.get());
  EXPECT_TRUE(operation->isCancelled());
  EXPECT_TRUE(windowClosed(*progress));
  run(operation);
  EXPECT_EQ(operation->numberOfDeterminedChargeStates(), 0u);
  EXPECT_EQ(chargeOfIonAt(group, 401.2), 9);
}

TEST_F(ChargeStateDeterminationOperationTest, SlicesPastTheDeadlineAreCancelledAndTheRunReportsATimeout) {
  Chromatogram* chromatogram = savedRun(peptideRunSpec()).run;
  IonGroup* group = newIonGroup({{401.2, 1.0}});
  OperationQueue sliceQueue;
  ASSERT_TRUE(sliceQueue.setMaxConcurrentOperationCount(1).has_value());
  // Declared after sliceQueue and so destroyed before it: if an assertion leaves the test early,
  // the abandoned promise ends the wait of the blocker. The shared future can be copied into the
  // block, which a plain future cannot.
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  ASSERT_TRUE(sliceQueue.addOperation(std::make_shared<BlockOperation>([released] { released.wait(); })).has_value());

  auto operation = determination(chromatogram, group, nullptr);
  operation->setSubOperationQueue(&sliceQueue);
  // Queue and timing are set before the operation is queued. The deadline then passes while the
  // blocker holds the only place in sliceQueue.
  operation->setSubOperationTiming(SubOperationTiming{1ms, 0ms, {}});
  ASSERT_TRUE(delegate_.defaultOperationQueue().addOperation(operation).has_value());
  // The slice, held back by the blocker, is cancelled at the deadline; then the blocker ends.
  ASSERT_TRUE(MainQueue::shared().runUntil(
      [&] {
        std::vector<std::shared_ptr<Operation>> slices = operation->subOperations();
        return !slices.empty() && slices.front()->isCancelled();
      },
      300s));
  // Comes after the slice was seen cancelled. An earlier release would let the slice run and find
  // the charge, and without a release the blocker would keep the one place of the queue.
  release.set_value();
  ASSERT_TRUE(MainQueue::shared().runUntil([&] { return operation->isFinished(); }, 300s));

  ASSERT_EQ(operation->errors().size(), 1u);
  EXPECT_EQ(operation->errors().front().code(), Error::timedOut("").code());
  EXPECT_EQ(operation->numberOfDeterminedChargeStates(), 0u);
  EXPECT_EQ(chargeOfIonAt(group, 401.2), 9);
}

}  // namespace
}  // namespace tessivane
