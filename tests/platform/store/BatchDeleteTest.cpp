// Batch deletion by ID straight in the store: rows, join rows and keys that pointed at the deleted
// rows, on 10,000 samples deleted in 1,000-ID slices; what the answer holds; and what it refuses.
#include "platform/store/ManagedObjectContext.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <set>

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

constexpr int sampleCount = 10'000;
constexpr int batchCount = 10;
constexpr int tagCount = 20;

class BatchDeleteTest : public ::testing::Test {
protected:
  void SetUp() override {
    container_ = testing::openContainer(storePath());
    ASSERT_NE(container_, nullptr);
  }
  std::filesystem::path storePath() const { return folder_.path() / "store.sqlite"; }
  ManagedObjectContext& context() { return container_->viewContext(); }
  std::int64_t count(const std::string& sql) { return testing::RawDatabase(storePath()).count(sql); }

  // Sample i has count32 i, belongs to batch i % 10, carries tags i % 20 and (i + 1) % 20, and
  // follows sample i - 1 (previousSample). The context is reset afterwards: nothing is registered.
  void makeTenThousandSamples() {
    std::vector<Batch*> batches;
    for (int i = 0; i < batchCount; ++i) {
      batches.push_back(context().insertNewObject<Batch>("Batch").value());
      batches.back()->setName(fmt::format("batch {}", i));
    }
    std::vector<Tag*> tags;
    for (int i = 0; i < tagCount; ++i) tags.push_back(context().insertNewObject<Tag>("Tag").value());
    Sample* previous = nullptr;
    for (int i = 0; i < sampleCount; ++i) {
      Sample* sample = context().insertNewObject<Sample>("Sample").value();
      sample->setCount32(i);
      sample->setBatch(batches[i % batchCount]);
      ASSERT_TRUE(sample->mutableTags().insert(tags[i % tagCount]).has_value());
      ASSERT_TRUE(sample->mutableTags().insert(tags[(i + 1) % tagCount]).has_value());
      sample->setPreviousSample(previous);
      previous = sample;
    }
    ASSERT_TRUE(context().save().has_value());
    context().reset();
  }

  testing::TemporaryFolder folder_{"tessivane-batch"};
  std::unique_ptr<PersistentContainer> container_;
};

