// Changes made elsewhere (another coordinator on the same file stands for another thread or process)
// merged into a context by ID: deleted objects leave it and what pointed at them lets go; updated
// ones take the stored values under the context's merge policy.
#include "platform/store/ManagedObjectContext.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/store/PersistentStoreCoordinator.h"
#include "support/store/StoreTestSupport.h"

namespace tessivane {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using testing::Batch;
using testing::Sample;
using testing::Tag;

// Both containers open the same file, so what elsewhere_ saves or deletes reaches the rows while
// objects already loaded in context() keep their old values until merge() hands over the changed
// IDs.
class RemoteChangesMergeTest : public ::testing::Test {
protected:
  void SetUp() override {
    container_ = testing::openContainer(storePath());
    elsewhere_ = testing::openContainer(storePath());
    ASSERT_TRUE(container_ != nullptr && elsewhere_ != nullptr);
  }
  std::filesystem::path storePath() const { return folder_.path() / "store.sqlite"; }
  ManagedObjectContext& context() { return container_->viewContext(); }

  // The sample is only inserted here. The other coordinator cannot find a row for it until the
  // test saves context().
  Sample* newSample(const std::string& label) {
    Sample* sample = context().insertNewObject<Sample>("Sample").value();
    sample->setLabel(label);
    return sample;
  }
  // The object of id as the other coordinator's context sees it.
  template <typename T>
  T* elsewhere(const ManagedObjectID& id) {
    // The other context may already hold this object from an earlier call, with the values it had
    // then, so tests that look it up again call refreshObject() before comparing. The cast gives
    // null if the object is not a T.
    return dynamic_cast<T*>(elsewhere_->viewContext().existingObjectWithID(id).value());
  }
  void merge(const ObjectIDChanges& changes) {
    ManagedObjectContext* contexts[] = {&context()};
    // A failed assertion leaves only this helper. The test is marked failed but its body runs on.
    ASSERT_TRUE(ManagedObjectContext::mergeChangesFromRemoteContextSave(changes, contexts).has_value());
  }
  // Counts what observers of key on object hear (after the change).
  std::vector<ChangeKind>& heard(Observable& object, const std::string& key) {
    // Each list has its own allocation because the callback and the returned reference both point
    // at it. Were the vectors stored directly in heard_, a second call could move the first one
    // and leave both dangling.
    auto& kinds = heard_.emplace_back(std::make_unique<std::vector<ChangeKind>>());
    subscriptions_.push_back(object.observe(key, [&kinds = *kinds](const Change& change) { kinds.push_back(change.kind); }));
    return *kinds;
  }

