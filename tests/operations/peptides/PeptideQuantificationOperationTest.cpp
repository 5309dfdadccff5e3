// The quantification of a protein container's peptides over saved synthetic runs: linked search
// identifications with their reference partners and the proteins' quantities, incremental runs,
// protein group peptides and their partner rule, the chromatograms of a group with the single one,
// slicing and progress, cancelling, bad input, and the registration with the stored layer.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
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
#include "stored/ChromatogramGroup.h"
#include "stored/DatabaseSearchJoin.h"
#include "stored/DatabaseSearchResult.h"
#include "stored/FragmentSpectrum.h"
#include "stored/IonVolumeGroup.h"
#include "stored/MolecularReference.h"
#include "stored/MolecularReferenceGroup.h"
#include "stored/Peptide.h"
#include "stored/PeptideID.h"
#include "stored/PeptideIDJoined.h"
#include "stored/Protein.h"
#include "stored/ProteinGroup.h"
#include "stored/ProteinID.h"
#include "stored/quantification/QuantificationType.h"
#include "stored/runs/RunOperationRegistry.h"
#include "support/TemporaryFolder.h"
#include "support/operations/CancelAtFirstStepProgress.h"
#include "support/store/UnstoredObjectID.h"
#include "support/stored/SyntheticRunStoreTest.h"
#include "operations/CorrelatedPeptideQuantification.h"
#include "support/operations/RegisteredRunOperations.h"
#include "operations/peptides/PeptideQuantificationOperation.h"

namespace tessivane {
namespace {

using namespace std::chrono_literals;

// A doubly charged peptide of the run.
struct RunPeptide {
  // The m/z of the doubly charged ion, not the mass; peptideMass converts it for the synthetic
  // run.
  double mz;
  double apexTime;
};

// Apexes at three separate times and 1.5 m/z apart, so that no peptide's signal is taken for
// another's. All lie inside the grid and the times that newRun sets up, and tests pair them by
// index with their own sequences.
const std::vector<RunPeptide> runPeptides{{401.0, 0.5}, {402.5, 1.0}, {404.0, 1.5}};

// Undoes m/z = mass / 2 + proton mass. For 401.0 this gives about 799.99.
double peptideMass(double mz) {
  return 2.0 * (mz - PeptideModel::protonMass);
}

class PeptideQuantificationOperationTest : public testing::SyntheticRunStoreTest {
protected:
  void SetUp() override {
    SyntheticRunStoreTest::SetUp();
    residues_.setResidues(ResidueLibrary::standardAminoAcids());
    delegate_.setResidueLibrary(&residues_);
    delegate_.setMaximumNumberOfThreads(8);
    // Comes last, after the delegate is complete. Most tests use this run through newResult and
    // quantification.
    run_ = newRun();
  }

  // Besides returning the run this replaces fragments_, so after a second call new identifications
  // are linked to spectra of the latest run. run_ is left as it is; only SetUp assigns it.
  Chromatogram* newRun() {
    testing::SyntheticRunSpec spec;
    spec.startTimes = testing::evenStartTimes(41, 0.0, 0.05);
    // 1000 points of 0.005 from 400, so the grid ends just below 405. An m/z outside this range
    // meets no signal.
    spec.grid = {400.0, 0.005, 1000};
    spec.mzSigma = 0.004;
    for (const RunPeptide& peptide : runPeptides)
      spec.ions.push_back(testing::peptideIon(peptideMass(peptide.mz), 2, peptide.apexTime, 0.1, 1000.0));
    // Identifications count as linked only through a fragment spectrum, so the run needs some,
    // whatever they contain.
    spec.fragmentSpectra = true;
    spec.fragmentGrid = {100.0, 0.01, 50};
    testing::SyntheticRun built = savedRun(spec);
    fragments_ = built.fragmentSpectra;
    return built.run;
  }