// The way a caller deletes what a fetch request matches: count once, then fetch the first 1,000 IDs
// still in the store and batch-delete them, slice after slice.
TEST_F(BatchDeleteTest, SlicesOfTenThousandSamplesGoWithTheirJoinRowsAndKeysPointingAtThem) {
  makeTenThousandSamples();
  ASSERT_EQ(count(R"(SELECT count(*) FROM "_join.Sample.tags")"), 2 * sampleCount);
  FetchRequest request{.entityName = "Sample", .predicate = Predicate::withFormat("count32 < 5000").value()};
  Expected<std::size_t> matching = context().countForFetchRequest(request);
  ASSERT_TRUE(matching.has_value()) << matching.error().message();
  ASSERT_EQ(*matching, 5000u);
  EXPECT_THAT(context().registeredObjects(), IsEmpty()) << "counting makes no objects";

  request.fetchLimit = 1000;
  request.resultType = FetchRequest::ResultType::managedObjectID;
  std::vector<ManagedObjectID> fetched, deleted;
  for (std::size_t slice = 0; slice < (*matching + 999) / 1000; ++slice) {
    Expected<std::vector<ManagedObjectID>> ids = context().executeFetchRequestForObjectIDs(request);
    ASSERT_TRUE(ids.has_value()) << ids.error().message();
    ASSERT_EQ(ids->size(), 1000u);
    Expected<std::vector<ManagedObjectID>> answer = context().executeBatchDeleteRequest({*ids});
    ASSERT_TRUE(answer.has_value()) << answer.error().message();
    EXPECT_EQ(*answer, *ids) << "slice " << slice;
    fetched.insert(fetched.end(), ids->begin(), ids->end());
    deleted.insert(deleted.end(), answer->begin(), answer->end());
  }
  EXPECT_EQ(std::set<ManagedObjectID>(deleted.begin(), deleted.end()).size(), 5000u);
  EXPECT_THAT(context().registeredObjects(), IsEmpty()) << "no object was loaded";

  EXPECT_EQ(context().countForFetchRequest({.entityName = "Sample"}).value(), 5000u);
  EXPECT_EQ(count(R"(SELECT count(*) FROM "Sample" WHERE "count32" < 5000)"), 0);
  EXPECT_EQ(count(R"(SELECT count(*) FROM "Batch")"), batchCount) << "no delete rule ran";
  EXPECT_EQ(count(R"(SELECT count(*) FROM "Tag")"), tagCount);
  EXPECT_EQ(count(R"(SELECT count(*) FROM "_join.Sample.tags")"), 2 * 5000) << "the survivors keep theirs";
  EXPECT_EQ(count(R"(SELECT count(*) FROM "_join.Sample.tags" WHERE "_owner" NOT IN (SELECT "_pk" FROM "Sample"))"), 0);
  EXPECT_EQ(count("SELECT count(*) FROM pragma_foreign_key_check"), 0);
  // Sample 5000 followed a deleted sample: its key is cleared and its row version raised.
  EXPECT_EQ(count(R"(SELECT count(*) FROM "Sample" WHERE "previousSample" IS NULL)"), 1);
  EXPECT_EQ(count(R"(SELECT "_version" FROM "Sample" WHERE "count32" = 5000)"), 2);
  EXPECT_EQ(count(R"(SELECT "_version" FROM "Sample" WHERE "count32" = 5001)"), 1);
  EXPECT_EQ(count(R"(SELECT count(*) FROM "Sample" WHERE "nextSample" IS NULL)"), 1) << "only the last one";

  Expected<std::vector<ManagedObjectID>> again = context().executeBatchDeleteRequest({fetched});
  ASSERT_TRUE(again.has_value());
  EXPECT_THAT(*again, IsEmpty()) << "rows already gone are passed over";
}

// Keys close together are read as one range; rows inside it that were not asked for stay, with
// their join rows, and only the keys that pointed at deleted rows are cleared.
TEST_F(BatchDeleteTest, RowsAmongTheDeletedKeysThatWereNotAskedForStay) {
  Tag* tag = context().insertNewObject<Tag>("Tag").value();
  std::vector<Sample*> samples;  // sample i follows sample i - 1
  for (int i = 0; i < 10; ++i) {
    samples.push_back(context().insertNewObject<Sample>("Sample").value());
    samples.back()->setCount32(i);
    ASSERT_TRUE(samples.back()->mutableTags().insert(tag).has_value());
    if (i > 0) samples.back()->setPreviousSample(samples[i - 1]);
  }
  ASSERT_TRUE(context().save().has_value());
  std::vector<ManagedObjectID> doomed;
  for (int i : {5, 0, 1, 6, 2}) doomed.push_back(samples[i]->objectID());
  ASSERT_EQ(samples[6]->objectID().primaryKey() - samples[0]->objectID().primaryKey(), 6) << "the keys lie together";
  context().reset();

  Expected<std::vector<ManagedObjectID>> answer = context().executeBatchDeleteRequest({doomed});
  ASSERT_TRUE(answer.has_value()) << answer.error().message();
  EXPECT_EQ(*answer, doomed);
  EXPECT_EQ(count(R"(SELECT sum("count32") FROM "Sample")"), 3 + 4 + 7 + 8 + 9);
  EXPECT_EQ(count(R"(SELECT count(*) FROM "_join.Sample.tags")"), 5);
  // 3 and 7 followed deleted samples, 4 was followed by one: their keys are cleared, their versions raised.
  EXPECT_EQ(count(R"(SELECT sum("count32") FROM "Sample" WHERE "_version" = 2)"), 3 + 4 + 7);
  EXPECT_EQ(count(R"(SELECT count(*) FROM "Sample" WHERE "previousSample" IS NULL)"), 2);
  EXPECT_EQ(count(R"(SELECT count(*) FROM "Sample" WHERE "nextSample" IS NULL)"), 2);
  EXPECT_EQ(count("SELECT count(*) FROM pragma_foreign_key_check"), 0);
}

