// The isotope distributions of markers, protein group peptides and identifications in saved
// synthetic runs: slices and batches, the characterizer the first ion chooses, the keys of
// chromatograms and reference groups, the direct call against the operation, progress and cancel.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "numerics/chemistry/PeptideModel.h"
#include "numerics/chemistry/ResidueLibrary.h"
#include "platform/core/RecordingReportSink.h"
#include "platform/ops/MainQueue.h"
#include "platform/ops/OperationQueue.h"
#include "platform/progress/RecordingProgressManager.h"
#include "platform/settings/UserDefaults.h"
#include "stored/Chromatogram.h"
#include "stored/DatabaseSearchResult.h"
#include "stored/MolecularMarker.h"
#include "stored/MolecularMarkerGroup.h"
#include "stored/MolecularReferenceGroup.h"
#include "stored/Peptide.h"
#include "stored/PeptideID.h"
#include "stored/Protein.h"
#include "stored/ProteinGroup.h"
#include "stored/groups/IonVolume.h"
#include "support/TemporaryFolder.h"
#include "support/operations/CancelAtFirstStepProgress.h"
#include "support/stored/SyntheticRunStoreTest.h"
#include "operations/WorkSlicing.h"
#include "operations/peptides/IsotopeDistributionOperation.h"

namespace tessivane {
namespace {

using namespace std::chrono_literals;
using IsotopeDistributions = IsotopeDistributionOperation;
using IonDescription = IsotopeDistributionOperation::IonDescription;

// Mass of the default test peptide. With two charges it appears at 900.45 / 2 plus one proton
// mass, about 451.23 m/z.
constexpr double isotopeTestMass = 900.45;
constexpr double isotopeTestApex = 1.0;

// Gives -1 both for a missing volume and for a volume without a value, so a comparison through it
// cannot tell these two apart. Tests that need the difference look at the ionVolume pointer
// itself.
double volumeValue(const IsotopeDistributions::ChromatogramDistribution& distribution) {
  return distribution.ionVolume != nullptr ? distribution.ionVolume->value().value_or(-1.0) : -1.0;
}

// Compares two lists of descriptions regardless of their order: the parameters are copies, which
// are sorted by object ID before being compared pairwise. A failed ASSERT leaves only this helper,
// so the calling test goes on after it.
void expectSameDescriptions(std::vector<IonDescription> a, std::vector<IonDescription> b) {
  const auto byID = [](const IonDescription& x, const IonDescription& y) { return x.objectID < y.objectID; };
  std::ranges::sort(a, byID);
  std::ranges::sort(b, byID);
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(a[i].objectID, b[i].objectID);
    EXPECT_EQ(a[i].name, b[i].name);
    EXPECT_EQ(a[i].mzValue, b[i].mzValue);
    EXPECT_EQ(a[i].charge, b[i].charge);
    // Equal sizes together with the contains check below prove that both maps have the same keys;
    // either check alone would let an extra entry through.
    ASSERT_EQ(a[i].chromatograms.size(), b[i].chromatograms.size());
    for (const auto& [key, distribution] : a[i].chromatograms) {
      ASSERT_TRUE(b[i].chromatograms.contains(key)) << key;
      // Volumes are compared by value, not by pointer, because the two lists may hold different
      // objects for the same stored volume.
      EXPECT_EQ(volumeValue(distribution), volumeValue(b[i].chromatograms.at(key)));
      EXPECT_EQ(distribution.isotopeRatios, b[i].chromatograms.at(key).isotopeRatios);
    }
  }
}

// The expected slices follow from rounding the number of slices up and then dividing evenly: 250
// ions give 3 slices, of 84, 84 and the remaining 82. The minimum thus sets how many slices there
// are, and a slice can end up smaller than it. The third argument caps the count, which is why
// 2000 ions give 8 slices.
TEST(IsotopeDistributionSlicingTest, SlicesHoldAtLeastAHundredIonsAndBatchesAboutThreeHundredPairs) {
  constexpr std::size_t minimum = IsotopeDistributions::minimumIonsPerSlice;
  EXPECT_EQ(workSlices(250, minimum, 8), (std::vector<WorkSlice>{{0, 84}, {84, 84}, {168, 82}}));
  EXPECT_EQ(workSlices(99, minimum, 8), (std::vector<WorkSlice>{{0, 99}}));
  EXPECT_EQ(workSlices(2000, minimum, 8).size(), 8u);
  EXPECT_EQ(IsotopeDistributions::ionsPerBatch(1), 300u);
  // 300 / 7 is about 42.9 and becomes 43 ions, so a batch may go slightly over 300 pairs.
  EXPECT_EQ(IsotopeDistributions::ionsPerBatch(7), 43u);
  EXPECT_EQ(IsotopeDistributions::ionsPerBatch(300), 1u);
  // Above 300 chromatograms the quotient falls below one, but a batch must still hold an ion or
  // the work would never advance.
  EXPECT_EQ(IsotopeDistributions::ionsPerBatch(301), 1u);
  EXPECT_EQ(IsotopeDistributions::ionsPerBatch(1000), 1u);
}

TEST(IsotopeDistributionSlicingTest, TheFirstIonsEntityChoosesTheCharacterizer) {
  for (const std::string_view name : {"MolecularMarker", "PeptideID", "PeptideIDJoined", "Peptide"})
    EXPECT_TRUE(IsotopeDistributions::characterizerForEntityName(name)) << name;
  // ProteinID differs from PeptideID by little more than its first syllable, and ProteinGroup
  // holds peptides without being an ion; neither may get a characterizer.
  for (const std::string_view name : {"Chromatogram", "ProteinGroup", "ProteinID", ""})
    EXPECT_FALSE(IsotopeDistributions::characterizerForEntityName(name)) << name;
}

class IsotopeDistributionOperationTest : public testing::SyntheticRunStoreTest {
protected:
  void SetUp() override {
    SyntheticRunStoreTest::SetUp();
    // The library needs residues before a sequence can be given a mass, so it is filled before the
    // delegate hands it to the operations.
    residues_.setResidues(ResidueLibrary::standardAminoAcids());
    delegate_.setResidueLibrary(&residues_);
    // Leaves room for eight slices, so in these tests the number of ions decides how many slices
    // there are.
    delegate_.setMaximumNumberOfThreads(8);
  }

