// MarkerFragmentGroup: its fragment set (stamping, adding, removing, finding), its ion volume
// groups per chromatogram, its copy and its descriptions.
#include "stored/MarkerFragmentGroup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <any>

#include "stored/IonVolumeGroup.h"
#include "stored/MolecularMarker.h"
#include "stored/MolecularMarkerGroup.h"
#include "stored/groups/IonVolume.h"
#include "stored/markers/MarkerStoreTest.h"

namespace tessivane {
namespace {

// Fixture helpers that build ion volume groups and volumes by hand, so that tests can set up
// states such as several groups for one chromatogram.
class MarkerFragmentGroupTest : public testing::MarkerStoreTest {
protected:
  // Inserts a new group at each call, without looking for one that is already there. This is how
  // the merge test gets three for the same chromatogram.
  IonVolumeGroup* volumesOf(MarkerFragmentGroup* group, Chromatogram* run) {
    auto* volumes = insert<IonVolumeGroup>("IonVolumeGroup");
    volumes->setChromatogram(run);
    volumes->setMarkerFragmentGroup(group);
    return volumes;
  }
  static std::shared_ptr<IonVolume> volumeOf(const Uuid& id, double value) {
    auto volume = std::make_shared<IonVolume>(value, std::nullopt, nullptr);
    // The id stored here is the one ionVolumeFor() searches for, so two volumes made with the same
    // id compete for one place in a merge.
    volume->setObjectInfo(id);
    return volume;
  }
};

TEST_F(MarkerFragmentGroupTest, ANewGroupHasNoSet) {
  MarkerFragmentGroup* group = newFragmentGroup();
  // No set is not the same as an empty set: the optional stays empty until fragments are assigned,
  // while count, list and texts treat it as zero.
  EXPECT_FALSE(group->markerFragments().has_value());
  EXPECT_EQ(group->numberOfFragments(), 0);
  EXPECT_TRUE(group->markerFragmentsMZValues().empty());
  EXPECT_EQ(group->objectDescription(), "0 Fragment Ions");
  EXPECT_EQ(group->shortObjectDescription(), "0");
  EXPECT_EQ(group->objectName(), "");
  EXPECT_EQ(group->kindOfObject(), "Fragment Ion Group");
  std::vector<PropertyDescriptor> rows = group->propertiesDescription();
  // A group without a marker has just name and count; the row with the marker's name is added once
  // a marker owns the group.
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].propertyName(), "Name: ");
  EXPECT_TRUE(rows[0].editable());
  EXPECT_EQ(rows[1].propertyName(), "No. of Fragments: ");
  EXPECT_EQ(std::any_cast<std::string>(rows[1].attributeContent()), "0");
}

