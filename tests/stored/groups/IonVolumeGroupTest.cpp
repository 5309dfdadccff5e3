// Ion volumes and the groups that keep them: the archive, updates in place, removal, the store,
// related and norm volumes, copies and the normalisation of quantities.
#include <gtest/gtest.h>

#include <cmath>

#include "foundations/ProcessAlias.h"
#include "foundations/ProcessDelegateProtocol.h"
#include "platform/archive/KeyedArchiver.h"
#include "platform/core/RecordingReportSink.h"
#include "platform/settings/UserDefaults.h"
#include "stored/Chromatogram.h"
#include "stored/ChromatogramGroup.h"
#include "stored/ChromatogramNormalization.h"
#include "stored/IonGroup.h"
#include "stored/IonVolumeGroup.h"
#include "stored/NormIonGroup.h"
#include "stored/PeptideID.h"
#include "support/stored/GroupStoreFixture.h"

namespace tessivane {
namespace {

// The fixture gives each test one IonVolumeGroup and three peptide IDs, and the tests fill the
// group with volumes keyed by those IDs. Edits reach the store through context().save(), and
// reopen() gives a second container, so what is read there comes from the store and not from
// objects in memory. Pointers to volumes are compared to tell an update in place from a
// replacement, and object URIs are compared where two containers are involved.
class IonVolumeGroupTest : public testing::GroupStoreFixture {
protected:
  // insert and context() come from the base fixture, so its SetUp has to run before the group and
  // the peptides are made.
  void SetUp() override {
    GroupStoreFixture::SetUp();
    group = insert<IonVolumeGroup>("IonVolumeGroup");
    // Only the IDs are kept, because volumes name the object they quantify by its ID.
    for (int i = 0; i < 3; ++i) peptides.push_back(insert<PeptideID>("PeptideID")->objectID());
  }

  // Builds a volume with neither group ID nor context, so either of them found on it later was put
  // there by the code under test. Two calls with one ID give two distinct objects with the same
  // key, which the update and related volume tests depend on.
  std::shared_ptr<IonVolume> volumeFor(const ManagedObjectID& id, double value) {
    auto volume = std::make_shared<IonVolume>(value, std::nullopt, nullptr);
    volume->setObjectInfo(id);
    return volume;
  }

  // Decodes an archive with the fixture's coordinator in scope, which has to stay alive during
  // unarchivedSet. A failed decode is recorded and answered with an empty set, so the caller's
  // size check fails instead of the test reading an absent value.
  IonVolumeSet readBack(const Data& bytes) {
    IonVolume::DecodingScope scope(container().persistentStoreCoordinator().get());
    Expected<IonVolumeSet> set = IonVolume::unarchivedSet(bytes);
    // The streamed text is evaluated only when the expectation fails, so error() is not asked of a
    // result that holds a set.
    EXPECT_TRUE(set.has_value()) << set.error().description();
    return set ? *set : IonVolumeSet{};
  }

