// Child contexts that read the store on their own thread: only what an ancestor holds unsaved is
// asked of that ancestor. The root here is a main-queue context whose main thread never runs, so a
// child that asks it gets an error instead of an answer: every read that succeeds went to the store
// (or to a private middle context) without waiting for the root.
#include "platform/store/ManagedObjectContext.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/ops/MainQueue.h"
#include "platform/store/PersistentStoreCoordinator.h"
#include "support/store/StoreTestSupport.h"

namespace tessivane {
namespace {

using ::testing::UnorderedElementsAre;
using testing::Batch;
using testing::Sample;
using testing::Tag;
using ConcurrencyType = ManagedObjectContext::ConcurrencyType;

class ChildContextStoreReadTest : public ::testing::Test {
protected:
  void SetUp() override {
    container_ = testing::openContainer(folder_.path() / "store.sqlite");
    ASSERT_NE(container_, nullptr);
    // Used straight from the test's thread; no thread serves its queue.
    root_.setPersistentStoreCoordinator(container_->persistentStoreCoordinator());
    middle_.setParentContext(&root_);
    leaf_.setParentContext(&middle_);

    Batch* batch = root_.insertNewObject<Batch>("Batch").value();
    batch->setName("batch");
    Tag* tag = root_.insertNewObject<Tag>("Tag").value();
    tag->setName("tag");
    for (const char* label : {"first", "second"}) {
      Sample* sample = root_.insertNewObject<Sample>("Sample").value();
      sample->setLabel(label);
      sample->setBatch(batch);
      ASSERT_TRUE(sample->mutableTags().insert(tag).has_value());
    }
    ASSERT_TRUE(root_.save().has_value());
    batchID_ = batch->objectID();
    tagID_ = tag->objectID();
    for (Sample* sample : batch->samples()) (sample->label() == "first" ? firstID_ : secondID_) = sample->objectID();
  }

  template <typename T>
  T* rootObject(const std::optional<ManagedObjectID>& id) {
    return dynamic_cast<T*>(root_.existingObjectWithID(id.value()).value());
  }
  // The label the leaf reads for the sample, from a fresh leaf; nullopt when the read failed.
  std::optional<std::string> leafLabel(const std::optional<ManagedObjectID>& id) {
    std::optional<std::string> label;
    EXPECT_TRUE(leaf_.performAndWait([&] {
                       leaf_.reset();
                       if (Expected<ManagedObject*> sample = leaf_.existingObjectWithID(id.value()))
                         label = dynamic_cast<Sample*>(*sample)->label().value_or("nil");
                     }).has_value());
    return label;
  }
  // Whether the leaf's fetch of the samples answered; it asks the ancestors that hold any sample unsaved.
  bool leafFetchesSamples() {
    bool fetched = false;
    EXPECT_TRUE(leaf_.performAndWait([&] {
                       leaf_.reset();
                       fetched = leaf_.executeFetchRequest({.entityName = "Sample"}).has_value();
                     }).has_value());
    return fetched;
  }