TEST_F(MarkerFragmentGroupTest, AssigningAndAddingStampFragmentsWithTheGroup) {
  MarkerFragmentGroup* group = newFragmentGroup();
  MarkerFragmentGroup* other = newFragmentGroup();
  int notes = 0;
  // Counts the assignments of the set by the notes on the description. The subscription is kept in
  // a variable that lives as long as the test.
  Subscription heard = group->observe("objectDescription", [&](const Change&) { ++notes; });

  // Both fragments carry the id of the other group. Assigning the set stamps them anew, and two
  // fragments in one assignment give one note.
  group->setMarkerFragments(MarkerFragmentSet{fragmentFor(other, 100.0), fragmentFor(other, 200.0)});
  EXPECT_EQ(notes, 1);
  for (const auto& fragment : group->fragmentList()) {
    EXPECT_EQ(fragment->markerFragmentGroupID(), group->objectID());
    EXPECT_EQ(fragment->markerFragmentGroup(), group);
  }

  auto foreign = fragmentFor(other, 300.0);
  // Adding a single fragment checks its stamp first. The refusal is silent: the count stays at 2
  // and no note is sent.
  group->addMarkerFragment(foreign);
  EXPECT_EQ(group->numberOfFragments(), 2) << "a fragment made for another group is not added";
  EXPECT_EQ(notes, 1);
  group->addMarkerFragments({foreign});
  EXPECT_EQ(group->numberOfFragments(), 3) << "the set form adds any fragment of the context";
  EXPECT_EQ(foreign->markerFragmentGroupID(), group->objectID());

  auto own = fragmentFor(group, 400.0);
  // The notes so far are one for the assignment and one for the added set. The two calls here
  // bring them to 4, although the second leaves the set as it was.
  group->addMarkerFragment(own);
  group->addMarkerFragment(own);
  EXPECT_EQ(group->numberOfFragments(), 4) << "the same object once";
  EXPECT_EQ(notes, 4) << "adding it again is still an assignment";

  ManagedObjectContext child(ManagedObjectContext::ConcurrencyType::privateQueue);
  child.setParentContext(&context());
  auto ofChild = fragmentFor(group, 500.0);
  // The fragment has the stamp of this group, so the context is the only thing that can keep it
  // out. Both ways of adding it drop it without a note.
  ofChild->setManagedObjectContext(&child);
  group->addMarkerFragments({ofChild});
  group->addMarkerFragment(ofChild);
  EXPECT_EQ(group->numberOfFragments(), 4) << "fragments of another context are dropped";
  EXPECT_EQ(notes, 4);
}

TEST_F(MarkerFragmentGroupTest, RemovingByObjectAndByUUID) {
  MarkerFragmentGroup* group = newFragmentGroup();
  auto first = fragmentFor(group, 100.0);
  // Shares the id of the first fragment but has another m/z, which tells removal by object from
  // removal by id.
  auto twin = std::make_shared<MarkerFragment>(150.0, &context(), first->id(), group->objectID());
  auto third = fragmentFor(group, 200.0);
  group->addMarkerFragments({first, twin, third});
  EXPECT_EQ(group->numberOfFragments(), 3) << "two objects with one id are two members";
  EXPECT_NE(group->markerFragmentWith(first->id()), nullptr);

  // Takes out the given object alone; the first fragment with the same id stays and is then the
  // one the lookup finds.
  group->removeMarkerFragments({twin});
  EXPECT_EQ(group->numberOfFragments(), 2);
  EXPECT_EQ(group->markerFragmentWith(first->id()), first);
  group->addMarkerFragments({twin});
  // No id matches nothing. Both objects are back in the set, so a wrong match would lower the
  // count of 3.
  group->removeMarkerFragmentWith(std::nullopt);
  EXPECT_EQ(group->numberOfFragments(), 3);
  group->removeMarkerFragmentWith(first->id());
  EXPECT_EQ(group->numberOfFragments(), 1) << "both objects of the id";
  EXPECT_EQ(group->markerFragmentsMZValues(), std::vector<double>{200.0});

  MarkerFragmentGroup* empty = newFragmentGroup();
  // Removing from a group that has no set does not create an empty one.
  empty->removeMarkerFragments({third});
  EXPECT_FALSE(empty->markerFragments().has_value());
}

TEST_F(MarkerFragmentGroupTest, TheSetSurvivesTheStoreWithDuplicateFragments) {
  MarkerFragmentGroup* group = newFragmentGroup();
  auto first = fragmentFor(group, 100.0);
  // The copy equals its source in content, so a set that compared by value would keep just one of
  // them.
  auto twin = first->exactCopy();
  group->addMarkerFragments({first, twin});
  group->setName("Fragments of X");
  save();
  const Uuid id = first->id();
  auto* fetched = fetchedAgain<MarkerFragmentGroup>(group->objectID());
  ASSERT_NE(fetched, nullptr);
  EXPECT_EQ(fetched->numberOfFragments(), 2) << "two equal fragments stay two";
  // Fragments read from the store point to the fetched group and not to the object they were saved
  // from.
  EXPECT_EQ(fetched->markerFragmentWith(id)->markerFragmentGroup(), fetched);
  EXPECT_FALSE(fetched->hasChanges()) << "reading the set changes nothing";
}

