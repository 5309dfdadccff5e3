// The quantification of an ion group's ions over saved synthetic runs: linked to one chromatogram
// (measured values from the refinement, stored with the ion set), linked to a group (ions left as
// they are, the other run quantified at its own elution times), incremental runs, cancelling
// between chromatograms, and the registration with the stored layer.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

#include "platform/ops/MainQueue.h"
#include "platform/ops/OperationQueue.h"
#include "platform/progress/RecordingProgressManager.h"
#include "stored/Chromatogram.h"
#include "stored/ChromatogramGroup.h"
#include "stored/IonGroup.h"
#include "stored/IonVolumeGroup.h"
#include "stored/quantification/QuantificationType.h"
#include "stored/runs/RunOperationRegistry.h"
#include "support/store/UnstoredObjectID.h"
#include "support/stored/SyntheticRunStoreTest.h"
#include "support/operations/RegisteredRunOperations.h"
#include "operations/WorkSlicing.h"
#include "operations/ions/IonQuantificationOperation.h"

namespace tessivane {
namespace {

using namespace std::chrono_literals;

// Builds runs with four ions at known places, saves an ion group whose ions lie slightly beside
// them, and quantifies it through the operation on the default queue. The request decides what
// happens: with one chromatogram the ions themselves get measured values, with a chromatogram
// group they stay unchanged and the volumes alone carry the places found. Volumes are read back
// through the ion group for a given chromatogram, and they point to their ion by a reference ID.
// The progress managers record the steps or cancel the operation in the middle of its work.
constexpr std::size_t syntheticIonCount = 4;

double trueMz(std::size_t i) { return 400.1 + 0.1 * static_cast<double>(i); }
// Gives 2.0, 3.5, 5.0 and 6.5 min plus the delay, which moves the ions of a run together.
double trueApex(std::size_t i, double delay) { return 2.0 + 1.5 * static_cast<double>(i) + delay; }

// 181 spectra from 0 to 9 min; the ions elute one every 1.5 min from 2 min on, delay later.
testing::SyntheticRunSpec ionRunSpec(double delay) {
  testing::SyntheticRunSpec spec;
  spec.startTimes = testing::evenStartTimes(181, 0.0, 0.05);
  // 200 steps of 0.005 cover 400 to 401 m/z, enough for the last ion at 400.4.
  spec.grid = {400.0, 0.005, 200};
  spec.mzSigma = 0.004;
  for (std::size_t i = 0; i < syntheticIonCount; ++i)
    spec.ions.push_back({.mz = trueMz(i), .apexTime = trueApex(i, delay), .timeSigma = 0.2, .height = 2000.0});
  return spec;
}

// Cancels its operation at the first step past a number of ions.
class CancelPastProgressManager final : public ProgressManager {
public:
  std::weak_ptr<Operation> operation;  // the operation holds its progress manager
  // The limit itself does not cancel: with 4, the step to 4 passes and the first value above it
  // triggers.
  std::int64_t cancelPast = 0;

protected:
  void present(const ProgressUpdate&, const ProgressState&) override {}
  // The order of the conditions matters: the flag is exchanged after the limit has been passed, so
  // early steps do not use it up. The exchange lets one caller through even when several threads
  // report at once.
  void presented(const ProgressUpdate*) override {
    if (indicatorValue() <= cancelPast || cancelled_.exchange(true)) return;
    if (std::shared_ptr<Operation> cancelling = operation.lock()) cancelling->cancel();
  }

private:
  std::atomic<bool> cancelled_ = false;
};

TEST(IonQuantificationSlicingTest, CutsTheRemainingIonsIntoSlicesOfAtLeastFifty) {
  using Min = std::integral_constant<std::size_t, IonQuantificationOperation::minimumIonsPerSlice>;
  // 120 ions give three slices although eight are allowed, and 49 ions stay together in one.
  EXPECT_EQ(workSlices(120, Min::value, 8), (std::vector<WorkSlice>{{0, 40}, {40, 40}, {80, 40}}));
  EXPECT_EQ(workSlices(49, Min::value, 8), (std::vector<WorkSlice>{{0, 49}}));
}

class IonQuantificationOperationTest : public testing::SyntheticRunStoreTest {
protected:
  void SetUp() override {
    SyntheticRunStoreTest::SetUp();
    delegate_.setMaximumNumberOfThreads(4);
  }

