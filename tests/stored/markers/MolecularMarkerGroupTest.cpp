// MolecularMarkerGroup: its lazily recounted members, quantities per chromatogram, correlation
// spectra, copies with marker sets and the protein group made from it.
#include "stored/MolecularMarkerGroup.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "stored/ChromatogramSpectrum.h"
#include "stored/IonVolumeGroup.h"
#include "stored/MarkerSet.h"
#include "stored/Peptide.h"
#include "stored/Protein.h"
#include "stored/ProteinGroup.h"
#include "stored/markers/MarkerStoreTest.h"

namespace tessivane {
namespace {

// Builds marker groups in a test store and reads back what they derive from their members: counts,
// quantities and spectra of one chromatogram, a copy, and a protein group. Markers join the group
// through newMarker, while marker sets are linked to it separately, so a marker can belong to the
// group without being in a set, and several tests depend on that. The order of calls matters for
// counts, because one read as non-zero is kept until refreshMembersCount runs.
class MolecularMarkerGroupTest : public testing::MarkerStoreTest {
protected:
  // Passing std::nullopt leaves the group unnamed, which the protein group test uses to reach the
  // fallback names.
  MolecularMarkerGroup* newGroup(std::optional<std::string> name = "Panel") {
    auto* group = insert<MolecularMarkerGroup>("MolecularMarkerGroup");
    group->setName(std::move(name));
    return group;
  }
  // Links the set to the group and the markers to the set, but does not add the markers to the
  // group. Callers pass markers that newMarker has already put there.
  MarkerSet* newSet(MolecularMarkerGroup* group, std::optional<std::string> name,
                    std::initializer_list<MolecularMarker*> markers) {
    auto* set = insert<MarkerSet>("MarkerSet");
    set->setName(std::move(name));
    set->setInfo("info of set");
    EXPECT_TRUE(group->mutableMarkerSets().insert(set).has_value());
    for (MolecularMarker* marker : markers) EXPECT_TRUE(set->mutableMolecularMarkers().insert(marker).has_value());
    return set;
  }
  // Sorting by ID makes positions meaningful whatever order proteins() answers in: front() is the
  // lowest ID and back() the highest.
  static std::vector<Protein*> proteinsByID(ProteinGroup& group) {
    std::vector<Protein*> proteins = group.proteins();
    std::ranges::sort(proteins, [](Protein* a, Protein* b) { return a->idNumber() < b->idNumber(); });
    return proteins;
  }
};

TEST_F(MolecularMarkerGroupTest, CountsAreRecountedWhileZero) {
  MolecularMarkerGroup* group = newGroup();
  // Reading the empty group first shows that a 0 is not kept as a final answer: the same getter
  // has to find the two markers added next.
  EXPECT_EQ(group->numberOfMarkers(), 0);
  newMarker(group, "A", {100.0, 200.0});
  MolecularMarker* b = newMarker(group, "B", {300.0});
  newSet(group, "S", {b});
  EXPECT_EQ(group->numberOfMarkers(), 2) << "a count of 0 is counted on reading";
  // Two fragments of A and one of B.
  EXPECT_EQ(group->numberOfMarkerFragments(), 3);
  EXPECT_EQ(group->numberOfMarkerSets(), 1);
  // Added after a count of 2 was read. The recount happens only while the count is 0, so the
  // insertion alone does not show until refreshMembersCount.
  newMarker(group, "C");
  EXPECT_EQ(group->numberOfMarkers(), 2) << "a stale count stays";
  group->refreshMembersCount();
  EXPECT_EQ(group->numberOfMarkers(), 3);
  EXPECT_EQ(group->sortedMolecularMarkers().size(), 3u);
}

TEST_F(MolecularMarkerGroupTest, QuantitiesAndSpectraPerChromatogram) {
  MolecularMarkerGroup* group = newGroup();
  Chromatogram* a = newChromatogram("A");
  Chromatogram* b = newChromatogram("B");
  EXPECT_EQ(group->ionVolumeGroupForChromatogram(a), nullptr);
  EXPECT_EQ(group->ionVolumeGroupForChromatogram(nullptr), nullptr);
  // Nothing is stored for this chromatogram yet, so the call has to come back without having
  // anything to delete.
  group->removeQuantitiesForChromatogram(a);
  auto* volumes = insert<IonVolumeGroup>("IonVolumeGroup");
  // Both links are set before the lookup: one places the volumes in the group, the other tells
  // chromatogram a from b in the checks below.
  volumes->setChromatogram(a);
  volumes->setMolecularMarkerGroup(group);
  EXPECT_EQ(group->ionVolumeGroupForChromatogram(a), volumes);
  EXPECT_EQ(group->ionVolumeGroupForChromatogram(b), nullptr);
  // Removing for b must leave the volumes of a in place; only the call for a deletes them.
  group->removeQuantitiesForChromatogram(b);
  EXPECT_FALSE(volumes->isDeleted());
  group->removeQuantitiesForChromatogram(a);
  EXPECT_TRUE(volumes->isDeleted());

  MolecularMarker* m1 = newMarker(group, "M1");
  MolecularMarker* m2 = newMarker(group, "M2");
  // Gives the marker a spectrum for run. The run is set on the spectrum as well as passed to the
  // marker.
  auto spectrumOf = [&](MolecularMarker* marker, Chromatogram* run) {
    auto* spectrum = insert<ChromatogramSpectrum>("ChromatogramSpectrum");
    spectrum->setChromatogramNative(run);
    marker->setCorrelationSpectrumForChromatogram(spectrum, run);
    return spectrum;
  };
  ChromatogramSpectrum* s1 = spectrumOf(m1, a);
  ChromatogramSpectrum* s2 = spectrumOf(m2, a);
  // A spectrum of the other chromatogram, which must stay out of the answer for a although its
  // marker m2 also has one there.
  spectrumOf(m2, b);
  std::optional<std::vector<ChromatogramSpectrum*>> ofA = group->correlationSpectraForChromatogram(a);
  ASSERT_TRUE(ofA.has_value());
  // The order of the spectra is not part of the contract. Both vectors are sorted by pointer, so
  // the comparison is one of contents.
  std::ranges::sort(*ofA);
  std::vector<ChromatogramSpectrum*> expected{s1, s2};
  std::ranges::sort(expected);
  EXPECT_EQ(*ofA, expected);
  // Without a chromatogram the answer is no vector at all, which differs from an empty one.
  EXPECT_FALSE(group->correlationSpectraForChromatogram(nullptr).has_value());
}

// A marker in two sets is copied once and both copied sets hold that copy.
TEST_F(MolecularMarkerGroupTest, CopyCopiesEachMarkerOnce) {
  MolecularMarkerGroup* group = newGroup();
  MolecularMarker* a = newMarker(group, "A", {100.0});
  MolecularMarker* b = newMarker(group, "B");
  // C is in no set, so a copy made only by walking the sets would lose it.
  newMarker(group, "C");
  newSet(group, "S1", {a, b});
  // A is now in two sets. Copying set by set without remembering earlier copies would make A, B, A
  // and, with C, 4 markers where 3 are expected.
  newSet(group, "S2", {a});
  group->refreshMembersCount();
  Expected<MolecularMarkerGroup*> copy = group->objectStoreCopy();
  ASSERT_TRUE(copy.has_value()) << copy.error().description();
  EXPECT_EQ((*copy)->name(), "Panel copy");
  EXPECT_EQ((*copy)->molecularMarkers().size(), 3u);
  EXPECT_EQ((*copy)->numberOfMarkers(), 3);
  ASSERT_EQ((*copy)->markerSets().size(), 2u);
  MolecularMarker* copiedA = nullptr;
  for (MolecularMarker* marker : (*copy)->molecularMarkers()) {
    // Compares pointers, so a source marker that was merely linked into the copy would be found
    // here.
    EXPECT_EQ(std::ranges::count(group->molecularMarkers(), marker), 0) << "new markers";
    if (marker->name() == "A") copiedA = marker;
  }
  ASSERT_NE(copiedA, nullptr);
  EXPECT_EQ(copiedA->markerSets().size(), 2u);
  // The fragment of A came along with the copied marker.
  EXPECT_EQ(copiedA->numberOfFragmentIons(), 1);
  EXPECT_TRUE((*copy)->chromatograms().empty());
}

// Each marker set becomes a protein with its markers as peptides, and markers outside the sets
// share one further protein.
TEST_F(MolecularMarkerGroupTest, ProteinGroupFromSetsAndSetlessMarkers) {
  MolecularMarkerGroup* group = newGroup();
  MolecularMarker* a = newMarker(group, "A");
  a->setSequence("PEPTIDE");
  a->setCharge(2);
  // The elution time is 0 and only the measured one is filled, so the peptide's elutionTime of
  // 21.3 below has to come from the measured value.
  a->setElutionTime(0.0);
  a->setElutionTimeMeasured(21.3);
  MolecularMarker* b = newMarker(group, "B");
  newSet(group, "S1", {a});
  newSet(group, std::nullopt, {b});
  Expected<ProteinGroup*> made = group->createProteinGroup();
  ASSERT_TRUE(made.has_value()) << made.error().description();
  EXPECT_EQ((*made)->name(), "Panel");
  // Both markers are in sets, so no protein for setless markers is added: two sets give two
  // proteins.
  EXPECT_EQ((*made)->numberOfProteins(), 2);
  std::vector<Protein*> proteins = proteinsByID(**made);
  ASSERT_EQ(proteins.size(), 2u);
  EXPECT_EQ(proteins[0]->idNumber(), 0);
  EXPECT_EQ(proteins[1]->idNumber(), 1);
  // The IDs 0 and 1 are certain, but not which set received which, so the protein is picked by
  // name.
  Protein* ofS1 = proteins[0]->name() == "S1" ? proteins[0] : proteins[1];
  Protein* unnamed = ofS1 == proteins[0] ? proteins[1] : proteins[0];
  EXPECT_EQ(unnamed->name(), "Protein Name");
  ASSERT_EQ(ofS1->peptides().size(), 1u);
  Peptide* peptide = ofS1->peptides().front();
  EXPECT_EQ(peptide->sequence(), "PEPTIDE");
  EXPECT_EQ(peptide->chargeState(), 2);
  EXPECT_EQ(peptide->elutionTime(), 21.3);
  EXPECT_EQ(peptide->elutionTimeMeasured(), 21.3);

  // The first marker outside the sets. It adds a third protein, and the peptides become 3: one
  // each for A, B and C.
  newMarker(group, "C");
  MolecularMarkerGroup* unnamedGroup = newGroup(std::nullopt);
  newMarker(unnamedGroup, "D");
  Expected<ProteinGroup*> withSetless = group->createProteinGroup();
  ASSERT_TRUE(withSetless.has_value());
  EXPECT_EQ((*withSetless)->numberOfProteins(), 3);
  EXPECT_EQ((*withSetless)->numberOfPeptides(), 3);
  // The protein for setless markers is numbered after those of the sets, so it has the highest ID.
  // It takes the name of the group.
  Protein* setless = proteinsByID(**withSetless).back();
  EXPECT_EQ(setless->name(), "Panel");
  EXPECT_EQ(setless->info(), "Molecular Marker Group generated protein");
  Expected<ProteinGroup*> ofUnnamed = unnamedGroup->createProteinGroup();
  ASSERT_TRUE(ofUnnamed.has_value());
  // With neither a group name nor a set to name things after, the protein group and its protein
  // each fall back to a fixed name.
  EXPECT_EQ((*ofUnnamed)->name(), "ProteinGroup");
  EXPECT_EQ(proteinsByID(**ofUnnamed).front()->name(), "Protein Name");
}

}  // namespace
}  // namespace tessivane