// The m/z lookup answers the group's set as it is now: read afresh, changed in memory, and changed
// and saved after an earlier read of the same group.
TEST_F(MarkerFragmentGroupTest, MzLookupAnswersTheSetAsItIsNow) {
  MarkerFragmentGroup* group = newFragmentGroup();
  auto first = fragmentFor(group, 100.0);
  // Comes after the first fragment with the same id, so the lookup has to answer 100.0 and not
  // 150.0.
  auto twin = std::make_shared<MarkerFragment>(150.0, &context(), first->id(), group->objectID());
  auto third = fragmentFor(group, 200.0);
  group->addMarkerFragments({first, twin, third});
  EXPECT_EQ(group->markerFragmentMzValueWith(first->id()), 100.0) << "the first of an id, unsaved";
  save();
  // The id is copied because reset() empties the context, after which the old group pointer must
  // not be used. The fragments are held by shared pointers, so their ids can still be asked.
  const ManagedObjectID groupID = group->objectID();
  const Uuid unknown = Uuid::random();
  // Resets the context before fetching, so each call reads the group from the store. It answers
  // null if the group is missing or of another type.
  const auto fetched = [&] {
    context().reset();
    return dynamic_cast<MarkerFragmentGroup*>(context().existingObjectWithID(groupID).value_or(nullptr));
  };
  // The second round repeats the lookups on a newly fetched object, to show that the first read
  // does not alter later answers.
  for (int read = 0; read < 2; ++read) {
    MarkerFragmentGroup* again = fetched();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->markerFragmentMzValueWith(first->id()), 100.0) << "read " << read;
    EXPECT_EQ(again->markerFragmentMzValueWith(third->id()), 200.0) << "read " << read;
    EXPECT_EQ(again->markerFragmentMzValueWith(unknown), std::nullopt) << "read " << read;
  }

  MarkerFragmentGroup* changed = fetched();
  ASSERT_NE(changed, nullptr);
  // The id of this fragment was answered with 200.0 by the earlier reads. An answer remembered
  // from then would show up below, both before the save and after it.
  changed->removeMarkerFragmentWith(third->id());
  // Made directly with the id of the group, because the helper's group pointer belongs to the time
  // before the reset.
  auto added = std::make_shared<MarkerFragment>(300.0, &context(), Uuid::random(), groupID);
  changed->addMarkerFragments({added});
  EXPECT_EQ(changed->markerFragmentMzValueWith(third->id()), std::nullopt) << "removed in memory";
  save();
  MarkerFragmentGroup* saved = fetched();
  ASSERT_NE(saved, nullptr);
  EXPECT_EQ(saved->markerFragmentMzValueWith(third->id()), std::nullopt) << "removed and saved";
  EXPECT_EQ(saved->markerFragmentMzValueWith(added->id()), 300.0);
  EXPECT_EQ(saved->markerFragmentMzValueWith(first->id()), 100.0);
}

