// Relationships: inverses kept in step in memory, and the graph as the store gives it back.
#include "platform/store/ManagedObjectContext.h"

#include <gmock/gmock.h>
#include <fmt/format.h>
#include <gtest/gtest.h>

#include "platform/store/FetchRequest.h"
#include "support/store/StoreTestSupport.h"

namespace tessivane {
namespace {

using ::testing::UnorderedElementsAre;
using testing::Batch;
using testing::Sample;
using testing::Tag;
using testing::TimedSample;

// Every test gets a store file of its own in a temporary folder. Objects are made and linked
// through container_, then looked at again through a second container on the same file, so that
// what the second one shows was read from the store and not left over in memory.
class RelationshipTest : public ::testing::Test {
protected:
  void SetUp() override {
    container_ = testing::openContainer(folder_.path() / "store.sqlite");
    ASSERT_NE(container_, nullptr);
  }
  ManagedObjectContext& context() { return container_->viewContext(); }
  // The class and the entity name are passed separately, so the caller must give a pair that
  // belong together.
  template <typename T>
  T* insert(std::string_view entity) {
    return context().insertNewObject<T>(entity).value();
  }
  Batch* insertBatch(const std::string& name) {
    Batch* batch = insert<Batch>("Batch");
    batch->setName(name);
    return batch;
  }
  // Saves, then answers the object with id as a fault of a fresh container on the same file.
  template <typename T>
  T* reloaded(const ManagedObjectID& id) {
    // The ASSERT macros return without a value and cannot stand in a function that returns a
    // pointer, hence EXPECT here and below.
    EXPECT_TRUE(context().save().has_value());
    // A second call replaces the container made by the first, so a test that needs two objects
    // from one reopened store calls this once and looks the other up in reopened_.
    reopened_ = testing::openContainer(folder_.path() / "store.sqlite");
    auto object = reopened_->persistentStoreCoordinator()->managedObjectIDForURIRepresentation(id.uriRepresentation());
    EXPECT_TRUE(object.has_value());
    // The cast is unchecked: T has to be the class of the entity that id belongs to.
    return static_cast<T*>(reopened_->viewContext().objectWithID(*object));
  }