  IonVolumeGroup* group = nullptr;
  std::vector<ManagedObjectID> peptides;
};

TEST_F(IonVolumeGroupTest, AddingStampsNewVolumesAndUpdatesExistingOnesInPlace) {
  group->addIonVolumes({volumeFor(peptides[0], 10), volumeFor(peptides[1], 20)});
  ASSERT_EQ(group->ionVolumeSet().size(), 2u);
  // volumeFor leaves the group ID empty, so finding it here shows that addIonVolumes stamped both
  // volumes.
  for (const std::shared_ptr<IonVolume>& volume : group->ionVolumeSet())
    EXPECT_EQ(volume->ionVolumeGroupID(), group->objectID());
  // Held so that the lookup after the update can be compared by pointer.
  std::shared_ptr<IonVolume> first = group->ionVolumeFor(peptides[0]);

  // Same key as the first volume but another value and type: the update has to carry 11 and 2 over
  // into the object already in the set.
  std::shared_ptr<IonVolume> replacement = volumeFor(peptides[0], 11);
  replacement->setTypeOfQuantification(2);
  // One call mixes an update with a new key, so the set grows from 2 to 3 and not to 4.
  group->addIonVolumes({replacement, volumeFor(peptides[2], 30)});
  EXPECT_EQ(group->ionVolumeSet().size(), 3u);
  EXPECT_EQ(group->ionVolumeFor(peptides[0]), first) << "the existing volume stays in the set";
  EXPECT_EQ(first->value(), 11);
  EXPECT_EQ(first->typeOfQuantification(), 2u);
  // The replacement has no group ID of its own, so an update that copied every field would have
  // cleared this one.
  EXPECT_EQ(first->ionVolumeGroupID(), group->objectID()) << "and keeps its group";
  EXPECT_EQ(group->ionVolumeFor(peptides[2])->value(), 30);
  // A default key names no object and has to find nothing, even in a filled set.
  EXPECT_EQ(group->ionVolumeFor(IonVolumeObjectKey{}), nullptr);
}

TEST_F(IonVolumeGroupTest, ChangesAreSavedAndReadBack) {
  group->addIonVolumes({volumeFor(peptides[0], 10), volumeFor(peptides[1], 20)});
  // The URI is taken before the save and resolved later in the reopened store, so the test also
  // relies on the group keeping its ID across saves.
  const std::string groupURI = group->objectID().uriRepresentation();
  ASSERT_TRUE(context().save().has_value());
  EXPECT_FALSE(group->hasChanges());

  // The edit goes to the volume alone; the group has to learn of it, or the next save would leave
  // the stored archive at 20.
  group->ionVolumeFor(peptides[1])->setValue(21);  // changed in place
  EXPECT_TRUE(group->hasChanges()) << "a member's change marks the group changed";
  // The removal comes on top of the unsaved edit, and one save has to store both: values 10 and 20
  // become the single value 21.
  group->removeIonVolumeFor(peptides[0]);
  ASSERT_TRUE(context().save().has_value());

  std::unique_ptr<PersistentContainer> reopened = reopen();
  ASSERT_NE(reopened, nullptr);
  // Object IDs belong to a coordinator, so the new container has to turn the URI into an ID of its
  // own before the group can be fetched.
  std::optional<ManagedObjectID> id = reopened->persistentStoreCoordinator()->managedObjectIDForURIRepresentation(groupURI);
  ASSERT_TRUE(id.has_value());
  Expected<ManagedObject*> object = reopened->viewContext().existingObjectWithID(*id);
  ASSERT_TRUE(object.has_value());
  auto* stored = dynamic_cast<IonVolumeGroup*>(*object);
  ASSERT_NE(stored, nullptr);
  ASSERT_EQ(stored->ionVolumeSet().size(), 1u);
  const std::shared_ptr<IonVolume>& volume = stored->ionVolumeSet().front();
  EXPECT_EQ(volume->value(), 21);
  // Compared with the ID from the reopened container: the decoded volume has to be tied to the
  // coordinator that read it.
  EXPECT_EQ(volume->ionVolumeGroupID(), *id);
  EXPECT_EQ(volume->managedObjectContext(), &reopened->viewContext());
  // The peptide ID held by the fixture comes from the first container, so the two are compared as
  // URIs. std::get also requires the key to hold an object ID and not a UUID.
  EXPECT_EQ(std::get<ManagedObjectID>(volume->objectID()).uriRepresentation(), peptides[1].uriRepresentation());
}

TEST_F(IonVolumeGroupTest, RemovalLeavesOtherVolumes) {
  std::shared_ptr<IonVolume> kept = volumeFor(peptides[1], 20);
  std::shared_ptr<IonVolume> removed = volumeFor(peptides[0], 10);
  group->addIonVolumes({removed, kept});
  // Saved first, so that the change flag checked below can only come from the removal that
  // follows.
  ASSERT_TRUE(context().save().has_value());
  // No volume belongs to this peptide. The set keeps its 2 members, yet the call still marks the
  // group changed.
  group->removeIonVolumeFor(peptides[2]);
  EXPECT_EQ(group->ionVolumeSet().size(), 2u) << "an object without a volume removes nothing";
  EXPECT_TRUE(group->hasChanges()) << "the set is stored again";
  group->removeIonVolumes({removed});
  ASSERT_EQ(group->ionVolumeSet().size(), 1u);
  EXPECT_EQ(group->ionVolumeSet().front(), kept);
  // An empty list removes nothing; it is not taken as a request to clear the set.
  group->removeIonVolumes({});
  EXPECT_EQ(group->ionVolumeSet().size(), 1u);
}

// A volume can quantify a managed object, an ion named by its ion group and UUID, or a bare UUID.
// One set holds all three forms, and each has to come back from the archive as the same form.
TEST_F(IonVolumeGroupTest, ArchiveKeepsEveryFormOfTheQuantifiedObject) {
  auto* ionGroup = insert<IonGroup>("IonGroup");
  const Uuid ionUUID = Uuid::random();
  const Uuid fragmentUUID = Uuid::random();
  // The values 4.5, 1 and 2 also serve as labels for finding the volumes again, so the test does
  // not depend on the order of the decoded set.
  auto main = volumeFor(peptides[0], 4.5);
  main->setTypeOfQuantification(3);
  main->setQuantificationInfo({{"mz", ArchiveValue(512.25)}, {"retentionTime", ArchiveValue(31.5)}});
  auto related = volumeFor(peptides[0], 9);
  related->setReferenceObjectID(peptides[2]);
  related->setNormIonVolumeObjectID(peptides[1]);
  // Attached while main still has no group ID. Setting the ID on main further down therefore has
  // to hand it on to a related volume that is already there.
  main->addRelatedIonVolume(related);
  auto ion = std::make_shared<IonVolume>(1, group->objectID(), nullptr);
  ion->setObjectInfo(IonReference{ionGroup->objectID(), ionUUID});
  auto fragment = std::make_shared<IonVolume>(2, std::nullopt, nullptr);
  fragment->setObjectInfo(fragmentUUID);
  main->setIonVolumeGroupID(group->objectID());

  IonVolumeSet read = readBack(IonVolume::archivedSet({main, ion, fragment}));
  ASSERT_EQ(read.size(), 3u);
  // Finds a decoded volume by its value and gives a null pointer when none has it. Both returns
  // have to be of the same type for the lambda's return type to be deduced.
  auto find = [&](double value) {
    for (const auto& volume : read)
      if (volume->value() == value) return volume;
    return std::shared_ptr<IonVolume>();
  };
  std::shared_ptr<IonVolume> mainRead = find(4.5);
  ASSERT_TRUE(mainRead);
  EXPECT_EQ(mainRead->typeOfQuantification(), 3u);
  EXPECT_EQ(mainRead->quantificationInfo().at("mz").doubleValue(), 512.25);
  // Nothing here sets the quality, yet a normally written volume reads back as true. An entry
  // without keys reads back with no quality at all, as the next test checks.
  EXPECT_EQ(mainRead->acceptableQuality(), true);
  ASSERT_EQ(mainRead->relatedIonVolumes().size(), 1u);
  const std::shared_ptr<IonVolume>& relatedRead = mainRead->relatedIonVolumes().front();
  EXPECT_EQ(relatedRead->referenceObjectID(), peptides[2]);
  EXPECT_EQ(relatedRead->normIonVolumeObjectID(), peptides[1]);
  EXPECT_EQ(relatedRead->ionVolumeGroupID(), group->objectID()) << "the group ID reached the related volume";
  // objectInfo keeps the pair of ion group and UUID, whereas objectID reduces it to the ion's
  // UUID, the key used for lookups.
  EXPECT_EQ(find(1)->objectInfo(), (IonVolumeObjectInfo{IonReference{ionGroup->objectID(), ionUUID}}));
  EXPECT_EQ(find(1)->objectID(), IonVolumeObjectKey{ionUUID});
  EXPECT_EQ(find(2)->objectID(), IonVolumeObjectKey{fragmentUUID});
  EXPECT_TRUE(find(2)->relatedIonVolumes().empty());

  // An ion group that is gone leaves the ion's UUID.
  ASSERT_TRUE(context().deleteObject(ionGroup).has_value());
  // The deletion is saved before the volume is archived again, so the ion group is already gone
  // when the archive is written and read.
  ASSERT_TRUE(context().save().has_value());
  IonVolumeSet again = readBack(IonVolume::archivedSet({ion}));
  ASSERT_EQ(again.size(), 1u);
  EXPECT_EQ(again.front()->objectID(), IonVolumeObjectKey{ionUUID});
}

// Writes an ion volume entry with no keys at all.
class BareIonVolume : public Archivable {
public:
  // Under the type name of IonVolume the decoder takes this entry for an ion volume, although
  // encodeWithCoder writes none of its keys.
  std::string_view archiveTypeName() const override { return IonVolume::typeName; }
  void encodeWithCoder(KeyedArchiver&) const override {}
};

TEST_F(IonVolumeGroupTest, MissingEntriesReadAsTheEmptyVolume) {
  // The set is put together by hand because IonVolume::archivedSet takes real volumes, which would
  // write their keys.
  ArchiveSet set;
  set.elements.emplace_back(std::make_shared<BareIonVolume>());
  IonVolumeSet read = readBack(KeyedArchiver::archivedData(ArchiveValue(std::move(set))));
  ASSERT_EQ(read.size(), 1u);
  // A missing entry has to stay absent: false or 0 would look like a measured result.
  EXPECT_FALSE(read.front()->acceptableQuality().has_value());
  EXPECT_FALSE(read.front()->value().has_value());
  EXPECT_TRUE(read.front()->relatedIonVolumes().empty());

  // A readable archive whose root is a number has to give an error and not an empty set. It is
  // decoded directly, since readBack would record the expected error as a failure.
  Expected<IonVolumeSet> notASet = IonVolume::unarchivedSet(KeyedArchiver::archivedData(ArchiveValue(3.5)));
  EXPECT_FALSE(notASet.has_value());

  // Related volumes nested beyond reason are dropped, not followed.
  auto volume = volumeFor(peptides[0], 0);
  // Wraps the volume from the inside out: the innermost has value 0, the outermost 40, with 40
  // links between them.
  for (int depth = 1; depth <= 40; ++depth) {
    auto outer = volumeFor(peptides[0], depth);
    outer->addRelatedIonVolume(volume);
    volume = outer;
  }
  IonVolumeSet deep = readBack(IonVolume::archivedSet({volume}));
  ASSERT_EQ(deep.size(), 1u);
  int depth = 0;
  // Follows the first related volume of each level until one has none. A chain read back whole
  // would count 40, so a smaller count shows that it was cut; the exact limit is left open.
  for (std::shared_ptr<IonVolume> level = deep.front(); !level->relatedIonVolumes().empty();
       level = level->relatedIonVolumes().front())
    ++depth;
  EXPECT_LT(depth, 40);
}

TEST_F(IonVolumeGroupTest, RelatedAndNormVolumes) {
  auto main = volumeFor(peptides[0], 8);
  auto norm = volumeFor(peptides[1], 2);
  group->addIonVolumes({main, norm});
  auto related = volumeFor(peptides[0], 3);
  related->setReferenceObjectID(peptides[2]);
  auto nested = volumeFor(peptides[0], 1);
  // Nested before related belongs to any group, so attaching related to main has to pass the group
  // ID down two levels at once.
  related->addRelatedIonVolume(nested);
  main->addRelatedIonVolume(related);
  EXPECT_EQ(nested->ionVolumeGroupID(), group->objectID()) << "the group ID reaches every depth";

  // Attributes that ask for nothing match nothing, instead of giving the first related volume.
  EXPECT_EQ(main->relatedIonVolumeWithAttributes({}), nullptr);
  EXPECT_EQ(main->relatedIonVolumeWithAttributes({.referenceObjectID = peptides[2]}), related);
  // All given attributes have to match: the reference is right, but the value is 3 and not 4.
  EXPECT_EQ(main->relatedIonVolumeWithAttributes({.referenceObjectID = peptides[2], .value = 4.0}), nullptr);

  EXPECT_EQ(main->ratioToNormIon(), 0) << "no norm";
  main->setNormIonVolume(norm);
  EXPECT_EQ(main->normIonVolumeObjectID(), peptides[1]);
  // 8 divided by the norm's 2 gives 4.
  EXPECT_EQ(main->ratioToNormIon(), 4);
  ASSERT_TRUE(context().save().has_value());
  // The refresh makes the group read its set again from what was saved. Only the norm's object ID
  // can lead back to the norm then, so the volumes are looked up anew and not taken from main and
  // norm.
  ASSERT_TRUE(context().refreshObject(group).has_value());
  std::shared_ptr<IonVolume> mainAgain = group->ionVolumeFor(peptides[0]);
  ASSERT_TRUE(mainAgain);
  EXPECT_EQ(mainAgain->normIonVolume(), group->ionVolumeFor(peptides[1])) << "resolved in the group";
  EXPECT_TRUE(mainAgain->isNormalized());
  // Dividing 8 by 0 would give infinity; a norm of 0 is answered with a ratio of 0, and the factor
  // has to stay finite as well.
  group->ionVolumeFor(peptides[1])->setValue(0);
  EXPECT_EQ(mainAgain->ratioToNormIon(), 0) << "a norm of 0";
  EXPECT_TRUE(std::isfinite(mainAgain->normalizationFactor()));

  mainAgain->mutateToIonVolume(nullptr);
  // The source lives only until the end of this statement, so whatever is taken over must not
  // depend on it afterwards. It has no norm and no related volumes: the norm is cleared, while the
  // one related volume stays.
  mainAgain->mutateToIonVolume(volumeFor(peptides[0], 5).get());
  EXPECT_EQ(mainAgain->normIonVolume(), nullptr);
  EXPECT_FALSE(mainAgain->normIonVolumeObjectID().has_value());
  EXPECT_EQ(mainAgain->relatedIonVolumes().size(), 1u) << "related volumes are united, not replaced";
}

TEST_F(IonVolumeGroupTest, CopiesAndExactCopies) {
  auto main = volumeFor(peptides[0], 8);
  main->setQuantificationInfo({{"mz", ArchiveValue(500.0)}});
  group->addIonVolumes({main});
  auto related = volumeFor(peptides[0], 3);
  main->addRelatedIonVolume(related);
  // The same object is both related volume and norm, so a copy has to point its norm at its own
  // copy of the related volume and not back at the original.
  main->setNormIonVolume(related);

  std::shared_ptr<IonVolume> copied = main->copy();
  EXPECT_EQ(copied->value(), 8);
  EXPECT_FALSE(copied->ionVolumeGroupID().has_value());
  // No process delegate is installed in this test, so a volume without a context of its own
  // answers null here.
  EXPECT_EQ(copied->managedObjectContext(), nullptr);
  EXPECT_TRUE(copied->quantificationInfo().empty());
  ASSERT_EQ(copied->relatedIonVolumes().size(), 1u);
  EXPECT_NE(copied->relatedIonVolumes().front(), related) << "the copy's related volumes are its own";
  EXPECT_EQ(copied->normIonVolume(), copied->relatedIonVolumes().front());
  // Changes the copy's related volume to prove that it shares no object with the original, whose
  // key has to stay at the first peptide.
  copied->relatedIonVolumes().front()->setObjectInfo(peptides[2]);
  EXPECT_EQ(related->objectID(), IonVolumeObjectKey{peptides[0]});

  // Unlike copy(), this keeps the group ID, the context and the quantification info, on the
  // related volumes the group ID too.
  std::shared_ptr<IonVolume> exact = main->exactCopy();
  EXPECT_EQ(exact->ionVolumeGroupID(), group->objectID());
  EXPECT_EQ(exact->managedObjectContext(), &context());
  EXPECT_EQ(exact->quantificationInfo().size(), 1u);
  EXPECT_EQ(exact->relatedIonVolumes().front()->ionVolumeGroupID(), group->objectID());
  EXPECT_NE(exact->normIonVolume(), nullptr);
}

// Answers every quantified object at a fixed time in a group's norm time.
class FixedTimes : public QuantifiedObjectTimes {
public:
  // Ignores both arguments, so the test alone decides the time. With group left null, the answer
  // names no chromatogram group.
  std::optional<QuantifiedObjectTime> timeOfQuantifiedObject(const IonVolume&, ManagedObjectContext&) const override {
    return QuantifiedObjectTime{time, group};
  }
  double time = 15;
  ChromatogramGroup* group = nullptr;
};

TEST_F(IonVolumeGroupTest, TheChromatogramsNormalisationScalesTheDisplayedQuantity) {
  auto* chromatogram = insert<Chromatogram>("Chromatogram");
  // The volume has no direct link to a normalisation; it is reached through the group's
  // chromatogram.
  group->setChromatogram(chromatogram);
  auto volume = volumeFor(peptides[0], 10);
  group->addIonVolumes({volume});
  EXPECT_EQ(volume->normalizationFactor(), 1.0) << "no normalisation";
  EXPECT_FALSE(volume->isNormalized());

  auto* normalization = insert<ChromatogramNormalization>("ChromatogramNormalization");
  normalization->setChromatogram(chromatogram);
  normalization->setChromatogramIonCountNormalization(0.5);
  // Both points have the value 2, so the fitted function is flat and gives 2 at the time 15 used
  // below.
  ASSERT_TRUE(normalization->generateNormalizationFunctionParametersFromDataPoints({{10, 2.0}, {20, 2.0}}).has_value());
  EXPECT_EQ(volume->chromatogramNormalizationID(), normalization->objectID());
  EXPECT_TRUE(volume->isNormalized());
  EXPECT_EQ(volume->normalizationFactor(), 1.0) << "no time known for the object";

  FixedTimes times;
  // The installed pointer leads to this local object: later changes of times.time take effect at
  // once, and it has to be uninstalled before the object goes out of scope.
  QuantifiedObjectTimes::install(&times);
  // With 0.5 the product with the function's 2 would be 1, the same as no normalisation. With 2
  // the factor is 2 * 2 = 4, and the value 10 becomes 40.
  normalization->setChromatogramIonCountNormalization(2);
  EXPECT_DOUBLE_EQ(volume->normalizationFactor(), 4);
  EXPECT_DOUBLE_EQ(volume->normalizedValue(), 40);
  times.time = 0;
  EXPECT_EQ(volume->normalizationFactor(), 1.0) << "a time of 0 is no time";
  // Takes the local object out again, so that no later lookup reaches it after this test has
  // ended.
  QuantifiedObjectTimes::install(nullptr);

  // Two normalisations of the chromatogram and no group to choose between them: none applies.
  auto* second = insert<ChromatogramNormalization>("ChromatogramNormalization");
  second->setChromatogram(chromatogram);
  EXPECT_FALSE(volume->chromatogramNormalizationID().has_value());
}



// The values of the group's set as the store holds them after a save, read through a new container.
IonVolumeSet ionVolumesSavedInStore(PersistentContainer& container, const std::string& groupURI) {
  // An unknown URI, a missing object or one of another type all end in an empty set, so the
  // caller's size check reports the problem.
  std::optional<ManagedObjectID> id =
      container.persistentStoreCoordinator()->managedObjectIDForURIRepresentation(groupURI);
  if (!id) return {};
  Expected<ManagedObject*> object = container.viewContext().existingObjectWithID(*id);
  auto* group = object ? dynamic_cast<IonVolumeGroup*>(*object) : nullptr;
  return group != nullptr ? group->ionVolumeSet() : IonVolumeSet{};
}

TEST_F(IonVolumeGroupTest, EditsKeepTheMembersAndAreAllSaved) {
  group->addIonVolumes({volumeFor(peptides[0], 10), volumeFor(peptides[1], 20)});
  ASSERT_TRUE(context().save().has_value());
  // The pointer is held across both edits, because the second has to be stored just like the
  // first, although the group already counts as changed by then.
  std::shared_ptr<IonVolume> held = group->ionVolumeFor(peptides[0]);
  held->setTypeOfQuantification(3);
  held->setValue(5);  // a second edit of the same object after the first marked the set changed
  EXPECT_EQ(group->ionVolumeFor(peptides[0]), held) << "the member the caller holds stays in the set";
  EXPECT_EQ(group->ionVolumeSet().size(), 2u);
  EXPECT_TRUE(group->hasChanges());

  // Read by key before the save, the archive already holds both edits.
  Expected<PropertyValue> byKey = group->valueForKey(IonVolumeGroup::Keys::ionVolumes);
  ASSERT_TRUE(byKey.has_value());
  // The pointer form of any_cast gives null for another type instead of throwing, which the
  // assertion below then reports.
  const auto* archive = std::any_cast<ArchivedBytes>(&std::get<std::any>(*byKey));
  ASSERT_NE(archive, nullptr);
  bool found = false;
  // The loop keeps the returned set alive while it runs. Both edits have to be in the same entry,
  // value 5 and type 3, for found to become true.
  for (const auto& volume : readBack(archive->bytes))
    if (volume->objectID() == IonVolumeObjectKey{peptides[0]})
      found = volume->value() == 5 && volume->typeOfQuantification() == 3;
  EXPECT_TRUE(found);

  const std::string groupURI = group->objectID().uriRepresentation();
  ASSERT_TRUE(context().save().has_value());
  std::unique_ptr<PersistentContainer> reopened = reopen();
  ASSERT_NE(reopened, nullptr);
  IonVolumeSet saved = ionVolumesSavedInStore(*reopened, groupURI);
  ASSERT_EQ(saved.size(), 2u);
  for (const auto& volume : saved)
    if (volume->objectID() == IonVolumeObjectKey{peptides[0]}) {
      EXPECT_EQ(volume->value(), 5);
      EXPECT_EQ(volume->typeOfQuantification(), 3u);
    }
}

TEST_F(IonVolumeGroupTest, AVolumeOutsideTheSetChangesNothingStored) {
  // Saves what SetUp inserted, so that any change seen below comes from the two volumes.
  ASSERT_TRUE(context().save().has_value());
  EXPECT_TRUE(group->ionVolumeSet().empty());
  // It names the group and its context but was never added to the set, so editing it must not make
  // the group store anything.
  auto stray = std::make_shared<IonVolume>(1, group->objectID(), &context());
  stray->setValue(2);
  EXPECT_FALSE(group->hasChanges()) << "the group has no volumes";
  // With no group ID there is no group to tell, and the context as a whole has to stay unchanged.
  auto loose = std::make_shared<IonVolume>(1, std::nullopt, &context());
  loose->setValue(2);
  EXPECT_FALSE(context().hasChanges());
}

TEST_F(IonVolumeGroupTest, AnArchiveSetByKeyReplacesTheSetInMemory) {
  group->addIonVolumes({volumeFor(peptides[0], 10)});
  // Reads the set before the archive is replaced, so a group that kept its set in memory would
  // still show the old volume afterwards.
  ASSERT_EQ(group->ionVolumeSet().size(), 1u);
  // These volumes are archived without a group ID; the group has to stamp them when it takes them
  // over.
  Data other = IonVolume::archivedSet({volumeFor(peptides[1], 7), volumeFor(peptides[2], 8)});
  PropertyValue replacement(std::any(ArchivedBytes{other}));
  ASSERT_TRUE(group->setValueForKey(IonVolumeGroup::Keys::ionVolumes, replacement).has_value());
  EXPECT_EQ(group->ionVolumeSet().size(), 2u);
  EXPECT_EQ(group->ionVolumeFor(peptides[0]), nullptr);
  ASSERT_NE(group->ionVolumeFor(peptides[1]), nullptr);
  EXPECT_EQ(group->ionVolumeFor(peptides[1])->ionVolumeGroupID(), group->objectID());
  EXPECT_EQ(group->ionVolumeFor(peptides[2])->value(), 8);
}

TEST_F(IonVolumeGroupTest, NestedRelatedVolumesTravelThroughAChildContextAndTheStore) {
  group->addIonVolumes({volumeFor(peptides[0], 10)});
  ASSERT_TRUE(context().save().has_value());
  group->ionVolumeFor(peptides[0])->setValue(11);  // unsaved in the parent
  // The ID is handed to the child, which fetches its own object with it; the parent's object stays
  // in the parent's context.
  const ManagedObjectID groupID = group->objectID();

  std::optional<double> seenByChild;
  // The assertions inside return from this lambda only, which is why the results are checked again
  // in the parent afterwards.
  auto changeInChild = [&](ManagedObjectContext& child) {
    Expected<ManagedObject*> object = child.existingObjectWithID(groupID);
    auto* childGroup = object ? dynamic_cast<IonVolumeGroup*>(*object) : nullptr;
    ASSERT_NE(childGroup, nullptr);
    std::shared_ptr<IonVolume> volume = childGroup->ionVolumeFor(peptides[0]);
    ASSERT_NE(volume, nullptr);
    seenByChild = volume->value();
    auto related = volumeFor(peptides[0], 3);
    related->setReferenceObjectID(peptides[1]);
    // A second level of nesting, so that both the handover to the parent and the store have to
    // carry more than direct related volumes.
    related->addRelatedIonVolume(volumeFor(peptides[0], 1));
    volume->addRelatedIonVolume(related);
    volume->setValue(12);
    // A child's save goes to its parent context; the store gets the change only with the parent's
    // own save below.
    ASSERT_TRUE(child.save().has_value());
  };
  {
    ManagedObjectContext child(ManagedObjectContext::ConcurrencyType::privateQueue);
    child.setParentContext(&context());
    // Waits for the block to finish, so the locals captured by reference stay valid and
    // seenByChild is set when it is checked.
    ASSERT_TRUE(child.performAndWait([&] { changeInChild(child); }).has_value());
  }
  EXPECT_EQ(seenByChild, 11) << "the child sees the parent's unsaved change";
  // Looked up again, because a pointer taken before the child's save would belong to the set that
  // was replaced.
  std::shared_ptr<IonVolume> inParent = group->ionVolumeFor(peptides[0]);
  ASSERT_NE(inParent, nullptr);
  EXPECT_EQ(inParent->value(), 12) << "the child's save replaced the parent's set";
  ASSERT_EQ(inParent->relatedIonVolumes().size(), 1u);

  const std::string groupURI = groupID.uriRepresentation();
  ASSERT_TRUE(context().save().has_value());
  std::unique_ptr<PersistentContainer> reopened = reopen();
  ASSERT_NE(reopened, nullptr);
  IonVolumeSet saved = ionVolumesSavedInStore(*reopened, groupURI);
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_EQ(saved.front()->value(), 12);
  ASSERT_EQ(saved.front()->relatedIonVolumes().size(), 1u);
  const std::shared_ptr<IonVolume>& related = saved.front()->relatedIonVolumes().front();
  EXPECT_EQ(related->value(), 3);
  ASSERT_EQ(related->relatedIonVolumes().size(), 1u);
  EXPECT_EQ(related->relatedIonVolumes().front()->value(), 1);
  // The group ID has to be on the innermost volume too, two levels below the member of the set.
  EXPECT_EQ(related->relatedIonVolumes().front()->ionVolumeGroupID(), saved.front()->ionVolumeGroupID());
}

// A process delegate whose main context is the test's.
class IonVolumeMainContextDelegate : public ProcessDelegateProtocol {
public:
  // Installed while it lives; the delegate installed before is put back, so that the next test
  // starts from what the process had.
  explicit IonVolumeMainContextDelegate(ManagedObjectContext& context)
      : context_(context), previous_(ProcessAlias::delegate()) {
    // The previous delegate is read in the initialiser list, before this one takes its place; the
    // other way round the destructor would put back itself.
    ProcessAlias::setDelegate(this);
  }
  ~IonVolumeMainContextDelegate() override { ProcessAlias::setDelegate(previous_); }
  // The answer the volumes need when they have no context; the containers below are null because
  // these tests use neither.
  ManagedObjectContext& managedObjectContext() override { return context_; }
  ApplicationDataContainer* persistentDataContainer() override { return nullptr; }
  void setPersistentDataContainer(std::shared_ptr<ApplicationDataContainer>) override {}
  DataLibrary* dataLibrary() override { return nullptr; }
  void setDataLibrary(std::shared_ptr<DataLibrary>) override {}
  ReportSink& reportSink() override { return sink_; }

private:
  // Held by reference, so the context has to outlive the delegate.
  ManagedObjectContext& context_;
  ProcessDelegateProtocol* previous_;
  RecordingReportSink sink_;
};

TEST_F(IonVolumeGroupTest, AVolumeFindsItsGroup) {
  auto volume = std::make_shared<IonVolume>(1, std::nullopt, &context());
  auto related = volumeFor(peptides[0], 2);
  volume->addRelatedIonVolume(related);
  EXPECT_EQ(volume->ionVolumeGroup(), nullptr) << "no group ID";
  volume->setIonVolumeGroup(group);
  EXPECT_EQ(volume->ionVolumeGroupID(), group->objectID());
  EXPECT_EQ(related->ionVolumeGroupID(), group->objectID()) << "the related volumes follow";
  EXPECT_EQ(volume->ionVolumeGroup(), group);
  // Passing null is ignored and does not clear the group ID.
  volume->setIonVolumeGroup(nullptr);
  EXPECT_EQ(volume->ionVolumeGroupID(), group->objectID()) << "none leaves the group as it is";

  // The ID leads to an object that exists but is a PeptideID, so the lookup has to check the type
  // before it answers.
  volume->setIonVolumeGroupID(peptides[0]);
  EXPECT_EQ(volume->ionVolumeGroup(), nullptr) << "not an ion volume group";

  auto* doomed = insert<IonVolumeGroup>("IonVolumeGroup");
  volume->setIonVolumeGroup(doomed);
  // The volume still holds the ID of the deleted group; once the deletion is saved, looking it up
  // gives null and not a stale pointer.
  ASSERT_TRUE(context().deleteObject(doomed).has_value());
  ASSERT_TRUE(context().save().has_value());
  EXPECT_EQ(volume->ionVolumeGroup(), nullptr) << "a deleted group";
}

TEST_F(IonVolumeGroupTest, AVolumeWithoutContextWorksInTheMainContext) {
  auto volume = std::make_shared<IonVolume>(1, group->objectID(), nullptr);
  EXPECT_EQ(volume->managedObjectContext(), nullptr) << "no process delegate";
  EXPECT_EQ(volume->ionVolumeGroup(), nullptr);
  // Installed after the volume was made, and the volume finds the context all the same: it is
  // asked for at each call and not fixed at construction.
  IonVolumeMainContextDelegate delegate(context());
  EXPECT_EQ(volume->managedObjectContext(), &context());
  EXPECT_EQ(volume->ionVolumeGroup(), group);
}

}  // namespace
}  // namespace tessivane