TEST_F(BatchDeleteTest, AnswersEachDeletedIDOnceWithTheEntityOfItsRow) {
  Sample* plain = context().insertNewObject<Sample>("Sample").value();
  auto* timed = context().insertNewObject<testing::TimedSample>("TimedSample").value();
  Sample* kept = context().insertNewObject<Sample>("Sample").value();
  Batch* batch = context().insertNewObject<Batch>("Batch").value();
  batch->setName("b");
  ASSERT_TRUE(context().save().has_value());
  const ManagedObjectID keptID = kept->objectID();
  const EntityDescription& sampleEntity = plain->entity();
  const EntityDescription& timedEntity = timed->entity();
  const Uuid store = container_->persistentStoreCoordinator()->storeIdentifier();
  ManagedObjectID timedAsSample(store, sampleEntity, timed->objectID().primaryKey());
  ManagedObjectID plainAsTimed(store, timedEntity, plain->objectID().primaryKey());

  Expected<std::vector<ManagedObjectID>> answer = context().executeBatchDeleteRequest(
      {{timedAsSample, plain->objectID(), plainAsTimed, timedAsSample, batch->objectID()}});
  ASSERT_TRUE(answer.has_value()) << answer.error().message();
  // plainAsTimed names a TimedSample, but its row is a plain Sample: not deleted by that ID.
  EXPECT_THAT(*answer, ElementsAre(timed->objectID(), plain->objectID(), batch->objectID()));
  EXPECT_EQ(count(R"(SELECT count(*) FROM "Sample")"), 1);
  EXPECT_THAT(context().executeBatchDeleteRequest({}).value(), IsEmpty());

  auto other = testing::openContainer(folder_.path() / "other.sqlite");
  ManagedObjectID foreign(other->persistentStoreCoordinator()->storeIdentifier(), sampleEntity, 1);
  Expected<std::vector<ManagedObjectID>> refused = context().executeBatchDeleteRequest({{keptID, foreign}});
  ASSERT_FALSE(refused.has_value());
  EXPECT_THAT(refused.error().message(), HasSubstr(foreign.uriRepresentation()));
  EXPECT_EQ(count(R"(SELECT count(*) FROM "Sample")"), 1) << "nothing of a refused request is deleted";

  container_.reset();
  auto reader = testing::openContainer(storePath(), /*readOnly=*/true);
  Expected<std::vector<ManagedObjectID>> readOnly = reader->viewContext().executeBatchDeleteRequest({{keptID}});
  ASSERT_FALSE(readOnly.has_value());
  EXPECT_THAT(readOnly.error().message(), HasSubstr("read-only"));
}

// A table outside the model that refers to the rows keeps its references from dangling: the
// deletion is refused, even when the table came after a deletion of the same store.
TEST_F(BatchDeleteTest, ATableAddedBesideTheModelThatRefersToARowKeepsIt) {
  Sample* first = context().insertNewObject<Sample>("Sample").value();
  Sample* referred = context().insertNewObject<Sample>("Sample").value();
  ASSERT_TRUE(context().save().has_value());
  ASSERT_EQ(context().executeBatchDeleteRequest({{first->objectID()}}).value().size(), 1u);

  testing::RawDatabase(storePath()).execute(fmt::format(
      R"(CREATE TABLE "notes" ("sample" INTEGER REFERENCES "Sample" ("_pk")); INSERT INTO "notes" VALUES ({}))",
      referred->objectID().primaryKey()));
  Expected<std::vector<ManagedObjectID>> refused = context().executeBatchDeleteRequest({{referred->objectID()}});
  EXPECT_FALSE(refused.has_value());
  EXPECT_EQ(count(R"(SELECT count(*) FROM "Sample")"), 1);
}

}  // namespace
}  // namespace tessivane
