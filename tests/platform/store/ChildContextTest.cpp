// Child contexts: saves that climb one level at a time, faults that see the ancestors' unsaved
// values, and the did-save notification merged into a sibling.
#include "platform/store/ManagedObjectContext.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/observe/NotificationCenter.h"
#include "platform/ops/Gate.h"
#include "platform/store/PersistentStoreCoordinator.h"
#include "support/store/StoreTestSupport.h"

namespace tessivane {
namespace {

using ::testing::HasSubstr;
using ::testing::UnorderedElementsAre;
using testing::Batch;
using testing::PeakList;
using testing::Sample;
using testing::Tag;
using ConcurrencyType = ManagedObjectContext::ConcurrencyType;

class ChildContextTest : public ::testing::Test {
protected:
  void SetUp() override {
    container_ = testing::openContainer(storePath());
    ASSERT_NE(container_, nullptr);
    root_.setPersistentStoreCoordinator(container_->persistentStoreCoordinator());
    child_.setParentContext(&root_);
    grandchild_.setParentContext(&child_);
  }
  std::filesystem::path storePath() const { return folder_.path() / "store.sqlite"; }

  // Runs body on context's queue and waits.
  static void on(ManagedObjectContext& context, const std::function<void()>& body) {
    ASSERT_TRUE(context.performAndWait(body).has_value());
  }
  template <typename T>
  static T* object(ManagedObjectContext& context, const std::optional<ManagedObjectID>& id) {
    Expected<ManagedObject*> found = context.existingObjectWithID(id.value());
    EXPECT_TRUE(found.has_value()) << found.error().message();
    return found ? dynamic_cast<T*>(*found) : nullptr;
  }
  std::int64_t storedRows(const std::string& table) {
    return testing::RawDatabase(storePath()).count(fmt::format(R"(SELECT count(*) FROM "{}")", table));
  }

  // A batch named "before", saved and loaded in the root with its samples; its "samples" and "name"
  // observers record what they hear in heard_ as "key:kind".
  Batch* observedBatchInRoot() {
    Batch* batch = nullptr;
    on(root_, [&] {
      batch = root_.insertNewObject<Batch>("Batch").value();
      batch->setName("before");
      ASSERT_TRUE(root_.save().has_value());
      (void)batch->samples();
      auto record = [this](const Change& change) {
        heard_.push_back(fmt::format("{}:{}", change.changedKey,
                                     change.kind == ChangeKind::insertion ? "insertion"
                                     : change.kind == ChangeKind::removal ? "removal" : "setting"));
      };
      samplesObservation_ = batch->observe("samples", record);
      nameObservation_ = batch->observe("name", record);
    });
    return batch;
  }