  // A molecular reference group on the run whose references shift each K by deltaMass.
  MolecularReferenceGroup* lysineReferences(double deltaMass) {
    // The reference stores its residue as an archive, so a Residue with only its code set is
    // archived here. The shift applies to each K in a sequence: with two charges, one K moves the
    // m/z by deltaMass / 2 and two move it by deltaMass.
    auto* references = *context().insertNewObject<MolecularReferenceGroup>("MolecularReferenceGroup");
    auto* reference = *context().insertNewObject<MolecularReference>("MolecularReference");
    Residue lysine;
    lysine.setCode("K");
    reference->setResidueBasedUpon(ArchivedBytes{KeyedArchiver::archivedDataWithRootObject(lysine)});
    reference->setDeltaMass(deltaMass);
    reference->setMolecularReferenceGroup(references);
    // Attached to run_ alone; runs made by later calls of newRun have no references.
    run_->setMolecularReferenceGroup(references);
    return references;
  }

  // Always gives charge 2, to match the ions of the run. A test that needs a missing value clears
  // it afterwards.
  static void describe(PeptideID* identification, double mz, double elutionTime, std::string sequence) {
    identification->setMzValue(mz);
    identification->setCharge(2);
    identification->setElutionTime(elutionTime);
    identification->setSequence(std::move(sequence));
  }

  // An identification of result, linked to a fragment spectrum of the run unless told otherwise.
  PeptideID* newIdentification(DatabaseSearchResult* result, double mz, double elutionTime,
                               std::string sequence = "PEPTIDE", bool linked = true) {
    auto* identification = *context().insertNewObject<PeptideID>("PeptideID");
    identification->setDatabaseSearchResult(result);
    describe(identification, mz, elutionTime, std::move(sequence));
    if (linked) {
      // An EXPECT, because an ASSERT returns without a value and so cannot be used in a function
      // that returns a pointer.
      EXPECT_TRUE(identification->mutableFragmentSpectrum().insert(fragments_.front()).has_value());
    }
    return identification;
  }

  DatabaseSearchResult* newResult() {
    auto* result = *context().insertNewObject<DatabaseSearchResult>("DatabaseSearchResult");
    result->setChromatogram(run_);
    return result;
  }

  // Takes an optional charge because a peptide without one is a case of its own, and a time of 0
  // stands for no retention time.
  Peptide* newGroupPeptide(Protein* protein, std::string sequence, std::optional<std::int32_t> charge, double time) {
    auto* peptide = *context().insertNewObject<Peptide>("Peptide");
    peptide->setSequence(std::move(sequence));
    peptide->setChargeState(charge);
    peptide->setElutionTime(time);
    peptide->setProtein(protein);
    return peptide;
  }

  // Accepts any stored container, a search result as well as a protein group, and always
  // quantifies in run_. Tests that need a chromatogram group or another run build their request
  // themselves.
  std::shared_ptr<PeptideQuantificationOperation> quantification(const StoredObject* container,
                                                                 std::shared_ptr<ProgressManager> progress) {
    return std::make_shared<PeptideQuantificationOperation>(
        delegate_.services(), PeptideQuantificationRequest{.proteinContainerID = container->objectID(),
                                                           .chromatogramID = run_->objectID(),
                                                           .progressManager = std::move(progress)});
  }

