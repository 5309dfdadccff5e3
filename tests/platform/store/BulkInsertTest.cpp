// The bulk path for imports: rows written straight to the store in one transaction, read back as
// ordinary faults, and a failure part way that leaves nothing of the insert behind.
#include "platform/store/ManagedObjectContext.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "platform/store/PersistentStoreCoordinator.h"
#include "support/store/StoreTestSupport.h"

namespace tessivane {
namespace {

using ::testing::HasSubstr;
using testing::Batch;
using testing::Sample;

// Doubles as insertSamples' default failing row: row indexes run from 0 to 999, so 1000 matches
// none of them and the insert runs to its end.
constexpr std::size_t bulkSampleCount = 1000;

// Gives each test its own store file holding a single saved batch, which the bulk samples point at
// by ID.
class BulkInsertTest : public ::testing::Test {
protected:
  void SetUp() override {
    container_ = testing::openContainer(storePath());
    ASSERT_NE(container_, nullptr);
    Batch* batch = context().insertNewObject<Batch>("Batch").value();
    batch->setName("run");
    ASSERT_TRUE(context().save().has_value());
    // Taken after the save, so the row this ID names is already in the store when bulk rows refer
    // to it.
    batchID_ = batch->objectID();
  }
  std::filesystem::path storePath() const { return folder_.path() / "store.sqlite"; }
  ManagedObjectContext& context() { return container_->viewContext(); }
  // Counts in the database file itself, so objects the context holds in memory cannot affect the
  // result.
  std::int64_t sampleRows() { return testing::RawDatabase(storePath()).count(R"(SELECT count(*) FROM "Sample")"); }

  // Sample i: label "s<i>", count32 i, in the batch.
  Expected<std::vector<ManagedObjectID>> insertSamples(std::size_t failingRow = bulkSampleCount) {
    return context().insertObjectsInBulk("Sample", bulkSampleCount, [&](std::size_t i, BulkObjectValues& row) -> Expected<void> {
      // Checked before any value is set: with failingRow 500, rows 0 to 499 have been filled in
      // when the error is returned.
      if (i == failingRow) return unexpected(Error::invalidArgument("the source ran dry"));
      if (Expected<void> set = row.setValueForKey("label", fmt::format("s{}", i)); !set) return set;
      if (Expected<void> set = row.setValueForKey("count32", static_cast<std::int64_t>(i)); !set) return set;
      return row.setDestinationForKey("batch", batchID_);
    });
  }