  // Members are destroyed in reverse order, so declaring the folder first keeps it in place until
  // both containers on its file are gone.
  testing::TemporaryFolder folder_{"tessivane-store"};
  std::unique_ptr<PersistentContainer> container_;
  std::unique_ptr<PersistentContainer> reopened_;
};

// Moves samples by the to-one and by the set in turn, looking at the other side after each step.
// At the end the first batch holds only a, and b has no batch.
TEST_F(RelationshipTest, ToOneAndItsToManyInverseStayInStepWhenMoved) {
  Batch* first = insertBatch("first");
  Batch* second = insertBatch("second");
  Sample* a = insert<Sample>("Sample");
  Sample* b = insert<Sample>("Sample");
  a->setBatch(first);
  ASSERT_TRUE(first->mutableSamples().insert(b).has_value());
  EXPECT_EQ(b->batch(), first);
  EXPECT_THAT(first->samples(), UnorderedElementsAre(a, b));

  // Only the to-one is set here; the old batch has to lose the sample and the new one gain it
  // without a call on either set.
  a->setBatch(second);
  EXPECT_THAT(first->samples(), UnorderedElementsAre(b));
  EXPECT_THAT(second->samples(), UnorderedElementsAre(a));
  ASSERT_TRUE(first->mutableSamples().erase(b).has_value());
  EXPECT_EQ(b->batch(), nullptr);
  // At this point a belongs to the second batch. As a sample has one batch, putting it in another
  // set must also take it out of the set it was in.
  ASSERT_TRUE(first->mutableSamples().insert(a).has_value());
  EXPECT_TRUE(second->samples().empty());

  Batch* stored = reloaded<Batch>(first->objectID());
  ASSERT_EQ(stored->samples().size(), 1u);
  // The reopened container has objects of its own, so across containers samples are compared by
  // key; within one, as on the next line, pointers can be compared.
  EXPECT_EQ(stored->samples().front()->objectID().primaryKey(), a->objectID().primaryKey());
  EXPECT_EQ(stored->samples().front()->batch(), stored);
}

// Three samples are stored, one is added through the to-one, which makes four, and one is taken
// away, which leaves three. A set that began empty when the sample was added would count one
// instead of four.
TEST_F(RelationshipTest, StoredToManyIsReadBeforeItIsChanged) {
  Batch* batch = insertBatch("batch");
  for (int i = 0; i < 3; ++i) insert<Sample>("Sample")->setBatch(batch);
  Batch* stored = reloaded<Batch>(batch->objectID());
  Sample* added = reopened_->viewContext().insertNewObject<Sample>("Sample").value();
  added->setBatch(stored);  // the batch is a fault whose samples are still in the store
  EXPECT_EQ(stored->samples().size(), 4u);
  // Whichever sample comes first will do, a stored one or the added one: the count falls by one
  // either way.
  Sample* moved = stored->samples().front();
  moved->setBatch(nullptr);
  EXPECT_EQ(stored->samples().size(), 3u);
  ASSERT_TRUE(reopened_->viewContext().save().has_value());
  // reopened_ still has the batch in memory, so the saved count is taken from yet another
  // container.
  auto third = testing::openContainer(folder_.path() / "store.sqlite");
  auto* batchAgain = static_cast<Batch*>(third->viewContext().objectWithID(
      *third->persistentStoreCoordinator()->managedObjectIDForURIRepresentation(batch->objectID().uriRepresentation())));
  EXPECT_EQ(batchAgain->samples().size(), 3u);
}

// Objects that join a to-many through their to-one while the set is unread are kept aside: the set
// is read from the store only when it is asked for, and then holds what was saved elsewhere in the
// meantime as well as those that joined (less those that left again).
TEST_F(RelationshipTest, ObjectsJoiningAnUnreadToManyMeetItsStoredMembersWhenItIsRead) {
  Batch* batch = insertBatch("batch");
  Sample* kept = insert<Sample>("Sample");
  Sample* doomed = insert<Sample>("Sample");
  for (Sample* sample : {kept, doomed}) sample->setBatch(batch);
  Batch* stored = reloaded<Batch>(batch->objectID());
  ManagedObjectContext& here = reopened_->viewContext();
  here.setMergePolicy(MergePolicy::mergeByPropertyObjectTrump);  // as the import's slices save
  Sample* joined = here.insertNewObject<Sample>("Sample").value();
  joined->setBatch(stored);
  // This sample joins and leaves before the set is read, so it must not turn up among the members,
  // though it stays inserted and is saved without a batch.
  Sample* leaving = here.insertNewObject<Sample>("Sample").value();
  leaving->setBatch(stored);
  leaving->setBatch(nullptr);
  // Asking for the samples here would read the set too early: the steps below have to change the
  // store first for the later read to find both kinds of members.
  EXPECT_TRUE(stored->hasChanges());

  // Elsewhere, one more sample joins the batch and a stored one is deleted; the deletion is merged.
  auto elsewhere = testing::openContainer(folder_.path() / "store.sqlite");
  ManagedObjectContext& there = elsewhere->viewContext();
  auto* batchThere = dynamic_cast<Batch*>(there.existingObjectWithID(batch->objectID()).value());
  Sample* savedThere = there.insertNewObject<Sample>("Sample").value();
  savedThere->setBatch(batchThere);
  ASSERT_TRUE(there.save().has_value());
  Expected<std::vector<ManagedObjectID>> deleted = there.executeBatchDeleteRequest({{doomed->objectID()}});
  ASSERT_TRUE(deleted.has_value()) << deleted.error().message();
  ManagedObjectContext* contexts[] = {&here};
  // Until this merge the first context has not been told that the sample is gone; the delete was
  // carried out through the other one.
  ASSERT_TRUE(ManagedObjectContext::mergeChangesFromRemoteContextSave({.deleted = *deleted}, contexts).has_value());

  // The expected samples come from three different contexts, so they are matched by primary key
  // and not by pointer.
  auto keysOf = [](const std::vector<Sample*>& samples) {
    std::vector<std::int64_t> keys;
    for (const Sample* sample : samples) keys.push_back(sample->objectID().primaryKey());
    return keys;
  };
  const std::int64_t keptKey = kept->objectID().primaryKey();
  const std::int64_t savedThereKey = savedThere->objectID().primaryKey();
  // Of the five samples one was deleted and one left again, so three remain: one stored from the
  // start, one saved elsewhere and one not yet saved. The key of the unsaved one is asked for anew
  // after the save below, so neither check relies on it staying the same.
  EXPECT_THAT(keysOf(stored->samples()), UnorderedElementsAre(keptKey, savedThereKey, joined->objectID().primaryKey()));
  EXPECT_EQ(joined->batch(), stored);
  Expected<void> saved = here.save();
  ASSERT_TRUE(saved.has_value()) << saved.error().message();
  auto third = testing::openContainer(folder_.path() / "store.sqlite");
  auto* batchAgain = dynamic_cast<Batch*>(third->viewContext().existingObjectWithID(batch->objectID()).value());
  EXPECT_THAT(keysOf(batchAgain->samples()), UnorderedElementsAre(keptKey, savedThereKey, joined->objectID().primaryKey()));
}

// A child context asks its parent for a set the parent has not read: the objects that joined it in
// the parent are among the members, in a single read and in a read of many owners at once.
TEST_F(RelationshipTest, ChildSeesTheObjectsThatJoinedItsParentsUnreadToMany) {
  Batch* batch = insertBatch("batch");
  insert<Sample>("Sample")->setBatch(batch);
  Batch* other = insertBatch("other");
  Batch* stored = reloaded<Batch>(batch->objectID());
  ManagedObjectContext& parent = reopened_->viewContext();
  auto* otherStored = dynamic_cast<Batch*>(parent.existingObjectWithID(other->objectID()).value());
  // Loads the batch itself but does not ask for its samples; the test after this one takes the
  // case where the batch is still a fault.
  ASSERT_TRUE(stored->fulfillFault().has_value());
  Sample* joined = parent.insertNewObject<Sample>("Sample").value();
  joined->setBatch(stored);
  parent.insertNewObject<Sample>("Sample").value()->setBatch(otherStored);

  ManagedObjectContext child(ManagedObjectContext::ConcurrencyType::privateQueue);
  child.setParentContext(&parent);
  // The child works on a private queue, so its objects are used only inside the block and just the
  // counts are carried out. A failed ASSERT in the block leaves only the block, but then a count
  // is missing and the last check fails too.
  std::vector<std::size_t> sizes;
  ASSERT_TRUE(child.performAndWait([&] {
    auto* batchInChild = dynamic_cast<Batch*>(child.existingObjectWithID(stored->objectID()).value());
    sizes.push_back(batchInChild->samples().size());
    FetchRequest request{.entityName = "Batch"};
    request.predicate = Predicate::keyPath("name", PredicateOperator::equalTo, std::string("other"));
    request.relationshipKeyPathsForPrefetching = {"samples"};
    Expected<ObjectList> fetched = child.executeFetchRequest(request);
    ASSERT_TRUE(fetched.has_value() && fetched->size() == 1u);
    sizes.push_back(static_cast<Batch*>(fetched->front())->samples().size());
  }).has_value());
  // The first batch has one stored sample and one that joined, the other batch only one that
  // joined.
  EXPECT_THAT(sizes, ::testing::ElementsAre(2u, 1u));
}

// An object joining the unread to-many of a fault leaves it a fault: nothing of it is read for
// that, yet it counts as changed, its load keeps the members that joined (with the members a
// parent holds loaded), a parent takes a child's link to it the same way, a save stores the link
// and a rollback lets the member go.
TEST_F(RelationshipTest, ObjectsJoinTheUnreadToManyOfAFaultWithoutLoadingIt) {
  Batch* batch = insertBatch("batch");
  insert<Sample>("Sample")->setBatch(batch);
  Batch* stored = reloaded<Batch>(batch->objectID());
  ManagedObjectContext& parent = reopened_->viewContext();
  // Opens a new container on each call, so the count is what the file holds at that moment.
  auto samplesInStore = [&] {
    auto again = testing::openContainer(folder_.path() / "store.sqlite");
    return dynamic_cast<Batch*>(again->viewContext().existingObjectWithID(batch->objectID()).value())->samples().size();
  };

  Sample* joined = parent.insertNewObject<Sample>("Sample").value();
  joined->setBatch(stored);
  // This has to be checked before the name is read below, as reading an attribute loads the batch.
  EXPECT_TRUE(stored->isFault());
  EXPECT_TRUE(stored->hasChanges());
  EXPECT_EQ(stored->name(), "batch");
  EXPECT_EQ(stored->samples().size(), 2u);
  ASSERT_TRUE(parent.save().has_value());
  // The reads above loaded the batch; it must be a fault again for the child's link to meet it as
  // one.
  parent.refreshAllObjects();

  ManagedObjectContext child(ManagedObjectContext::ConcurrencyType::privateQueue);
  child.setParentContext(&parent);
  auto joinInChild = [&] {
    ASSERT_TRUE(child.performAndWait([&] {
      auto* batchInChild = dynamic_cast<Batch*>(child.existingObjectWithID(batch->objectID()).value());
      child.insertNewObject<Sample>("Sample").value()->setBatch(batchInChild);
      // The child saves into its parent, not into the file; the link is stored only when the
      // parent saves in turn.
      ASSERT_TRUE(child.save().has_value());
    }).has_value());
  };
  joinInChild();
  EXPECT_TRUE(stored->isFault());
  EXPECT_TRUE(stored->hasChanges());
  ASSERT_TRUE(parent.save().has_value());
  // One sample from the start, one joined in the parent and one in the child.
  EXPECT_EQ(samplesInStore(), 3u);

  joinInChild();
  // The child's second sample has reached the parent but not the file, so the rollback drops it
  // and the count stays at three.
  parent.rollback();
  EXPECT_EQ(stored->samples().size(), 3u);

  // The child's fault, loaded from the parent's changed batch, keeps the sample that joined it.
  stored->setName("renamed");
  std::size_t seenInChild = 0;
  ASSERT_TRUE(child.performAndWait([&] {
    // Drops the batch the child loaded earlier, so that the lookup below gives a fault again.
    child.reset();
    auto* batchInChild = dynamic_cast<Batch*>(child.objectWithID(batch->objectID()));
    child.insertNewObject<Sample>("Sample").value()->setBatch(batchInChild);
    EXPECT_TRUE(batchInChild->isFault());
    seenInChild = batchInChild->samples().size();
  }).has_value());
  // The three samples the parent has and the one that joined in the child.
  EXPECT_EQ(seenInChild, 4u);
}

TEST_F(RelationshipTest, ManyToManyKeepsBothSidesAndItsJoinRows) {
  Sample* a = insert<Sample>("Sample");
  Sample* b = insert<Sample>("Sample");
  Tag* red = insert<Tag>("Tag");
  Tag* blue = insert<Tag>("Tag");
  ASSERT_TRUE(a->mutableTags().insert(red).has_value());
  ASSERT_TRUE(a->mutableTags().insert(blue).has_value());
  ASSERT_TRUE(a->mutableTags().insert(blue).has_value()) << "a second insert does nothing";
  ASSERT_TRUE(b->mutableTags().insert(red).has_value());
  EXPECT_THAT(red->samples(), UnorderedElementsAre(a, b));
  EXPECT_THAT(blue->samples(), UnorderedElementsAre(a));
  // Saving halfway makes the erase below remove a link already in the store, while the link made
  // and undone after it was never stored.
  ASSERT_TRUE(context().save().has_value());

  ASSERT_TRUE(a->mutableTags().erase(red).has_value());
  ASSERT_TRUE(b->mutableTags().insert(blue).has_value());
  ASSERT_TRUE(b->mutableTags().erase(blue).has_value()) << "linked and unlinked before saving: no change";
  EXPECT_THAT(red->samples(), UnorderedElementsAre(b));

  Tag* storedRed = reloaded<Tag>(red->objectID());
  ASSERT_EQ(storedRed->samples().size(), 1u);
  EXPECT_EQ(storedRed->samples().front()->objectID().primaryKey(), b->objectID().primaryKey());
  Sample* storedA = static_cast<Sample*>(reopened_->viewContext().objectWithID(
      *reopened_->persistentStoreCoordinator()->managedObjectIDForURIRepresentation(a->objectID().uriRepresentation())));
  ASSERT_EQ(storedA->tags().size(), 1u);
  EXPECT_EQ(storedA->tags().front()->objectID().primaryKey(), blue->objectID().primaryKey());
  testing::RawDatabase raw(folder_.path() / "store.sqlite");
  // Of the three links saved first, a with red, a with blue and b with red, the first is gone, so
  // two rows remain. Counting them directly would also show a surplus row that the sets might
  // hide.
  EXPECT_EQ(raw.count(R"(SELECT count(*) FROM "_join.Sample.tags")"), 2);
}

TEST_F(RelationshipTest, OneToOneTakesTheDestinationFromItsFormerPartner) {
  Sample* a = insert<Sample>("Sample");
  Sample* b = insert<Sample>("Sample");
  Sample* c = insert<Sample>("Sample");
  a->setNextSample(b);
  EXPECT_EQ(b->previousSample(), a);
  // b can have only one previous sample, so c takes the place of a, and a must lose its next
  // sample although nothing was called on it.
  c->setNextSample(b);
  EXPECT_EQ(b->previousSample(), c);
  EXPECT_EQ(a->nextSample(), nullptr);
  Sample* stored = reloaded<Sample>(b->objectID());
  ASSERT_NE(stored->previousSample(), nullptr);
  EXPECT_EQ(stored->previousSample()->objectID().primaryKey(), c->objectID().primaryKey());
  EXPECT_EQ(stored->previousSample()->nextSample(), stored);
}

TEST_F(RelationshipTest, ToOneToASubEntityComesBackAsTheSubEntitysClass) {
  TimedSample* timed = insert<TimedSample>("TimedSample");
  timed->setRetentionTime(3.5);
  Sample* plain = insert<Sample>("Sample");
  plain->setNextSample(timed);
  Sample* stored = reloaded<Sample>(plain->objectID());
  // The relationship is typed as Sample, so a checked cast is used: it gives null if the object
  // came back as a plain Sample.
  auto* next = dynamic_cast<TimedSample*>(stored->nextSample());
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(next->retentionTime(), 3.5);
}

// Both entities have an attribute called retentionTime. They are given different values, 1.0 and
// 2.0, so that one read in place of the other would be noticed.
TEST_F(RelationshipTest, SiblingEntitiesKeepTheirOwnColumnsForOneName) {
  TimedSample* timed = insert<TimedSample>("TimedSample");
  timed->setRetentionTime(1.0);
  ManagedObject* calibration = context().insertNewObjectForEntityForName("CalibrationSample").value();
  ASSERT_TRUE(calibration->setValueForKey("retentionTime", 2.0).has_value());
  ASSERT_TRUE(calibration->setValueForKey("reference", std::string("ref")).has_value());
  ManagedObject* storedCalibration = reloaded<ManagedObject>(calibration->objectID());
  // std::get throws if the value holds another type, so this checks the type as well as the
  // number.
  EXPECT_EQ(std::get<double>(*storedCalibration->valueForKey("retentionTime")), 2.0);
  auto* storedTimed = static_cast<TimedSample*>(reopened_->viewContext().objectWithID(
      *reopened_->persistentStoreCoordinator()->managedObjectIDForURIRepresentation(timed->objectID().uriRepresentation())));
  EXPECT_EQ(storedTimed->retentionTime(), 1.0);
}

TEST_F(RelationshipTest, ObserversHearSettingsAndSetMutationsOfBothSides) {
  Batch* first = insertBatch("first");
  Batch* second = insertBatch("second");
  Sample* sample = insert<Sample>("Sample");
  // Declared before the subscriptions and so destroyed after them, since the observers write to it
  // by reference.
  std::vector<std::string> heard;
  auto record = [&heard](const char* who) {
    // The name is captured by value because the observer runs after record has returned.
    return [&heard, who](const Change& change) {
      const char* kind = change.kind == ChangeKind::insertion ? "insertion"
                         : change.kind == ChangeKind::removal ? "removal"
                                                              : "setting";
      heard.push_back(fmt::format("{} {} {}", who, change.changedKey, kind));
    };
  };
  Subscription label = sample->observe("label", record("sample"));
  Subscription batch = sample->observe("batch", record("sample"));
  Subscription firstSamples = first->observe("samples", record("first"));
  Subscription secondSamples = second->observe("samples", record("second"));

  sample->setLabel("x");
  sample->setBatch(first);
  sample->setBatch(second);
  // A number is refused for the label, and the refusal must not be announced: the list below has a
  // single entry for the label.
  EXPECT_FALSE(sample->setValueForKey("label", 1.0).has_value());
  // The order counts. The inverse sets report before the sample does, and in a move the old batch
  // reports its removal before the new one its insertion.
  EXPECT_THAT(heard, ::testing::ElementsAre("sample label setting", "first samples insertion", "sample batch setting",
                                            "first samples removal", "second samples insertion",
                                            "sample batch setting"));
}

}  // namespace
}  // namespace tessivane