  // A run with one doubly charged peptide of mass eluting at isotopeTestApex.
  Chromatogram* peptideRun(double mass = isotopeTestMass) {
    // 41 spectra 0.05 apart cover the times 0 to 2.0, which puts the apex at 1.0 in the middle.
    // The m/z grid starts 0.5 below half the mass and spans about 3, enough for the monoisotopic
    // peak about 1.5 above the start and for isotopes at steps of 0.5 after it.
    testing::SyntheticRunSpec spec;
    spec.startTimes = testing::evenStartTimes(41, 0.0, 0.05);
    spec.grid = {mass / 2 - 0.5, 0.005, 600};
    spec.mzSigma = 0.004;
    spec.ions.push_back(testing::peptideIon(mass, 2, isotopeTestApex, 0.1, 3000.0));
    return savedRun(spec).run;
  }

  // (mass + 2 protons) / 2, written as half the mass plus one proton. It has to agree with the
  // charge of 2 used by peptideRun and newIdentification.
  static double peptideMZ(double mass = isotopeTestMass) { return mass / 2 + PeptideModel::protonMass; }

  // The identification is given the m/z at which peptideRun puts a peptide of the same mass. A
  // test that passes its own mass here has to pass it to peptideRun as well, or there is no signal
  // at that m/z.
  PeptideID* newIdentification(DatabaseSearchResult* result, double elutionTime, std::string sequence,
                               double mass = isotopeTestMass) {
    auto* identification = *context().insertNewObject<PeptideID>("PeptideID");
    identification->setMzValue(peptideMZ(mass));
    identification->setCharge(2);
    identification->setElutionTime(elutionTime);
    identification->setSequence(std::move(sequence));
    identification->setDatabaseSearchResult(result);
    return identification;
  }

  DatabaseSearchResult* newResult() {
    return *context().insertNewObject<DatabaseSearchResult>("DatabaseSearchResult");
  }

