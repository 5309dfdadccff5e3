// The apex times of protein group peptides and identifications over a saved synthetic run: the
// slicing, the 18O labelling degree of each peptide's own group, the dropped ion volumes, peptides
// without mass or charge or no longer stored, the errors, cancelling and a pool that times out.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "foundations/ApplicationDataContainer.h"
#include "foundations/ErrorDomains.h"
#include "numerics/chemistry/PeptideModel.h"
#include "numerics/chemistry/ResidueLibrary.h"
#include "platform/core/RecordingReportSink.h"
#include "platform/ops/MainQueue.h"
#include "platform/ops/OperationQueue.h"
#include "platform/progress/RecordingProgressManager.h"
#include "platform/settings/UserDefaults.h"
#include "stored/Chromatogram.h"
#include "stored/IonVolumeGroup.h"
#include "stored/Peptide.h"
#include "stored/PeptideID.h"
#include "stored/Protein.h"
#include "stored/ProteinGroup.h"
#include "support/TemporaryFolder.h"
#include "support/stored/SyntheticRunStoreTest.h"
#include "operations/WorkSlicing.h"
#include "operations/peptides/RetentionTimeDeterminationOperation.h"

namespace tessivane {
namespace {

using namespace std::chrono_literals;
using RetentionTimes = RetentionTimeDeterminationOperation;

// Start times run from 0.0 to 4.0 in steps of 0.05, so this apex falls on scan index 20 and the
// labelled one, at 2.5, on index 50. Each lies far more than the test tolerance from the other, so
// a measured time tells which ion was followed.
constexpr double unlabelledApex = 1.0;
constexpr double labelledApex = 2.5;
// Mass gained when one 16O is replaced by 18O. At charge 2 it moves an ion by 1.002 in m/z, which
// is nearly two isotope spacings of the unlabelled ion.
constexpr double oxygen18Shift = 2.004246;

// Cancels its operation once the indicator has moved.
class CancelAtFirstStepProgressRT final : public ProgressManager {
public:
  // Weak because the operation is handed a shared pointer to this manager; a strong pointer back
  // could keep both alive. The test fills it in once the operation exists and before it is queued.
  std::weak_ptr<Operation> operation;

protected:
  // Only notes the step here. The cancel waits for presented(), because cancelling sends further
  // updates to this same manager.
  void present(const ProgressUpdate& update, const ProgressState&) override {
    if (update.kind == ProgressUpdate::Kind::incrementIndicator) stepped_ = true;
  }
  // After the update, outside the manager's lock: the cancel closes the window.
  void presented(const ProgressUpdate*) override {
    // The exchange sets the flag before cancel() is called, so the updates that the cancel itself
    // causes come back here and stop at this test instead of cancelling again.
    if (stepped_ && !cancelled_.exchange(true))
      if (std::shared_ptr<Operation> locked = operation.lock()) locked->cancel();
  }

private:
  // Atomic because updates may arrive from several slices working at once.
  std::atomic<bool> stepped_ = false;
  std::atomic<bool> cancelled_ = false;
};

TEST(RetentionTimeSlicingTest, SlicesHoldAtLeastTwoPeptidesAndNoMoreThanOnePerThread) {
  // The slice size is the peptide count divided by the thread count, rounded up, and raised to
  // this minimum when smaller. The last slice takes what is left and may therefore fall below the
  // minimum, as with one or three peptides below.
  constexpr std::size_t minimum = RetentionTimes::minimumPeptidesPerSlice;
  EXPECT_EQ(workSlices(1, minimum, 8), (std::vector<WorkSlice>{{0, 1}}));
  EXPECT_EQ(workSlices(3, minimum, 8), (std::vector<WorkSlice>{{0, 2}, {2, 1}}));
  // 100 peptides over 8 threads give 12.5, rounded up to 13. Seven slices of 13 cover 91 peptides,
  // and the eighth starts at 91 with the remaining 9.
  std::vector<WorkSlice> hundred;
  for (std::size_t i = 0; i < 7; ++i) hundred.push_back({13 * i, 13});
  hundred.push_back({91, 9});
  EXPECT_EQ(workSlices(100, minimum, 8), hundred);
  // 10 peptides over 16 threads would give slices of one; the minimum raises them to two, so five
  // slices are made and the other threads get none.
  EXPECT_EQ(workSlices(10, minimum, 16), (std::vector<WorkSlice>{{0, 2}, {2, 2}, {4, 2}, {6, 2}, {8, 2}}));
}

class RetentionTimeDeterminationOperationTest : public testing::SyntheticRunStoreTest {
protected:
  void SetUp() override {
    SyntheticRunStoreTest::SetUp();
    useResidues();
  }

