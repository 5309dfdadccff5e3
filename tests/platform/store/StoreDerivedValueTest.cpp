// Values derived from a store's rows: shared by the contexts of the store until a commit to the file
// may have changed the rows they read, never shared while a context sees unsaved objects of the
// entity they read, and kept within a byte budget.
#include "platform/store/DerivedValueCache.h"
#include "platform/store/ManagedObjectContext.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/store/EntityDescription.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/PersistentStore.h"
#include "platform/store/PersistentStoreCoordinator.h"
#include "platform/store/StoreCommitHistory.h"
#include "support/store/StoreTestSupport.h"

namespace tessivane {
namespace {

using testing::Batch;
using testing::Tag;
using testing::Sample;
using ConcurrencyType = ManagedObjectContext::ConcurrencyType;

TEST(DerivedValueCacheTest, FindsAValueOnlyAtItsVersionAndDropsTheLeastRecentlyUsedBeyondTheBudget) {
  DerivedValueCache cache(100);
  auto value = [](int v) { return std::make_shared<const int>(v); };
  cache.insert("a", 1, value(1), 40);
  cache.insert("b", 1, value(2), 40);
  EXPECT_EQ(cache.find("a", 2), nullptr) << "a value of another version is gone";
  cache.insert("a", 2, value(3), 40);
  ASSERT_NE(cache.find("b", 1), nullptr);  // b is now the most recently used
  cache.insert("c", 2, value(4), 40);      // 120 bytes: a, the least recently used, goes
  EXPECT_EQ(cache.find("a", 2), nullptr);
  EXPECT_EQ(*std::static_pointer_cast<const int>(cache.find("c", 2)), 4);
  cache.insert("huge", 2, value(5), 101);
  EXPECT_EQ(cache.find("huge", 2), nullptr) << "a value beyond the whole budget is not kept";
  EXPECT_EQ(cache.size(), 2u);
}

TEST(DerivedValueCacheTest, AnEntryLimitDropsTheLeastRecentlyUsedAtOnceUntilLifted) {
  DerivedValueCache cache(1000);
  auto value = [](int v) { return std::make_shared<const int>(v); };
  for (int i = 0; i < 4; ++i) cache.insert(std::to_string(i), 1, value(i), 10);
  ASSERT_NE(cache.find("0", 1), nullptr);  // the most recently used now
  cache.limitEntries(2);
  EXPECT_EQ(cache.size(), 2u);
  EXPECT_NE(cache.find("0", 1), nullptr);
  EXPECT_NE(cache.find("3", 1), nullptr);
  cache.insert("4", 1, value(4), 10);
  EXPECT_EQ(cache.size(), 2u);
  EXPECT_EQ(cache.find("0", 1), nullptr) << "the least recently used goes";
  cache.limitEntries(SIZE_MAX);
  cache.insert("5", 1, value(5), 10);
  EXPECT_EQ(cache.size(), 3u);
}

// Commits are known from the first version seen on; a move nobody noted, or a write noted without
// its trees, forgets everything before it, and so does the bound on the commits kept.
TEST(StoreCommitHistoryTest, KnowsWhatTheCommitsSinceAVersionWroteAsFarAsEveryOneIsKnown) {
  const EntityDescription a("A");
  const EntityDescription b("B");
  StoreCommitHistory history;
  EXPECT_FALSE(history.unchangedBetween(b, 1, 2)) << "nothing is known before a version was seen";
  EXPECT_TRUE(history.unchangedBetween(b, 1, 1));

  history.sawVersion(5);
  history.noteWrite(6, WrittenTrees{{&a}, {}});
  history.noteWrite(7, WrittenTrees{{&b}, {&a}});  // rows of b, to-many members of a
  history.noteWrite(7, std::nullopt);              // a write that committed nothing
  constexpr DerivedValueReads all = DerivedValueReads::rowsAndMembers;
  constexpr DerivedValueReads rows = DerivedValueReads::rowsOnly;
  struct Question {
    const EntityDescription* root;
    std::int64_t from, to;
    DerivedValueReads reads;
    bool unchanged;
  };
  for (const Question& question :
       {Question{&a, 5, 7, rows, false}, Question{&b, 5, 6, all, true}, Question{&a, 6, 7, rows, true},
        Question{&a, 6, 7, all, false}, Question{&b, 6, 7, rows, false}, Question{&b, 4, 6, rows, false},
        Question{&a, 6, 8, rows, false}}) {
    SCOPED_TRACE(fmt::format("{} from {} to {}, {}", question.root->name(), question.from, question.to,
                             question.reads == rows ? "rows" : "rows and members"));
    EXPECT_EQ(history.unchangedBetween(*question.root, question.from, question.to, question.reads), question.unchanged);
  }

  history.noteWrite(9, WrittenTrees{{&a}, {}});  // 8 was another connection's
  EXPECT_FALSE(history.unchangedBetween(b, 7, 9));
  history.sawVersion(10);
  EXPECT_FALSE(history.unchangedBetween(b, 9, 10)) << "a move nobody noted";
  history.noteWrite(11, std::nullopt);
  EXPECT_FALSE(history.unchangedBetween(b, 10, 11)) << "a write noted without its trees";

  const std::int64_t last = 11 + static_cast<std::int64_t>(StoreCommitHistory::keptCommits) + 1;
  for (std::int64_t version = 12; version <= last; ++version)
    history.noteWrite(version, WrittenTrees{{&a}, {}});
  EXPECT_FALSE(history.unchangedBetween(b, 11, last)) << "the oldest commit was forgotten";
  EXPECT_TRUE(history.unchangedBetween(b, 12, last));
}

class StoreDerivedValueTest : public ::testing::Test {
protected:
  void SetUp() override {
    container_ = testing::openContainer(folder_.path() / "store.sqlite");
    ASSERT_NE(container_, nullptr);
    first_.setPersistentStoreCoordinator(container_->persistentStoreCoordinator());
    second_.setPersistentStoreCoordinator(container_->persistentStoreCoordinator());
    insertSample(first_, "saved");
  }