  // Only builds the operation; nothing happens until run() queues it. The caller keeps its own
  // pointer to the progress manager to inspect it afterwards.
  std::shared_ptr<IsotopeDistributions> distributions(std::vector<ManagedObjectID> ions,
                                                      std::vector<ManagedObjectID> chromatograms,
                                                      std::shared_ptr<ProgressManager> progress) {
    return std::make_shared<IsotopeDistributions>(
        delegate_.services(), IsotopeDistributionRequest{.ionObjectIDs = std::move(ions),
                                                         .chromatogramIDs = std::move(chromatograms),
                                                         .progressManager = std::move(progress)});
  }

  // Saves first, because the operation is given object IDs and finds its ions in the store. The
  // main queue is then served until the operation ends, since simply blocking this thread would
  // hold up whatever the operation needs from it. A timeout fails the test from inside this
  // helper, but the caller still continues.
  void run(const std::shared_ptr<Operation>& operation) {
    save();
    ASSERT_TRUE(delegate_.defaultOperationQueue().addOperation(operation).has_value());
    ASSERT_TRUE(MainQueue::shared().runUntil([&] { return operation->isFinished(); }, 300s));
  }

  // True only if the window was used at all and nothing was reported after it closed.
  static bool closedLast(const RecordingProgressManager& progress) {
    return !progress.updates().empty() && progress.updates().back().kind == ProgressUpdate::Kind::close;
  }