// Lookups never make an ion volume group; duplicates are merged into one and deleted at once.
TEST_F(MarkerFragmentGroupTest, IonVolumeGroupLookupMergesDuplicatesAndCreatesNothing) {
  MarkerFragmentGroup* group = newFragmentGroup();
  Chromatogram* run = newChromatogram("A");
  EXPECT_EQ(group->ionVolumeGroupFor(run), nullptr);
  EXPECT_TRUE(group->ionVolumeGroups().empty()) << "a lookup creates nothing";
  EXPECT_EQ(group->ionVolumeGroupFor(nullptr), nullptr);

  const Uuid a = Uuid::random();
  const Uuid b = Uuid::random();
  IonVolumeGroup* one = volumesOf(group, run);
  IonVolumeGroup* two = volumesOf(group, run);
  IonVolumeGroup* three = volumesOf(group, run);
  // The id a is in two of the groups and b in just one, so the merge has to combine different
  // volumes and also deal with a repeated id.
  one->addIonVolumes({volumeOf(a, 1.0)});
  two->addIonVolumes({volumeOf(b, 2.0)});
  three->addIonVolumes({volumeOf(a, 3.0)});
  // Which of the three groups is kept is left open. The test counts the deleted ones, 3 - 1 = 2,
  // and looks for both ids in the survivor.
  IonVolumeGroup* kept = group->ionVolumeGroupFor(run);
  ASSERT_NE(kept, nullptr);
  int deleted = 0;
  for (IonVolumeGroup* volumes : {one, two, three}) deleted += volumes->isDeleted() ? 1 : 0;
  EXPECT_EQ(deleted, 2) << "the duplicates are deleted before the lookup answers";
  EXPECT_NE(kept->ionVolumeFor(a), nullptr);
  EXPECT_NE(kept->ionVolumeFor(b), nullptr);
  EXPECT_EQ(group->ionVolumeGroupFor(run), kept);
  // The chromatogram must be in the store before another context can be asked for it by its id.
  save();

  ManagedObjectContext child(ManagedObjectContext::ConcurrencyType::privateQueue);
  child.setParentContext(&context());
  Chromatogram* runOfChild = nullptr;
  // The object belongs to a private queue context, so it is fetched on that context's own queue.
  ASSERT_TRUE(child.performAndWait([&] { runOfChild = dynamic_cast<Chromatogram*>(*child.existingObjectWithID(run->objectID())); }).has_value());
  // The pointer differs but the object id is the same, so the lookup has to compare ids. Creating
  // is stricter and refuses the foreign object, even though a group for this run exists.
  EXPECT_EQ(group->ionVolumeGroupFor(runOfChild), kept) << "the same stored chromatogram of another context";
  EXPECT_FALSE(group->ionVolumeGroupCreatingFor(*runOfChild).has_value()) << "no group across contexts";
}

// A change to a fragment is archived only when the context saves: a merge of another context's
// save of the group before that keeps it, and the fragments handed out keep reporting changes.
TEST_F(MarkerFragmentGroupTest, AFragmentChangeSurvivesAMergeBeforeTheSave) {
  // On a merge, properties changed in memory win over the stored ones. The rename touches another
  // property than the fragments, so both changes can be kept.
  context().setMergePolicy(MergePolicy::mergeByPropertyObjectTrump);
  MarkerFragmentGroup* group = newFragmentGroup();
  MarkerFragmentSet fragments = addFragments(group, {100.0, 200.0});
  save();
  // The group has now an unsaved change that exists in the fragment object; nothing has been
  // written yet.
  fragments[0]->setMzValue(150.0);

  {
    // Works directly on the store coordinator and is no child of the test's context, so its save
    // reaches the store while the first context still holds its own change.
    ManagedObjectContext other(ManagedObjectContext::ConcurrencyType::privateQueue);
    other.setPersistentStoreCoordinator(delegate_.persistentDataContainer()->persistentStoreCoordinator());
    const ManagedObjectID id = group->objectID();
    Expected<void> renamed = other.performAndWait([&] {
      auto* theirs = dynamic_cast<MarkerFragmentGroup*>(other.existingObjectWithID(id).value_or(nullptr));
      // A failed ASSERT leaves just the lambda, and the test itself goes on after performAndWait.
      ASSERT_NE(theirs, nullptr);
      theirs->setName("Renamed elsewhere");
      ASSERT_TRUE(other.save().has_value());
    });
    ASSERT_TRUE(renamed.has_value());
  }
  // Brings in the new name. If the merge replaced the fragment set as well, the m/z of 150.0 would
  // be lost here.
  context().mergeChanges(ObjectIDChanges{.updated = {group->objectID()}});
  EXPECT_EQ(group->name(), "Renamed elsewhere");
  EXPECT_EQ(group->markerFragmentWith(fragments[0]->id()), fragments[0]) << "the set in memory stays";
  // Uses a fragment handed out before the merge. If it were cut off from the group, this change
  // would be missing from the save.
  fragments[1]->setMzValue(250.0);
  save();

  auto* fetched = fetchedAgain<MarkerFragmentGroup>(group->objectID());
  ASSERT_NE(fetched, nullptr);
  std::vector<double> stored = fetched->markerFragmentsMZValues();
  // Sorted because the test makes no claim about the order of the stored fragments.
  std::ranges::sort(stored);
  EXPECT_EQ(stored, (std::vector<double>{150.0, 250.0}));
  EXPECT_EQ(fetched->name(), "Renamed elsewhere");
}