  static void insertSample(ManagedObjectContext& context, const char* label, bool saved = true) {
    ASSERT_TRUE(context.performAndWait([&] {
      context.insertNewObject<Sample>("Sample").value()->setLabel(label);
      if (saved) {
        ASSERT_TRUE(context.save().has_value());
      }
    }).has_value());
  }

  // A sample saved by another coordinator on the file, through a connection of its own.
  void insertThroughAnotherCoordinator() {
    std::unique_ptr<PersistentContainer> other = testing::openContainer(folder_.path() / "store.sqlite");
    ASSERT_NE(other, nullptr);
    ManagedObjectContext writer(ConcurrencyType::privateQueue);
    writer.setPersistentStoreCoordinator(other->persistentStoreCoordinator());
    insertSample(writer, "saved by another coordinator");
  }

  // The number of stored samples as context derives it under one key, counting derivations.
  std::size_t derivedCount(ManagedObjectContext& context, DerivedValueReads reads = DerivedValueReads::rowsAndMembers) {
    std::size_t count = 0;
    const bool rowsOnly = reads == DerivedValueReads::rowsOnly;
    EXPECT_TRUE(context.performAndWait([&] {
      Expected<std::shared_ptr<const void>> value = context.storeDerivedValue(
          "Sample", rowsOnly ? "sample rows" : "samples", [&]() -> Expected<PersistentStore::DerivedValue> {
            ++(rowsOnly ? rowDerivations_ : derivations_);
            FetchRequest request;
            request.entityName = "Sample";
            Expected<std::size_t> counted = context.countForFetchRequest(request);
            if (!counted) return unexpected(counted.error());
            return PersistentStore::DerivedValue{std::make_shared<const std::size_t>(*counted), sizeof(std::size_t),
                                                 reads};
          });
      ASSERT_TRUE(value.has_value()) << value.error().message();
      count = *std::static_pointer_cast<const std::size_t>(*value);
    }).has_value());
    return count;
  }

  // The number of samples in batches, read through the batches' to-many relationship in a fresh
  // context (whose batches have not read their members before), counting derivations.
  std::size_t derivedSamplesInBatches() {
    ManagedObjectContext context(ConcurrencyType::privateQueue);
    context.setPersistentStoreCoordinator(container_->persistentStoreCoordinator());
    std::size_t count = 0;
    EXPECT_TRUE(context.performAndWait([&] {
      Expected<std::shared_ptr<const void>> value = context.storeDerivedValue(
          "Batch", "samples in batches", [&]() -> Expected<PersistentStore::DerivedValue> {
            ++batchDerivations_;
            FetchRequest request;
            request.entityName = "Batch";
            Expected<ObjectList> batches = context.executeFetchRequest(request);
            if (!batches) return unexpected(batches.error());
            std::size_t samples = 0;
            for (ManagedObject* batch : *batches) samples += static_cast<Batch*>(batch)->samples().size();
            return PersistentStore::DerivedValue{std::make_shared<const std::size_t>(samples), sizeof(std::size_t)};
          });
      ASSERT_TRUE(value.has_value()) << value.error().message();
      count = *std::static_pointer_cast<const std::size_t>(*value);
    }).has_value());
    return count;
  }