  testing::TemporaryFolder folder_{"tessivane-child-store-read"};
  std::unique_ptr<PersistentContainer> container_;
  MainQueue unbound_;
  ManagedObjectContext root_{ConcurrencyType::mainQueue, &unbound_};
  ManagedObjectContext middle_{ConcurrencyType::privateQueue, &unbound_};
  ManagedObjectContext leaf_{ConcurrencyType::privateQueue, &unbound_};
  std::optional<ManagedObjectID> batchID_, tagID_, firstID_, secondID_;
};

// The root holds every object loaded and unchanged: none of it is asked of the root.
TEST_F(ChildContextStoreReadTest, ReadsObjectsMembersAndFetchesFromTheStoreWhileNoAncestorHoldsThemUnsaved) {
  ASSERT_TRUE(leaf_.performAndWait([&] {
                     auto* first = dynamic_cast<Sample*>(leaf_.existingObjectWithID(*firstID_).value());
                     EXPECT_EQ(first->label(), "first");
                     ASSERT_NE(first->batch(), nullptr);
                     EXPECT_EQ(first->batch()->name(), "batch");
                     EXPECT_EQ(first->batch()->samples().size(), 2u);
                     ASSERT_EQ(first->tags().size(), 1u);
                     EXPECT_EQ(first->tags().front()->samples().size(), 2u);

                     Expected<ObjectList> samples = leaf_.executeFetchRequest(
                         {.entityName = "Sample", .predicate = Predicate::withFormat("label == 'second'").value()});
                     ASSERT_TRUE(samples.has_value()) << samples.error().message();
                     ASSERT_EQ(samples->size(), 1u);
                     EXPECT_EQ(samples->front()->objectID(), *secondID_);
                     EXPECT_EQ(dynamic_cast<Sample*>(samples->front())->label(), "second");
                     EXPECT_EQ(leaf_.countForFetchRequest({.entityName = "Tag"}).value_or(0), 1u);
                     EXPECT_FALSE(leaf_.lastReadError().has_value());
                   }).has_value());
}

// Only the object held unsaved is asked of the root (and fails, as no thread answers for it); its
// siblings of the same entity come from the store. A fetch of the entity asks while any is held.
TEST_F(ChildContextStoreReadTest, AsksOnlyForWhatAnAncestorHoldsUnsaved) {
  rootObject<Sample>(firstID_)->setLabel("changed above");
  EXPECT_EQ(leafLabel(firstID_), std::nullopt);
  EXPECT_EQ(leafLabel(secondID_), "second");
  EXPECT_FALSE(leafFetchesSamples());

  // A change of members changes the owner: the batch's members are asked of the root.
  root_.rollback();
  Sample* third = root_.insertNewObject<Sample>("Sample").value();
  third->setBatch(rootObject<Batch>(batchID_));
  ASSERT_TRUE(leaf_.performAndWait([&] {
                     leaf_.reset();
                     auto* batch = dynamic_cast<Batch*>(leaf_.objectWithID(*batchID_));
                     EXPECT_TRUE(batch->samples().empty());  // the root could not be asked
                     EXPECT_TRUE(leaf_.lastReadError().has_value());
                     auto* tag = dynamic_cast<Tag*>(leaf_.existingObjectWithID(*tagID_).value());
                     EXPECT_EQ(tag->samples().size(), 2u);
                   }).has_value());
}

// What the middle context holds unsaved comes from the middle context, whatever the store holds.
TEST_F(ChildContextStoreReadTest, SeesTheUnsavedUpdateInsertionAndDeletionOfAPrivateAncestor) {
  std::optional<ManagedObjectID> insertedID;
  ASSERT_TRUE(middle_.performAndWait([&] {
                       auto* first = dynamic_cast<Sample*>(middle_.existingObjectWithID(*firstID_).value());
                       first->setLabel("changed in the middle");
                       Sample* inserted = middle_.insertNewObject<Sample>("Sample").value();
                       inserted->setLabel("inserted in the middle");
                       inserted->setBatch(first->batch());
                       insertedID = inserted->objectID();
                       ASSERT_TRUE(middle_.deleteObject(middle_.existingObjectWithID(*secondID_).value()).has_value());
                       ASSERT_TRUE(middle_.processPendingChanges().has_value());
                     }).has_value());
  EXPECT_EQ(leafLabel(firstID_), "changed in the middle");
  EXPECT_EQ(leafLabel(insertedID), "inserted in the middle");
  EXPECT_EQ(leafLabel(secondID_), std::nullopt);
  ASSERT_TRUE(leaf_.performAndWait([&] {
                     leaf_.reset();
                     auto* batch = dynamic_cast<Batch*>(leaf_.existingObjectWithID(*batchID_).value());
                     std::vector<ManagedObjectID> members;
                     for (const Sample* sample : batch->samples()) members.push_back(sample->objectID());
                     EXPECT_THAT(members, UnorderedElementsAre(*firstID_, *insertedID));
                     Expected<ObjectList> samples = leaf_.executeFetchRequest({.entityName = "Sample"});
                     ASSERT_TRUE(samples.has_value()) << samples.error().message();
                     std::vector<std::string> labels;
                     for (const ManagedObject* object : *samples)
                       labels.push_back(dynamic_cast<const Sample*>(object)->label().value_or("nil"));
                     EXPECT_THAT(labels, UnorderedElementsAre("changed in the middle", "inserted in the middle"));
                   }).has_value());
}

// Each way an object stops being unsaved lets the leaf read it from the store again.
TEST_F(ChildContextStoreReadTest, ObjectsLeaveTheAncestorsPendingSetWithEveryWayTheirChangesEnd) {
  struct Case {
    const char* name;
    std::function<void(ManagedObjectContext&, Sample&)> end;
    const char* label;  // what the leaf reads afterwards
  };
  const std::vector<Case> cases{
      {"save", [](ManagedObjectContext& root, Sample&) { ASSERT_TRUE(root.save().has_value()); }, "changed"},
      {"rollback", [](ManagedObjectContext& root, Sample&) { root.rollback(); }, "first"},
      {"reset", [](ManagedObjectContext& root, Sample&) { root.reset(); }, "first"},
      {"refresh", [](ManagedObjectContext& root, Sample& sample) { ASSERT_TRUE(root.refreshObject(&sample).has_value()); },
       "first"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    Sample* first = rootObject<Sample>(firstID_);
    first->setLabel("changed");
    ASSERT_EQ(leafLabel(firstID_), std::nullopt);
    test.end(root_, *first);
    EXPECT_EQ(leafLabel(firstID_), test.label);
    EXPECT_TRUE(leafFetchesSamples());
    rootObject<Sample>(firstID_)->setLabel("first");
    ASSERT_TRUE(root_.save().has_value());
  }

  // A deletion, then an insertion, each until it is saved.
  ASSERT_TRUE(root_.deleteObject(rootObject<Sample>(secondID_)).has_value());
  EXPECT_EQ(leafLabel(secondID_), std::nullopt);
  root_.rollback();
  EXPECT_EQ(leafLabel(secondID_), "second");
  Sample* inserted = root_.insertNewObject<Sample>("Sample").value();
  inserted->setLabel("inserted");
  EXPECT_FALSE(leafFetchesSamples());
  ASSERT_TRUE(root_.save().has_value());
  EXPECT_EQ(leafLabel(inserted->objectID()), "inserted");
  EXPECT_TRUE(leafFetchesSamples());
}

// A changed object that was deleted elsewhere leaves the context with the merge.
TEST_F(ChildContextStoreReadTest, AnObjectMergedAwayAsDeletedIsNoLongerHeldUnsaved) {
  rootObject<Sample>(secondID_)->setLabel("changed, then deleted elsewhere");
  EXPECT_FALSE(leafFetchesSamples());
  Expected<std::vector<ManagedObjectID>> deleted = root_.executeBatchDeleteRequest({{*secondID_}});
  ASSERT_TRUE(deleted.has_value()) << deleted.error().message();
  root_.mergeChanges({.deleted = *deleted});
  EXPECT_FALSE(root_.hasChanges());
  EXPECT_TRUE(leafFetchesSamples());
  EXPECT_EQ(leafLabel(firstID_), "first");
}

}  // namespace
}  // namespace tessivane
