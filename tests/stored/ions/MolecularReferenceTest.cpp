// MolecularReference and MolecularReferenceGroup in a store: the defaults of a new reference, the
// neutron count moving the mass difference, the colour, copies, descriptions and the loss of
// normalisations when chromatograms are linked to a group.
#include "stored/MolecularReference.h"

#include <gtest/gtest.h>

#include <any>

#include "foundations/AttributesCopyDelete.h"
#include "numerics/chemistry/ChemistryArchiveTypes.h"
#include "numerics/chemistry/ResidueLibrary.h"
#include "platform/archive/KeyedUnarchiver.h"
#include "platform/core/RecordingReportSink.h"
#include "platform/settings/UserDefaults.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/ions/IonStoreTest.h"
#include "stored/Chromatogram.h"
#include "stored/ChromatogramNormalization.h"
#include "stored/MolecularReferenceGroup.h"
#include "stored/spectra/StoredObjectPasteboard.h"
#include "support/TemporaryFolder.h"

namespace tessivane {
namespace {

class MolecularReferenceTest : public testing::IonStoreTest {
protected:
  Chromatogram* normalizedChromatogram() {
    auto* chromatogram = insert<Chromatogram>("Chromatogram");
    auto* normalization = insert<ChromatogramNormalization>("ChromatogramNormalization");
    normalization->setChromatogram(chromatogram);
    EXPECT_EQ(chromatogram->chromatogramNormalizations().size(), 1u);
    return chromatogram;
  }
  // A deleted normalization can still stand in the chromatogram's list, so the length of the list
  // would not show the loss; those marked as deleted are left out of the count.
  static std::size_t liveNormalizations(const Chromatogram* chromatogram) {
    std::size_t live = 0;
    for (const ChromatogramNormalization* normalization : chromatogram->chromatogramNormalizations())
      if (!normalization->isDeleted()) ++live;
    return live;
  }