  testing::TemporaryFolder folder_{"tessivane-derived"};
  int batchDerivations_ = 0;
  std::unique_ptr<PersistentContainer> container_;
  ManagedObjectContext first_{ConcurrencyType::privateQueue};
  ManagedObjectContext second_{ConcurrencyType::privateQueue};
  int derivations_ = 0;
  int rowDerivations_ = 0;
};

TEST_F(StoreDerivedValueTest, ContextsOfTheStoreShareAValueUntilACommitFromAnyConnection) {
  EXPECT_EQ(derivedCount(first_), 1u);
  EXPECT_EQ(derivedCount(second_), 1u);
  EXPECT_EQ(derivations_, 1) << "the second context shares the first one's value";

  insertSample(first_, "saved through this store");
  EXPECT_EQ(derivedCount(second_), 2u);
  EXPECT_EQ(derivations_, 2);

  ASSERT_NO_FATAL_FAILURE(insertThroughAnotherCoordinator());
  EXPECT_EQ(derivedCount(first_), 3u);
  EXPECT_EQ(derivations_, 3);
}

// Reads through several connections in between neither hide another connection's commit nor report
// it twice.
TEST_F(StoreDerivedValueTest, ACommitIsSeenOnceWhicheverConnectionsReadInBetween) {
  PersistentStore& store = *container_->persistentStoreCoordinator()->persistentStore();
  EXPECT_EQ(derivedCount(first_), 1u);
  EXPECT_EQ(testing::sampleLabelsOfNestedReads(store, 3).size(), 3u);
  EXPECT_EQ(derivedCount(second_), 1u);
  EXPECT_EQ(derivations_, 1);

  ASSERT_NO_FATAL_FAILURE(insertThroughAnotherCoordinator());
  EXPECT_EQ(testing::sampleLabelsOfNestedReads(store, 3).size(), 3u);
  EXPECT_EQ(derivedCount(first_), 2u);
  EXPECT_EQ(testing::sampleLabelsOfNestedReads(store, 3).size(), 3u);
  EXPECT_EQ(derivedCount(second_), 2u);
  EXPECT_EQ(derivations_, 2) << "the commit was reported once";
}

// Inserting objects reserves blocks of keys in the file, which changes no row: a read-only store of
// the file (as the pool's) keeps its values too, until a save.
TEST_F(StoreDerivedValueTest, KeyReservationsLeaveTheValuesOfEveryStoreOfTheFileCurrent) {
  std::unique_ptr<PersistentContainer> readOnly = testing::openContainer(folder_.path() / "store.sqlite", true);
  ASSERT_NE(readOnly, nullptr);
  ManagedObjectContext reader(ConcurrencyType::privateQueue);
  reader.setPersistentStoreCoordinator(readOnly->persistentStoreCoordinator());
  EXPECT_EQ(derivedCount(first_), 1u);
  EXPECT_EQ(derivedCount(reader), 1u);
  ASSERT_EQ(derivations_, 2);

  for (int i = 0; i < 400; ++i) insertSample(second_, "unsaved", false);  // several key blocks
  EXPECT_EQ(derivedCount(first_), 1u);
  EXPECT_EQ(derivedCount(reader), 1u);
  EXPECT_EQ(derivations_, 2);

  ASSERT_TRUE(second_.performAndWait([&] { ASSERT_TRUE(second_.save().has_value()); }).has_value());
  EXPECT_EQ(derivedCount(reader), 401u);
  EXPECT_EQ(derivedCount(first_), 401u);
  EXPECT_EQ(derivations_, 4);
}

// A value read from one tree's rows (and its objects' to-many members) outlives this process's saves
// that leave them as they were, in every store of the file: a save retires the values of the trees
// it wrote, of those its to-ones lead to (their to-many members), of both sides of a join it
// changed; a deletion also those of the trees whose to-ones or joins may point at the deleted rows.
// A value that read its tree's rows alone outlives the saves that changed only the members.
TEST_F(StoreDerivedValueTest, ASaveRetiresOnlyTheValuesOfTheRowsItMayHaveChanged) {
  std::unique_ptr<PersistentContainer> readOnly = testing::openContainer(folder_.path() / "store.sqlite", true);
  ASSERT_NE(readOnly, nullptr);
  ManagedObjectContext reader(ConcurrencyType::privateQueue);
  reader.setPersistentStoreCoordinator(readOnly->persistentStoreCoordinator());
  std::optional<ManagedObjectID> sampleID, tagID, batchID, emptyBatchID;
  auto objectOf = [&](const std::optional<ManagedObjectID>& id) { return second_.existingObjectWithID(*id).value(); };
  ASSERT_TRUE(second_.performAndWait([&] {
    FetchRequest request;
    request.entityName = "Sample";
    sampleID = second_.executeFetchRequest(request).value().at(0)->objectID();
  }).has_value());
  struct Step {
    const char* change;
    std::function<void()> make;
    bool retiresSamples;
    bool retiresBatches;
    std::size_t samplesInBatches;
    bool retiresSampleRows;
  };
  const Step steps[] = {
      {"a new tag", [&] { tagID = second_.insertNewObject<Tag>("Tag").value()->objectID(); }, false, false, 0, false},
      {"a new batch",
       [&] {
         Batch* batch = second_.insertNewObject<Batch>("Batch").value();
         batch->setName("batch");
         batchID = batch->objectID();
       },
       false, true, 0, false},
      {"the tag renamed", [&] { static_cast<Tag*>(objectOf(tagID))->setName("renamed"); }, false, false, 0, false},
      {"the sample put into the batch",
       [&] { static_cast<Sample*>(objectOf(sampleID))->setBatch(static_cast<Batch*>(objectOf(batchID))); }, true, true,
       1, true},
      {"the sample tagged",
       [&] { ASSERT_TRUE(static_cast<Sample*>(objectOf(sampleID))->mutableTags().insert(objectOf(tagID)).has_value()); },
       true, false, 1, false},
      {"the tag deleted", [&] { ASSERT_TRUE(second_.deleteObject(objectOf(tagID)).has_value()); }, true, false, 1,
       false},
      {"an empty batch",
       [&] {
         Batch* batch = second_.insertNewObject<Batch>("Batch").value();
         batch->setName("empty");
         emptyBatchID = batch->objectID();
       },
       false, true, 1, false},
      {"the empty batch deleted", [&] { ASSERT_TRUE(second_.deleteObject(objectOf(emptyBatchID)).has_value()); }, true,
       true, 1, true},
  };
  EXPECT_EQ(derivedCount(first_), 1u);
  EXPECT_EQ(derivedCount(reader), 1u);
  EXPECT_EQ(derivedSamplesInBatches(), 0u);
  EXPECT_EQ(derivedCount(first_, DerivedValueReads::rowsOnly), 1u);
  int sampleDerivations = derivations_;
  int batchDerivations = batchDerivations_;
  int rowDerivations = rowDerivations_;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.change);
    ASSERT_TRUE(second_.performAndWait([&] {
      step.make();
      ASSERT_TRUE(second_.save().has_value());
    }).has_value());
    EXPECT_EQ(derivedCount(first_), 1u);
    EXPECT_EQ(derivedCount(reader), 1u);
    EXPECT_EQ(derivedSamplesInBatches(), step.samplesInBatches);
    EXPECT_EQ(derivedCount(first_, DerivedValueReads::rowsOnly), 1u);
    sampleDerivations += step.retiresSamples ? 2 : 0;  // the store's and the read-only store's
    batchDerivations += step.retiresBatches ? 1 : 0;
    rowDerivations += step.retiresSampleRows ? 1 : 0;
    EXPECT_EQ(derivations_, sampleDerivations);
    EXPECT_EQ(batchDerivations_, batchDerivations);
    EXPECT_EQ(rowDerivations_, rowDerivations);
  }
}

TEST_F(StoreDerivedValueTest, AContextSeeingUnsavedObjectsOfTheEntityDerivesItsOwnValue) {
  EXPECT_EQ(derivedCount(first_), 1u);
  ManagedObjectContext child(ConcurrencyType::privateQueue);
  child.setParentContext(&second_);
  insertSample(second_, "unsaved", false);
  EXPECT_EQ(derivedCount(child), 2u) << "the child counts its parent's unsaved sample";
  EXPECT_EQ(derivedCount(first_), 1u) << "and that count is kept for no one";
  EXPECT_EQ(derivations_, 2);
}

}  // namespace
}  // namespace tessivane
