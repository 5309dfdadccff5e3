// Protein quantities from peptide quantities: the four derivations on plain contributions, and the
// stored dictionary of protein identifications and protein group proteins: calculation with
// reference groups, removal, recalculation, the normalised read-out and unreadable archives.
#include <gtest/gtest.h>

#include <algorithm>

#include "IdentificationStoreTest.h"
#include "platform/archive/KeyedArchiver.h"
#include "stored/Chromatogram.h"
#include "stored/MolecularReference.h"
#include "stored/MolecularReferenceGroup.h"
#include "stored/Peptide.h"
#include "stored/Protein.h"
#include "stored/ProteinGroup.h"
#include "stored/groups/IonVolume.h"
#include "stored/identifications/ProteinQuantityDerivations.h"
#include "stored/identifications/ProteinQuantityDictionary.h"

namespace tessivane {
namespace {

// Tests protein quantities in two layers. The first calls the derivation functions on hand-made
// contributions, where flags decide whether a peptide takes part. The second stores peptide
// quantities, lets calculateQuantityForChromatogram() derive the protein's values and reads them
// from the archived dictionary, whose keys join a chromatogram with an optional reference. Reading
// does not derive anything anew, so a changed peptide value shows only after another calculation.
// User defaults choose the derivation and the read-out, and DefaultSetting limits such a choice to
// a block.
PeptideContribution measured(std::string sequence, double value, bool acceptable = true) {
  return {.sequence = std::move(sequence),
          .counts = true,
          .hasIonVolume = true,
          .acceptable = acceptable,
          .normalizedValue = value};
}

TEST(ProteinQuantityDerivations, EmptyAndMassless) {
  EXPECT_EQ(sumOfPeptideQuantitiesNormalizedToMass({}, 50.0, true), 0.0);
  EXPECT_EQ(averageOfTopThreePeptides({}), 0.0f);
  EXPECT_EQ(medianOfPeptideQuantities({}), 0.0);
  // The average alone tells "no peptides" from a quantity of 0; the three derivations above answer
  // 0.
  EXPECT_FALSE(averageOfPeptideQuantities({}).has_value());
  std::vector<PeptideContribution> some = {measured("A", 4)};
  // A mass that is zero, missing or negative gives 0 instead of a division; with a mass of 2 the
  // same peptide gives 4 / 2 = 2.
  EXPECT_EQ(sumOfPeptideQuantitiesNormalizedToMass(some, 0.0, true), 0.0);
  EXPECT_EQ(sumOfPeptideQuantitiesNormalizedToMass(some, std::nullopt, true), 0.0);
  EXPECT_EQ(sumOfPeptideQuantitiesNormalizedToMass(some, -2.0, true), 0.0);
  EXPECT_EQ(sumOfPeptideQuantitiesNormalizedToMass(some, 2.0, true), 2.0);
}

TEST(ProteinQuantityDerivations, ASequenceCountsOnceByItsLargestMeasurementInAnyOrder) {
  std::vector<PeptideContribution> peptides = {measured("SAME", 5), measured("SAME", 9), measured("SAME", 7),
                                               measured("SAME", 20, false), measured("OTHER", 1)};
  // next_permutation reaches every order only when it starts from the sorted one. The five values
  // differ, so the loop runs through all 120 orders.
  std::ranges::sort(peptides, {}, &PeptideContribution::normalizedValue);
  do {
    // SAME gives 9, because its 20 is not acceptable, and OTHER gives 1: 9 + 1 = 10. A collapse
    // that kept the first or last measurement seen would fail in some of the orders.
    EXPECT_EQ(sumOfPeptideQuantitiesNormalizedToMass(peptides, 1.0, true), 10.0);
  } while (std::ranges::next_permutation(peptides, {}, &PeptideContribution::normalizedValue).found);
  // 5 + 9 + 7 + 1 = 22: switching the collapse off still leaves out the unacceptable 20.
  EXPECT_EQ(sumOfPeptideQuantitiesNormalizedToMass(peptides, 1.0, false), 22.0) << "without collapse all count";

  PeptideContribution outside = measured("ELSEWHERE", 100);
  // An acceptable measurement is still left out of the sum when its contribution does not count.
  outside.counts = false;
  EXPECT_EQ(sumOfPeptideQuantitiesNormalizedToMass({outside}, 1.0, true), 0.0);
}

TEST(ProteinQuantityDerivations, TopThree) {
  // The highest is no measurement: a lower one of its sequence takes its place.
  std::vector<PeptideContribution> peptides = {measured("A", 100, false), measured("A", 30), measured("B", 20),
                                               measured("B", 19),         measured("C", 10), measured("D", 1)};
  // One value for each sequence: A gives 30, B gives 20 and C gives 10, so 60 / 3 = 20. If B's 19
  // also took a place, the result would be 23.
  EXPECT_EQ(averageOfTopThreePeptides(peptides), 20.0f);
  EXPECT_EQ(averageOfTopThreePeptides({measured("A", 3), measured("B", 4)}), 3.5f) << "fewer than three";
  EXPECT_EQ(averageOfTopThreePeptides({measured("A", 3, false)}), 0.0f);
  // Only the sequence is set, so this contribution has no volume. It must not enter the divisor
  // either: 6 / 1 = 6, not 6 / 2 = 3.
  PeptideContribution noVolume{.sequence = "E"};
  EXPECT_EQ(averageOfTopThreePeptides({noVolume, measured("F", 6)}), 6.0f);
}

TEST(ProteinQuantityDerivations, MedianAndAverage) {
  // With an even number of values the median is the mean of the middle two, (2 + 3) / 2.
  EXPECT_EQ(medianOfPeptideQuantities({measured("A", 1), measured("B", 2), measured("C", 3), measured("D", 10)}), 2.5);
  // Repeated sequences are not collapsed here: the middle of 1, 2, 4 is 2, whereas keeping only
  // A's largest value would give 3.
  EXPECT_EQ(medianOfPeptideQuantities({measured("A", 4), measured("A", 1), measured("B", 2)}), 2.0);
  EXPECT_EQ(medianOfPeptideQuantities({measured("A", 4), measured("B", 1, false)}), 4.0);
  // Both measurements of A enter the average, (1 + 2) / 2.
  EXPECT_EQ(averageOfPeptideQuantities({measured("A", 1), measured("A", 2)}), 1.5f);
}

// A scoped user default.
class DefaultSetting {
public:
  // Writes to the standard defaults, which the whole process shares, so the value also reaches
  // code that is not handed this object.
  DefaultSetting(std::string key, bool value) : key_(std::move(key)) {
    EXPECT_TRUE(UserDefaults::standard().setObject(key_, Value(value)).has_value());
  }
  // Removes the key instead of putting back an earlier value, so two settings of the same key
  // should not be nested.
  ~DefaultSetting() { (void)UserDefaults::standard().removeObjectForKey(key_); }

private:
  std::string key_;
};

class ProteinQuantitiesTest : public testing::IdentificationStoreTest {
protected:
  // The base class's SetUp must run first, since the objects below are inserted into the store it
  // prepares.
  void SetUp() override {
    IdentificationStoreTest::SetUp();
    owner = result("run");
    chromatogram = insert<Chromatogram>("Chromatogram");
    other = insert<Chromatogram>("Chromatogram");
    identification = protein(owner, "P1");
    identification->setMass(2000.0);  // 2 kDa
    references = insert<MolecularReferenceGroup>("MolecularReferenceGroup");
    // Linking the group makes a calculation for this chromatogram store a reference quantity as
    // well. The chromatogram in "other" has no group and gets a plain entry only.
    chromatogram->setMolecularReferenceGroup(references);
  }