  // The order of these members matters: defaults_ and residues_ are initialised from folder_, and
  // residues_ also from defaults_ and alerts_. They are destroyed in reverse, so the folder goes
  // last.
  testing::TemporaryFolder folder_;
  UserDefaults defaults_{folder_.path() / "defaults.json"};
  RecordingReportSink alerts_;
  ResidueLibrary residues_{folder_.path(), defaults_, alerts_};
};

TEST_F(IsotopeDistributionOperationTest, PeptidesAreDescribedByTheirOwnAttributesInEachChromatogram) {
  auto* group = *context().insertNewObject<ProteinGroup>("ProteinGroup");
  auto* protein = *context().insertNewObject<Protein>("Protein");
  protein->setProteinGroup(group);
  auto* peptide = *context().insertNewObject<Peptide>("Peptide");
  peptide->setSequence("PEPTIDER");
  peptide->setChargeState(2);
  peptide->setElutionTime(0.9);
  peptide->setProtein(protein);
  // The mass is taken from the sequence and then used for both runs and both identifications, so
  // that every ion here has a signal at its own m/z.
  const double mass = peptide->monoisotopicMass();
  ASSERT_GT(mass, 0.0);

  Chromatogram* first = peptideRun(mass);
  Chromatogram* second = peptideRun(mass);
  DatabaseSearchResult* result = newResult();
  PeptideID* identification = newIdentification(result, 0.9, "PEPTIDER", mass);
  // Differs from the first identification only in its empty sequence, which isolates the effect on
  // the name.
  PeptideID* unnamed = newIdentification(result, 0.9, "", mass);
  // The identification has a volume in the first run only and the peptide in the second only. A
  // lookup that mixed up the chromatograms or the ions would therefore return the wrong value or
  // none.
  ASSERT_TRUE(identification->setIonVolumeValue(250.0, 1, *first).has_value());
  ASSERT_TRUE(peptide->setIonVolumeValue(400.0, 1, *second).has_value());
  save();

  const std::vector<Chromatogram*> chromatograms{first, second};
  const std::string firstKey = first->objectID().uriRepresentation();
  const std::string secondKey = second->objectID().uriRepresentation();

  const std::vector<ManagedObject*> identifications{identification, unnamed};
  const std::vector<IonDescription> described =
      IsotopeDistributions::characterizeIsotopicDistributionForIons(identifications, chromatograms);
  ASSERT_EQ(described.size(), 2u);
  EXPECT_EQ(described[0].objectID, identification->objectID());
  EXPECT_EQ(described[0].name, "PEPTIDER");
  EXPECT_EQ(described[0].mzValue, identification->mz());
  EXPECT_EQ(described[0].charge, 2);
  // There is an entry for each chromatogram even where no volume is stored: the second one has a
  // null volume but still gets isotope ratios, so the ratios do not depend on a quantification.
  ASSERT_EQ(described[0].chromatograms.size(), 2u);
  EXPECT_EQ(volumeValue(described[0].chromatograms.at(firstKey)), 250.0);
  EXPECT_EQ(described[0].chromatograms.at(secondKey).ionVolume, nullptr);
  for (const std::string& key : {firstKey, secondKey}) {
    const std::vector<double>& ratios = described[0].chromatograms.at(key).isotopeRatios;
    ASSERT_GE(ratios.size(), 2u) << key;
    // Exact equality is fine here, because the greatest intensity divided by itself is exactly 1.
    EXPECT_EQ(*std::ranges::max_element(ratios), 1.0) << "relative to the most intense isotope";
  }
  EXPECT_FALSE(described[1].name.has_value()) << "an empty sequence gives no name";

  const std::vector<ManagedObject*> peptides{peptide};
  const std::vector<IonDescription> ofPeptide =
      IsotopeDistributions::characterizeIsotopicDistributionForIons(peptides, chromatograms);
  ASSERT_EQ(ofPeptide.size(), 1u);
  EXPECT_EQ(ofPeptide[0].mzValue, peptide->mzValue()) << "from the mass and the charge state";
  EXPECT_NEAR(*ofPeptide[0].mzValue, peptideMZ(mass), 1e-6);
  EXPECT_EQ(ofPeptide[0].charge, 2);
  EXPECT_EQ(volumeValue(ofPeptide[0].chromatograms.at(secondKey)), 400.0);
  EXPECT_FALSE(ofPeptide[0].chromatograms.at(firstKey).isotopeRatios.empty());

  // The peptide comes first and so chooses the characterizer; the identification after it is
  // skipped without an error. In the opposite order the identification would be the one kept.
  const std::vector<ManagedObject*> mixed{peptide, identification};
  EXPECT_EQ(IsotopeDistributions::characterizeIsotopicDistributionForIons(mixed, chromatograms).size(), 1u)
      << "ions of another kind than the first are left out";
  // A chromatogram is a stored object but no ion, so no characterizer is found and the result is
  // empty.
  const std::vector<ManagedObject*> notIons{first};
  EXPECT_TRUE(IsotopeDistributions::characterizeIsotopicDistributionForIons(notIons, chromatograms).empty());
  EXPECT_TRUE(IsotopeDistributions::characterizeIsotopicDistributionForIons(peptides, {}).empty());
  EXPECT_TRUE(IsotopeDistributions::characterizeIsotopicDistributionForIons({}, chromatograms).empty());
}

TEST_F(IsotopeDistributionOperationTest, MarkersHaveAnEntryForEachChromatogramAndOneMoreForItsReferenceGroup) {
  Chromatogram* referenced = peptideRun();
  // This run gets neither a reference group nor a correlation time for the marker, so it shows the
  // empty entry.
  Chromatogram* plain = peptideRun();
  auto* references = *context().insertNewObject<MolecularReferenceGroup>("MolecularReferenceGroup");
  referenced->setMolecularReferenceGroup(references);
  auto* markers = *context().insertNewObject<MolecularMarkerGroup>("MolecularMarkerGroup");
  auto* marker = *context().insertNewObject<MolecularMarker>("MolecularMarker");
  marker->setName("marker 1");
  marker->setMzValue(peptideMZ());
  marker->setCharge(2);
  marker->setMolecularMarkerGroup(markers);
  marker->setCorrelationBasedTimeInChromatogram(isotopeTestApex, referenced);
  // Two volumes of the same marker in the same run, 500 for the marker itself and 125 for its
  // reference group. They differ only in the group ID passed with the second, and each must come
  // back under its own key.
  ASSERT_TRUE(marker->setIonVolumeValueWithTypeOfQuantificationInChromatogram(500.0, 1, *referenced).has_value());
  ASSERT_TRUE(marker
                  ->setIonVolumeValueWithTypeOfQuantificationInChromatogram(125.0, 1, *referenced,
                                                                            references->objectID())
                  .has_value());
  save();

  const std::string referencedKey = referenced->objectID().uriRepresentation();
  // The key of a reference entry is the chromatogram's URI, this separator and the group's URI.
  // Readers of the map have to build it in exactly the same way.
  const std::string groupKey = referencedKey + "-@@-" + references->objectID().uriRepresentation();
  const std::string plainKey = plain->objectID().uriRepresentation();
  const std::vector<ManagedObject*> ions{marker};
  const std::vector<Chromatogram*> chromatograms{referenced, plain};
  const std::vector<IonDescription> described =
      IsotopeDistributions::characterizeIsotopicDistributionForIons(ions, chromatograms);
  ASSERT_EQ(described.size(), 1u);
  const IonDescription& description = described[0];
  EXPECT_EQ(description.name, "marker 1");
  EXPECT_EQ(description.mzValue, peptideMZ());
  EXPECT_EQ(description.charge, 2);
  // Two chromatograms plus one entry for the reference group of the first.
  ASSERT_EQ(description.chromatograms.size(), 3u);
  EXPECT_EQ(volumeValue(description.chromatograms.at(referencedKey)), 500.0);
  EXPECT_FALSE(description.chromatograms.at(referencedKey).isotopeRatios.empty());
  EXPECT_EQ(volumeValue(description.chromatograms.at(groupKey)), 125.0);
  const IsotopeDistributions::ChromatogramDistribution& untimed = description.chromatograms.at(plainKey);
  EXPECT_EQ(untimed.ionVolume, nullptr) << "no correlation time there: an empty entry";
  EXPECT_TRUE(untimed.isotopeRatios.empty());

  // The operation has to arrive at the same entries from the stored IDs alone, including the
  // reference entry and the empty one.
  auto progress = std::make_shared<RecordingProgressManager>();
  auto operation = distributions({marker->objectID()}, {referenced->objectID(), plain->objectID()}, progress);
  run(operation);
  expectSameDescriptions(operation->ionIsotopeDistributions(), described);
}

TEST_F(IsotopeDistributionOperationTest, TheOperationDescribesTheStoredIonsByElutionTimeInSlicesWithProgress) {
  Chromatogram* chromatogram = peptideRun();
  DatabaseSearchResult* result = newResult();
  std::vector<PeptideID*> identifications;
  // Elution times rise from 0.5 to 0.996 in steps of 0.004. All are different, so the expected
  // order is unambiguous.
  for (int i = 0; i < 125; ++i) identifications.push_back(newIdentification(result, 0.5 + 0.004 * i, "PEPTIDER"));
  PeptideID* gone = newIdentification(result, 0.7, "PEPTIDER");
  auto* markers = *context().insertNewObject<MolecularMarkerGroup>("MolecularMarkerGroup");
  auto* marker = *context().insertNewObject<MolecularMarker>("MolecularMarker");
  marker->setMolecularMarkerGroup(markers);
  save();
  // The ID is read while the object still exists; afterwards it stands for an ion that was
  // requested but is no longer stored.
  const ManagedObjectID goneID = gone->objectID();
  ASSERT_TRUE(context().deleteObject(gone).has_value());
  save();

  std::vector<ManagedObjectID> ids;
  // The IDs are passed in descending order of elution time, so the ascending result below cannot
  // come from the order of the request.
  for (auto it = identifications.rbegin(); it != identifications.rend(); ++it) ids.push_back((*it)->objectID());
  ids.push_back(goneID);
  // The marker is of another kind than the identifications and is passed last; it must neither be
  // described nor choose the characterizer.
  ids.push_back(marker->objectID());
  auto progress = std::make_shared<RecordingProgressManager>();
  auto operation = distributions(ids, {chromatogram->objectID()}, progress);
  run(operation);

  for (const Error& error : operation->errors()) ADD_FAILURE() << error.description();
  const std::vector<IonDescription>& described = operation->ionIsotopeDistributions();
  ASSERT_EQ(described.size(), identifications.size()) << "neither the deleted one nor the marker";
  for (std::size_t i = 0; i < identifications.size(); ++i)
    EXPECT_EQ(described[i].objectID, identifications[i]->objectID()) << "by ascending elution time, at " << i;
  const std::vector<ManagedObject*> objects(identifications.begin(), identifications.end());
  const std::vector<Chromatogram*> chromatograms{chromatogram};
  expectSameDescriptions(described, IsotopeDistributions::characterizeIsotopicDistributionForIons(objects, chromatograms));

  // The maximum counts the IDs requested, 127, while the indicator reaches only 125: the deleted
  // ion and the marker are never characterised, so the bar ends slightly short.
  EXPECT_EQ(progress->maximumIndicatorValue(), static_cast<std::int64_t>(ids.size()));
  EXPECT_EQ(progress->indicatorValue(), 125) << "one for each ion characterised";
  std::size_t infoTexts = 0;
  for (const ProgressUpdate& update : progress->updates()) {
    if (update.kind == ProgressUpdate::Kind::incrementIndicator) {
      // Progress comes in small increments of at most ten, not as one jump for each slice.
      EXPECT_LE(update.number, 10.0);
    }
    if (update.kind != ProgressUpdate::Kind::infoText) continue;
    ++infoTexts;
    EXPECT_TRUE(update.text.ends_with(" ions characterized")) << update.text;
  }
  // Each slice counts for itself: 63 and 62 ions both pass 20, 40 and 60, giving three texts each.
  // Counting across both slices would also give six, at 20 to 120, so the number alone does not
  // tell the two apart.
  EXPECT_EQ(infoTexts, 6u) << "two slices of 63 and 62: every 20 ions of a slice";
  EXPECT_EQ(progress->updates().front().text, IsotopeDistributions::progressMessage);
  EXPECT_TRUE(closedLast(*progress));
}

TEST_F(IsotopeDistributionOperationTest, OtherEntitiesEmptyListsAndCancelledRuns) {
  Chromatogram* chromatogram = peptideRun();
  DatabaseSearchResult* result = newResult();
  // All have the same elution time, so ordering by time has to cope with ties here.
  std::vector<ManagedObjectID> ids;
  for (int i = 0; i < 150; ++i) ids.push_back(newIdentification(result, 0.5, "PEPTIDER")->objectID());
  save();

  {
    // Here both lists are filled and the operation only finds out while working that the entity is
    // no ion. The window has therefore been opened and must be closed again.
    SCOPED_TRACE("chromatograms as ions");
    auto progress = std::make_shared<RecordingProgressManager>();
    auto operation = distributions({chromatogram->objectID()}, {chromatogram->objectID()}, progress);
    run(operation);
    EXPECT_TRUE(operation->ionIsotopeDistributions().empty());
    EXPECT_TRUE(operation->errors().empty());
    EXPECT_TRUE(closedLast(*progress));
  }
  // With either list empty the operation ends before it touches the progress manager, unlike the
  // case above, where a window appears and closes.
  for (const bool withoutIons : {true, false}) {
    SCOPED_TRACE(withoutIons ? "no ions" : "no chromatograms");
    auto progress = std::make_shared<RecordingProgressManager>();
    auto operation = withoutIons ? distributions({}, {chromatogram->objectID()}, progress)
                                 : distributions(ids, {}, progress);
    run(operation);
    EXPECT_TRUE(operation->ionIsotopeDistributions().empty());
    EXPECT_TRUE(progress->updates().empty()) << "returns at once";
  }
  {
    SCOPED_TRACE("cancelled at the first step");
    auto progress = std::make_shared<testing::CancelAtFirstStepProgress>();
    auto operation = distributions(ids, {chromatogram->objectID()}, progress);
    // Set after construction because the operation and its progress manager need each other; the
    // manager uses it to cancel at the first step.
    progress->operation = operation;
    run(operation);
    EXPECT_TRUE(operation->isCancelled());
    const std::size_t kept = operation->ionIsotopeDistributions().size();
    // The first step is reported only once that many ions are done, which gives the lower bound.
    // The upper bound shows that the cancel really stopped the work before all 150.
    EXPECT_GE(kept, IsotopeDistributions::progressStep) << "what was made is kept";
    EXPECT_LT(kept, ids.size());
    EXPECT_FALSE(progress->state().visible);
  }
}

}  // namespace
}  // namespace tessivane