  // Kept apart from SetUp so that a derived fixture can call it again after replacing the store
  // and the data library. The thread count of 8 set here fixes the slicing that the tests rely on:
  // 3 or 4 peptides make two slices, 6 make three.
  void useResidues() {
    residues_.setResidues(ResidueLibrary::standardAminoAcids());
    delegate_.setResidueLibrary(&residues_);
    delegate_.setMaximumNumberOfThreads(8);
  }

  // A run with the doubly charged peptide of mass at unlabelledApex and, a third as intense, its
  // fully 18O-labelled form at labelledApex: the plain isotopes find the first, the labelled ones,
  // without the first two, the second.
  Chromatogram* runOfMass(double mass) {
    testing::SyntheticRunSpec spec;
    spec.startTimes = testing::evenStartTimes(81, 0.0, 0.05);
    // The m/z window starts 3 below half the mass. For mass 900.45 that is 447.225, while the two
    // ions lie near 451.232 and 452.234, so both fit with room for their isotopes.
    spec.grid = {mass / 2 - 3.0, 0.005, 2000};
    spec.mzSigma = 0.004;
    spec.ions.push_back(testing::peptideIon(mass, 2, unlabelledApex, 0.1, 3000.0));
    // The labelled ion nearly coincides in m/z with the third isotope of the plain one, differing
    // by about 0.001, less than mzSigma. The two are told apart by elution time and by which
    // isotopes are considered, not by m/z alone.
    spec.ions.push_back(testing::peptideIon(mass + oxygen18Shift, 2, labelledApex, 0.1, 1000.0));
    return savedRun(spec).run;
  }

  // Links the peptide to its group through a new protein, the path by which a peptide's own
  // labelling degree can be reached. An empty charge makes a peptide for which no apex can be
  // sought.
  Peptide* newGroupPeptide(ProteinGroup* group, std::optional<std::int32_t> charge) {
    auto* protein = *context().insertNewObject<Protein>("Protein");
    protein->setProteinGroup(group);
    auto* peptide = *context().insertNewObject<Peptide>("Peptide");
    peptide->setSequence("PEPTIDER");
    peptide->setChargeState(charge);
    // Away from both apexes, so a result that merely repeated this stored time would fail the
    // checks.
    peptide->setElutionTime(0.3);
    peptide->setProtein(protein);
    return peptide;
  }

  ProteinGroup* newProteinGroup(std::optional<double> labellingDegree) {
    auto* group = *context().insertNewObject<ProteinGroup>("ProteinGroup");
    group->setO18LabellingDegree(labellingDegree);
    return group;
  }

  PeptideID* newIdentification(double mass, std::int32_t charge) {
    auto* identification = *context().insertNewObject<PeptideID>("PeptideID");
    // The inverse of how a neutral mass is found: 900.45 / 2 plus a proton gives about 451.232.
    // For charge 0 the floating-point division yields infinity, so such an identification has no
    // usable mass either.
    identification->setMzValue(mass / charge + PeptideModel::protonMass);
    identification->setCharge(charge);
    identification->setElutionTime(0.3);
    return identification;
  }