  // The save puts the test's objects into the store before the operation looks them up by ID.
  // Serving the main queue while waiting lets the operation's work on the main thread go on.
  void run(const std::shared_ptr<Operation>& operation) {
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

  static bool closedLast(const RecordingProgressManager& progress) {
    return !progress.updates().empty() && progress.updates().back().kind == ProgressUpdate::Kind::close;
  }

  // A value that is no number becomes NaN, which equals nothing, so the comparison in the test
  // fails instead of passing by chance.
  static double infoMZ(const IonVolume& volume) {
    return volume.quantificationInfo().at("mz").doubleValue().value_or(NAN);
  }

  testing::TemporaryFolder folder_;
  UserDefaults defaults_{folder_.path() / "defaults.json"};
  RecordingReportSink alerts_;
  ResidueLibrary residues_{folder_.path(), defaults_, alerts_};
  Chromatogram* run_ = nullptr;
  std::vector<FragmentSpectrum*> fragments_;
};

TEST_F(PeptideQuantificationOperationTest, QuantifiesLinkedIdentificationsWithPartnersAndTheirProteins) {
  // K carries 0.4: one K shifts a doubly charged peptide by exactly 0.2 (no partner), two by 0.4.
  MolecularReferenceGroup* references = lysineReferences(0.4);
  DatabaseSearchResult* result = newResult();
  auto* protein = *context().insertNewObject<ProteinID>("ProteinID");
  protein->setDatabaseSearchResult(result);
  const std::vector<std::string> sequences{"PEPTIDEK", "PEPTIDEKK", "PEPTIDE"};
  std::vector<PeptideID*> identifications;
  for (std::size_t i = 0; i < runPeptides.size(); ++i) {
    identifications.push_back(
        newIdentification(result, runPeptides[i].mz + 1e-4, runPeptides[i].apexTime, sequences[i]));
    ASSERT_TRUE(protein->mutablePeptideID().insert(identifications.back()).has_value());
  }
  // Has charge, time and sequence like the others and lacks only the link to a spectrum. It must
  // be left out of the count, the progress maximum and the volumes.
  PeptideID* unlinked = newIdentification(result, 405.0, 1.0, "PEPTIDE", false);
  auto progress = std::make_shared<RecordingProgressManager>();
  auto operation = quantification(result, progress);
  run(operation);

  EXPECT_TRUE(operation->errors().empty());
  EXPECT_EQ(operation->numberOfQuantifiedPeptides(), 3);
  EXPECT_EQ(progress->maximumIndicatorValue(), 3);
  EXPECT_EQ(progress->indicatorValue(), 3);
  EXPECT_TRUE(closedLast(*progress));
  IonVolumeGroup* group = result->ionVolumeGroupForChromatogram(run_);
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->ionVolumeSet().size(), 3u);
  EXPECT_EQ(group->ionVolumeFor(unlinked->objectID()), nullptr);
  for (std::size_t i = 0; i < runPeptides.size(); ++i) {
    SCOPED_TRACE(sequences[i]);
    std::shared_ptr<IonVolume> volume = group->ionVolumeFor(identifications[i]->objectID());
    ASSERT_NE(volume, nullptr);
    EXPECT_GT(volume->value().value_or(0.0), 0.0);
    EXPECT_EQ(volume->typeOfQuantification(), 1u);
    EXPECT_EQ(infoMZ(*volume), static_cast<float>(*identifications[i]->mz())) << "the m/z in single precision";
    // The measured time is that of a spectrum, and the spectra are 0.05 apart, so the tolerance is
    // just over one step.
    EXPECT_NEAR(volume->quantificationInfo().at("retentionTime").doubleValue().value_or(0.0), runPeptides[i].apexTime,
                0.051);
    // PEPTIDEK would shift by 0.2, which is not beyond the limit, PEPTIDEKK shifts by 0.4, and
    // PEPTIDE has no K. Only the second gets a partner.
    EXPECT_EQ(volume->relatedIonVolumes().size(), i == 1 ? 1u : 0u) << "a partner only beyond 0.2 m/z";
  }
  const std::shared_ptr<IonVolume> partner =
      group->ionVolumeFor(identifications[1]->objectID())->relatedIonVolumes()[0];
  EXPECT_EQ(partner->referenceObjectID(), references->objectID());
  // The shift is added to the m/z after its rounding to single precision. Starting from the
  // unrounded value would miss the tolerance of 1e-9.
  EXPECT_NEAR(infoMZ(*partner), static_cast<float>(*identifications[1]->mz()) + 0.4, 1e-9);
  EXPECT_TRUE(protein->ionVolumeInChromatogram(run_, nullptr).has_value()) << "the protein's quantity is recomputed";

  EXPECT_NEAR(identifications[0]->elutionTimeMeasured().value_or(0.0), runPeptides[0].apexTime, 0.051)
      << "what the slices measured is saved too";

