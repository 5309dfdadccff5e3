// The correlation of search data with the fragment spectra of a synthetic run: the passes by
// time and m/z and by m/z alone, the raw file names that admit them, search groups, the ion
// volumes with their reference partners, slicing and progress, cancelling and bad input; and the
// candidate table on its own.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "numerics/chemistry/PeptideModel.h"
#include "numerics/chemistry/Residue.h"
#include "numerics/chemistry/ResidueLibrary.h"
#include "platform/archive/KeyedArchiver.h"
#include "platform/core/RecordingReportSink.h"
#include "platform/ops/MainQueue.h"
#include "platform/ops/OperationQueue.h"
#include "platform/progress/RecordingProgressManager.h"
#include "platform/settings/UserDefaults.h"
#include "stored/Chromatogram.h"
#include "stored/DatabaseSearchJoin.h"
#include "stored/DatabaseSearchResult.h"
#include "stored/FragmentSpectrum.h"
#include "stored/IonVolumeGroup.h"
#include "stored/MolecularReference.h"
#include "stored/MolecularReferenceGroup.h"
#include "stored/PeptideID.h"
#include "stored/PeptideIDJoined.h"
#include "stored/PrecursorSelection.h"
#include "stored/ProteinID.h"
#include "stored/groups/IonVolume.h"
#include "stored/quantification/QuantificationType.h"
#include "stored/runs/RunOperationRegistry.h"
#include "support/TemporaryFolder.h"
#include "support/operations/CancelAtFirstStepProgress.h"
#include "support/store/UnstoredObjectID.h"
#include "support/stored/SyntheticRunStoreTest.h"
#include "operations/CorrelatedPeptideQuantification.h"
#include "operations/DatabaseSearchDataCorrelationOperation.h"
#include "operations/FragmentSpectrumCandidates.h"
#include "support/operations/RegisteredRunOperations.h"

namespace tessivane {
namespace {

using namespace std::chrono_literals;

// SetUp gives the run this name. A search result carrying the same name is searched by time and
// m/z, while one named "other.raw" gets no pass by time.
constexpr std::string_view runRawFileName = "run-01.raw";

// A doubly charged peptide of the run, and the fragment spectrum acquired at its apex.
struct CorrelationPeptide {
  double mz;
  double apexTime;
  std::size_t fragmentIndex;  // the fragment spectrum at the apex
};

// The indexes follow from the start times in SetUp, 0.05 min apart from 0: an apex at 1.0 min is
// spectrum 1.0 / 0.05 = 20. Times and indexes therefore have to change together.
const std::vector<CorrelationPeptide> correlationPeptides{{401.0, 0.5, 10}, {402.5, 1.0, 20}, {404.0, 1.5, 30}};

// Neutral mass of an ion that carries two protons. For m/z 401.0 it is 2 x (401.0 - 1.00728),
// about 799.985, which at charge 2 puts the ion back at 401.0.
double peptideMass(double mz) {
  return 2.0 * (mz - PeptideModel::protonMass);
}

// Gives each test a saved run of 41 spectra and as many fragment spectra, three of which get a
// precursor selection at the m/z of a peptide. Tests insert search objects, build the operation
// with correlation and execute it with run, which saves first.
class DatabaseSearchDataCorrelationOperationTest : public testing::SyntheticRunStoreTest {
protected:
  // The base class is set up first, since it provides the delegate and the context used below. The
  // residue library is handed over as a pointer to a member, so it stays valid while the test body
  // runs.
  void SetUp() override {
    SyntheticRunStoreTest::SetUp();
    residues_.setResidues(ResidueLibrary::standardAminoAcids());
    delegate_.setResidueLibrary(&residues_);

    testing::SyntheticRunSpec spec;
    spec.startTimes = testing::evenStartTimes(41, 0.0, 0.05);
    // 1000 points in steps of 0.005 cover m/z 400.0 to 404.995, so the three peptides and the
    // partners shifted up from the middle one lie inside the recorded range.
    spec.grid = {400.0, 0.005, 1000};
    spec.mzSigma = 0.004;
    for (const CorrelationPeptide& peptide : correlationPeptides)
      spec.ions.push_back(testing::peptideIon(peptideMass(peptide.mz), 2, peptide.apexTime, 0.1, 1000.0));
    spec.fragmentSpectra = true;
    spec.fragmentGrid = {100.0, 0.01, 50};
    built_ = savedRun(spec);
    // One fragment spectrum per start time is what lets a peptide's index be worked out from its
    // apex time. A fatal failure here keeps the test body from running.
    ASSERT_EQ(built_.fragmentSpectra.size(), 41u);
    run_ = built_.run;
    run_->setRawFileName(std::string(runRawFileName));
    // The pass by time compares this value, and fragmentTime dereferences it without a check, so
    // it has to be set before a test asks for it.
    for (FragmentSpectrum* spectrum : built_.fragmentSpectra) spectrum->setTime(spectrum->startX2());
    for (const CorrelationPeptide& peptide : correlationPeptides)
      addSelection(fragmentAt(peptide.fragmentIndex), peptide.mz);
    save();
  }