  testing::TemporaryFolder folder_{"tessivane-child"};
  std::unique_ptr<PersistentContainer> container_;
  ManagedObjectContext root_{ConcurrencyType::privateQueue};
  ManagedObjectContext child_{ConcurrencyType::privateQueue};
  ManagedObjectContext grandchild_{ConcurrencyType::privateQueue};
  std::vector<std::string> heard_;
  Subscription samplesObservation_, nameObservation_;
};

TEST_F(ChildContextTest, ThreeLevelSaveClimbsOneLevelPerSave) {
  std::optional<ManagedObjectID> keptID, doomedID, batchID, tagID;
  on(root_, [&] {
    Batch* batch = root_.insertNewObject<Batch>("Batch").value();
    batch->setName("batch");
    Sample* kept = root_.insertNewObject<Sample>("Sample").value();
    kept->setLabel("kept");
    kept->setBatch(batch);
    Sample* doomed = root_.insertNewObject<Sample>("Sample").value();
    doomed->setBatch(batch);
    ASSERT_TRUE(root_.save().has_value());
    keptID = kept->objectID();
    doomedID = doomed->objectID();
    batchID = batch->objectID();
  });

  on(grandchild_, [&] {
    auto* kept = object<Sample>(grandchild_, keptID);
    kept->setLabel("relabelled");
    Tag* tag = grandchild_.insertNewObject<Tag>("Tag").value();
    tag->setName("new tag");
    ASSERT_TRUE(kept->mutableTags().insert(tag).has_value());
    ASSERT_TRUE(grandchild_.deleteObject(object<Sample>(grandchild_, doomedID)).has_value());
    tagID = tag->objectID();
    ASSERT_TRUE(grandchild_.save().has_value());
    EXPECT_FALSE(grandchild_.hasChanges());
  });

  auto expectSeen = [&](ManagedObjectContext& context) {
    on(context, [&] {
      auto* kept = object<Sample>(context, keptID);
      EXPECT_EQ(kept->label(), "relabelled");
      ASSERT_EQ(kept->tags().size(), 1u);
      EXPECT_EQ(kept->tags().front()->name(), "new tag");
      EXPECT_THAT(object<Batch>(context, batchID)->samples(), UnorderedElementsAre(kept));
    });
  };
  expectSeen(child_);
  on(root_, [&] { EXPECT_EQ(object<Sample>(root_, keptID)->label(), "kept"); });
  EXPECT_EQ(storedRows("Tag"), 0);

  on(child_, [&] {
    EXPECT_TRUE(child_.hasChanges());
    ASSERT_TRUE(child_.save().has_value());
  });
  expectSeen(root_);
  EXPECT_EQ(storedRows("Tag"), 0);
  EXPECT_EQ(storedRows("Sample"), 2);

  on(root_, [&] { ASSERT_TRUE(root_.save().has_value()); });
  EXPECT_EQ(storedRows("Tag"), 1);
  EXPECT_EQ(storedRows("Sample"), 1);
  auto reader = testing::openContainer(storePath());
  expectSeen(reader->viewContext());
}

TEST_F(ChildContextTest, ChildFaultsSeeTheAncestorsUnsavedInsertsAndChanges) {
  std::optional<ManagedObjectID> sampleID, batchID;
  on(root_, [&] {
    Sample* sample = root_.insertNewObject<Sample>("Sample").value();
    sample->setLabel("saved");
    ASSERT_TRUE(root_.save().has_value());
    sample->setLabel("changed, unsaved");
    Batch* batch = root_.insertNewObject<Batch>("Batch").value();
    batch->setName("inserted, unsaved");
    sample->setBatch(batch);
    sampleID = sample->objectID();
    batchID = batch->objectID();
  });
  on(grandchild_, [&] {
    ManagedObject* fault = grandchild_.objectWithID(*sampleID);
    ASSERT_NE(fault, nullptr);
    EXPECT_TRUE(fault->isFault());
    auto* sample = dynamic_cast<Sample*>(fault);
    EXPECT_EQ(sample->label(), "changed, unsaved");
    ASSERT_NE(sample->batch(), nullptr);
    EXPECT_EQ(sample->batch()->name(), "inserted, unsaved");
    EXPECT_EQ(sample->batch()->objectID(), *batchID);
  });
}

// The store holds a, b and c; the root changes b to "match" and deletes c, the middle context inserts
// a matching d, none of it saved: the grandchild's fetch sees what saving the chain would give.
TEST_F(ChildContextTest, FetchInAChildSeesTheAncestorsUnsavedInsertsChangesAndDeletions) {
  std::optional<ManagedObjectID> bID, dID;
  on(root_, [&] {
    for (const char* label : {"a", "b", "c"}) root_.insertNewObject<Sample>("Sample").value()->setLabel(label);
    ASSERT_TRUE(root_.save().has_value());
    Expected<ObjectList> all = root_.executeFetchRequest({.entityName = "Sample"});
    ASSERT_TRUE(all.has_value());
    for (ManagedObject* object : *all) {
      auto* sample = dynamic_cast<Sample*>(object);
      if (sample->label() == "b") {
        sample->setLabel("match");
        bID = sample->objectID();
      }
      if (sample->label() == "c") {
        ASSERT_TRUE(root_.deleteObject(sample).has_value());
      }
    }
  });
  on(child_, [&] {
    Sample* d = child_.insertNewObject<Sample>("Sample").value();
    d->setLabel("match");
    dID = d->objectID();
  });
  on(grandchild_, [&] {
    Expected<ObjectList> all = grandchild_.executeFetchRequest({.entityName = "Sample"});
    ASSERT_TRUE(all.has_value()) << all.error().message();
    std::vector<std::string> labels;
    for (ManagedObject* object : *all) labels.push_back(dynamic_cast<Sample*>(object)->label().value_or("nil"));
    EXPECT_THAT(labels, ::testing::UnorderedElementsAre("a", "match", "match"));

    Expected<ObjectList> matching = grandchild_.executeFetchRequest(
        {.entityName = "Sample", .predicate = Predicate::withFormat("label == 'match'").value()});
    ASSERT_TRUE(matching.has_value()) << matching.error().message();
    std::vector<ManagedObjectID> ids;
    for (ManagedObject* object : *matching) ids.push_back(object->objectID());
    EXPECT_THAT(ids, ::testing::UnorderedElementsAre(*bID, *dID));
  });
}

TEST_F(ChildContextTest, ChildSaveThatFailsValidationChangesNoAncestorAndNamesTheObject) {
  std::optional<ManagedObjectID> batchID;
  Expected<void> saved;
  on(child_, [&] {
    Batch* nameless = child_.insertNewObject<Batch>("Batch").value();
    batchID = nameless->objectID();
    saved = child_.save();
    EXPECT_TRUE(child_.hasChanges());
  });
  ASSERT_FALSE(saved.has_value());
  EXPECT_THAT(saved.error().message(), HasSubstr(batchID->uriRepresentation() + ": Batch \"name\" needs a value"));
  on(root_, [&] {
    EXPECT_FALSE(root_.hasChanges());
    EXPECT_EQ(root_.objectRegisteredForID(*batchID), nullptr);
  });
  EXPECT_EQ(storedRows("Batch"), 0);
}

// Observers of the parent's objects hear what a child's save brings, set mutations included.
TEST_F(ChildContextTest, ParentObserversHearTheChangesAChildPushes) {
  Batch* batch = observedBatchInRoot();
  const ManagedObjectID batchID = batch->objectID();
  on(child_, [&] {
    auto* childBatch = object<Batch>(child_, batchID);
    childBatch->setName("after");
    Sample* sample = child_.insertNewObject<Sample>("Sample").value();
    sample->setBatch(childBatch);
    ASSERT_TRUE(child_.save().has_value());
  });
  on(root_, [&] {
    EXPECT_THAT(heard_, UnorderedElementsAre("name:setting", "samples:insertion"));
    EXPECT_EQ(batch->name(), "after");
    EXPECT_EQ(batch->samples().size(), 1u);
  });
}

// A sibling context hears the save and merges it: unchanged objects read the new values, deleted
// ones are gone, and an ID of a deleted object answers an error.
TEST_F(ChildContextTest, DidSaveNotificationMergesIntoASibling) {
  ManagedObjectContext sibling(ConcurrencyType::privateQueue);
  sibling.setPersistentStoreCoordinator(container_->persistentStoreCoordinator());
  std::optional<ManagedObjectID> batchID, sampleID;
  on(root_, [&] {
    Batch* batch = root_.insertNewObject<Batch>("Batch").value();
    batch->setName("first");
    Sample* sample = root_.insertNewObject<Sample>("Sample").value();
    sample->setLabel("doomed");
    ASSERT_TRUE(root_.save().has_value());
    batchID = batch->objectID();
    sampleID = sample->objectID();
  });
  Batch* siblingBatch = nullptr;
  on(sibling, [&] {
    siblingBatch = object<Batch>(sibling, batchID);
    EXPECT_EQ(siblingBatch->name(), "first");
    EXPECT_EQ(object<Sample>(sibling, sampleID)->label(), "doomed");
  });

  ObjectIDChanges received;
  Subscription subscription = NotificationCenter::defaultCenter().addObserver(
      std::string(ManagedObjectContext::didSaveNotification), &root_,
      [&](const Notification& notification) { received = sibling.changesFromDidSaveNotification(notification); });
  on(root_, [&] {
    object<Batch>(root_, batchID)->setName("second");
    ASSERT_TRUE(root_.deleteObject(object<Sample>(root_, sampleID)).has_value());
    ASSERT_TRUE(root_.save().has_value());
  });
  EXPECT_EQ(received.updated, std::vector<ManagedObjectID>{*batchID});
  EXPECT_EQ(received.deleted, std::vector<ManagedObjectID>{*sampleID});

  on(sibling, [&] {
    sibling.mergeChanges(received);
    EXPECT_EQ(siblingBatch->name(), "second");
    EXPECT_EQ(sibling.objectRegisteredForID(*sampleID), nullptr);
    Expected<ManagedObject*> gone = sibling.existingObjectWithID(*sampleID);
    ASSERT_FALSE(gone.has_value());
    EXPECT_THAT(gone.error().message(), HasSubstr(sampleID->uriRepresentation()));
  });
}

// A child's save hands its values over to the parent: the parent reads them as the child set them,
// the child keeps reading its own, and what the child changes later stays its own until it saves
// again. The bytes reach the store unchanged.
TEST_F(ChildContextTest, ValuesAChildSavesReachTheParentWhileTheChildKeepsItsOwn) {
  const Data firstPayload(300'000, 0x5a);
  Data secondPayload(firstPayload);
  secondPayload.back() = 0x01;
  const PeakList peaks{{1.5, 2.5, 10.0}};
  std::optional<ManagedObjectID> insertedID, updatedID;
  on(root_, [&] {
    Sample* stored = root_.insertNewObject<Sample>("Sample").value();
    stored->setLabel("stored");
    ASSERT_TRUE(root_.save().has_value());
    updatedID = stored->objectID();
  });
  Sample* inserted = nullptr;
  Sample* updated = nullptr;
  on(child_, [&] {
    inserted = child_.insertNewObject<Sample>("Sample").value();
    inserted->setPayload(firstPayload);
    inserted->setPeaks(peaks);
    updated = object<Sample>(child_, updatedID);
    updated->setPayload(firstPayload);
    updated->setLabel("changed");
    ASSERT_TRUE(child_.save().has_value());
    insertedID = inserted->objectID();
    EXPECT_EQ(inserted->payload(), firstPayload);
    EXPECT_EQ(inserted->peaks(), peaks);
    EXPECT_EQ(updated->payload(), firstPayload);
    inserted->setPayload(secondPayload);
    updated->setLabel("changed again");
  });
  on(root_, [&] {
    EXPECT_EQ(object<Sample>(root_, insertedID)->payload(), firstPayload);
    EXPECT_EQ(object<Sample>(root_, insertedID)->peaks(), peaks);
    EXPECT_EQ(object<Sample>(root_, updatedID)->payload(), firstPayload);
    EXPECT_EQ(object<Sample>(root_, updatedID)->label(), "changed");
  });
  on(child_, [&] { ASSERT_TRUE(child_.save().has_value()); });
  on(root_, [&] {
    EXPECT_EQ(object<Sample>(root_, insertedID)->payload(), secondPayload);
    EXPECT_EQ(object<Sample>(root_, updatedID)->label(), "changed again");
    ASSERT_TRUE(root_.save().has_value());
  });
  auto reader = testing::openContainer(storePath());
  on(reader->viewContext(), [&] {
    EXPECT_EQ(object<Sample>(reader->viewContext(), insertedID)->payload(), secondPayload);
    EXPECT_EQ(object<Sample>(reader->viewContext(), updatedID)->payload(), firstPayload);
  });
}

// A save waits for its parent; the wait serves the saving context's queue, so a grandchild's save
// can push into it in the middle of its save. Those changes stay pending instead of being marked
// saved unwritten.
TEST_F(ChildContextTest, ChangesPushedIntoAContextDuringItsSaveAreSavedByItsNextSave) {
  testing::Gate rootReleased;
  std::atomic<bool> rootBusy = false;
  root_.perform([&] {
    rootBusy = true;
    rootReleased.pass();
  });
  while (!rootBusy) std::this_thread::yield();

  std::atomic<bool> childSaved = false;
  child_.perform([&] {
    child_.insertNewObject<Sample>("Sample").value()->setLabel("first");
    EXPECT_TRUE(child_.save().has_value());  // waits for the root's queue, serving its own
    childSaved = true;
  });
  on(grandchild_, [&] {
    grandchild_.insertNewObject<Sample>("Sample").value()->setLabel("second");
    EXPECT_TRUE(grandchild_.save().has_value());  // runs inside the child's save
  });
  EXPECT_FALSE(childSaved);
  rootReleased.open();
  while (!childSaved) std::this_thread::yield();
  on(child_, [&] {
    EXPECT_TRUE(child_.hasChanges()) << "the grandchild's sample is still to be saved";
    EXPECT_TRUE(child_.save().has_value());
  });
  on(root_, [&] { EXPECT_TRUE(root_.save().has_value()); });
  EXPECT_EQ(storedRows("Sample"), 2);
}

// A child of the root that saves through writes the store itself: the root registers none of the
// new objects, yet posts both notifications with the saved IDs, and the object it holds reads the
// stored values, its observers hearing them.
TEST_F(ChildContextTest, SaveThroughToStoreWritesTheStoreAndRefreshesWhatTheRootHolds) {
  Batch* batch = observedBatchInRoot();
  const ManagedObjectID batchID = batch->objectID();
  std::optional<ManagedObjectID> sampleID;
  int willSaves = 0;
  std::optional<ObjectIDChanges> saved;
  NotificationCenter& center = NotificationCenter::defaultCenter();
  Subscription willSave = center.addObserver(std::string(ManagedObjectContext::willSaveNotification), &root_,
                                             [&](const Notification&) { ++willSaves; });
  Subscription didSave =
      center.addObserver(std::string(ManagedObjectContext::didSaveNotification), &root_,
                         [&](const Notification& notification) { saved = root_.changesFromDidSaveNotification(notification); });

  on(child_, [&] {
    auto* childBatch = object<Batch>(child_, batchID);
    childBatch->setName("after");
    Sample* sample = child_.insertNewObject<Sample>("Sample").value();
    sample->setBatch(childBatch);
    sample->setPeaks(testing::PeakList{{0.5, 7.25}});
    ASSERT_TRUE(child_.saveThroughToStore().has_value());
    EXPECT_FALSE(child_.hasChanges());
    sampleID = sample->objectID();
  });
  EXPECT_EQ(storedRows("Sample"), 1);
  EXPECT_EQ(willSaves, 1);
  ASSERT_TRUE(saved.has_value());
  EXPECT_EQ(saved->inserted, std::vector<ManagedObjectID>{*sampleID});
  EXPECT_EQ(saved->updated, std::vector<ManagedObjectID>{batchID});
  on(root_, [&] {
    EXPECT_FALSE(root_.hasChanges());
    // Only the observed member list reaches the new sample, as a fault.
    const ManagedObject* sample = root_.objectRegisteredForID(*sampleID);
    EXPECT_TRUE(sample == nullptr || sample->isFault());
    EXPECT_THAT(heard_, UnorderedElementsAre("name:setting", "samples:setting"));
    EXPECT_EQ(batch->name(), "after");
    ASSERT_EQ(batch->samples().size(), 1u);
    EXPECT_EQ(batch->samples().front()->objectID(), *sampleID);
  });

  // The child's objects are at the stored versions: a further change saves without a conflict.
  on(child_, [&] {
    object<Batch>(child_, batchID)->setName("again");
    ASSERT_TRUE(child_.saveThroughToStore().has_value());
  });
  auto reader = testing::openContainer(storePath());
  on(reader->viewContext(), [&] {
    EXPECT_EQ(object<Batch>(reader->viewContext(), batchID)->name(), "again");
    EXPECT_EQ(object<Sample>(reader->viewContext(), *sampleID)->peaks(), testing::PeakList({0.5, 7.25}));
  });
}

// Where writing the store directly could lose or reorder a change, the changes go into the parent as
// save() hands them, and reach the store with the root's save.
TEST_F(ChildContextTest, SaveThroughToStoreGoesIntoTheParentWhenItCannotWriteDirectly) {
  enum class Case { rootHoldsTheObjectChanged, grandchildSaves, childDeletes };
  for (Case kind : {Case::rootHoldsTheObjectChanged, Case::grandchildSaves, Case::childDeletes}) {
    SCOPED_TRACE(static_cast<int>(kind));
    std::optional<ManagedObjectID> batchID, doomedID;
    on(root_, [&] {
      Batch* batch = root_.insertNewObject<Batch>("Batch").value();
      batch->setName("before");
      Sample* doomed = root_.insertNewObject<Sample>("Sample").value();
      ASSERT_TRUE(root_.save().has_value());
      batchID = batch->objectID();
      doomedID = doomed->objectID();
      if (kind == Case::rootHoldsTheObjectChanged) batch->setName("root's");
    });
    const std::int64_t samplesBefore = storedRows("Sample");
    ManagedObjectContext& saver = kind == Case::grandchildSaves ? grandchild_ : child_;
    on(saver, [&] {
      if (kind == Case::childDeletes) {
        ASSERT_TRUE(saver.deleteObject(object<Sample>(saver, doomedID)).has_value());
      }
      Sample* sample = saver.insertNewObject<Sample>("Sample").value();
      sample->setBatch(object<Batch>(saver, batchID));
      ASSERT_TRUE(saver.saveThroughToStore().has_value());
    });
    if (kind == Case::grandchildSaves) {
      on(child_, [&] { ASSERT_TRUE(child_.saveThroughToStore().has_value()); });
    }
    EXPECT_EQ(storedRows("Sample"), samplesBefore + (kind == Case::grandchildSaves ? 1 : 0));
    on(root_, [&] {
      EXPECT_EQ(root_.hasChanges(), kind != Case::grandchildSaves);
      ASSERT_TRUE(root_.save().has_value());
      EXPECT_EQ(object<Batch>(root_, batchID)->samples().size(), 1u);
    });
    EXPECT_EQ(storedRows("Sample"), samplesBefore + (kind == Case::childDeletes ? 0 : 1));
  }
}

// A save begun by a block that the wait of a writing save serves is left to that save, which saves
// again once it has ended: both answer success, and what a grandchild pushed in meanwhile needs no
// save of its own.
TEST_F(ChildContextTest, ASaveBegunWhileTheContextWritesIsMadeRightAfterThatWrite) {
  for (const bool throughToStore : {false, true}) {
    SCOPED_TRACE(throughToStore ? "through to the store" : "into the parent");
    Batch* batchInRoot = observedBatchInRoot();
    const ManagedObjectID batchID = batchInRoot->objectID();
    const std::int64_t samplesBefore = storedRows("Sample");
    auto saveChild = [&] { return throughToStore ? child_.saveThroughToStore() : child_.save(); };
    auto insertSample = [&](ManagedObjectContext& context) {
      context.insertNewObject<Sample>("Sample").value()->setBatch(object<Batch>(context, batchID));
    };

    // Runs on the root's queue while the child's first save waits for it there.
    bool asked = false;
    std::atomic<bool> nestedEnded = false;
    Expected<void> nestedSaved;
    auto askTheChildToSave = [&] {
      if (std::exchange(asked, true)) return;
      child_.perform([&] {
        on(grandchild_, [&] {
          insertSample(grandchild_);
          ASSERT_TRUE(grandchild_.save().has_value());
        });
        nestedSaved = saveChild();
        nestedEnded = true;
      });
      while (!nestedEnded) std::this_thread::yield();
    };
    Subscription hook = throughToStore ? NotificationCenter::defaultCenter().addObserver(
                                             std::string(ManagedObjectContext::willSaveNotification), &root_,
                                             [&](const Notification&) { askTheChildToSave(); })
                                       : batchInRoot->observe("samples", [&](const Change&) { askTheChildToSave(); });
    on(child_, [&] {
      insertSample(child_);
      EXPECT_TRUE(saveChild().has_value());
      EXPECT_FALSE(child_.hasChanges());
    });
    hook = {};
    EXPECT_TRUE(nestedEnded);
    EXPECT_TRUE(nestedSaved.has_value());
    on(root_, [&] {
      EXPECT_EQ(batchInRoot->samples().size(), 2u);
      ASSERT_TRUE(root_.save().has_value());
    });
    EXPECT_EQ(storedRows("Sample"), samplesBefore + 2);
    on(grandchild_, [&] { grandchild_.reset(); });
    on(child_, [&] { child_.reset(); });
    on(root_, [&] { root_.reset(); });
  }
}

// A save queued on the child while it writes through runs in the middle of that write (the write's
// wait serves the child's queue), as do the grandchild's saves into it: the queued save must not
// write the same rows again, and what the grandchild saved meanwhile reaches the store with a later
// save.
TEST_F(ChildContextTest, ASaveQueuedWhileTheContextWritesThroughWritesNoRowTwice) {
  constexpr int rounds = 200;
  constexpr int samplesPerRound = 5;
  std::mutex failuresMutex;
  std::vector<std::string> failures;
  auto note = [&](const Expected<void>& saved, std::string_view who) {
    if (saved) return;
    std::lock_guard lock(failuresMutex);
    failures.push_back(fmt::format("{}: {}", who, saved.error().description()));
  };
  // A save that comes while another writes is left to that one, which saves again after it.
  std::atomic<int> queuedSavesEnded = 0;
  for (int round = 0; round < rounds; ++round) {
    child_.perform([&] {
      note(child_.saveThroughToStore(), "child");
      ++queuedSavesEnded;
    });
    on(grandchild_, [&] {
      for (int i = 0; i < samplesPerRound; ++i) ASSERT_TRUE(grandchild_.insertNewObject<Sample>("Sample").has_value());
      note(grandchild_.save(), "grandchild");
      grandchild_.reset();
    });
  }
  while (queuedSavesEnded < rounds) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  on(child_, [&] { note(child_.saveThroughToStore(), "child's last save"); });
  on(root_, [&] {
    note(root_.save(), "root");
    EXPECT_FALSE(root_.hasChanges());
  });
  EXPECT_THAT(failures, ::testing::IsEmpty());
  EXPECT_EQ(storedRows("Sample"), rounds * samplesPerRound);
}

// A block that the wait of a child's save serves changes the child after the save took its
// changes: those changes are not written by that save, so they stay for the next one.
TEST_F(ChildContextTest, AChangeMadeByABlockThatTheSavesWaitServesIsWrittenByTheNextSave) {
  std::optional<ManagedObjectID> id;
  on(root_, [&] {
    Sample* sample = root_.insertNewObject<Sample>("Sample").value();
    sample->setLabel("stored");
    ASSERT_TRUE(root_.save().has_value());
    id = sample->objectID();
  });
  Sample* sample = nullptr;
  on(child_, [&] {
    sample = object<Sample>(child_, id);
    ASSERT_NE(sample, nullptr);
    sample->setLabel("saved");
  });
  // The root stays busy until the block has run, so the child's save waits for it meanwhile.
  std::atomic<bool> changedInTheWait = false;
  std::atomic<bool> saveEnded = false;
  bool ranInTheWait = false;
  root_.perform([&] {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!changedInTheWait && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  });
  child_.perform([&] {
    EXPECT_TRUE(child_.save().has_value());
    saveEnded = true;
  });
  child_.perform([&] {
    sample->setLabel("changed in the wait");
    child_.insertNewObject<Sample>("Sample").value()->setLabel("inserted in the wait");
    ranInTheWait = !saveEnded;
    changedInTheWait = true;
  });
  // Given to the child only now, the next save cannot be served by the first one's wait.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!saveEnded && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  on(child_, [&] {
    EXPECT_TRUE(ranInTheWait);
    EXPECT_TRUE(child_.hasChanges());
    ASSERT_TRUE(child_.save().has_value());
  });
  on(root_, [&] { ASSERT_TRUE(root_.save().has_value()); });

  ManagedObjectContext reader(ConcurrencyType::privateQueue);
  reader.setPersistentStoreCoordinator(container_->persistentStoreCoordinator());
  on(reader, [&] {
    Sample* stored = object<Sample>(reader, id);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->label(), "changed in the wait");
  });
  EXPECT_EQ(storedRows("Sample"), 2);
}

}  // namespace
}  // namespace tessivane