  // A second run keeps every volume and quantifies nothing, yet moves the indicator for each.
  const std::shared_ptr<IonVolume> kept = group->ionVolumeFor(identifications[0]->objectID());
  // The number is copied before the second run, because the volume object may be shared with the
  // group and would then change along with it.
  const double keptValue = kept->value().value_or(0.0);
  auto again = std::make_shared<RecordingProgressManager>();
  auto second = quantification(result, again);
  run(second);
  EXPECT_EQ(second->numberOfQuantifiedPeptides(), 0);
  // The indicator counts the peptides passed over too, so the bar fills up, while
  // processedPeptides counts only those really worked on and stays at 0.
  EXPECT_EQ(again->indicatorValue(), 3);
  EXPECT_EQ(second->processedPeptides(), 0);
  EXPECT_EQ(group->ionVolumeSet().size(), 3u);
  EXPECT_EQ(group->ionVolumeFor(identifications[0]->objectID())->value().value_or(0.0), keptValue);
}

TEST_F(PeptideQuantificationOperationTest, ProteinGroupPeptidesNeedChargeAndTimeAndTakeOnlyAPartnerAbove) {
  // K carries -0.8: the partner of a doubly charged peptide lies 0.4 below, and none is measured.
  // R carries 0.2: 0.1 above, which is enough for a protein group peptide.
  MolecularReferenceGroup* references = lysineReferences(-0.8);
  auto* arginine = *context().insertNewObject<MolecularReference>("MolecularReference");
  Residue residue;
  residue.setCode("R");
  arginine->setResidueBasedUpon(ArchivedBytes{KeyedArchiver::archivedDataWithRootObject(residue)});
  // Less than the 0.2 m/z that the partner of a search identification has to exceed. It shows that
  // protein group peptides follow another rule: the partner need only lie above.
  arginine->setDeltaMass(0.2);
  arginine->setMolecularReferenceGroup(references);
  auto* proteins = *context().insertNewObject<ProteinGroup>("ProteinGroup");
  auto* protein = *context().insertNewObject<Protein>("Protein");
  protein->setProteinGroup(proteins);
  Peptide* below = newGroupPeptide(protein, "PEPTIDEK", 2, 0.5);
  Peptide* above = newGroupPeptide(protein, "PEPTIDER", 2, 1.0);
  // One peptide lacks a charge and the other a time. They are dropped at different points: the
  // missing time already lowers the progress maximum to 3, whereas the missing charge is noticed
  // only later and leaves the indicator at 2.
  Peptide* withoutCharge = newGroupPeptide(protein, "PEPTIDEK", std::nullopt, 1.5);
  Peptide* withoutTime = newGroupPeptide(protein, "PEPTIDEK", 2, 0.0);
  auto progress = std::make_shared<RecordingProgressManager>();
  auto operation = quantification(proteins, progress);
  run(operation);

  EXPECT_TRUE(operation->errors().empty());
  EXPECT_EQ(operation->numberOfQuantifiedPeptides(), 2);
  EXPECT_EQ(progress->maximumIndicatorValue(), 3) << "the peptides with a retention time";
  EXPECT_EQ(progress->indicatorValue(), 2) << "a peptide without charge gives no progress";
  IonVolumeGroup* group = proteins->ionVolumeGroupForChromatogram(run_);
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->ionVolumeFor(withoutCharge->objectID()), nullptr);
  EXPECT_EQ(group->ionVolumeFor(withoutTime->objectID()), nullptr);
  std::shared_ptr<IonVolume> belowVolume = group->ionVolumeFor(below->objectID());
  std::shared_ptr<IonVolume> aboveVolume = group->ionVolumeFor(above->objectID());
  ASSERT_NE(belowVolume, nullptr);
  ASSERT_NE(aboveVolume, nullptr);
  // Computed from the mass and charge in double precision and stored that way, unlike the m/z of a
  // search identification, which is rounded to single precision.
  EXPECT_NEAR(infoMZ(*belowVolume), below->monoisotopicMass() / 2.0 + PeptideModel::protonMass, 1e-9);
  EXPECT_TRUE(belowVolume->relatedIonVolumes().empty());
  ASSERT_EQ(aboveVolume->relatedIonVolumes().size(), 1u);
  // The related volume names the reference group it was measured for, not the single reference
  // whose residue caused the shift.
  EXPECT_EQ(aboveVolume->relatedIonVolumes()[0]->referenceObjectID(), references->objectID());
  EXPECT_NEAR(infoMZ(*aboveVolume->relatedIonVolumes()[0]), infoMZ(*aboveVolume) + 0.1, 1e-9);
  EXPECT_TRUE(protein->ionVolumeInChromatogram(run_, nullptr).has_value()) << "the protein's quantity is recomputed";
}

TEST_F(PeptideQuantificationOperationTest, QuantifiesASearchGroupInTheGroupsRunsAndTheSingleOneInSlices) {
  auto* chromatograms = *context().insertNewObject<ChromatogramGroup>("ChromatogramGroup");
  Chromatogram* first = run_;
  // Both calls also replace fragments_, so the identifications below are linked to spectra of the
  // last run made, single. They are still quantified in all three runs.
  Chromatogram* second = newRun();
  Chromatogram* single = newRun();
  chromatograms->addChromatogramsObject(first);
  chromatograms->addChromatogramsObject(second);
  auto* join = *context().insertNewObject<DatabaseSearchJoin>("DatabaseSearchJoin");
  join->setChromatogramGroup(chromatograms);
  // 60 identifications, more than the 50 that one slice would take, with m/z from 401.0 to 401.59
  // and times from 0.5 to 1.09.
  for (int i = 0; i < 60; ++i) {
    auto* identification = *context().insertNewObject<PeptideIDJoined>("PeptideIDJoined");
    identification->setDatabaseSearchJoin(join);
    describe(identification, 401.0 + 0.01 * i, 0.5 + 0.01 * i, "PEPTIDE");
    ASSERT_TRUE(identification->mutableFragmentSpectrum().insert(fragments_.front()).has_value());
  }
  auto progress = std::make_shared<RecordingProgressManager>();
  // Names a group and a single chromatogram together; the operation works through the two runs of
  // the group and the single one, and adds up its counts over all three.
  auto operation = std::make_shared<PeptideQuantificationOperation>(
      delegate_.services(), PeptideQuantificationRequest{.proteinContainerID = join->objectID(),
                                                         .chromatogramID = single->objectID(),
                                                         .chromatogramGroupID = chromatograms->objectID(),
                                                         .progressManager = progress});
  run(operation);

  EXPECT_TRUE(operation->errors().empty());
  EXPECT_EQ(progress->maximumIndicatorValue(), 180) << "three runs of 60 identifications";
  EXPECT_EQ(progress->indicatorValue(), 180);
  EXPECT_EQ(operation->numberOfQuantifiedPeptides(), 180);
  EXPECT_EQ(operation->processedPeptides(), 180);
  // 60 over a minimum of 50 rounds up to two slices, which share the work evenly as 30 and 30. The
  // minimum decides the number of slices and is not a lower bound for their size.
  EXPECT_EQ(operation->sliceSizesOfLastChromatogram(), (std::vector<std::size_t>{30, 30})) << "at least 50 a slice";
  for (Chromatogram* chromatogram : {first, second, single}) {
    IonVolumeGroup* group = join->ionVolumeGroupForChromatogram(chromatogram);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->ionVolumeSet().size(), 60u);
  }
  const std::vector<std::string> texts = infoTexts(*progress);
  // The wording used for runs without references; it differs in more than the number from the text
  // of a run that has them.
  EXPECT_NE(std::ranges::find(texts, "10 Peptides are quantified."), texts.end());
}