// The copy owns new fragment objects: edits through it never reach the source.
TEST_F(MarkerFragmentGroupTest, CopyHoldsFragmentsOfItsOwn) {
  MarkerFragmentGroup* group = newFragmentGroup();
  group->setName("Input");
  MarkerFragmentSet fragments = addFragments(group, {100.0, 200.0});
  Expected<MarkerFragmentGroup*> copy = group->objectStoreCopy();
  ASSERT_TRUE(copy.has_value()) << copy.error().description();
  // The copy gets the name of its source with " copy" added, so the group without a name below
  // ends up as " copy" with the leading space.
  EXPECT_EQ((*copy)->name(), "Input copy");
  ASSERT_EQ((*copy)->numberOfFragments(), 2);
  for (const auto& copied : (*copy)->fragmentList()) {
    // Compares pointers: the objects must be new even though their ids are the same. The stamp is
    // the part that changes, to the id of the copy.
    EXPECT_TRUE(std::ranges::find(fragments, copied) == fragments.end());
    EXPECT_NE(group->markerFragmentWith(copied->id()), nullptr) << "the same ids";
    EXPECT_EQ(copied->markerFragmentGroupID(), (*copy)->objectID());
  }
  (*copy)->fragmentList().front()->setMzValue(999.0);
  // The first fragment of the copy has just been set to 999.0; a shared object would show that
  // value in the source too.
  EXPECT_EQ(group->markerFragmentsMZValues().size(), 2u);
  for (double mz : group->markerFragmentsMZValues()) EXPECT_NE(mz, 999.0);

  MarkerFragmentGroup* unnamed = newFragmentGroup();
  Expected<MarkerFragmentGroup*> unnamedCopy = unnamed->objectStoreCopy();
  ASSERT_TRUE(unnamedCopy.has_value());
  EXPECT_EQ((*unnamedCopy)->name(), " copy");
  // A source without a set gives a copy without one, not a copy with an empty set.
  EXPECT_FALSE((*unnamedCopy)->markerFragments().has_value());
}

TEST_F(MarkerFragmentGroupTest, PropertyRowsNameTheMarkerAndItsChromatograms) {
  auto* markers = insert<MolecularMarkerGroup>("MolecularMarkerGroup");
  MolecularMarker* marker = newMarker(markers, "M1", {100.0});
  // The marker made with fragments already has its group, so this is the same kind of object as
  // above, now with an owner.
  MarkerFragmentGroup* group = marker->markerFragmentGroup();
  EXPECT_EQ(group->propertiesDescription().size(), 3u) << "no chromatogram row without chromatograms";
  // Inserted out of order and with one empty name. The row lists A and B sorted and leaves the
  // unnamed chromatogram out.
  for (const char* name : {"B", "", "A"})
    ASSERT_TRUE(markers->mutableChromatograms().insert(newChromatogram(name)).has_value());
  std::vector<PropertyDescriptor> rows = group->propertiesDescription();
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(std::any_cast<std::string>(rows[2].attributeContent()), "M1");
  EXPECT_EQ(rows[3].propertyName(), "Chromatograms: ");
  EXPECT_EQ(std::any_cast<std::vector<std::string>>(rows[3].relationshipContent()),
            (std::vector<std::string>{"A", "B"}));
}

}  // namespace
}  // namespace tessivane