  // Declared before container_ and so destroyed after it: the container lets go of its store
  // before the folder object ends.
  testing::TemporaryFolder folder_{"tessivane-bulk-insert"};
  std::unique_ptr<PersistentContainer> container_;
  // Empty until SetUp has saved the batch; the tests dereference it without checking.
  std::optional<ManagedObjectID> batchID_;
};

TEST_F(BulkInsertTest, RowsReadBackAsOrdinaryFaults) {
  Expected<std::vector<ManagedObjectID>> ids = insertSamples();
  ASSERT_TRUE(ids.has_value()) << ids.error().message();
  ASSERT_EQ(ids->size(), bulkSampleCount);
  EXPECT_EQ(sampleRows(), static_cast<std::int64_t>(bulkSampleCount));
  EXPECT_FALSE(context().hasChanges()) << "no object was made in memory";

  auto* last = static_cast<Sample*>(context().objectWithID(ids->back()));
  ASSERT_NE(last, nullptr);
  // Has to come before the attribute reads below, since reading a value loads the fault.
  EXPECT_TRUE(last->isFault());
  // The IDs come back in row order, so the last one belongs to i = 999 and its label is "s999".
  EXPECT_EQ(last->label(), fmt::format("s{}", bulkSampleCount - 1));
  EXPECT_EQ(last->count32(), static_cast<std::int32_t>(bulkSampleCount - 1));
  EXPECT_EQ(last->intensity(), 0.5) << "attribute defaults";
  ASSERT_NE(last->batch(), nullptr);
  EXPECT_EQ(last->batch()->objectID(), *batchID_);
  EXPECT_EQ(last->batch()->samples().size(), bulkSampleCount);

  last->setIntensity(2.0);
  ASSERT_TRUE(context().save().has_value()) << "a bulk row saves like any other";
  // Inserted the ordinary way after the bulk rows, to show that both paths draw on one sequence of
  // keys.
  Sample* inserted = context().insertNewObject<Sample>("Sample").value();
  EXPECT_GT(inserted->objectID().primaryKey(), ids->back().primaryKey()) << "keys are never handed out twice";
}

TEST_F(BulkInsertTest, ManyToManyMembersAreJoinedWithTheRow) {
  testing::Tag* tag = context().insertNewObject<testing::Tag>("Tag").value();
  ASSERT_TRUE(context().save().has_value());
  const ManagedObjectID tagID = tag->objectID();
  Expected<std::vector<ManagedObjectID>> ids =
      context().insertObjectsInBulk("Sample", 3, [&](std::size_t i, BulkObjectValues& row) -> Expected<void> {
        // Row 1 succeeds without a tag, so only rows 0 and 2 are joined, which gives the two
        // samples counted from the tag's side.
        if (i == 1) return {};
        return row.addMemberForKey("tags", tagID);
      });
  ASSERT_TRUE(ids.has_value()) << ids.error().message();
  // The tag was already in this context before the bulk insert, so its relationships are refreshed
  // to be read from the store.
  context().refreshAllObjects();
  auto* first = static_cast<Sample*>(context().objectWithID(ids->front()));
  ASSERT_EQ(first->tags().size(), 1u);
  // Compares pointers: the context keeps one object per ID, and the refresh leaves that object in
  // place.
  EXPECT_EQ(first->tags().front(), tag);
  EXPECT_TRUE(static_cast<Sample*>(context().objectWithID((*ids)[1]))->tags().empty());
  EXPECT_EQ(tag->samples().size(), 2u) << "the inverse reads the same join rows";

  // A row built from the entity alone, with no insert running, shows that the setters themselves
  // refuse bad keys and members.
  BulkObjectValues row(*context().persistentStoreCoordinator()->managedObjectModel().entity("Sample"));
  EXPECT_FALSE(row.addMemberForKey("batch", *batchID_).has_value()) << "a to-one";
  EXPECT_FALSE(row.addMemberForKey("tags", *batchID_).has_value()) << "a member of another entity";
  ASSERT_TRUE(row.addMemberForKey("tags", tagID).has_value());
  row.reset();
  EXPECT_TRUE(row.members().empty());
}

TEST_F(BulkInsertTest, AFailurePartWayLeavesNothingBehind) {
  Expected<std::vector<ManagedObjectID>> failed = insertSamples(bulkSampleCount / 2);
  ASSERT_FALSE(failed.has_value());
  EXPECT_THAT(failed.error().message(), HasSubstr("the source ran dry"));
  EXPECT_THAT(failed.error().message(), HasSubstr(fmt::format("row {}", bulkSampleCount / 2)));
  // The 500 rows supplied before the error must be gone too, not just the failing one.
  EXPECT_EQ(sampleRows(), 0);

  // Batch requires a name.
  Expected<std::vector<ManagedObjectID>> unnamed =
      context().insertObjectsInBulk("Batch", 3, [](std::size_t, BulkObjectValues&) -> Expected<void> { return {}; });
  // The callback reports success for each row, so this error comes from the check for required
  // values.
  ASSERT_FALSE(unnamed.has_value());
  EXPECT_THAT(unnamed.error().message(), HasSubstr("\"name\""));
  // The one row left is the batch saved in SetUp.
  EXPECT_EQ(testing::RawDatabase(storePath()).count(R"(SELECT count(*) FROM "Batch")"), 1);

  BulkObjectValues row(*context().persistentStoreCoordinator()->managedObjectModel().entity("Sample"));
  EXPECT_FALSE(row.setValueForKey("label", 3.0).has_value()) << "a value of another kind";
  EXPECT_FALSE(row.setValueForKey("nothing", 3.0).has_value());
  // The new sample is never saved; it only supplies an ID of the wrong entity.
  EXPECT_FALSE(row.setDestinationForKey("batch", context().insertNewObject<Sample>("Sample").value()->objectID()).has_value())
      << "a destination of another entity";
  // With no destination given, only the kind of relationship can be the reason for refusal.
  EXPECT_FALSE(row.setDestinationForKey("tags", std::nullopt).has_value()) << "a to-many";
  EXPECT_FALSE(row.setDestinationForKey("nextSample", std::nullopt).has_value()) << "a one-to-one";
}

}  // namespace
}  // namespace tessivane