  // The progress manager may be null, for tests that don't look at the window. IDs are passed
  // rather than objects, so callers save first and then read objectID().
  std::shared_ptr<RetentionTimes> determination(const std::optional<ManagedObjectID>& chromatogram,
                                             const std::vector<ManagedObjectID>& peptides,
                                             std::shared_ptr<ProgressManager> progress, bool consider18OLabel = false) {
    return std::make_shared<RetentionTimes>(delegate_.services(),
                                            RetentionTimeDeterminationRequest{.chromatogramID = chromatogram,
                                                                              .peptideIDs = peptides,
                                                                              .progressManager = std::move(progress),
                                                                              .consider18OLabel = consider18OLabel});
  }

  // Saves first, so that pending inserts and deletions are in the store before the slices read it.
  // The main queue is run here while waiting, since work posted to it needs this thread. A failed
  // ASSERT leaves only this helper, not the calling test.
  void run(const std::shared_ptr<Operation>& operation) {
    save();
    ASSERT_TRUE(delegate_.defaultOperationQueue().addOperation(operation).has_value());
    ASSERT_TRUE(MainQueue::shared().runUntil([&] { return operation->isFinished(); }, 300s));
  }

  static bool closedLast(const RecordingProgressManager& progress) {
    return !progress.updates().empty() && progress.updates().back().kind == ProgressUpdate::Kind::close;
  }

  // With a count of 0 the loop doesn't run, so code and text are ignored. A wrong count ends the
  // helper before the single errors are compared.
  static void expectErrors(const Operation& operation, std::int64_t code, const std::string& text, std::size_t count) {
    const std::vector<Error> errors = operation.errors();
    ASSERT_EQ(errors.size(), count) << text;
    for (const Error& error : errors) {
      EXPECT_EQ(error.domain(), tessivaneErrorDomain);
      EXPECT_EQ(error.code(), code);
      EXPECT_EQ(error.message(), text);
    }
  }