  // The ions near, not at, their true places.
  IonGroup* newIonGroup(Chromatogram* home) {
    // The start values are off by 0.004 m/z and 0.15 min. The tests accept errors of 0.003 and
    // 0.06, so an ion that merely kept its start values would fail them.
    auto* group = *context().insertNewObject<IonGroup>("IonGroup");
    ChromatographicIonSet ions;
    for (std::size_t i = 0; i < syntheticIonCount; ++i)
      ions.push_back(std::make_shared<ChromatographicIon>(trueMz(i) + 0.004, 1, trueApex(i, 0.0) - 0.15));
    group->setIonSet(std::move(ions));
    group->setChromatogram(home);
    save();
    return group;
  }

  // A null chromatogram or group leaves its ID unset in the request. The tests use the four
  // combinations: chromatogram alone, both, group alone and neither.
  std::shared_ptr<IonQuantificationOperation> quantification(IonGroup* group, Chromatogram* chromatogram,
                                                             ChromatogramGroup* chromatograms,
                                                             std::shared_ptr<ProgressManager> progress) {
    IonQuantificationRequest request{.ionGroupID = group->objectID(), .progressManager = std::move(progress)};
    if (chromatogram != nullptr) request.chromatogramID = chromatogram->objectID();
    if (chromatograms != nullptr) request.chromatogramGroupID = chromatograms->objectID();
    return std::make_shared<IonQuantificationOperation>(delegate_.services(), std::move(request));
  }

  void run(const std::shared_ptr<Operation>& operation) {
    ASSERT_TRUE(delegate_.defaultOperationQueue().addOperation(operation).has_value());
    ASSERT_TRUE(MainQueue::shared().runUntil([&] { return operation->isFinished(); }, 300s));
  }

  // The empty set is static because a reference is returned; a local one would be gone when the
  // caller reads it.
  static const IonVolumeSet& volumesIn(IonGroup* group, Chromatogram* chromatogram) {
    static const IonVolumeSet none;
    IonVolumeGroup* volumes = group->ionVolumeGroupForChromatogram(chromatogram);
    return volumes != nullptr ? volumes->ionVolumeSet() : none;
  }

  // A missing key or a value that is no number gives NAN. It equals nothing and is near nothing,
  // so the comparisons fail, where a default of 0 might pass.
  static double infoNumber(const IonVolume& volume, const char* key) {
    auto found = volume.quantificationInfo().find(key);
    return found != volume.quantificationInfo().end() && found->second.doubleValue() ? *found->second.doubleValue() : NAN;
  }