  // Members are destroyed in reverse order: the subscriptions end before the lists they write to,
  // and both containers go before the folder that holds their file.
  testing::TemporaryFolder folder_{"tessivane-remote"};
  std::unique_ptr<PersistentContainer> container_;
  std::unique_ptr<PersistentContainer> elsewhere_;
  std::vector<std::unique_ptr<std::vector<ChangeKind>>> heard_;
  std::vector<Subscription> subscriptions_;
};

TEST_F(RemoteChangesMergeTest, BatchDeletedObjectLeavesTheContextAndWhatPointedAtItLetsGo) {
  Batch* batch = context().insertNewObject<Batch>("Batch").value();
  batch->setName("b");
  Sample* first = newSample("first");
  Sample* doomed = newSample("doomed");
  Sample* follower = newSample("follower");
  Tag* tag = context().insertNewObject<Tag>("Tag").value();
  for (Sample* sample : {first, doomed}) sample->setBatch(batch);
  ASSERT_TRUE(doomed->mutableTags().insert(tag).has_value());
  follower->setPreviousSample(doomed);
  ASSERT_TRUE(context().save().has_value());
  // The ID is copied while the object is still registered, as the lookups after the merge need it.
  const ManagedObjectID doomedID = doomed->objectID();

  // Observing starts after the save, so the lists hold what the merge causes and nothing from
  // setting up the relationships.
  std::vector<ChangeKind>& doomedHeard = heard(*doomed, std::string(ManagedObject::isDeletedKey));
  std::vector<ChangeKind>& batchHeard = heard(*batch, "samples");
  std::vector<ChangeKind>& tagHeard = heard(*tag, "samples");
  std::vector<ChangeKind>& followerHeard = heard(*follower, "previousSample");

  Expected<std::vector<ManagedObjectID>> deleted = elsewhere_->viewContext().executeBatchDeleteRequest({{doomedID}});
  ASSERT_TRUE(deleted.has_value()) << deleted.error().message();
  merge({.deleted = *deleted});

  // The merge ends the object's registration, not the object itself: the old pointer still answers
  // isDeleted() although a lookup by ID finds nothing.
  EXPECT_TRUE(doomed->isDeleted());
  EXPECT_EQ(context().objectRegisteredForID(doomedID), nullptr);
  Expected<ManagedObject*> gone = context().existingObjectWithID(doomedID);
  ASSERT_FALSE(gone.has_value());
  EXPECT_THAT(gone.error().message(), HasSubstr(doomedID.uriRepresentation()));
  EXPECT_EQ(context().objectRegisteredForID(doomedID), nullptr) << "asking for a missing row registers nothing";
  EXPECT_THAT(batch->samples(), ElementsAre(first));
  EXPECT_THAT(tag->samples(), IsEmpty());
  EXPECT_EQ(follower->previousSample(), nullptr);
  EXPECT_FALSE(context().hasChanges()) << "letting go of a deleted object is no change of this context";
  EXPECT_EQ(doomedHeard.size(), 1u);
  // A to-many reports the lost member as a removal, whereas the follower's to-one reports a
  // setting, because its single value is replaced by null.
  EXPECT_THAT(batchHeard, ElementsAre(ChangeKind::removal));
  EXPECT_THAT(tagHeard, ElementsAre(ChangeKind::removal));
  EXPECT_THAT(followerHeard, ElementsAre(ChangeKind::setting));

  // The follower's row changed in the store (its key was cleared); after the merge it saves at the
  // new version, even under the error policy.
  follower->setLabel("after");
  Expected<void> saved = context().save();
  ASSERT_TRUE(saved.has_value()) << saved.error().message();
  EXPECT_EQ(elsewhere<Sample>(follower->objectID())->label(), "after");
}

// A changed object whose to-one pointed at a batch-deleted object: its own change survives where
// the policy lets it; under the error policy its save meets the newer row.
TEST_F(RemoteChangesMergeTest, ChangedObjectPointingAtADeletedOneFollowsThePolicy) {
  // Both rounds share one context and file, so each makes its own batch and sample and has to end
  // without pending changes.
  for (MergePolicy policy : {MergePolicy::mergeByPropertyObjectTrump, MergePolicy::error}) {
    SCOPED_TRACE(static_cast<int>(policy));
    Batch* batch = context().insertNewObject<Batch>("Batch").value();
    batch->setName("b");
    Sample* sample = newSample("base");
    sample->setBatch(batch);
    ASSERT_TRUE(context().save().has_value());
    // The policy is set after the save, so it governs the pending label change. In the second
    // round the save above still runs under the first round's policy.
    context().setMergePolicy(policy);
    sample->setLabel("mine");

    // Only the batch's ID is merged. The sample's row also changed, since deleting the batch
    // cleared its key, and that newer row is what the save below runs into.
    merge({.deleted = elsewhere_->viewContext().executeBatchDeleteRequest({{batch->objectID()}}).value()});
    // In memory both policies give the same result: the pointer is gone and the label is kept.
    // They part only at the save.
    EXPECT_EQ(sample->batch(), nullptr);
    EXPECT_EQ(sample->label(), "mine");
    Expected<void> saved = context().save();
    if (policy == MergePolicy::error) {
      ASSERT_FALSE(saved.has_value());
      EXPECT_THAT(saved.error().message(), HasSubstr(sample->objectID().uriRepresentation()));
      // The refused label change would otherwise stay pending in the context.
      context().rollback();
      continue;
    }
    ASSERT_TRUE(saved.has_value()) << saved.error().message();
    Sample* stored = elsewhere<Sample>(sample->objectID());
    ASSERT_TRUE(elsewhere_->viewContext().refreshObject(stored).has_value());
    EXPECT_EQ(stored->label(), "mine");
    EXPECT_EQ(stored->batch(), nullptr);
  }
}

// The row starts as "base", 1.0 and no ratio. This context then holds "mine" and 0.5, the store
// "theirs" and 5.0. So label is changed on both sides, ratio only here and intensity only
// elsewhere, and each field shows how the policy treats one of these situations.
struct RemotePolicyCase {
  MergePolicy policy;
  std::optional<std::string> label;  // in memory after the merge
  double intensity;
  std::optional<float> ratio;
  // False only under rollback, which gives up the local label and ratio. The save that follows has
  // nothing to write and still succeeds.
  bool stillChanged;
  bool saves;
};

class UpdatedObjectMergeTest : public RemoteChangesMergeTest, public ::testing::WithParamInterface<RemotePolicyCase> {};

// This context changed label and ratio; elsewhere label and intensity were saved.
TEST_P(UpdatedObjectMergeTest, ChangedObjectTakesTheStoredRowUnderThePolicy) {
  const RemotePolicyCase& expected = GetParam();
  Sample* sample = newSample("base");
  sample->setIntensity(1.0);
  ASSERT_TRUE(context().save().has_value());
  context().setMergePolicy(expected.policy);
  sample->setLabel("mine");
  sample->setRatio(0.5f);
  // Subscribed after the intensity was set to 1.0, so a count of one can only come from the merge.
  std::vector<ChangeKind>& intensityHeard = heard(*sample, "intensity");

  Sample* theirs = elsewhere<Sample>(sample->objectID());
  theirs->setLabel("theirs");
  theirs->setIntensity(5.0);
  ASSERT_TRUE(elsewhere_->viewContext().save().has_value());
  merge({.updated = {sample->objectID()}});

  EXPECT_EQ(sample->label(), expected.label);
  EXPECT_EQ(sample->intensity(), expected.intensity);
  EXPECT_EQ(sample->ratio(), expected.ratio);
  EXPECT_EQ(context().hasChanges(), expected.stillChanged);
  // The observer hears the merge only where the value moves from 1.0 to 5.0. Under the error
  // policy it stays 1.0 and nothing is heard.
  EXPECT_EQ(intensityHeard.size(), expected.intensity == 5.0 ? 1u : 0u);
  EXPECT_EQ(context().save().has_value(), expected.saves);
  // After a refused save the row still holds the other side's values, so there is nothing of this
  // context to compare.
  if (!expected.saves) return;
  Sample* stored = elsewhere<Sample>(sample->objectID());
  // This is the same object as theirs, loaded before context() saved. Without the refresh its
  // label would still read "theirs" where the object trump policy has stored "mine".
  ASSERT_TRUE(elsewhere_->viewContext().refreshObject(stored).has_value());
  EXPECT_EQ(stored->label(), expected.label);
  EXPECT_EQ(stored->ratio(), expected.ratio);
}

// Store trump takes "theirs" for the label but keeps the ratio 0.5, which the store side never
// touched, so the object stays changed. The error policy leaves the whole object as it was, even
// the intensity of 1.0, and the save fails.
INSTANTIATE_TEST_SUITE_P(
    Policies, UpdatedObjectMergeTest,
    ::testing::Values(RemotePolicyCase{MergePolicy::mergeByPropertyObjectTrump, "mine", 5.0, 0.5f, true, true},
                      RemotePolicyCase{MergePolicy::mergeByPropertyStoreTrump, "theirs", 5.0, 0.5f, true, true},
                      RemotePolicyCase{MergePolicy::rollback, "theirs", 5.0, std::nullopt, false, true},
                      RemotePolicyCase{MergePolicy::error, "mine", 1.0, 0.5f, true, false}));

// Unchanged objects: an observed one takes the values and its observers hear what differs, an
// unobserved one turns into a fault; a loaded to-many reads its members again.
TEST_F(RemoteChangesMergeTest, UnchangedObjectsTakeTheStoredValues) {
  Sample* observed = newSample("old");
  Sample* unobserved = newSample("old");
  Sample* member = newSample("member");
  Tag* tag = context().insertNewObject<Tag>("Tag").value();
  ASSERT_TRUE(context().save().has_value());
  // Reading the empty to-many loads it before the merge, which makes it the case where loaded
  // members are read again.
  EXPECT_THAT(tag->samples(), IsEmpty());
  std::vector<ChangeKind>& labelHeard = heard(*observed, "label");
  std::vector<ChangeKind>& samplesHeard = heard(*tag, "samples");

  elsewhere<Sample>(observed->objectID())->setLabel("new");
  elsewhere<Sample>(unobserved->objectID())->setLabel("new");
  // Tagging changes the member's tags and the tag's samples, so both IDs are in the merged list.
  ASSERT_TRUE(elsewhere<Sample>(member->objectID())->mutableTags().insert(elsewhere<Tag>(tag->objectID())).has_value());
  ASSERT_TRUE(elsewhere_->viewContext().save().has_value());
  merge({.updated = {observed->objectID(), unobserved->objectID(), member->objectID(), tag->objectID()}});

  EXPECT_FALSE(observed->isFault());
  EXPECT_EQ(observed->label(), "new");
  EXPECT_EQ(labelHeard.size(), 1u);
  // This has to come before the label is read, because reading it loads the values and ends the
  // fault.
  EXPECT_TRUE(unobserved->isFault());
  EXPECT_EQ(unobserved->label(), "new");
  EXPECT_THAT(tag->samples(), ElementsAre(member));
  EXPECT_EQ(samplesHeard.size(), 1u);
  EXPECT_FALSE(context().hasChanges());
}

}  // namespace
}  // namespace tessivane