  FragmentSpectrum* fragmentAt(std::size_t index) const { return built_.fragmentSpectra[index]; }
  double fragmentTime(std::size_t index) const { return *fragmentAt(index)->time(); }

  // When the insertion fails, the assertion ends this helper but not the test that called it.
  void addSelection(FragmentSpectrum* spectrum, double mz) {
    ASSERT_TRUE(spectrum->mutablePrecursorSelections().insert(newSelection(run_, mz)).has_value());
  }

  DatabaseSearchResult* newResult(std::optional<std::string> rawFileName) {
    auto* result = *context().insertNewObject<DatabaseSearchResult>("DatabaseSearchResult");
    result->setRawFileName(std::move(rawFileName));
    return result;
  }

  // Takes the base type so that identifications of a result and of a search group are described
  // alike. The charge is fixed at 2 to match the ions of the run.
  static void describe(PeptideID* identification, double mz, double elutionTime, std::string sequence) {
    identification->setMzValue(mz);
    identification->setCharge(2);
    identification->setElutionTime(elutionTime);
    identification->setSequence(std::move(sequence));
  }

  // The default sequence has no K, so it yields no partner even where the run has a reference for
  // lysine. An elution time of 0.0 makes an identification that counts as having no time.
  PeptideID* newIdentification(DatabaseSearchResult* result, double mz, double elutionTime,
                               std::string sequence = "PEPTIDE") {
    auto* identification = *context().insertNewObject<PeptideID>("PeptideID");
    identification->setDatabaseSearchResult(result);
    describe(identification, mz, elutionTime, std::move(sequence));
    return identification;
  }

  // Takes a StoredObject because tests pass a search result, a search group or, as bad input, the
  // run itself; the request carries nothing but the ID.
  std::shared_ptr<DatabaseSearchDataCorrelationOperation> correlation(const StoredObject* search,
                                                                      ProgressManager* progress = nullptr) {
    DatabaseSearchDataCorrelationRequest request{.chromatogramID = run_->objectID(),
                                                 .databaseSearchResultID = search->objectID()};
    // The deleter does nothing, since the progress manager is a local of the test. It has to
    // outlive the operation's use of it, which run ensures by waiting for the end.
    if (progress != nullptr) request.progressManager = std::shared_ptr<ProgressManager>(progress, [](auto*) {});
    return std::make_shared<DatabaseSearchDataCorrelationOperation>(delegate_.services(), std::move(request));
  }

  // Saves what the test has inserted or changed since SetUp, then queues the operation and serves
  // the main queue until it ends. The bound of 300 s turns an operation that hangs into a failure.
  void run(const std::shared_ptr<DatabaseSearchDataCorrelationOperation>& operation) {
    save();
    ASSERT_TRUE(delegate_.defaultOperationQueue().addOperation(operation).has_value());
    ASSERT_TRUE(MainQueue::shared().runUntil([&] { return operation->isFinished(); }, 300s));
  }

  static std::vector<std::string> infoTexts(const RecordingProgressManager& progress) {
    std::vector<std::string> texts;
    for (const ProgressUpdate& update : progress.updates())
      if (update.kind == ProgressUpdate::Kind::infoText) texts.push_back(update.text);
    return texts;
  }

  static bool contains(const std::vector<std::string>& texts, std::string_view text) {
    return std::ranges::find(texts, text) != texts.end();
  }