  static bool windowShown(const RecordingProgressManager& progress) {
    for (const ProgressUpdate& update : progress.updates())
      if (update.kind == ProgressUpdate::Kind::show) return true;
    return false;
  }
};

TEST_F(IonQuantificationOperationTest, LinkedToOneChromatogramRefinesTheIonsAndQuantifiesThemOnce) {
  Chromatogram* chromatogram = savedRun(ionRunSpec(0.0)).run;
  IonGroup* group = newIonGroup(chromatogram);
  auto progress = std::make_shared<RecordingProgressManager>();
  auto operation = quantification(group, chromatogram, nullptr, progress);
  run(operation);

  EXPECT_TRUE(operation->errors().empty());
  EXPECT_EQ(operation->numberOfQuantifiedIons(), static_cast<std::int64_t>(syntheticIonCount));
  EXPECT_EQ(progress->maximumIndicatorValue(), static_cast<std::int64_t>(syntheticIonCount));
  EXPECT_EQ(progress->indicatorValue(), static_cast<std::int64_t>(syntheticIonCount));
  EXPECT_TRUE(windowShown(*progress));

  // The main context sees the ions' measured values and one volume per ion, where the ion was measured.
  const IonVolumeSet& volumes = volumesIn(group, chromatogram);
  ASSERT_EQ(volumes.size(), syntheticIonCount);
  for (const std::shared_ptr<IonVolume>& volume : volumes) {
    // get_if gives null when the volume describes something other than an ion, so a wrong kind
    // ends in a failed assertion and not in an exception.
    const auto* reference = std::get_if<IonReference>(&volume->objectInfo());
    ASSERT_NE(reference, nullptr);
    EXPECT_EQ(reference->groupID, group->objectID());
    std::shared_ptr<ChromatographicIon> ion = group->ionWith(reference->objectID);
    ASSERT_NE(ion, nullptr);
    EXPECT_GT(volume->value().value_or(0.0), 0.0);
    EXPECT_EQ(volume->typeOfQuantification(), static_cast<std::uint64_t>(QuantificationType::fittedPeakArea));
    EXPECT_NE(ion->elutionTimeMeasured(), 0.0);
    EXPECT_NE(ion->mzMeasured(), 0.0);
    EXPECT_DOUBLE_EQ(infoNumber(*volume, "mz"), ion->mzMeasured());
    EXPECT_DOUBLE_EQ(infoNumber(*volume, "retentionTime"), ion->elutionTimeMeasured());
    // Recovers the number of the ion from its start m/z, so the order within the volume set does
    // not matter: 400.304 - 0.004 - 400.1 is 0.2, divided by 0.1 gives ion 2.
    const auto i = static_cast<std::size_t>(std::lround((ion->mzValue() - 0.004 - 400.1) / 0.1));
    EXPECT_NEAR(ion->elutionTimeMeasured(), trueApex(i, 0.0), 0.06) << "ion " << i;
    EXPECT_NEAR(ion->mzMeasured(), trueMz(i), 0.003) << "ion " << i;
  }

  // Everything is quantified now: no window, nothing counted, nothing changed.
  auto again = std::make_shared<RecordingProgressManager>();
  auto second = quantification(group, chromatogram, nullptr, again);
  run(second);
  EXPECT_EQ(second->numberOfQuantifiedIons(), 0);
  EXPECT_FALSE(windowShown(*again));
  EXPECT_EQ(volumesIn(group, chromatogram).size(), syntheticIonCount);
}

TEST_F(IonQuantificationOperationTest, LinkedToAGroupQuantifiesEveryMemberAndLeavesTheIonsAsTheyAre) {
  Chromatogram* home = savedRun(ionRunSpec(0.0)).run;
  Chromatogram* delayed = savedRun(ionRunSpec(0.3)).run;
  auto* chromatograms = *context().insertNewObject<ChromatogramGroup>("ChromatogramGroup");
  chromatograms->addChromatograms({home, delayed});
  IonGroup* group = newIonGroup(home);

  // The link passes the group's own chromatogram too: its second visit finds nothing left.
  auto operation = quantification(group, home, chromatograms, nullptr);
  run(operation);
  EXPECT_TRUE(operation->errors().empty());
  // Two runs of four ions give 8. Counting the home run at both of its visits would give 12.
  EXPECT_EQ(operation->numberOfQuantifiedIons(), static_cast<std::int64_t>(2 * syntheticIonCount));

  // Zero stands for not measured here. With one chromatogram alone the same fields are filled, as
  // the test before this one expects.
  for (const std::shared_ptr<ChromatographicIon>& ion : group->ionSet()) {
    EXPECT_EQ(ion->elutionTimeMeasured(), 0.0);
    EXPECT_EQ(ion->mzMeasured(), 0.0);
  }
  const IonVolumeSet& atHome = volumesIn(group, home);
  ASSERT_EQ(atHome.size(), syntheticIonCount);
  for (const std::shared_ptr<IonVolume>& volume : atHome) {
    std::shared_ptr<ChromatographicIon> ion = group->ionWith(std::get<IonReference>(volume->objectInfo()).objectID);
    ASSERT_NE(ion, nullptr);
    // Compared exactly: at home the volume is taken at the ion's own stored time and m/z, without
    // a search for the peak.
    EXPECT_EQ(infoNumber(*volume, "retentionTime"), ion->elutionTime());
    EXPECT_EQ(infoNumber(*volume, "mz"), ion->mzValue());
  }
  // Without an alignment the time carries over unchanged and is found again within 14 peak widths.
  const IonVolumeSet& elsewhere = volumesIn(group, delayed);
  ASSERT_EQ(elsewhere.size(), syntheticIonCount);
  for (const std::shared_ptr<IonVolume>& volume : elsewhere) {
    std::shared_ptr<ChromatographicIon> ion = group->ionWith(std::get<IonReference>(volume->objectInfo()).objectID);
    ASSERT_NE(ion, nullptr);
    const auto i = static_cast<std::size_t>(std::lround((ion->mzValue() - 0.004 - 400.1) / 0.1));
    // The search has 0.45 min to bridge, 0.15 from the start value and 0.3 from the delay. Ion 1
    // starts at 3.35 and must be found near 3.8.
    EXPECT_NEAR(infoNumber(*volume, "retentionTime"), trueApex(i, 0.3), 0.06) << "ion " << i;
    EXPECT_GT(volume->value().value_or(0.0), 0.0);
  }
}

TEST_F(IonQuantificationOperationTest, ACancelKeepsTheVolumesOfEarlierChromatogramsOnly) {
  Chromatogram* first = savedRun(ionRunSpec(0.0)).run;
  Chromatogram* second = savedRun(ionRunSpec(0.1)).run;
  auto* chromatograms = *context().insertNewObject<ChromatogramGroup>("ChromatogramGroup");
  chromatograms->addChromatograms({first, second});
  IonGroup* group = newIonGroup(first);
  auto progress = std::make_shared<CancelPastProgressManager>();
  progress->cancelPast = static_cast<std::int64_t>(syntheticIonCount);
  auto operation = quantification(group, nullptr, chromatograms, progress);
  // Must be set before the run. Without it the lock gives null at the first step past the limit,
  // the flag is already used up, and nothing is cancelled.
  progress->operation = operation;
  run(operation);

  EXPECT_TRUE(operation->isCancelled());
  EXPECT_EQ(operation->numberOfQuantifiedIons(), static_cast<std::int64_t>(syntheticIonCount));
  const std::size_t inFirst = volumesIn(group, first).size();
  const std::size_t inSecond = volumesIn(group, second).size();
  // The test does not assume which member is visited first, so it asks for one complete run and
  // one empty run in either order.
  EXPECT_EQ(std::min(inFirst, inSecond), 0u);
  EXPECT_EQ(std::max(inFirst, inSecond), syntheticIonCount);
}

TEST_F(IonQuantificationOperationTest, NothingHappensWithoutAChromatogram) {
  Chromatogram* chromatogram = savedRun(ionRunSpec(0.0)).run;
  IonGroup* group = newIonGroup(chromatogram);
  auto progress = std::make_shared<RecordingProgressManager>();
  auto noChromatogram = quantification(group, nullptr, nullptr, progress);
  run(noChromatogram);
  EXPECT_EQ(noChromatogram->numberOfQuantifiedIons(), 0);
  EXPECT_TRUE(noChromatogram->errors().empty());
  EXPECT_FALSE(windowShown(*progress));
  EXPECT_TRUE(volumesIn(group, chromatogram).empty());
}

// The operation is made but not run, so an ID that no store knows is enough. An error from the
// registry becomes a null pointer, which stays null through the cast and fails the expectation.
TEST(IonQuantificationRegistrationTest, TheStoredLayerMakesThisOperation) {
  testing::TestProcessDelegate delegate;
  const testing::RegisteredRunOperations registered(delegate.services());
  EXPECT_NE(std::dynamic_pointer_cast<IonQuantificationOperation>(
                delegate.services()
                    .registry<RunOperationRegistry>()
                    .ionQuantification({.ionGroupID = testing::unstoredObjectID()})
                    .value_or(nullptr)),
            nullptr);
}

}  // namespace
}  // namespace tessivane