  // The order of these members matters, as they are built from top to bottom: defaults and
  // residues take their paths from folder, and residues also takes defaults and alerts.
  testing::TemporaryFolder folder;
  UserDefaults defaults{folder.path() / "defaults.json"};
  RecordingReportSink alerts;
  ResidueLibrary residues{folder.path(), defaults, alerts};
};

TEST_F(MolecularReferenceTest, ANewReferenceHasTheTextColourAndTheLibrarysFirstResidue) {
  // The residue is chosen on insertion, so this reference, made before the delegate has a library,
  // has none. The second one, inserted after setResidueLibrary(), gets the library's first.
  auto* bare = insert<MolecularReference>("MolecularReference");
  EXPECT_EQ(bare->color(), Color::named(NamedColor::textColor));
  EXPECT_FALSE(bare->residueBasedUpon().has_value()) << "no residue library, no residue";

  residues.setResidues(ResidueLibrary::standardAminoAcids());
  delegate.setResidueLibrary(&residues);
  auto* reference = insert<MolecularReference>("MolecularReference");
  ASSERT_TRUE(reference->residueBasedUpon().has_value());
  // The archive types must be registered before the residue's bytes are read back, since the
  // unarchiver is asked for Residue by its type name.
  registerChemistryArchiveTypes();
  Expected<std::shared_ptr<Residue>> residue =
      KeyedUnarchiver::unarchivedObject<Residue>(reference->residueBasedUpon()->bytes, {Residue::typeName});
  ASSERT_TRUE(residue.has_value()) << residue.error().message();
  EXPECT_EQ((*residue)->code(), residues.residues().front()->code());
}

TEST_F(MolecularReferenceTest, ColoursAreStoredAndDamagedOnesFallBack) {
  auto* reference = insert<MolecularReference>("MolecularReference");
  reference->setColor(Color::sRGB(0.5, 0.25, 1.0, 0.8));
  EXPECT_EQ(reference->color(), Color::sRGB(0.5, 0.25, 1.0, 0.8));
  // Setting by key gets three bytes that are no archive past setColor(). Reading must then answer
  // the text colour instead of failing.
  ASSERT_TRUE(reference->setValueForKey(MolecularReference::Keys::color, PropertyValue(std::any(ArchivedBytes{Data{1, 2, 3}}))).has_value());
  EXPECT_EQ(reference->color(), Color::named(NamedColor::textColor));
}

TEST_F(MolecularReferenceTest, NeutronsMoveTheMassDifference) {
  auto* reference = insert<MolecularReference>("MolecularReference");
  reference->setNumberOfNeutrons(8);
  EXPECT_DOUBLE_EQ(*reference->deltaMass(), 8 * MolecularReference::neutronMass);
  // The setter moves the mass difference by the change in count: going from 8 to 6 takes off two
  // neutron masses and leaves six. An absent count works as 0, so nullopt takes off the remaining
  // six; the result may keep a rounding remainder, hence the tolerance of 1e-12.
  reference->setNumberOfNeutrons(6);
  EXPECT_DOUBLE_EQ(*reference->deltaMass(), 6 * MolecularReference::neutronMass);
  reference->setNumberOfNeutrons(std::nullopt);
  EXPECT_NEAR(*reference->deltaMass(), 0.0, 1e-12);
  EXPECT_FALSE(reference->numberOfNeutrons().has_value());
  reference->setDeltaMass(10.0);
  // The 10.0 does not come from neutrons and has to survive: the count goes from none to 2 and
  // adds two neutron masses to it.
  reference->setNumberOfNeutrons(2);
  EXPECT_DOUBLE_EQ(*reference->deltaMass(), 10.0 + 2 * MolecularReference::neutronMass);
}

TEST_F(MolecularReferenceTest, RestoredReferenceKeepsItsMassDifference) {
  // The undo form (and an exchange document) carries the count and the mass difference it made:
  // setting both by key must not move the mass difference a second time.
  auto* reference = insert<MolecularReference>("MolecularReference");
  reference->setDeltaMass(10.0);
  reference->setNumberOfNeutrons(8);
  Expected<ObjectDictionary> form = objectAsDictionary(*reference);
  ASSERT_TRUE(form.has_value()) << form.error().message();
  auto* restored = insert<MolecularReference>("MolecularReference");
  // The form holds 8 neutrons and the finished mass difference, 10.0 plus eight neutron masses. If
  // setting the count by key also moved the mass after that value was in place, the result would
  // be 10.0 plus sixteen.
  ASSERT_TRUE(restoreObjectFromDictionary(*restored, *form).has_value());
  EXPECT_EQ(restored->numberOfNeutrons(), 8);
  EXPECT_DOUBLE_EQ(*restored->deltaMass(), 10.0 + 8 * MolecularReference::neutronMass);
}

TEST_F(MolecularReferenceTest, AGroupCopyHoldsCopiesOfItsReferencesOnly) {
  auto* group = insert<MolecularReferenceGroup>("MolecularReferenceGroup");
  group->setName("Heavy");
  for (int neutrons : {6, 8, 10}) {
    auto* reference = insert<MolecularReference>("MolecularReference");
    reference->setNumberOfNeutrons(neutrons);
    // Each reference is attached from its own side; the group's count and description have to
    // follow without a call on the group.
    reference->setMolecularReferenceGroup(group);
  }
  // Linked so that the copy has something to leave out.
  group->addChromatogramsObject(insert<Chromatogram>("Chromatogram"));
  EXPECT_EQ(group->objectDescription(), "3 References");
  EXPECT_EQ(group->shortObjectDescription(), "(3)");

  Expected<MolecularReferenceGroup*> copy = group->objectStoreCopy();
  ASSERT_TRUE(copy.has_value()) << copy.error().description();
  EXPECT_EQ((*copy)->name(), "Heavy copy");
  EXPECT_EQ((*copy)->numberOfReferences(), 3);
  EXPECT_TRUE((*copy)->chromatograms().empty());
  EXPECT_EQ((*copy)->dataCollection(), nullptr);
  // The count of 3 alone would not show that the copy has references of its own, so each one is
  // compared with each original.
  for (MolecularReference* reference : (*copy)->molecularReferences())
    for (MolecularReference* original : group->molecularReferences()) EXPECT_NE(reference, original);

  int changes = 0;
  Subscription heard = group->observe("objectDescription", [&](const Change&) { ++changes; });
  // The reference joins from its own side again, yet observers of the group's description must
  // hear of it, because the count in that text goes from 3 to 4.
  insert<MolecularReference>("MolecularReference")->setMolecularReferenceGroup(group);
  EXPECT_GT(changes, 0);
  EXPECT_EQ(group->objectDescription(), "4 References");
}

TEST_F(MolecularReferenceTest, LinkingChromatogramsDropsTheirNormalizations) {
  auto* group = insert<MolecularReferenceGroup>("MolecularReferenceGroup");
  Chromatogram* first = normalizedChromatogram();
  group->addChromatogramsObject(first);
  EXPECT_EQ(liveNormalizations(first), 0u);

  auto* again = insert<ChromatogramNormalization>("ChromatogramNormalization");
  again->setChromatogram(first);
  group->addChromatogramsObject(first);
  EXPECT_TRUE(again->isDeleted()) << "also when the chromatogram is linked already";

  Chromatogram* second = normalizedChromatogram();
  // Replacing the whole list has the same effect on the chromatograms that come in as adding them
  // one by one.
  group->setChromatograms({second});
  EXPECT_EQ(liveNormalizations(second), 0u);
  EXPECT_EQ(group->chromatograms(), std::vector<Chromatogram*>{second});

  // third is linked to no group, so emptying the list must leave its normalization alone.
  Chromatogram* third = normalizedChromatogram();
  group->setChromatograms({});
  EXPECT_TRUE(group->chromatograms().empty());
  EXPECT_EQ(liveNormalizations(third), 1u);
  // No check follows: a null chromatogram just has to be accepted without harm.
  group->addChromatogramsObject(nullptr);
}

TEST_F(MolecularReferenceTest, GroupRowsAndPasteboard) {
  auto* group = insert<MolecularReferenceGroup>("MolecularReferenceGroup");
  group->setName("Heavy");
  EXPECT_EQ(group->kindOfObject(), "Molecular References");
  ASSERT_EQ(group->propertiesDescription().size(), 2u);
  auto* chromatogram = insert<Chromatogram>("Chromatogram");
  chromatogram->setChromatogramName("Run");
  group->addChromatogramsObject(chromatogram);
  std::vector<PropertyDescriptor> rows = group->propertiesDescription();
  // The linked chromatogram adds a third row to the name and the number of references. The number
  // is shown even when it is 0, whereas the chromatogram row is missing without a link.
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[1].propertyName(), "No. of Molec. References: ");
  EXPECT_EQ(std::any_cast<std::string>(rows[1].attributeContent()), "0");
  EXPECT_EQ(std::any_cast<std::vector<std::string>>(rows[2].relationshipContent()), std::vector<std::string>{"Run"});

  EXPECT_EQ(MolecularReferenceGroup::writableTypesForPasteboard("drag"),
            std::vector<std::string>{std::string(StoredObjectPasteboard::objectStoreObjectsType)});
  EXPECT_TRUE(MolecularReferenceGroup::writableTypesForPasteboard("general").empty());
  std::optional<Data> data = group->pasteboardDataForType("drag", StoredObjectPasteboard::objectStoreObjectsType);
  ASSERT_TRUE(data.has_value());
  // Reading the reference back in the same context gives this very group, not a copy of it.
  EXPECT_EQ(StoredObjectPasteboard::objectForArchivedReference(*data, context()), group);
  EXPECT_FALSE(group->pasteboardDataForType("general", StoredObjectPasteboard::objectStoreObjectsType).has_value());
}

}  // namespace
}  // namespace tessivane