  // The folder is declared before the defaults and the library, which are built from its path.
  // Members are constructed in this order and destroyed in reverse, so the folder goes after both
  // of them.
  testing::TemporaryFolder folder_;
  UserDefaults defaults_{folder_.path() / "defaults.json"};
  RecordingReportSink alerts_;
  ResidueLibrary residues_{folder_.path(), defaults_, alerts_};
  testing::SyntheticRun built_;
  Chromatogram* run_ = nullptr;
};

TEST_F(DatabaseSearchDataCorrelationOperationTest, LinksByTimeAndMZAndQuantifiesWithReferencePartners) {
  // K carries 0.4: one K shifts a doubly charged peptide by exactly 0.2 (no partner), two by 0.4.
  auto* references = *context().insertNewObject<MolecularReferenceGroup>("MolecularReferenceGroup");
  auto* reference = *context().insertNewObject<MolecularReference>("MolecularReference");
  Residue lysine;
  lysine.setCode("K");
  reference->setResidueBasedUpon(ArchivedBytes{KeyedArchiver::archivedDataWithRootObject(lysine)});
  // The difference counts once per lysine and is divided by the charge: two lysines at charge 2
  // give 2 x 0.4 / 2 = 0.4 m/z.
  reference->setDeltaMass(0.4);
  reference->setMolecularReferenceGroup(references);
  run_->setMolecularReferenceGroup(references);

  DatabaseSearchResult* result = newResult(std::string(runRawFileName));
  const std::vector<std::string> sequences{"PEPTIDEK", "PEPTIDEKK", "PEPTIDE"};
  std::vector<PeptideID*> identifications;
  for (std::size_t i = 0; i < correlationPeptides.size(); ++i) {
    const CorrelationPeptide& peptide = correlationPeptides[i];
    // The added 0.004 min keeps the match from resting on equal times, yet stays far below the
    // 0.05 min to the next spectrum.
    identifications.push_back(
        newIdentification(result, peptide.mz, fragmentTime(peptide.fragmentIndex) + 0.004, sequences[i]));
  }
  RecordingProgressManager progress;
  auto operation = correlation(result, &progress);
  run(operation);

  EXPECT_TRUE(operation->errors().empty());
  EXPECT_EQ(operation->numberOfCorrelatedFragmentSpectra(), 3);
  EXPECT_EQ(result->chromatogram(), run_);
  IonVolumeGroup* group = result->ionVolumeGroupForChromatogram(run_);
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->ionVolumeSet().size(), 3u);
  for (std::size_t i = 0; i < correlationPeptides.size(); ++i) {
    const CorrelationPeptide& peptide = correlationPeptides[i];
    PeptideID* identification = identifications[i];
    SCOPED_TRACE(sequences[i]);
    EXPECT_EQ(identification->fragmentSpectrum(), std::vector<FragmentSpectrum*>{fragmentAt(peptide.fragmentIndex)});
    // One spectrum spacing of 0.05 min plus a margin for rounding: the measured time may fall on a
    // neighbour of the apex spectrum.
    EXPECT_NEAR(identification->elutionTimeMeasured().value_or(0.0), peptide.apexTime, 0.051);
    EXPECT_NEAR(identification->mzMeasured().value_or(0.0), peptide.mz, 0.01);

    std::shared_ptr<IonVolume> volume = group->ionVolumeFor(identification->objectID());
    ASSERT_NE(volume, nullptr);
    EXPECT_GT(volume->value().value_or(0.0), 0.0);
    EXPECT_EQ(volume->typeOfQuantification(), 1u);
    // The volume records the m/z of the identification itself and is compared exactly, whereas the
    // measured m/z above may be off by up to 0.01.
    EXPECT_EQ(volume->quantificationInfo().at("mz").doubleValue(), identification->mz());
    EXPECT_NEAR(volume->quantificationInfo().at("retentionTime").doubleValue().value_or(0.0), peptide.apexTime, 0.051);
    EXPECT_EQ(volume->relatedIonVolumes().size(), i == 1 ? 1u : 0u) << "a partner only beyond 0.2 m/z";
  }
  const std::shared_ptr<IonVolume> partner =
      group->ionVolumeFor(identifications[1]->objectID())->relatedIonVolumes().front();
  EXPECT_EQ(partner->referenceObjectID(), references->objectID());
  EXPECT_EQ(partner->typeOfQuantification(), 1u);
  EXPECT_NEAR(partner->quantificationInfo().at("mz").doubleValue().value_or(0.0), *identifications[1]->mz() + 0.4,
              1e-9);

