// Quantities of peptides per chromatogram and reference object: the container's ion volume group
// for a chromatogram, finding and storing plain and reference quantities, the relative type, the
// three peptide classes and the predicate template.
#include <gtest/gtest.h>

#include "IdentificationStoreTest.h"
#include "stored/Chromatogram.h"
#include "stored/DatabaseSearchJoin.h"
#include "stored/IonVolumeGroup.h"
#include "stored/MolecularReferenceGroup.h"
#include "stored/Peptide.h"
#include "stored/PeptideIDJoined.h"
#include "stored/Protein.h"
#include "stored/ProteinGroup.h"
#include "stored/groups/IonVolume.h"

namespace tessivane {
namespace {

// Stores peptide quantities and reads them back through their containers. setIonVolumeValue finds
// or makes the container's group for a chromatogram and keeps there one volume keyed by the
// peptide's object ID, and ionVolumeFor returns that same volume. With a reference ID, both calls
// go on to a volume nested inside the plain one. The container is the search result, the protein
// group or the join that the peptide belongs to. SetUp leaves two peptides of one result without
// any quantity, and the tests count groups and volumes from that empty start.
class PeptideQuantitiesTest : public testing::IdentificationStoreTest {
protected:
  void SetUp() override {
    IdentificationStoreTest::SetUp();
    owner = result("run 1");
    chromatogram = insert<Chromatogram>("Chromatogram");
    first = peptide(owner, nullptr, "PEPTIDE");
    // Only this peptide gets an m/z and a time, which the first test expects to find again in the
    // quantification info of its volume.
    first->setMzValue(400.5);
    first->setElutionTime(12.5);
    second = peptide(owner, nullptr, "PEPTIDES");
    reference = insert<MolecularReferenceGroup>("MolecularReferenceGroup");
  }

  // Unwraps a store call. A refusal is recorded with its description but does not end the test;
  // the caller then gets null, so a result that is used further needs its own ASSERT_NE.
  std::shared_ptr<IonVolume> stored(Expected<std::shared_ptr<IonVolume>> volume) {
    EXPECT_TRUE(volume.has_value()) << (volume ? std::string() : volume.error().description());
    return volume.value_or(nullptr);
  }

  // SetUp fills these for each test. The test that reopens the store looks its objects up again by
  // URI instead of going on with these pointers.
  DatabaseSearchResult* owner = nullptr;
  Chromatogram* chromatogram = nullptr;
  PeptideID* first = nullptr;
  PeptideID* second = nullptr;
  MolecularReferenceGroup* reference = nullptr;
};

TEST_F(PeptideQuantitiesTest, TheFirstStoreMakesTheContainersGroupAndLaterOnesReuseIt) {
  // Without a group for the chromatogram the lookup answers null and makes none; a null
  // chromatogram is answered in the same way.
  EXPECT_EQ(first->ionVolumeFor(chromatogram), nullptr);
  EXPECT_EQ(first->ionVolumeFor(nullptr), nullptr);
  std::shared_ptr<IonVolume> volume = stored(first->setIonVolumeValue(5.0, 1, *chromatogram));
  ASSERT_NE(volume, nullptr);
  ASSERT_EQ(owner->ionVolumeGroups().size(), 1u);
  IonVolumeGroup* group = owner->ionVolumeGroupForChromatogram(chromatogram);
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->chromatogram(), chromatogram);
  EXPECT_EQ(volume->ionVolumeGroupID(), group->objectID());
  // The key is the peptide's own object ID, so within one group a peptide has one plain volume.
  EXPECT_EQ(volume->objectID(), IonVolumeObjectKey{first->objectID()});
  EXPECT_EQ(volume->acceptableQuality(), true);
  EXPECT_EQ(volume->quantificationInfo().at("mz").doubleValue(), 400.5);
  EXPECT_EQ(volume->quantificationInfo().at("retentionTime").doubleValue(), 12.5);
  EXPECT_EQ(first->ionVolumeFor(chromatogram), volume);

  // A store without a value still makes a volume, and its value is 0.0. That differs from a volume
  // which only holds reference quantities and has no value at all.
  std::shared_ptr<IonVolume> other = stored(second->setIonVolumeValue(std::nullopt, 0, *chromatogram));
  EXPECT_EQ(owner->ionVolumeGroups().size(), 1u) << "the group is reused";
  EXPECT_EQ(other->value(), 0.0) << "no value counts as 0";
  EXPECT_EQ(group->ionVolumeSet().size(), 2u);