TEST_F(PeptideQuantificationOperationTest, ReportsEveryTenPeptidesWithTheRunsReferences) {
  lysineReferences(0.4);
  DatabaseSearchResult* result = newResult();
  // The sequence is the default PEPTIDE, which has no K, so none of the twelve has a partner. The
  // text still speaks of one reference each, because it counts the references of the run and not
  // the partners measured.
  for (int i = 0; i < 12; ++i) newIdentification(result, 401.0 + 0.01 * i, 0.5);
  auto progress = std::make_shared<RecordingProgressManager>();
  auto operation = quantification(result, progress);
  run(operation);
  // One text at the tenth peptide and none for the remaining two, so the last text may lag behind
  // the real count.
  EXPECT_EQ(infoTexts(*progress), std::vector<std::string>{"10 peptides with 1 references each quantified."});
  EXPECT_EQ(operation->processedPeptides(), 12);
}

TEST_F(PeptideQuantificationOperationTest, ACancelClosesTheWindowAndStoresNothing) {
  DatabaseSearchResult* result = newResult();
  for (const RunPeptide& peptide : runPeptides) newIdentification(result, peptide.mz, peptide.apexTime);
  auto progress = std::make_shared<testing::CancelAtFirstStepProgress>();
  auto operation = quantification(result, progress);
  // The progress manager needs the operation it is to cancel, which exists only now.
  progress->operation = operation;
  run(operation);

  EXPECT_TRUE(operation->isCancelled());
  EXPECT_TRUE(progress->cancelled);
  EXPECT_EQ(operation->numberOfQuantifiedPeptides(), 0);
  EXPECT_EQ(progress->indicatorValue(), 1) << "the slice stops after the peptide in hand";
  // Refreshing drops what the main context holds in memory, so the lookup that follows sees the
  // state of the store.
  context().refreshAllObjects();
  EXPECT_EQ(result->ionVolumeGroupForChromatogram(run_), nullptr) << "nothing reaches the main context";
}