  // A peptide of the protein with plain and reference quantities in the chromatogram.
  PeptideID* quantified(std::string sequence, double plain, double withReference) {
    PeptideID* added = peptide(owner, identification, sequence);
    EXPECT_TRUE(added->setIonVolumeValue(plain, 0, *chromatogram).has_value());
    // Same peptide and chromatogram as above: the reference's ID keeps this quantity apart from
    // the plain one.
    EXPECT_TRUE(added->setIonVolumeValue(withReference, 0, *chromatogram, references->objectID()).has_value());
    return added;
  }

  DatabaseSearchResult* owner = nullptr;
  Chromatogram* chromatogram = nullptr;
  Chromatogram* other = nullptr;
  ProteinID* identification = nullptr;
  MolecularReferenceGroup* references = nullptr;
};

TEST_F(ProteinQuantitiesTest, CalculationStoresThePlainAndTheReferenceQuantities) {
  quantified("AAA", 4, 1);
  quantified("BBB", 6, 3);
  quantified("CCC", 10, 2);
  // Without a chromatogram the calculation writes nothing, not even an empty dictionary.
  identification->calculateQuantityForChromatogram(nullptr);
  EXPECT_FALSE(identification->quantity().has_value());

  identification->calculateQuantityForChromatogram(chromatogram);
  EXPECT_EQ(identification->ionVolumeInChromatogram(chromatogram, nullptr), 10.0) << "(4 + 6 + 10) / 2 kDa";
  EXPECT_EQ(identification->ionVolumeInChromatogram(chromatogram, references), 2.0) << "the median of 1, 3, 2";
  // A chromatogram without an entry reads as no value, but a null chromatogram reads as 0.
  EXPECT_FALSE(identification->ionVolumeInChromatogram(other, nullptr).has_value());
  EXPECT_EQ(identification->ionVolumeInChromatogram(nullptr, nullptr), 0.0);

  {
    // Both settings need to last only for the calculation: the derived numbers are stored, so the
    // checks after the block still see them.
    DefaultSetting byReferenceSum("referenceQuantityDisplayIsRelative", false);
    DefaultSetting topThree("proteinQuantityByNormalizedPeptideSum", false);
    identification->calculateQuantityForChromatogram(chromatogram);
  }
  // (4 + 6 + 10) / 3, with no division by the mass. The tolerance is there because the top three
  // average is a float.
  EXPECT_NEAR(*identification->ionVolumeInChromatogram(chromatogram, nullptr), 20.0 / 3, 1e-5) << "top three";
  EXPECT_EQ(identification->ionVolumeInChromatogram(chromatogram, references), 2.0) << "top three of the references";
}

TEST_F(ProteinQuantitiesTest, RemovalTakesEveryKeyOfTheChromatogramAndNoOther) {
  quantified("AAA", 4, 1);
  // Measured in the other chromatogram only, so that a removal that reaches too far would lose
  // this entry.
  ASSERT_TRUE(peptide(owner, identification, "DDD")->setIonVolumeValue(2, 0, *other).has_value());
  identification->calculateQuantityForChromatogram(chromatogram);
  identification->calculateQuantityForChromatogram(other);
  ProteinQuantityMap before = decodedProteinQuantities(identification->quantity(), *identification);
  // The chromatogram's plain and reference entries, and the plain entry of the other one.
  EXPECT_EQ(before.size(), 3u);
  // A key of three parts belongs to the chromatogram named first.
  const std::string separator(proteinQuantityURISeparator(&context()));
  // Chromatogram, reference group and "x" make the three parts; the removal has to match on the
  // first part and not on the whole key.
  before[proteinQuantityKey(*chromatogram, references) + separator + "x"] = 1;
  before["not a URI"] = 5;
  identification->setQuantity(archivedProteinQuantities(before));

  identification->removeQuantitiesForChromatogram(chromatogram);
  ProteinQuantityMap after = decodedProteinQuantities(identification->quantity(), *identification);
  // Five entries were stored and three of them name the chromatogram first: the plain, the
  // reference and the three-part key.
  EXPECT_EQ(after.size(), 2u);
  EXPECT_TRUE(after.contains(proteinQuantityKey(*other)));
  EXPECT_TRUE(after.contains("not a URI")) << "a key that names nothing is kept";
}

TEST_F(ProteinQuantitiesTest, RecalculationDropsDeletedChromatogramsOfIdentificationsOnly) {
  quantified("AAA", 4, 1);
  identification->calculateQuantityForChromatogram(chromatogram);
  Chromatogram* gone = insert<Chromatogram>("Chromatogram");
  ASSERT_TRUE(peptide(owner, identification, "EEE")->setIonVolumeValue(8, 0, *gone).has_value());
  identification->calculateQuantityForChromatogram(gone);
  // The key is built from the object, so it has to be taken before the deletion.
  const std::string goneKey = proteinQuantityKey(*gone);
  ASSERT_TRUE(context().deleteObject(gone).has_value());
  // Saving completes the deletion, so that the key no longer leads to a chromatogram when the
  // recalculation meets it.
  save();

  identification->recalculateAllProteinQuantities();
  ProteinQuantityMap recalculated = decodedProteinQuantities(identification->quantity(), *identification);
  EXPECT_FALSE(recalculated.contains(goneKey));
  EXPECT_EQ(recalculated.at(proteinQuantityKey(*chromatogram)), 2.0);
  // The plain and the reference entry of the remaining chromatogram; its plain value is again 4 /
  // 2 kDa = 2.
  EXPECT_EQ(recalculated.size(), 2u);
}

TEST_F(ProteinQuantitiesTest, NormalisedReadOut) {
  quantified("AAA", 4, 1);
  identification->calculateQuantityForChromatogram(chromatogram);
  EXPECT_EQ(identification->normalizedIonVolumeInChromatogram(chromatogram, nullptr), 2.0) << "no norm protein";
  // As its own norm the protein is divided by itself, 2 / 2 = 1.
  chromatogram->setNormProteinID(identification);
  EXPECT_EQ(identification->normalizedIonVolumeInChromatogram(chromatogram, nullptr), 1.0) << "its own norm";

  ProteinID* norm = protein(owner, "NORM");
  // At 1 kDa the norm's quantity equals the sum of its peptides, which keeps the numbers below
  // easy to follow.
  norm->setMass(1000.0);
  chromatogram->setNormProteinID(norm);
  // The norm protein has no stored quantity yet, so the value is answered undivided.
  EXPECT_EQ(identification->normalizedIonVolumeInChromatogram(chromatogram, nullptr), 2.0) << "a norm without value";
  PeptideID* normPeptide = peptide(owner, norm, "NNN");
  ASSERT_TRUE(normPeptide->setIonVolumeValue(0, 0, *chromatogram).has_value());
  // The norm is read from its stored quantity, so it has to be calculated again after each change
  // of its peptide.
  norm->calculateQuantityForChromatogram(chromatogram);
  EXPECT_EQ(identification->normalizedIonVolumeInChromatogram(chromatogram, nullptr), 2.0) << "a norm of 0";
  ASSERT_TRUE(normPeptide->setIonVolumeValue(8, 0, *chromatogram).has_value());
  norm->calculateQuantityForChromatogram(chromatogram);
  // 2 / 8: the protein's own quantity over that of the norm.
  EXPECT_EQ(identification->normalizedIonVolumeInChromatogram(chromatogram, nullptr), 0.25);
  {
    DefaultSetting shownAsStored("displayNormalizedProteinQuantities", false);
    EXPECT_EQ(identification->normalizedIonVolumeInChromatogram(chromatogram, nullptr), 2.0);
  }
  // The normalised read-out turns a missing entry into 0, unlike ionVolumeInChromatogram(), which
  // answers no value.
  EXPECT_EQ(identification->normalizedIonVolumeInChromatogram(other, nullptr), 0.0) << "no value";
}

TEST_F(ProteinQuantitiesTest, AReferenceProteinGroupCountsOnlyPeptidesWhoseReferenceIsInIt) {
  auto* referenceGroup = insert<ProteinGroup>("ProteinGroup");
  auto* referenceProtein = insert<Protein>("Protein");
  referenceProtein->setProteinGroup(referenceGroup);
  auto* referencePeptide = insert<Peptide>("Peptide");
  referencePeptide->setProtein(referenceProtein);
  // Makes the calculation at the end store a quantity under this protein group.
  chromatogram->setReferenceProteinGroup(referenceGroup);

  PeptideID* inside = peptide(owner, identification, "AAA");
  inside->setReferencePeptide(referencePeptide);
  ASSERT_TRUE(inside->setIonVolumeValue(6, 0, *chromatogram, referencePeptide->objectID()).has_value());
  PeptideID* outside = peptide(owner, identification, "BBB");
  // Stored under the same reference ID as the peptide above, but with no reference peptide set.
  // Only that missing link keeps the 50 out.
  ASSERT_TRUE(outside->setIonVolumeValue(50, 0, *chromatogram, referencePeptide->objectID()).has_value());
  // With both peptides the median would be (6 + 50) / 2 = 28.
  EXPECT_EQ(identification->medianOfAllPeptideRelativeQuantities(referenceGroup, *chromatogram), 6.0);
  // The same single peptide, divided by the protein's mass: 6 / 2 kDa = 3.
  EXPECT_EQ(identification->sumOfAllPeptideQuantitiesNormalizedToProteinMass(*chromatogram, referenceGroup), 3.0);
  identification->calculateQuantityForChromatogram(chromatogram);
  // The calculation stores the median, 6, and not the sum normalised to mass, 3.
  EXPECT_EQ(identification->ionVolumeInChromatogram(chromatogram, referenceGroup), 6.0);
}

TEST_F(ProteinQuantitiesTest, ProteinsKeepTheReferenceQuantityUnderTheGroupAndEachReference) {
  auto* group = insert<ProteinGroup>("ProteinGroup");
  auto* groupProtein = insert<Protein>("Protein");
  groupProtein->setProteinGroup(group);
  auto* first = insert<MolecularReference>("MolecularReference");
  auto* second = insert<MolecularReference>("MolecularReference");
  first->setMolecularReferenceGroup(references);
  second->setMolecularReferenceGroup(references);
  // The same sequence twice on purpose: mass and length take it once, while the quantities take
  // both peptides.
  for (const char* sequence : {"PEPTIDE", "PEPTIDE"}) {
    auto* groupPeptide = insert<Peptide>("Peptide");
    groupPeptide->setSequence(sequence);
    groupPeptide->setChargeState(2);
    groupPeptide->setProtein(groupProtein);
    ASSERT_TRUE(groupPeptide->setIonVolumeValue(5, 0, *chromatogram).has_value());
    ASSERT_TRUE(groupPeptide->setIonVolumeValue(2, 0, *chromatogram, references->objectID()).has_value());
  }
  // PEPTIDE weighs about 800 Da; counted twice it would pass the upper bound.
  EXPECT_GT(groupProtein->mass(), 700.0) << "the sequence counts once";
  EXPECT_LT(groupProtein->mass(), 900.0);
  EXPECT_EQ(groupProtein->sequenceLength(), 7.0);
  // A protein without peptides has no average, even when no reference is given.
  EXPECT_FALSE(insert<Protein>("Protein")->averageAllPeptideRelativeQuantities(nullptr, *chromatogram).has_value());

  groupProtein->calculateQuantityForChromatogram(chromatogram);
  // 5 + 5 = 10 over the mass in kDa, about 12.5. A protein of a group does not collapse equal
  // sequences, so the result is not 5 over the mass.
  EXPECT_NEAR(*groupProtein->ionVolumeInChromatogram(chromatogram, nullptr), 10.0 / (groupProtein->mass() / 1000), 1e-9)
      << "both peptides count";
  ProteinQuantityMap stored = decodedProteinQuantities(groupProtein->quantity(), *groupProtein);
  EXPECT_EQ(stored.at(proteinQuantityKey(*chromatogram, references)), 2.0);
  // The quantity of the reference group is repeated under each reference in it, so it can be
  // looked up by a single reference as well.
  EXPECT_EQ(stored.at(proteinQuantityKey(*chromatogram, first)), 2.0);
  EXPECT_EQ(stored.at(proteinQuantityKey(*chromatogram, second)), 2.0);

  // Recalculating a protein keeps what it cannot resolve.
  stored["not a URI"] = 3;
  groupProtein->setQuantity(archivedProteinQuantities(stored));
  groupProtein->recalculateAllProteinQuantities();
  EXPECT_TRUE(decodedProteinQuantities(groupProtein->quantity(), *groupProtein).contains("not a URI"));
  groupProtein->removeQuantitiesForChromatogram(chromatogram);
  // The plain, the group and the two reference entries are gone; only the key that names nothing
  // is left.
  EXPECT_EQ(decodedProteinQuantities(groupProtein->quantity(), *groupProtein).size(), 1u);
}

TEST_F(ProteinQuantitiesTest, AnUnreadableDictionaryCountsAsEmpty) {
  // Three bytes that do not decode as an archive: reading answers no value instead of failing.
  identification->setQuantity(ArchivedBytes{Data{1, 2, 3}});
  EXPECT_FALSE(identification->ionVolumeInChromatogram(chromatogram, nullptr).has_value());
  // This archive is readable, but its root is a number and not a dictionary.
  identification->setQuantity(ArchivedBytes{KeyedArchiver::archivedData(ArchiveValue(3.5))});
  EXPECT_FALSE(identification->ionVolumeInChromatogram(chromatogram, nullptr).has_value());
  // Entries are judged one by one: the text value is passed over and the number beside it still
  // counts.
  ArchiveValue::Dictionary mixed{{proteinQuantityKey(*chromatogram), ArchiveValue("text")},
                                 {proteinQuantityKey(*other), ArchiveValue(4.0)}};
  identification->setQuantity(ArchivedBytes{KeyedArchiver::archivedData(ArchiveValue(mixed))});
  EXPECT_FALSE(identification->ionVolumeInChromatogram(chromatogram, nullptr).has_value());
  EXPECT_EQ(identification->ionVolumeInChromatogram(other, nullptr), 4.0);
  quantified("AAA", 4, 1);
  identification->calculateQuantityForChromatogram(chromatogram);
  // The calculation replaces the unusable entry of this chromatogram with 4 / 2 kDa = 2.
  EXPECT_EQ(identification->ionVolumeInChromatogram(chromatogram, nullptr), 2.0);
}

}  // namespace
}  // namespace tessivane
