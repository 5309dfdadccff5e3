// The deletion protocol of stored objects: the default cascade read from the model, the orders and
// extra steps of the entities that override it, progress, and the failures that stop an owner's
// deletion.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/progress/RecordingProgressManager.h"
#include "platform/store/PersistentContainer.h"
#include "stored/deletion/DeletionStoreTest.h"
#include "support/TemporaryFolder.h"

namespace tessivane {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAreArray;

// Collapses runs of neighbouring IDs of one entity into a single name, so the result shows the
// order in which entities were deleted rather than how many objects went. PeptideID, PeptideID,
// ProteinID gives two names; an entity that comes back after another one is listed again. No IDs
// give no names.
std::vector<std::string> entitiesOf(const std::vector<ManagedObjectID>& ids) {
  std::vector<std::string> names;
  for (const ManagedObjectID& id : ids)
    if (names.empty() || names.back() != id.entity().name()) names.push_back(id.entity().name());
  return names;
}

// Keeps the order of the objects. The tests call it after the deletion, so it relies on the
// pointers still answering their objectID once the rows are gone.
std::vector<ManagedObjectID> idsOf(const std::vector<StoredObject*>& objects) {
  std::vector<ManagedObjectID> ids;
  for (StoredObject* object : objects) ids.push_back(object->objectID());
  return ids;
}

// Adds up the amounts of the increments, not their number, and skips other updates such as the
// info line. Three increments of 1 give 3.0, and so would two of 1.5.
double incrementsIn(const RecordingProgressManager& progress) {
  double total = 0;
  for (const ProgressUpdate& update : progress.updates())
    if (update.kind == ProgressUpdate::Kind::incrementIndicator) total += update.number;
  return total;
}

class CascadingDeletionTest : public testing::DeletionStoreTest {};

TEST_F(CascadingDeletionTest, CascadingRelationshipsAreCountedFromTheModel) {
  struct Case {
    const char* entity;
    std::int64_t cascading;
  };
  // The objects are inserted but neither saved nor given dependants, so a count such as 8 for
  // Chromatogram can only come from the relationships the model declares, not from rows.
  for (const Case& c : {Case{"Chromatogram", 8}, Case{"Spectrum", 1}, Case{"DatabaseSearchResult", 3},
                        Case{"ProteinGroup", 2}, Case{"Peptide", 0}}) {
    EXPECT_EQ(insert(c.entity)->numberOfCascadingRelationships(), c.cascading) << c.entity;
  }
}

// Without cascading relationships or an override, nothing is deleted and no progress is made.
TEST_F(CascadingDeletionTest, EntityWithoutCascadesOrOverrideDeletesNothing) {
  StoredObject* protein = insert("Protein");
  StoredObject* peptide = insertOwnedBy("Peptide", "protein", protein);
  save();
  RecordingProgressManager progress;
  BatchDeletionResult cascaded = peptide->batchDeleteCascadingRelationshipObjects(&progress);
  EXPECT_TRUE(cascaded.succeeded());
  EXPECT_THAT(cascaded.deletedObjectIDs, IsEmpty());
  EXPECT_THAT(progress.updates(), IsEmpty());
  BatchDeletionResult prepared = protein->willBeDeleted(&progress);  // Protein has cascades but no override
  EXPECT_THAT(prepared.deletedObjectIDs, IsEmpty());
  // The peptide still belongs to the protein, so its surviving row shows that the willBeDeleted a
  // class inherits does not run the cascade by itself.
  EXPECT_EQ(rowsOf("Peptide"), 1);
}

// The peptide identifications go first; the proteins' and volumes' IDs follow; one progress step
// per cascading relationship, after the info line.
TEST_F(CascadingDeletionTest, SearchResultDeletesItsPeptideIdentificationsFirst) {
  StoredObject* result = insert("DatabaseSearchResult");
  // The volume and the protein identification are inserted before the peptide identifications, so
  // insertion order cannot explain why the peptides are answered first.
  std::vector<StoredObject*> volumes{insertOwnedBy("IonVolumeGroup", "databaseSearchResult", result)};
  std::vector<StoredObject*> proteins{insertOwnedBy("ProteinID", "databaseSearchResult", result)};
  std::vector<StoredObject*> peptides;
  for (int i = 0; i < 3; ++i) peptides.push_back(insertOwnedBy("PeptideID", "databaseSearchResult", result));
  save();
  RecordingProgressManager progress;
  BatchDeletionResult deleted = result->willBeDeleted(&progress);
  ASSERT_TRUE(deleted.succeeded()) << deleted.error->message();
  // Stops the test on a wrong size, because the next check moves an iterator three places on. The
  // 5 are three peptide identifications, one protein identification and one volume.
  ASSERT_EQ(deleted.deletedObjectIDs.size(), 5u);
  EXPECT_THAT(std::vector(deleted.deletedObjectIDs.begin(), deleted.deletedObjectIDs.begin() + 3),
              UnorderedElementsAreArray(idsOf(peptides)));
  EXPECT_EQ(progress.updates().front(), (ProgressUpdate{ProgressUpdate::Kind::infoText, 0, "Deleting a database search"}));
  // Progress follows the three cascading relationships, not the five objects deleted.
  EXPECT_EQ(incrementsIn(progress), 3.0);
  // Counts cannot be negative, so a sum of 0 means that each of the three tables is empty.
  EXPECT_EQ(rows(R"(SELECT count(*) FROM "PeptideID")") + rows(R"(SELECT count(*) FROM "ProteinID")") +
                rows(R"(SELECT count(*) FROM "IonVolumeGroup")"),
            0);
}

// The peptides of the group's proteins are deleted but not answered; the proteins and volumes are.
TEST_F(CascadingDeletionTest, ProteinGroupDeletesThePeptidesOfItsProteinsFirst) {
  StoredObject* group = insert("ProteinGroup");
  // A second group whose protein and peptide must survive; it shows that the peptides are chosen
  // by their group and not by emptying the table.
  StoredObject* otherGroup = insert("ProteinGroup");
  std::vector<StoredObject*> answered;
  for (int i = 0; i < 2; ++i) {
    StoredObject* protein = insertOwnedBy("Protein", "proteinGroup", group);
    answered.push_back(protein);
    // These six peptides are deliberately left out of answered: the matcher below wants exactly
    // the two proteins and the volume, and fails if a peptide's ID turns up too.
    for (int j = 0; j < 3; ++j) insertOwnedBy("Peptide", "protein", protein);
  }
  answered.push_back(insertOwnedBy("IonVolumeGroup", "proteinGroup", group));
  StoredObject* keptPeptide = insertOwnedBy("Peptide", "protein", insertOwnedBy("Protein", "proteinGroup", otherGroup));
  save();
  RecordingProgressManager progress;
  BatchDeletionResult deleted = group->willBeDeleted(&progress);
  ASSERT_TRUE(deleted.succeeded()) << deleted.error->message();
  EXPECT_THAT(deleted.deletedObjectIDs, UnorderedElementsAreArray(idsOf(answered)));
  EXPECT_EQ(progress.updates().front(), (ProgressUpdate{ProgressUpdate::Kind::infoText, 0, "Deleting a protein group"}));
  EXPECT_EQ(incrementsIn(progress), 2.0) << "no step for the peptides";
  // Seven peptides were inserted, six under the deleted group, so the one row left is that of the
  // other group.
  EXPECT_EQ(rowsOf("Peptide"), 1);
  EXPECT_FALSE(keptPeptide->isDeleted());
}

// Each marker's dependants come first, in marker order, then the group's own cascade with the
// markers; the markers' cascades make no progress steps.
TEST_F(CascadingDeletionTest, MarkerGroupClearsEachMarkersDependantsBeforeItsOwn) {
  StoredObject* group = insert("MolecularMarkerGroup");
  std::vector<StoredObject*> markerDependants;
  std::vector<StoredObject*> groupDependants;
  // Each marker gets two dependants of different entities, so the answer should hold four marker
  // dependants followed by two markers and one marker set, seven in all.
  for (int i = 0; i < 2; ++i) {
    StoredObject* marker = insertOwnedBy("MolecularMarker", "molecularMarkerGroup", group);
    groupDependants.push_back(marker);
    markerDependants.push_back(insertOwnedBy("ManagedCachedData", "molecularMarker", marker));
    markerDependants.push_back(insertOwnedBy("MarkerFragmentGroup", "molecularMarker", marker));
  }
  groupDependants.push_back(insertOwnedBy("MarkerSet", "molecularMarkerGroup", group));
  save();
  RecordingProgressManager progress;
  BatchDeletionResult deleted = group->willBeDeleted(&progress);
  ASSERT_TRUE(deleted.succeeded()) << deleted.error->message();
  ASSERT_EQ(deleted.deletedObjectIDs.size(), markerDependants.size() + groupDependants.size());
  // The split at 4 is the number of marker dependants. The order within each part is left open;
  // what counts is that no marker or marker set comes before the last dependant.
  EXPECT_THAT(std::vector(deleted.deletedObjectIDs.begin(), deleted.deletedObjectIDs.begin() + 4),
              UnorderedElementsAreArray(idsOf(markerDependants)));
  EXPECT_THAT(std::vector(deleted.deletedObjectIDs.begin() + 4, deleted.deletedObjectIDs.end()),
              UnorderedElementsAreArray(idsOf(groupDependants)));
  // Only markers and a marker set hang on the group here, yet the sum is 3: a relationship with
  // nothing to delete makes its step as well.
  EXPECT_EQ(incrementsIn(progress), 3.0) << "the group's three cascading relationships";
  EXPECT_EQ(progress.updates().front(),
            (ProgressUpdate{ProgressUpdate::Kind::infoText, 0, "Deleting a molecular marker group"}));
}

// A relationship whose batch deletion fails leaves its objects and is an error for the caller; the
// others still go, each still a progress step, and the line names the owner and the entity.
TEST_F(CascadingDeletionTest, FailedRelationshipIsAnErrorAndTheOthersStillGo) {
  StoredObject* result = insert("DatabaseSearchResult");
  insertOwnedBy("ProteinID", "databaseSearchResult", result);
  insertOwnedBy("PeptideID", "databaseSearchResult", result);
  insertOwnedBy("IonVolumeGroup", "databaseSearchResult", result);
  save();
  // The condition 1 is true for each row in SQLite, so no ProteinID row can be deleted, while the
  // other two entities are not refused. It is set after the save, when the rows exist.
  refuseDeletion("ProteinID", "1");
  RecordingProgressManager progress;
  ::testing::internal::CaptureStderr();
  BatchDeletionResult deleted = result->willBeDeleted(&progress);
  // Ends the capture before the first assertion that can leave the test. GoogleTest allows one
  // stderr capture at a time, so one left open would break the next.
  std::string log = ::testing::internal::GetCapturedStderr();
  ASSERT_FALSE(deleted.succeeded());
  EXPECT_THAT(deleted.error->message(), HasSubstr(refusedDeletionText));
  // ProteinID is missing from the middle: the cascade went on to the volumes after the failure,
  // and the answer names only what really went.
  EXPECT_THAT(entitiesOf(deleted.deletedObjectIDs), ElementsAre("PeptideID", "IonVolumeGroup"));
  EXPECT_THAT(log, HasSubstr("An error occurred when cleaning out relationships in course of a batch delete.\n"
                             "Primary object: DatabaseSearchResult - entities: ProteinID\nError:"));
  EXPECT_EQ(incrementsIn(progress), 3.0);
  EXPECT_EQ(rows(R"(SELECT count(*) FROM "ProteinID")"), 1);
}

// The cascade reads the model at run time, whatever entity class an object has. Through a cascade
// whose inverse is to-many it deletes what the owner holds, as the delete rule says, and nothing
// that only another owner holds.
TEST(CascadingDeletionOfAnyModel, CascadeFollowsToOneAndToManyInversesOfOneOwnerOnly) {
  // A small model in which each entity uses plain StoredObject, so no entity class can supply an
  // override. Owner cascades to items, whose inverse is to-one, and to tags, whose inverse is
  // to-many.
  auto describe = [] {
    EntityDescription owner("Owner");
    owner.setManagedObjectClass<StoredObject>("StoredObject")
        .addRelationship("items", "Item", {.inverse = "owner", .toMany = true, .deleteRule = DeleteRule::cascade})
        .addRelationship("tags", "Tag", {.inverse = "owners", .toMany = true, .deleteRule = DeleteRule::cascade});
    EntityDescription item("Item");
    item.setManagedObjectClass<StoredObject>("StoredObject").addRelationship("owner", "Owner", {.inverse = "items"});
    EntityDescription tag("Tag");
    tag.setManagedObjectClass<StoredObject>("StoredObject")
        .addRelationship("owners", "Owner", {.inverse = "tags", .toMany = true});
    std::vector<EntityDescription> entities;
    entities.push_back(std::move(owner));
    entities.push_back(std::move(item));
    entities.push_back(std::move(tag));
    return ManagedObjectModel::create("5.0", std::move(entities)).value();
  };
  // Declared before the container, so it is destroyed after it and the folder outlives the store
  // opened inside it.
  testing::TemporaryFolder folder{"tessivane-cascade"};
  PersistentContainer container("Cascade", describe());
  container.setPersistentStoreDescription({.url = folder.path() / "store.sqlite"});
  ASSERT_TRUE(container.loadPersistentStores().has_value());
  ManagedObjectContext& context = container.viewContext();
  StoredObject* owner = context.insertNewObject<StoredObject>("Owner").value();
  StoredObject* item = context.insertNewObject<StoredObject>("Item").value();
  // The item is linked from its to-one end, the tag below through the owner's to-many set, as a
  // tag can have several owners.
  ASSERT_TRUE(item->setValueForKey("owner", PropertyValue(static_cast<ManagedObject*>(owner))).has_value());
  StoredObject* tag = context.insertNewObject<StoredObject>("Tag").value();
  ASSERT_TRUE(owner->mutableSetValueForKey("tags").value().insert(tag).has_value());
  // The second owner holds one item and one tag of its own, which a cascade that ignored the owner
  // would take along.
  StoredObject* otherOwner = context.insertNewObject<StoredObject>("Owner").value();
  StoredObject* otherItem = context.insertNewObject<StoredObject>("Item").value();
  ASSERT_TRUE(otherItem->setValueForKey("owner", PropertyValue(static_cast<ManagedObject*>(otherOwner))).has_value());
  StoredObject* otherTag = context.insertNewObject<StoredObject>("Tag").value();
  ASSERT_TRUE(otherOwner->mutableSetValueForKey("tags").value().insert(otherTag).has_value());
  ASSERT_TRUE(context.save().has_value());

  EXPECT_EQ(owner->numberOfCascadingRelationships(), 2);
  RecordingProgressManager progress;
  // Calls the cascade directly, since willBeDeleted without an override deletes nothing.
  BatchDeletionResult deleted = owner->batchDeleteCascadingRelationshipObjects(&progress);
  ASSERT_TRUE(deleted.succeeded()) << deleted.error->message();
  // The match is exact, so it also shows that the owner's own ID is not answered: the cascade
  // clears what hangs on the owner and leaves the owner to its caller.
  EXPECT_THAT(deleted.deletedObjectIDs, UnorderedElementsAreArray(idsOf({item, tag})));
  EXPECT_EQ(incrementsIn(progress), 2.0);
  EXPECT_FALSE(otherItem->isDeleted());
  EXPECT_FALSE(otherTag->isDeleted());
}

}  // namespace
}  // namespace tessivane