  const std::vector<std::string> texts = infoTexts(progress);
  EXPECT_EQ(texts.front(), "Searching unassigned peptides.");
  EXPECT_TRUE(contains(texts, "Assignment using the database search inherent\rpeptide retention times"));
  EXPECT_EQ(progress.updates().back().kind, ProgressUpdate::Kind::close);
}

TEST_F(DatabaseSearchDataCorrelationOperationTest, DefaultsChooseIsotopePatternAndRelativeReferenceQuantities) {
  // These are the process-wide defaults and not the fixture's defaults_, so what is set here would
  // reach later tests in the same process unless it is removed again.
  UserDefaults& defaults = UserDefaults::standard();
  ASSERT_TRUE(
      defaults.setObject(CorrelationQuantificationSettings::multipleIsotopePeptideQuantificationKey, Value(true))
          .has_value());
  ASSERT_TRUE(
      defaults.setObject(CorrelationQuantificationSettings::referenceQuantityByPeakHeightComparisonKey, Value(true))
          .has_value());
  ASSERT_TRUE(defaults.setObject(quantifyByPeakMatchingKey, Value(false)).has_value());
  const CorrelationQuantificationSettings settings = CorrelationQuantificationSettings::fromDefaults();
  EXPECT_EQ(settings.baseType, 2);
  EXPECT_EQ(settings.referenceType, 3);
  EXPECT_TRUE(settings.multipleIsotopes);

  auto* references = *context().insertNewObject<MolecularReferenceGroup>("MolecularReferenceGroup");
  auto* reference = *context().insertNewObject<MolecularReference>("MolecularReference");
  Residue lysine;
  lysine.setCode("K");
  reference->setResidueBasedUpon(ArchivedBytes{KeyedArchiver::archivedDataWithRootObject(lysine)});
  // One lysine at charge 2 shifts the peptide by 1.0 / 2 = 0.5 m/z. That is beyond the 0.2 that
  // gives no partner, so the single K of PEPTIDEK suffices.
  reference->setDeltaMass(1.0);
  reference->setMolecularReferenceGroup(references);
  run_->setMolecularReferenceGroup(references);
  DatabaseSearchResult* result = newResult(std::string(runRawFileName));
  const CorrelationPeptide& peptide = correlationPeptides[1];
  PeptideID* identification = newIdentification(result, peptide.mz, fragmentTime(peptide.fragmentIndex), "PEPTIDEK");
  run(correlation(result));

  // The keys are removed once the run has ended and before the fatal assertions below, which could
  // leave the test with the keys still set.
  for (std::string_view key :
       {CorrelationQuantificationSettings::multipleIsotopePeptideQuantificationKey,
        CorrelationQuantificationSettings::referenceQuantityByPeakHeightComparisonKey, quantifyByPeakMatchingKey})
    EXPECT_TRUE(defaults.removeObjectForKey(key).has_value());
  IonVolumeGroup* group = result->ionVolumeGroupForChromatogram(run_);
  ASSERT_NE(group, nullptr);
  std::shared_ptr<IonVolume> volume = group->ionVolumeFor(identification->objectID());
  ASSERT_NE(volume, nullptr);
  EXPECT_EQ(volume->typeOfQuantification(), 2u);
  EXPECT_GT(volume->value().value_or(0.0), 0.0) << "the isotope pattern is found";
  ASSERT_EQ(volume->relatedIonVolumes().size(), 1u);
  EXPECT_EQ(volume->relatedIonVolumes().front()->typeOfQuantification(), 3u);
}

// The identification with a time stays unlinked although its time and m/z fit a spectrum exactly.
// Under a foreign raw file name the pass that remains takes those without a time, marked by 0.0.
TEST_F(DatabaseSearchDataCorrelationOperationTest, AnotherRawFileLinksOnlyIdentificationsWithoutTimeByMZ) {
  DatabaseSearchResult* result = newResult(std::string("other.raw"));
  const CorrelationPeptide& timed = correlationPeptides[0];
  const CorrelationPeptide& untimed = correlationPeptides[1];
  PeptideID* withTime = newIdentification(result, timed.mz, fragmentTime(timed.fragmentIndex));
  PeptideID* withoutTime = newIdentification(result, untimed.mz, 0.0);
  RecordingProgressManager progress;
  run(correlation(result, &progress));

  EXPECT_TRUE(withTime->fragmentSpectrum().empty());
  EXPECT_EQ(withoutTime->fragmentSpectrum(), std::vector<FragmentSpectrum*>{fragmentAt(untimed.fragmentIndex)});
  // The time searched from is the fragment spectrum's.
  EXPECT_NEAR(withoutTime->elutionTimeMeasured().value_or(0.0), untimed.apexTime, 0.051);
  const std::vector<std::string> texts = infoTexts(progress);
  // The absence of this text shows that the pass by time was skipped as a whole, and did not
  // merely run without a match.
  EXPECT_FALSE(contains(texts, "Assignment using the database search inherent\rpeptide retention times"));
  EXPECT_TRUE(contains(texts, "Assignment using only m/z values."));
}

// In a search group the raw file name sits on the identification, so one group may mix runs. Both
// entries get the same m/z, time and sequence, which leaves the name as the sole reason for
// linking one and not the other.
TEST_F(DatabaseSearchDataCorrelationOperationTest, SearchGroupTakesOnlyTheIdentificationsOfTheRunsRawFile) {
  auto* join = *context().insertNewObject<DatabaseSearchJoin>("DatabaseSearchJoin");
  std::vector<PeptideIDJoined*> joined;
  for (std::string_view rawFileName : {runRawFileName, std::string_view("other.raw")}) {
    auto* identification = *context().insertNewObject<PeptideIDJoined>("PeptideIDJoined");
    identification->setDatabaseSearchJoin(join);
    identification->setRawFileName(std::string(rawFileName));
    describe(identification, correlationPeptides[2].mz, fragmentTime(correlationPeptides[2].fragmentIndex), "PEPTIDE");
    joined.push_back(identification);
  }
  auto operation = correlation(join);
  run(operation);

  EXPECT_EQ(operation->numberOfCorrelatedFragmentSpectra(), 1);
  EXPECT_EQ(joined[0]->fragmentSpectrum().size(), 1u);
  EXPECT_TRUE(joined[1]->fragmentSpectrum().empty());
  IonVolumeGroup* group = join->ionVolumeGroupForChromatogram(run_);
  ASSERT_NE(group, nullptr);
  EXPECT_NE(group->ionVolumeFor(joined[0]->objectID()), nullptr);
}

TEST_F(DatabaseSearchDataCorrelationOperationTest, SlicesOfAtLeastTenAndProgressEveryTenAssignments) {
  delegate_.setMaximumNumberOfThreads(8);
  DatabaseSearchResult* result = newResult(std::string(runRawFileName));
  for (int i = 0; i < 25; ++i) newIdentification(result, 450.0 + i, 0.2);  // nothing to link
  auto operation = correlation(result);
  run(operation);
  // Eight threads are allowed, but 25 identifications make three slices: 25 / 3 rounded up is 9,
  // and the last slice takes the remaining 7.
  EXPECT_EQ(operation->sliceSizesOfLastPass(), (std::vector<std::size_t>{9, 9, 7}));
  EXPECT_EQ(operation->numberOfCorrelatedFragmentSpectra(), 0);

  // Twelve m/z-only identifications in one slice: the text changes at the tenth assignment.
  delegate_.setMaximumNumberOfThreads(1);
  DatabaseSearchResult* byMZ = newResult(std::nullopt);
  for (std::size_t i = 0; i < 12; ++i) {
    const double mz = 420.0 + 0.5 * static_cast<double>(i);
    // For i = 0 to 8 this takes spectra 1 to 9, for i = 9 to 11 spectra 11 to 13. A second
    // selection on spectrum 10 would drop it from the search by m/z, which leaves out spectra with
    // several selections.
    addSelection(fragmentAt(i < 9 ? i + 1 : i + 2), mz);  // the peptides' spectra (10, 20, 30) left alone
    newIdentification(byMZ, mz, 0.0);
  }
  RecordingProgressManager progress;
  auto counted = correlation(byMZ, &progress);
  run(counted);
  EXPECT_EQ(counted->numberOfCorrelatedFragmentSpectra(), 12);
  EXPECT_EQ(counted->sliceSizesOfLastPass(), std::vector<std::size_t>{12});
  EXPECT_TRUE(contains(infoTexts(progress), "10 peptides assigned and quantified"));
}

TEST_F(DatabaseSearchDataCorrelationOperationTest, CancelledRunSavesNoLinksAndStoresNoVolumes) {
  DatabaseSearchResult* result = newResult(std::string(runRawFileName));
  std::vector<PeptideID*> identifications;
  for (const CorrelationPeptide& peptide : correlationPeptides)
    identifications.push_back(newIdentification(result, peptide.mz, fragmentTime(peptide.fragmentIndex)));
  testing::CancelAtFirstStepProgress progress;
  auto operation = correlation(result, &progress);
  // The manager has to exist before the operation, whose request carries it, so it learns of the
  // operation afterwards, but before the operation is queued.
  progress.operation = operation;
  run(operation);

  // Shows that the cancel came from a progress step, so the empty results below are those of an
  // interrupted run and not of one that found nothing.
  EXPECT_TRUE(progress.cancelled);
  EXPECT_TRUE(operation->isCancelled());
  EXPECT_EQ(operation->numberOfCorrelatedFragmentSpectra(), 0);
  for (PeptideID* identification : identifications) EXPECT_TRUE(identification->fragmentSpectrum().empty());
  IonVolumeGroup* group = result->ionVolumeGroupForChromatogram(run_);
  EXPECT_TRUE(group == nullptr || group->ionVolumeSet().empty());
}

// Cancels its operation when the indicator has moved steps times.
class CancelAtStepProgress final : public ProgressManager {
public:
  explicit CancelAtStepProgress(int steps) : steps_(steps) {}
  // Weak, so the manager does not keep the operation alive. It has to be set before queueing: if
  // it is still empty when the count is reached, the one cancel is spent without effect.
  std::weak_ptr<Operation> operation;

protected:
  // Counts updates and not the amount they carry: an increment by 10 is one step here. The cancel
  // itself is left to presented, which tests the count.
  void present(const ProgressUpdate& update, const ProgressState&) override {
    if (update.kind == ProgressUpdate::Kind::incrementIndicator) --steps_;
  }
  // exchange returns the former value, so the cancel is sent once even when several threads find
  // the count used up at the same time.
  void presented(const ProgressUpdate*) override {
    if (steps_ <= 0 && !cancelled_.exchange(true))
      if (std::shared_ptr<Operation> locked = operation.lock()) locked->cancel();
  }

private:
  std::atomic<int> steps_;
  std::atomic<bool> cancelled_ = false;
};

TEST_F(DatabaseSearchDataCorrelationOperationTest, CancelInTheSecondBatchKeepsTheFirstInTheStoreWithoutVolumes) {
  delegate_.setMaximumNumberOfThreads(1);
  DatabaseSearchResult* result = newResult(std::string(runRawFileName));
  // In time order: the first peptide and 299 identifications without a spectrum make the first
  // batch, the other two peptides the second, which is cancelled at its first identification.
  std::vector<PeptideID*> peptides;
  for (const CorrelationPeptide& peptide : correlationPeptides)
    peptides.push_back(newIdentification(result, peptide.mz, fragmentTime(peptide.fragmentIndex)));
  // Their time of about 0.75 min lies between the first peptide at 0.5 and the second at 1.0. In
  // time order they therefore come between the two, although they are inserted last.
  for (int i = 0; i < 299; ++i) newIdentification(result, 450.0 + 0.1 * i, fragmentTime(15));
  // The first batch takes batchSize steps, one per identification, so the step after them falls on
  // the first identification of the second batch. The single thread set above keeps the steps in
  // one sequence.
  CancelAtStepProgress progress(static_cast<int>(DatabaseSearchDataCorrelationOperation::batchSize) + 1);
  auto operation = correlation(result, &progress);
  progress.operation = operation;
  run(operation);
  ASSERT_TRUE(operation->isCancelled());
  EXPECT_TRUE(operation->errors().empty());

  // A second context on the same coordinator reads what was saved, without unsaved changes that
  // the main context may hold.
  ManagedObjectContext stored;
  stored.setPersistentStoreCoordinator(context().sharedPersistentStoreCoordinator());
  auto storedPeptide = [&](std::size_t index) {
    return static_cast<PeptideID*>(*stored.existingObjectWithID(peptides[index]->objectID()));
  };
  EXPECT_EQ(storedPeptide(0)->fragmentSpectrum().size(), 1u) << "the saved batch is in the store";
  EXPECT_TRUE(storedPeptide(0)->elutionTimeMeasured().has_value());
  EXPECT_TRUE(storedPeptide(1)->fragmentSpectrum().empty()) << "nothing of the interrupted batch";
  EXPECT_TRUE(storedPeptide(2)->fragmentSpectrum().empty());
  auto* storedResult = static_cast<DatabaseSearchResult*>(*stored.existingObjectWithID(result->objectID()));
  IonVolumeGroup* group = storedResult->ionVolumeGroupForChromatogram(
      static_cast<Chromatogram*>(*stored.existingObjectWithID(run_->objectID())));
  EXPECT_TRUE(group == nullptr || group->ionVolumeSet().empty()) << "no volumes once cancelled";
}

TEST_F(DatabaseSearchDataCorrelationOperationTest, ForeignSearchObjectsDoNothing) {
  DatabaseSearchResult* result = newResult(std::string(runRawFileName));
  // This identification would fit spectrum 10, as the second half of the test shows. It stays
  // unlinked because the ID first given is not that of a search object.
  PeptideID* identification = newIdentification(result, correlationPeptides[0].mz, fragmentTime(10));

  // The run's own ID in place of a search object.
  auto foreign = correlation(run_);
  run(foreign);
  EXPECT_TRUE(foreign->errors().empty());
  EXPECT_EQ(foreign->numberOfCorrelatedFragmentSpectra(), 0);
  EXPECT_TRUE(identification->fragmentSpectrum().empty());

  // Without charge and sequence the identification is still linked, and quantified at its m/z.
  identification->setCharge(std::nullopt);
  identification->setSequence(std::nullopt);
  auto bare = correlation(result);
  run(bare);
  EXPECT_EQ(bare->numberOfCorrelatedFragmentSpectra(), 1);
  IonVolumeGroup* group = result->ionVolumeGroupForChromatogram(run_);
  ASSERT_NE(group, nullptr);
  ASSERT_NE(group->ionVolumeFor(identification->objectID()), nullptr);
  EXPECT_TRUE(group->ionVolumeFor(identification->objectID())->relatedIonVolumes().empty());
}

// Linking a search result to its run, as a drop of the result onto the run does: the peptides are
// linked and quantified, and their protein's quantity in the run is their sum over the protein's
// mass in kDa, in the context that shows it. A protein without a mass (a Mascot file without
// "prot_mass") has none to divide by: its quantity is 0 by the sum's own rule.
TEST_F(DatabaseSearchDataCorrelationOperationTest, LinkingAResultGivesItsProteinsTheQuantitiesOfTheirPeptides) {
  // Enters the operations in the registry from which linking gets the one it starts. The object is
  // named so that it lives to the end of the test; an unnamed temporary would be gone after this
  // statement.
  const testing::RegisteredRunOperations registered(delegate_.services());
  DatabaseSearchResult* result = newResult(std::string(runRawFileName));
  auto* protein = *context().insertNewObject<ProteinID>("ProteinID");
  protein->setDatabaseSearchResult(result);
  protein->setMass(25000);
  auto* massless = *context().insertNewObject<ProteinID>("ProteinID");
  massless->setDatabaseSearchResult(result);
  for (const CorrelationPeptide& peptide : correlationPeptides) {
    PeptideID* identification = newIdentification(result, peptide.mz, fragmentTime(peptide.fragmentIndex) + 0.004,
                                                  "PEPTIDE" + std::to_string(peptide.fragmentIndex));
    // The same three identifications go into both proteins, so the two quantities can differ
    // through the mass alone.
    ASSERT_TRUE(protein->mutablePeptideID().insert(identification).has_value());
    ASSERT_TRUE(massless->mutablePeptideID().insert(identification).has_value());
  }
  save();
  Expected<std::shared_ptr<Operation>> linking = result->linkToChromatogram(run_, false, false);
  ASSERT_TRUE(linking.has_value()) << linking.error().description();
  ASSERT_NE(*linking, nullptr);
  // The end of the operation is not enough: work left on the default queue, and after it on the
  // main queue, has to be done before the quantities of the proteins are read.
  ASSERT_TRUE(MainQueue::shared().runUntil(
      [&] { return (*linking)->isFinished() && delegate_.defaultOperationQueue().operationCount() == 0; }, 300s));
  ASSERT_TRUE(MainQueue::shared().runUntil([] { return MainQueue::shared().operationCount() == 0; }, 300s));

  IonVolumeGroup* group = result->ionVolumeGroupForChromatogram(run_);
  ASSERT_NE(group, nullptr);
  double peptides = 0.0;
  for (PeptideID* identification : protein->peptideID())
    if (std::shared_ptr<IonVolume> volume = group->ionVolumeFor(identification->objectID()))
      peptides += volume->value().value_or(0.0);
  // With a sum of 0 the next check would compare 0 with 0 at a tolerance of 0 and pass without
  // showing anything.
  ASSERT_GT(peptides, 0.0) << "the peptides are quantified";
  EXPECT_NEAR(protein->ionVolumeInChromatogram(run_, nullptr).value_or(0.0), peptides / 25.0, peptides * 1e-6);
  // An empty optional is unequal to 0.0, so this asks for a quantity that is present and is 0.
  EXPECT_EQ(massless->ionVolumeInChromatogram(run_, nullptr), 0.0);
}

// IDs without a stored object suffice, since the operation is made and not run. A failed creation
// becomes null through value_or and fails the check just as an operation of another type does.
TEST_F(DatabaseSearchDataCorrelationOperationTest, RegisteredForTheLinkActions) {
  const testing::RegisteredRunOperations registered(delegate_.services());
  EXPECT_NE(
      std::dynamic_pointer_cast<DatabaseSearchDataCorrelationOperation>(
          delegate_.services()
              .registry<RunOperationRegistry>()
              .databaseSearchDataCorrelation({.chromatogramID = testing::unstoredObjectID(),
                                              .databaseSearchResultID = testing::unstoredObjectID()})
              .value_or(nullptr)),
      nullptr);
}

// The candidate table alone: windows with both ends included, symmetry factors outside (0, 1]
// counted as 0.5, spectra with several selections left out of the m/z search.
TEST_F(DatabaseSearchDataCorrelationOperationTest, CandidateWindowsIncludeBothEnds) {
  EXPECT_EQ((CorrelationToleranceInterval{2.0, 0.0}.effectiveSymmetryFactor()), 0.5);
  EXPECT_EQ((CorrelationToleranceInterval{2.0, 1.5}.effectiveSymmetryFactor()), 0.5);
  EXPECT_EQ((CorrelationToleranceInterval{2.0, 1.0}.effectiveSymmetryFactor()), 1.0);
  // A width of 3.0 with a third of it below the value: from 500.0 - 1.0 = 499.0 up to 500.0 + 2.0
  // = 502.0.
  const CorrelationToleranceInterval skewed{3.0, 1.0 / 3.0};
  EXPECT_TRUE(skewed.contains(500.0, 499.0));
  EXPECT_TRUE(skewed.contains(500.0, 502.0));
  EXPECT_FALSE(skewed.contains(500.0, 502.0001));

  Chromatogram* other = newRun();
  FragmentSpectrum* high = newFragmentSpectrum(other, 1.0, {newSelection(other, 600.0)});
  FragmentSpectrum* low = newFragmentSpectrum(other, 2.0, {newSelection(other, 500.0)});
  FragmentSpectrum* several = newFragmentSpectrum(other, 3.0, {newSelection(other, 550.0), newSelection(other, 560.0)});
  FragmentSpectrum* none = newFragmentSpectrum(other, 4.0, {});
  for (FragmentSpectrum* spectrum : {high, low, several, none}) spectrum->setTime(spectrum->startX2());
  // Two selections give no single precursor m/z, so the value is 0.0 and not one of the two.
  EXPECT_EQ(fragmentSpectrumCorrelationValue(*several, "precursorMZ"), 0.0);
  const std::vector<ManagedObjectID> ids{high->objectID(), low->objectID(), several->objectID(), none->objectID()};

  const FragmentSpectrumCandidateTable byMZ =
      FragmentSpectrumCandidateTable::read(context(), ids, {"precursorMZ"}, true);
  // The spectrum with two selections and the one with none are left out. The ID of the spectrum at
  // 600.0 was given first, yet index 0 is the one at 500.0, so the table is ordered by value and
  // not by input.
  ASSERT_EQ(byMZ.size(), 2u);
  EXPECT_EQ(byMZ.idAt(0), low->objectID());
  // A width of 120.0 with factor 0.5 reaches 60 to both sides: 440.0 takes in 500.0 right at its
  // upper end, and 550.0 spans 490.0 to 610.0.
  const std::vector<CorrelationToleranceInterval> wide{{120.0, 0.5}};
  EXPECT_EQ(byMZ.candidatesFor({440.0f}, wide), (std::vector<std::size_t>{0}));
  EXPECT_EQ(byMZ.candidatesFor({550.0f}, wide), (std::vector<std::size_t>{0, 1})) << "both ends included";
  EXPECT_TRUE(byMZ.candidatesFor({std::nullopt}, wide).empty());

  const FragmentSpectrumCandidateTable byTime =
      FragmentSpectrumCandidateTable::read(context(), ids, {"time", "precursorMZ"}, true);
  ASSERT_EQ(byTime.size(), 4u);
  // The window of 1.0 to 2.0 min takes in the first two spectra, one on either end; m/z 599.5 to
  // 600.5 then leaves the first.
  EXPECT_EQ(byTime.candidatesFor({1.5f, 600.0f}, {{1.0, 0.5}, {1.0, 0.5}}), (std::vector<std::size_t>{0}));
  // The window of 2.75 to 3.25 min holds the spectrum with two selections, and 545 to 565 would
  // hold both of them, but its value of 0.0 keeps it out.
  EXPECT_TRUE(byTime.candidatesFor({3.0f, 555.0f}, {{0.5, 0.5}, {20.0, 0.5}}).empty());
}

}  // namespace
}  // namespace tessivane