  // The order of these members matters: the defaults and the residue library take the folder's
  // path, and the library also takes the defaults and the alerts, so each must be built after what
  // it uses.
  testing::TemporaryFolder folder_;
  UserDefaults defaults_{folder_.path() / "defaults.json"};
  RecordingReportSink alerts_;
  ResidueLibrary residues_{folder_.path(), defaults_, alerts_};
};

TEST_F(RetentionTimeDeterminationOperationTest, IdentificationsGetTheApexOfTheirMassFromMZAndCharge) {
  const double mass = 900.45;
  Chromatogram* chromatogram = runOfMass(mass);
  std::vector<PeptideID*> identifications;
  for (int i = 0; i < 4; ++i) identifications.push_back(newIdentification(mass, 2));
  PeptideID* uncharged = newIdentification(mass, 0);
  PeptideID* gone = newIdentification(mass, 2);
  save();
  // Read before the deletion, while the object is still there to ask. The ID stays in the request
  // and so stands for a peptide that vanished after being chosen.
  const ManagedObjectID goneID = gone->objectID();
  ASSERT_TRUE(context().deleteObject(gone).has_value());
  // Six IDs make three slices of two; the last slice holds the uncharged identification and the
  // deleted one, so neither may stop the other from being handled.
  std::vector<ManagedObjectID> ids;
  for (PeptideID* identification : identifications) ids.push_back(identification->objectID());
  ids.push_back(uncharged->objectID());
  ids.push_back(goneID);
  auto progress = std::make_shared<RecordingProgressManager>();
  auto operation = determination(chromatogram->objectID(), ids, progress);
  run(operation);

  EXPECT_TRUE(operation->errors().empty());
  EXPECT_EQ(operation->numberOfProcessedPeptides(), 5u) << "the one no longer stored is not processed";
  EXPECT_EQ(progress->maximumIndicatorValue(), 6);
  EXPECT_EQ(progress->indicatorValue(), 6) << "an ID that still resolves moves the indicator";
  EXPECT_TRUE(closedLast(*progress));
  for (PeptideID* identification : identifications)
    EXPECT_NEAR(identification->elutionTimeMeasured().value_or(0.0), unlabelledApex, 0.051);
  // Having a time of 0 is different from having none: the uncharged identification counts as
  // processed, which is why five and not four are expected above.
  ASSERT_TRUE(uncharged->elutionTimeMeasured().has_value()) << "no charge: stored as 0";
  EXPECT_EQ(*uncharged->elutionTimeMeasured(), 0.0);
  EXPECT_TRUE(context().hasChanges()) << "saved into the main context, left for the caller to save";
}

TEST_F(RetentionTimeDeterminationOperationTest, GroupPeptidesUseTheirOwnGroupsLabelWhenAskedAndLoseTheirIonVolumes) {
  // The labelled and the plain peptide share sequence and charge, so their masses agree and only
  // the group's labelling degree can lead to different apexes.
  ProteinGroup* labelled = newProteinGroup(1.0);
  ProteinGroup* plain = newProteinGroup(std::nullopt);
  Peptide* inLabelled = newGroupPeptide(labelled, 2);
  Peptide* inPlain = newGroupPeptide(plain, 2);
  Peptide* uncharged = newGroupPeptide(plain, std::nullopt);
  Chromatogram* chromatogram = runOfMass(inLabelled->monoisotopicMass());
  ASSERT_GT(inLabelled->monoisotopicMass(), 0.0);
  for (Peptide* peptide : {inLabelled, inPlain})
    ASSERT_TRUE(peptide->setIonVolumeValue(100.0, 1, *chromatogram).has_value());
  save();
  ASSERT_NE(inLabelled->ionVolumeFor(chromatogram), nullptr);
  // Three IDs make the slices {labelled, plain} and {uncharged}. Both groups meet in one slice, so
  // the label has to be looked up for each peptide and not once per slice.
  const std::vector<ManagedObjectID> ids{inLabelled->objectID(), inPlain->objectID(), uncharged->objectID()};

  // The second round works on the same peptides, so the labelled one must have its time replaced,
  // from 1.0 to 2.5, while the plain one stays at 1.0. The ion volumes are set once before the
  // loop, so it is the first round that drops them.
  for (const bool consider : {false, true}) {
    SCOPED_TRACE(consider ? "with the label" : "without the label");
    auto operation = determination(chromatogram->objectID(), ids, nullptr, consider);
    run(operation);
    EXPECT_TRUE(operation->errors().empty());
    EXPECT_EQ(operation->numberOfProcessedPeptides(), 3u);
    EXPECT_NEAR(inLabelled->elutionTimeMeasured().value_or(0.0), consider ? labelledApex : unlabelledApex, 0.051);
    EXPECT_NEAR(inPlain->elutionTimeMeasured().value_or(0.0), unlabelledApex, 0.051);
    // The fallback of -1 makes a missing time fail, where a fallback of 0 would hide it.
    EXPECT_EQ(uncharged->elutionTimeMeasured().value_or(-1.0), 0.0);
    EXPECT_EQ(inLabelled->ionVolumeFor(chromatogram), nullptr);
    EXPECT_EQ(inPlain->ionVolumeFor(chromatogram), nullptr);
  }
}

TEST_F(RetentionTimeDeterminationOperationTest, BadInputIsReportedAndTheWindowCloses) {
  const double mass = 900.45;
  Chromatogram* chromatogram = runOfMass(mass);
  PeptideID* identification = newIdentification(mass, 2);
  auto* doomed = *context().insertNewObject<Chromatogram>("Chromatogram");
  save();
  const ManagedObjectID doomedID = doomed->objectID();
  ASSERT_TRUE(context().deleteObject(doomed).has_value());
  save();
  // The same ID three times is enough: slicing counts entries, giving slices of two and one, and
  // the missing chromatogram is then reported once by each.
  const std::vector<ManagedObjectID> three{identification->objectID(), identification->objectID(),
                                           identification->objectID()};
  struct Case {
    std::string name;
    std::optional<ManagedObjectID> chromatogram;
    std::vector<ManagedObjectID> peptides;
    std::int64_t code;
    std::string text;
    std::size_t errors;
  };
  // The first two cases give one error for the whole request, and one wrong ID among valid ones is
  // enough to leave the valid peptide without a time. An empty list is no error, yet the window
  // must still close.
  const std::vector<Case> cases{
      {"no chromatogram", std::nullopt, three, RetentionTimes::noChromatogramErrorCode,
       "A chromatogram needs to be defined to determine retention times.", 1},
      {"not peptides", chromatogram->objectID(), {chromatogram->objectID(), identification->objectID()},
       RetentionTimes::notPeptidesErrorCode, "Retention times can only be determined for peptides.", 1},
      {"chromatogram gone, two slices", doomedID, three, RetentionTimes::chromatogramNotFoundErrorCode,
       "A chromatogram is required to determine the retention time of peptides.", 2},
      {"no peptides", chromatogram->objectID(), {}, 0, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto progress = std::make_shared<RecordingProgressManager>();
    auto operation = determination(c.chromatogram, c.peptides, progress);
    run(operation);
    expectErrors(*operation, c.code, c.text, c.errors);
    EXPECT_EQ(operation->numberOfProcessedPeptides(), 0u);
    EXPECT_FALSE(identification->elutionTimeMeasured().has_value());
    EXPECT_TRUE(closedLast(*progress));
  }
}

TEST_F(RetentionTimeDeterminationOperationTest, ACancelledRunChangesNoTime) {
  const double mass = 900.45;
  Chromatogram* chromatogram = runOfMass(mass);
  std::vector<ManagedObjectID> ids;
  std::vector<PeptideID*> identifications;
  // Six identifications make three slices, so a cancel at the first step can find others under
  // way. No time may be stored, not even for a peptide whose step was already shown.
  for (int i = 0; i < 6; ++i) identifications.push_back(newIdentification(mass, 2));
  save();
  for (PeptideID* identification : identifications) ids.push_back(identification->objectID());
  auto progress = std::make_shared<CancelAtFirstStepProgressRT>();
  auto operation = determination(chromatogram->objectID(), ids, progress);
  progress->operation = operation;
  run(operation);

  EXPECT_TRUE(operation->isCancelled());
  EXPECT_EQ(operation->numberOfProcessedPeptides(), 0u);
  for (PeptideID* identification : identifications) EXPECT_FALSE(identification->elutionTimeMeasured().has_value());
}

// A store whose pool of read-only coordinators is waited for only briefly.
class RetentionTimePoolTest : public RetentionTimeDeterminationOperationTest {
protected:
  // The base fixture must be set up first; its store is then reopened with a wait of 20 ms, a new
  // data library is put in place, and the residues and thread count are set again.
  void SetUp() override {
    RetentionTimeDeterminationOperationTest::SetUp();
    delegate_.openStore(tessivaneModel(), 20ms);
    Expected<std::shared_ptr<DataLibrary>> library = DataLibrary::create();
    ASSERT_TRUE(library.has_value()) << library.error().description();
    delegate_.setDataLibrary(*library);
    useResidues();
  }
};

TEST_F(RetentionTimePoolTest, ASliceWithoutReadOnlyStoreReportsItAndNothingIsDetermined) {
  const double mass = 900.45;
  Chromatogram* chromatogram = runOfMass(mass);
  std::vector<PeptideID*> identifications;
  for (int i = 0; i < 4; ++i) identifications.push_back(newIdentification(mass, 2));
  save();
  std::vector<ManagedObjectID> ids;
  for (PeptideID* identification : identifications) ids.push_back(identification->objectID());
  auto operation = determination(chromatogram->objectID(), ids, nullptr);
  {
    // Holding this lock for the whole run keeps the slices from getting a read-only coordinator,
    // so each gives up after the short wait. The run data is saved before the lock is taken, and
    // the inner scope frees it before the results are checked.
    std::unique_lock pool(delegate_.persistentDataContainer()->storeCoordinatorAccessLock());
    run(operation);
  }
  EXPECT_EQ(operation->errors().size(), 2u) << "one for each slice of two";
  EXPECT_GT(operation->readOnlyPoolWait(), 0ns);
  EXPECT_EQ(operation->numberOfProcessedPeptides(), 0u);
  for (PeptideID* identification : identifications) EXPECT_FALSE(identification->elutionTimeMeasured().has_value());
}

}  // namespace
}  // namespace tessivane