  // The comparison is of pointers: whoever holds the volume from the first store sees the new
  // value 6.0 and the type 2.
  std::shared_ptr<IonVolume> again = stored(first->setIonVolumeValue(6.0, 2, *chromatogram));
  EXPECT_EQ(again, volume) << "a later store changes the volume in place";
  EXPECT_EQ(volume->value(), 6.0);
  EXPECT_EQ(volume->typeOfQuantification(), 2u);
  EXPECT_EQ(first->ionVolumeFor(insert<Chromatogram>("Chromatogram")), nullptr) << "another chromatogram";
}

TEST_F(PeptideQuantitiesTest, ARelativeQuantityIsScaledByTheNorm) {
  std::shared_ptr<IonVolume> norm = stored(second->setIonVolumeValue(2000.0, 0, *chromatogram));
  std::shared_ptr<IonVolume> volume = stored(first->setIonVolumeValue(1.0, 0, *chromatogram));
  // Type 3 marks a relative value, which needs a norm volume to become a quantity. Without one the
  // store succeeds all the same, with 0.0.
  EXPECT_EQ(stored(first->setIonVolumeValue(0.5, 3, *chromatogram))->value(), 0.0) << "no norm";
  // The norm is set on the volume that the next store reuses, so it is still there when 0.5 is
  // multiplied by the norm's 2000.0 to give 1000.0. The volume keeps the product, not the ratio.
  volume->setNormIonVolume(norm);
  EXPECT_EQ(stored(first->setIonVolumeValue(0.5, 3, *chromatogram))->value(), 1000.0);
  EXPECT_EQ(volume->typeOfQuantification(), 3u);
}

TEST_F(PeptideQuantitiesTest, AReferenceQuantityLivesInsideThePlainOne) {
  const ManagedObjectID referenceID = reference->objectID();
  std::shared_ptr<IonVolume> plain = stored(first->setIonVolumeValue(10.0, 0, *chromatogram));
  std::shared_ptr<IonVolume> related = stored(first->setIonVolumeValue(3.0, 0, *chromatogram, referenceID));
  ASSERT_NE(related, nullptr);
  EXPECT_NE(related, plain);
  EXPECT_EQ(plain->value(), 10.0) << "the plain quantity is kept";
  EXPECT_EQ(related->referenceObjectID(), referenceID);
  // Both volumes carry the same peptide key, so the key cannot tell them apart; the reference
  // object ID does.
  EXPECT_EQ(related->objectID(), IonVolumeObjectKey{first->objectID()});
  ASSERT_EQ(plain->relatedIonVolumes().size(), 1u);
  EXPECT_EQ(first->ionVolumeFor(chromatogram, referenceID), related);
  // A second store for the same reference changes the nested volume in place, just as for plain
  // quantities, so the count of related volumes stays at 1.
  EXPECT_EQ(stored(first->setIonVolumeValue(4.0, 0, *chromatogram, referenceID)), related);
  EXPECT_EQ(related->value(), 4.0);
  EXPECT_EQ(plain->relatedIonVolumes().size(), 1u);
  IonVolumeGroup* group = owner->ionVolumeGroupForChromatogram(chromatogram);
  EXPECT_EQ(group->ionVolumeSet().size(), 1u) << "nothing was added to the group";

  // A reference quantity before any plain one: the plain volume holds it without a quantity.
  std::shared_ptr<IonVolume> early = stored(second->setIonVolumeValue(7.0, 0, *chromatogram, referenceID));
  std::shared_ptr<IonVolume> holder = second->ionVolumeFor(chromatogram);
  ASSERT_NE(holder, nullptr);
  // An absent value, not 0.0, shows that no plain quantity was stored yet.
  EXPECT_FALSE(holder->value().has_value());
  EXPECT_NE(holder->acceptableQuality(), true) << "a holder is no measurement";
  EXPECT_EQ(second->ionVolumeFor(chromatogram, referenceID), early);
  // The plain store fills the existing holder. Were a new volume put in its place, the reference
  // quantity 7.0 nested in the old one would be lost.
  EXPECT_EQ(stored(second->setIonVolumeValue(8.0, 0, *chromatogram)), holder);
  EXPECT_EQ(holder->value(), 8.0);
  EXPECT_EQ(holder->acceptableQuality(), true);
  EXPECT_EQ(second->ionVolumeFor(chromatogram, referenceID), early);
}

TEST_F(PeptideQuantitiesTest, QuantitiesSurviveASaveAndAnotherProcess) {
  const ManagedObjectID referenceID = reference->objectID();
  ASSERT_NE(stored(first->setIonVolumeValue(10.0, 0, *chromatogram)), nullptr);
  ASSERT_NE(stored(first->setIonVolumeValue(3.0, 0, *chromatogram, referenceID)), nullptr);
  save();
  // URIs are plain strings, so they can be carried over the reopening of the store, where the
  // objects are looked up afresh.
  const std::string peptideURI = first->objectID().uriRepresentation();
  const std::string chromatogramURI = chromatogram->objectID().uriRepresentation();
  const std::string referenceURI = referenceID.uriRepresentation();

  delegate.reopenStore(tessivaneModel());
  // An unknown URI and a failed fetch both give null. The casts below pass null through, so the
  // assertions report either case.
  auto fetch = [&](const std::string& uri) -> ManagedObject* {
    std::optional<ManagedObjectID> id =
        context().persistentStoreCoordinator()->managedObjectIDForURIRepresentation(uri);
    if (!id) return nullptr;
    Expected<ManagedObject*> object = context().existingObjectWithID(*id);
    return object ? *object : nullptr;
  };
  auto* peptideAgain = dynamic_cast<PeptideID*>(fetch(peptideURI));
  auto* chromatogramAgain = dynamic_cast<Chromatogram*>(fetch(chromatogramURI));
  ManagedObject* referenceAgain = fetch(referenceURI);
  ASSERT_NE(peptideAgain, nullptr);
  ASSERT_NE(chromatogramAgain, nullptr);
  ASSERT_NE(referenceAgain, nullptr);
  std::shared_ptr<IonVolume> plain = peptideAgain->ionVolumeFor(chromatogramAgain);
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(plain->value(), 10.0);
  // The reference ID comes from the object fetched again, so the nested volume has to be found by
  // an equal ID and not by the one it was stored with.
  std::shared_ptr<IonVolume> related = peptideAgain->ionVolumeFor(chromatogramAgain, referenceAgain->objectID());
  ASSERT_NE(related, nullptr);
  EXPECT_EQ(related->value(), 3.0);
}

TEST_F(PeptideQuantitiesTest, ProteinGroupPeptidesAndJoinedPeptidesUseTheirContainers) {
  auto* proteinGroup = insert<ProteinGroup>("ProteinGroup");
  auto* protein = insert<Protein>("Protein");
  protein->setProteinGroup(proteinGroup);
  auto* groupPeptide = insert<Peptide>("Peptide");
  groupPeptide->setSequence("PEPTIDE");
  // Without a charge state mzValue() is 0, and the m/z check below, which reads a missing entry as
  // 0, would pass with nothing stored.
  groupPeptide->setChargeState(2);
  // The container is reached from peptide to protein to protein group, so both links must be set
  // before the store.
  groupPeptide->setProtein(protein);
  std::shared_ptr<IonVolume> volume = stored(groupPeptide->setIonVolumeValue(9.0, 0, *chromatogram));
  ASSERT_NE(proteinGroup->ionVolumeGroupForChromatogram(chromatogram), nullptr);
  EXPECT_EQ(proteinGroup->ionVolumeGroupForChromatogram(chromatogram)->proteinGroup(), proteinGroup);
  EXPECT_EQ(groupPeptide->ionVolumeFor(chromatogram), volume);
  EXPECT_NEAR(volume->quantificationInfo().at("mz").doubleValue().value_or(0), groupPeptide->mzValue(), 1e-9);

  auto* join = insert<DatabaseSearchJoin>("DatabaseSearchJoin");
  auto* joined = insert<PeptideIDJoined>("PeptideIDJoined");
  joined->setDatabaseSearchJoin(join);
  ASSERT_NE(stored(joined->setIonVolumeValue(4.0, 0, *chromatogram)), nullptr);
  ASSERT_NE(join->ionVolumeGroupForChromatogram(chromatogram), nullptr);
  EXPECT_EQ(join->ionVolumeGroupForChromatogram(chromatogram)->databaseSearchJoin(), join);
  EXPECT_EQ(joined->ionVolumeFor(chromatogram)->value(), 4.0);
  // Neither store went to the fixture's search result, although it exists in the same context.
  EXPECT_TRUE(owner->ionVolumeGroups().empty());

  auto* orphan = insert<Peptide>("Peptide");
  Expected<std::shared_ptr<IonVolume>> refused = orphan->setIonVolumeValue(1.0, 0, *chromatogram);
  EXPECT_FALSE(refused.has_value()) << "a peptide without container has nowhere to keep a quantity";
  std::size_t groups = 0;
  // The comparison adds 1 for each object that is a group and 0 otherwise. Nothing was saved in
  // this test, so the groups of the protein group and the join are still among the inserted
  // objects; one made before the refusal would be a third.
  for (ManagedObject* object : context().insertedObjects()) groups += dynamic_cast<IonVolumeGroup*>(object) != nullptr;
  EXPECT_EQ(groups, 2u) << "no group without container is left behind";
}

TEST_F(PeptideQuantitiesTest, ThePredicateTemplateIsBuiltOncePerObjectInMemory) {
  std::shared_ptr<const Predicate> predicate = first->ionVolumeSearchPredicate();
  ASSERT_NE(predicate, nullptr);
  EXPECT_EQ(first->ionVolumeSearchPredicate(), predicate);
  save();
  ASSERT_TRUE(context().refreshObject(first).has_value());
  // The test still holds the old predicate, so a new one cannot be given the same address and the
  // unequal pointers prove that it was rebuilt.
  EXPECT_NE(first->ionVolumeSearchPredicate(), predicate) << "a fault builds it anew";
}

}  // namespace
}  // namespace tessivane