TEST_F(PeptideQuantificationOperationTest, MissingOrUnusableInputQuantifiesNothingAndClosesTheWindow) {
  DatabaseSearchResult* result = newResult();
  auto* protein = *context().insertNewObject<ProteinID>("ProteinID");
  protein->setDatabaseSearchResult(result);
  // The only identification of this result has no spectrum, so the container exists but offers
  // nothing to quantify.
  newIdentification(result, 401.0, 0.5, "PEPTIDE", false);
  DatabaseSearchResult* deleted = newResult();
  save();
  // Taken before the deletion, so that the request can name a container that no longer exists. The
  // save in run() carries the deletion to the store.
  const ManagedObjectID deletedID = deleted->objectID();
  ASSERT_TRUE(context().deleteObject(deleted).has_value());

  struct Case {
    const char* name;
    ManagedObjectID container;
    bool withChromatogram;
  };
  const std::vector<Case> cases = {
      {"no chromatogram", result->objectID(), false},
      {"a container that is gone", deletedID, true},
      {"no linked identifications", result->objectID(), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto progress = std::make_shared<RecordingProgressManager>();
    // chromatogramID keeps its default unless the case asks for a chromatogram, which stands for a
    // request without any run.
    PeptideQuantificationRequest request{.proteinContainerID = c.container, .progressManager = progress};
    if (c.withChromatogram) request.chromatogramID = run_->objectID();
    auto operation = std::make_shared<PeptideQuantificationOperation>(delegate_.services(), std::move(request));
    run(operation);
    // None of these cases counts as an error: the operation ends quietly with a count of 0 and a
    // closed window.
    EXPECT_TRUE(operation->errors().empty());
    EXPECT_EQ(operation->numberOfQuantifiedPeptides(), 0);
    EXPECT_TRUE(closedLast(*progress));
  }
  EXPECT_TRUE(protein->ionVolumeInChromatogram(run_, nullptr).has_value())
      << "without anything to quantify the protein quantities are still recomputed";

  // Without a progress manager the operation reports to nobody.
  newIdentification(result, 401.0, 0.5);
  auto silent = quantification(result, nullptr);
  run(silent);
  EXPECT_TRUE(silent->errors().empty());
  EXPECT_EQ(silent->numberOfQuantifiedPeptides(), 1);
}

TEST_F(PeptideQuantificationOperationTest, IsotopePatternsWithoutQuantityGiveNoVolumeAndPartnersTakeOneMZ) {
  // These are the standard defaults shared by the whole process, not the fixture's defaults_, so
  // whatever is set here has to be removed again.
  UserDefaults& defaults = UserDefaults::standard();
  const std::vector<std::string_view> keys{
      CorrelationQuantificationSettings::multipleIsotopePeptideQuantificationKey,
      CorrelationQuantificationSettings::referenceQuantityByPeakHeightComparisonKey};
  for (std::string_view key : keys) ASSERT_TRUE(defaults.setObject(key, Value(true)).has_value());
  ASSERT_TRUE(defaults.setObject(quantifyByPeakMatchingKey, Value(false)).has_value());
  // With one K and two charges the partner lies 0.5 m/z above.
  lysineReferences(1.0);
  DatabaseSearchResult* result = newResult();
  PeptideID* measured = newIdentification(result, runPeptides[1].mz, runPeptides[1].apexTime, "PEPTIDEK");
  PeptideID* withoutMass = newIdentification(result, runPeptides[1].mz, runPeptides[1].apexTime, "PEPTIDEK");
  withoutMass->setMzValue(std::nullopt);
  auto operation = quantification(result, std::make_shared<RecordingProgressManager>());
  run(operation);
  // Removed straight after the run and before the first ASSERT of this test that follows it, so
  // that a failed check cannot leave the settings behind for other tests.
  for (std::string_view key : keys) EXPECT_TRUE(defaults.removeObjectForKey(key).has_value());
  EXPECT_TRUE(defaults.removeObjectForKey(quantifyByPeakMatchingKey).has_value());

  EXPECT_EQ(operation->numberOfQuantifiedPeptides(), 1);
  EXPECT_EQ(operation->processedPeptides(), 2) << "an identification without quantity still counts as processed";
  IonVolumeGroup* group = result->ionVolumeGroupForChromatogram(run_);
  ASSERT_NE(group, nullptr);
  // With these settings an identification without m/z gets no volume at all. With the default ones
  // it gets a volume of 0, as the next test shows.
  EXPECT_EQ(group->ionVolumeFor(withoutMass->objectID()), nullptr);
  std::shared_ptr<IonVolume> volume = group->ionVolumeFor(measured->objectID());
  ASSERT_NE(volume, nullptr);
  // The type records how the value was obtained: 2 for the isotope pattern here and 3 for its
  // partner below, against 1 under the default settings.
  EXPECT_EQ(volume->typeOfQuantification(), 2u);
  EXPECT_GT(volume->value().value_or(0.0), 0.0) << "the isotope pattern is found";
  ASSERT_EQ(volume->relatedIonVolumes().size(), 1u);
  const std::shared_ptr<IonVolume> partner = volume->relatedIonVolumes()[0];
  EXPECT_EQ(partner->typeOfQuantification(), 3u);
  EXPECT_NEAR(infoMZ(*partner), static_cast<float>(runPeptides[1].mz) + 0.5, 1e-9);
}

TEST_F(PeptideQuantificationOperationTest, PeptidesWithoutChargeMZOrSequenceGetAVolumeOfWhatCanBeMeasured) {
  // Two K shift a doubly charged peptide by 0.8 m/z, well beyond the limit of 0.2. A missing
  // partner below is therefore due to the missing charge or sequence and not to a shift that is
  // too small.
  lysineReferences(0.8);
  DatabaseSearchResult* result = newResult();
  PeptideID* withoutCharge = newIdentification(result, 401.0, 0.5, "PEPTIDEKK");
  withoutCharge->setCharge(std::nullopt);
  PeptideID* withoutMZ = newIdentification(result, 401.0, 0.5, "PEPTIDEKK");
  withoutMZ->setMzValue(std::nullopt);
  PeptideID* withoutSequence = newIdentification(result, 402.5, 1.0, "PEPTIDEKK");
  withoutSequence->setSequence(std::nullopt);
  auto operation = quantification(result, std::make_shared<RecordingProgressManager>());
  run(operation);

  EXPECT_TRUE(operation->errors().empty());
  EXPECT_EQ(operation->numberOfQuantifiedPeptides(), 3);
  IonVolumeGroup* group = result->ionVolumeGroupForChromatogram(run_);
  ASSERT_NE(group, nullptr);
  for (PeptideID* identification : {withoutCharge, withoutSequence}) {
    std::shared_ptr<IonVolume> volume = group->ionVolumeFor(identification->objectID());
    ASSERT_NE(volume, nullptr);
    EXPECT_TRUE(volume->relatedIonVolumes().empty()) << "no partner without charge or sequence";
  }
  ASSERT_NE(group->ionVolumeFor(withoutMZ->objectID()), nullptr);
  // The volume exists and holds 0, so the peptide counts among the three quantified.
  EXPECT_EQ(group->ionVolumeFor(withoutMZ->objectID())->value(), 0.0) << "nothing is measured at m/z 0";

  // A protein group peptide without sequence has no mass: it is measured at the proton's m/z alone.
  auto* proteins = *context().insertNewObject<ProteinGroup>("ProteinGroup");
  auto* protein = *context().insertNewObject<Protein>("Protein");
  protein->setProteinGroup(proteins);
  auto* peptide = *context().insertNewObject<Peptide>("Peptide");
  // Charge and time are set, since without them the peptide would be skipped; only the sequence is
  // missing. Its m/z is then 0 / 2 plus the proton mass, about 1.007, far below the grid that
  // starts at 400, so the value is 0.
  peptide->setChargeState(2);
  peptide->setElutionTime(1.0);
  peptide->setProtein(protein);
  auto groupOperation = quantification(proteins, nullptr);
  run(groupOperation);
  EXPECT_TRUE(groupOperation->errors().empty());
  ASSERT_NE(proteins->ionVolumeGroupForChromatogram(run_), nullptr);
  std::shared_ptr<IonVolume> volume = proteins->ionVolumeGroupForChromatogram(run_)->ionVolumeFor(peptide->objectID());
  ASSERT_NE(volume, nullptr);
  EXPECT_EQ(volume->value(), 0.0);
  EXPECT_TRUE(volume->relatedIonVolumes().empty());
}

// A quantification whose own and whose slices' saves all fail.
class FailingSavesQuantification final : public PeptideQuantificationOperation {
public:
  using PeptideQuantificationOperation::PeptideQuantificationOperation;

protected:
  // Replaces the one save that both the operation and its slices go through, so a single override
  // makes each of them fail while the measuring itself runs as usual.
  Expected<void> saveWorkingContext(ManagedObjectContext&) override {
    return unexpected(Error::io("the disk is full"));
  }
};

TEST_F(PeptideQuantificationOperationTest, FailedSavesAreReportedAndTheWorkGoesOn) {
  DatabaseSearchResult* result = newResult();
  for (const RunPeptide& peptide : runPeptides) newIdentification(result, peptide.mz, peptide.apexTime);
  auto progress = std::make_shared<RecordingProgressManager>();
  auto operation = std::make_shared<FailingSavesQuantification>(
      delegate_.services(), PeptideQuantificationRequest{.proteinContainerID = result->objectID(),
                                                         .chromatogramID = run_->objectID(),
                                                         .progressManager = progress});
  run(operation);

  EXPECT_FALSE(operation->isCancelled());
  EXPECT_TRUE(closedLast(*progress));
  // All three peptides are still worked through although none of their results can be saved.
  EXPECT_EQ(progress->indicatorValue(), 3);
  const std::vector<Error> errors = operation->errors();
  // Each failed save adds its own error and the operation goes on to the next stage. The three
  // peptides fit into one batch, so there is one batch error, and it comes first because the
  // slices save before the results are gathered.
  ASSERT_EQ(errors.size(), 3u) << "the batch, the volumes of the run and the protein quantities";
  EXPECT_EQ(errors[0].code(), PeptideQuantificationOperation::batchSaveErrorCode);
  EXPECT_TRUE(errors[0].message().starts_with("Error when quantifying peptides. The store could not be saved."))
      << "made from the failed save's error";
  for (const Error& error : {errors[1], errors[2]}) {
    EXPECT_EQ(error.domain(), "Tessivane_Error");
    EXPECT_EQ(error.code(), PeptideQuantificationOperation::resultSaveErrorCode);
    EXPECT_TRUE(error.message().starts_with("Error while quantifying peptides. The result could not be saved."));
  }
  context().refreshAllObjects();
  // The failed saves must not leave half a result: no volume group is visible even after the
  // refresh.
  EXPECT_EQ(result->ionVolumeGroupForChromatogram(run_), nullptr) << "nothing reaches the main context";
}

TEST(PeptideQuantificationRegistrationTest, TheStoredLayerMakesTheOperation) {
  testing::TestProcessDelegate delegate;
  // Kept as a named object so that the registration lasts to the end of the test; a temporary
  // would be gone before the registry is asked.
  const testing::RegisteredRunOperations registered(delegate.services());
  std::shared_ptr<PeptideQuantification> operation =
      delegate.services()
          .registry<RunOperationRegistry>()
          .peptideQuantification({.proteinContainerID = testing::unstoredObjectID()})
          .value_or(nullptr);
  ASSERT_NE(operation, nullptr);
  // The registry returns only the interface of the stored layer; the cast proves that this
  // module's class is behind it.
  EXPECT_NE(dynamic_cast<PeptideQuantificationOperation*>(operation.get()), nullptr);
  EXPECT_FALSE(operation->fixedRetentionTime());
  EXPECT_EQ(operation->numberOfQuantifiedPeptides(), 0);
}

}  // namespace
}  // namespace tessivane
