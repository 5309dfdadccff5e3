// Failures behind the typed accessors, which answer no error: a setter that cannot make its change
// fails the next save until rollback or reset; a getter that cannot read answers nothing and leaves
// the context's last read error.
#include "platform/store/ManagedObjectContext.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/store/PersistentStore.h"
#include "platform/store/PersistentStoreCoordinator.h"
#include "support/store/FailingStoreReads.h"
#include "support/store/StoreTestSupport.h"

namespace tessivane {
namespace {

using ::testing::HasSubstr;
using testing::Batch;
using testing::Sample;

// Two contexts share one coordinator, so a test can change the store through the second one
// without the main context having made the change.
class AccessorFailureTest : public ::testing::Test {
protected:
  // The fatal assertion keeps a test body from running without a container; second_ can reach the
  // store only once it has the coordinator.
  void SetUp() override {
    container_ = testing::openContainer(storePath());
    ASSERT_NE(container_, nullptr);
    second_.setPersistentStoreCoordinator(container_->persistentStoreCoordinator());
  }
  std::filesystem::path storePath() const { return folder_.path() / "store.sqlite"; }
  ManagedObjectContext& context() { return container_->viewContext(); }
  // Counts rows through a database connection of its own, so it sees what was really written and
  // not the unsaved objects of a context.
  std::int64_t storedRows(const std::string& sql) { return testing::RawDatabase(storePath()).count(sql); }

  // A saved sample, as a fault of the main context whose row the second context then deletes.
  Sample* faultWhoseRowIsGone() {
    // The order matters. The row must be saved before the second context can find it, and the
    // sample must be turned back into a fault before the row is deleted; otherwise its label would
    // still be in memory and no access would need the missing row.
    Sample* sample = context().insertNewObject<Sample>("Sample").value();
    sample->setLabel("saved");
    EXPECT_TRUE(context().save().has_value());
    EXPECT_TRUE(context().refreshObject(sample).has_value());
    ManagedObject* there = second_.existingObjectWithID(sample->objectID()).value();
    EXPECT_TRUE(second_.deleteObject(there).has_value());
    EXPECT_TRUE(second_.save().has_value());
    return sample;
  }

  // Members are destroyed in reverse order: the second context goes first, then the container
  // whose coordinator it uses, and the folder holding the store file last.
  testing::TemporaryFolder folder_{"tessivane-accessor-failures"};
  std::unique_ptr<PersistentContainer> container_;
  ManagedObjectContext second_;
};

TEST_F(AccessorFailureTest, SetterOnAFaultWhoseRowIsGoneFailsTheSaveUntilRollback) {
  Sample* sample = faultWhoseRowIsGone();
  // A valid change beside the impossible one, there to show that the failed save does not write
  // even the part that could have been written.
  Batch* batch = context().insertNewObject<Batch>("Batch").value();
  batch->setName("beside");
  sample->setLabel("lost");

  ASSERT_TRUE(context().hasChanges());
  ASSERT_EQ(context().accessorFailures().size(), 1u);
  // Saving twice shows that a failed save does not use up the recorded failure; the second attempt
  // reports the same object and attribute.
  for (int attempt = 0; attempt < 2; ++attempt) {
    Expected<void> saved = context().save();
    ASSERT_FALSE(saved.has_value()) << "attempt " << attempt;
    EXPECT_THAT(saved.error().description(), HasSubstr(sample->objectID().uriRepresentation()));
    EXPECT_THAT(saved.error().description(), HasSubstr("\"label\""));
  }
  EXPECT_EQ(storedRows(R"(SELECT count(*) FROM "Batch")"), 0) << "nothing of the failed save was written";

  // Drops the recorded failure together with the pending changes, after which saving works again.
  context().rollback();
  EXPECT_TRUE(context().accessorFailures().empty());
  EXPECT_TRUE(context().save().has_value());
}

TEST_F(AccessorFailureTest, ToOneSetToAnotherContextsObjectFailsTheSaveUntilReset) {
  Sample* sample = context().insertNewObject<Sample>("Sample").value();
  Batch* foreign = second_.insertNewObject<Batch>("Batch").value();
  // The setter returns no error. The refused object is not assigned, so the getter gives null, and
  // the failure shows up only when the context is saved.
  sample->setBatch(foreign);
  EXPECT_EQ(sample->batch(), nullptr);

  Expected<void> saved = context().save();
  ASSERT_FALSE(saved.has_value());
  EXPECT_THAT(saved.error().description(), HasSubstr("\"batch\""));
  // The new sample is valid in itself, yet it is held back too: a recorded failure stops the whole
  // save.
  EXPECT_EQ(storedRows(R"(SELECT count(*) FROM "Sample")"), 0);

  context().reset();
  EXPECT_FALSE(context().hasChanges());
  EXPECT_TRUE(context().save().has_value());
}

TEST_F(AccessorFailureTest, SeveralFailuresAreAllNamed) {
  // Has to come first, because the helper saves this same context and a failure already recorded
  // would make that save fail.
  Sample* gone = faultWhoseRowIsGone();
  Sample* sample = context().insertNewObject<Sample>("Sample").value();
  gone->setLabel("lost");
  sample->setBatch(second_.insertNewObject<Batch>("Batch").value());
  Expected<void> saved = context().save();
  ASSERT_FALSE(saved.has_value());
  EXPECT_THAT(saved.error().description(), HasSubstr("2 changes could not be made"));
  EXPECT_THAT(saved.error().description(), HasSubstr("\"label\""));
  EXPECT_THAT(saved.error().description(), HasSubstr("\"batch\""));
}

TEST_F(AccessorFailureTest, GetterThatCannotReadLeavesTheReadErrorAndNoAccessorFailure) {
  Sample* sample = faultWhoseRowIsGone();
  // Taken after the helper has run, so the difference of one belongs to the single label() call
  // below.
  const std::uint64_t before = context().readErrorCount();
  EXPECT_EQ(sample->label(), std::nullopt);
  ASSERT_EQ(context().readErrorCount(), before + 1);
  ASSERT_TRUE(context().lastReadError().has_value());
  EXPECT_THAT(context().lastReadError()->description(), HasSubstr("\"label\""));
  EXPECT_TRUE(context().accessorFailures().empty()) << "a failed read changes nothing to save";
}

TEST_F(AccessorFailureTest, FaultWhoseReadFailsOnceIsReadOnTheNextAccess) {
  Sample* sample = context().insertNewObject<Sample>("Sample").value();
  sample->setLabel("stored");
  ASSERT_TRUE(context().save().has_value());
  // Without this the label would be answered from memory and the failing reads would never be
  // reached.
  ASSERT_TRUE(context().refreshObject(sample).has_value());
  {
    // Only the first store read fails while this object is in place. The first label() therefore
    // gives nullopt, and the second reads the row again and gets "stored", leaving readsFailed()
    // at 1.
    testing::FailingStoreReads failing(*container_->persistentStoreCoordinator()->persistentStore(),
                                       testing::FailingStoreReads::firstReads(1));
    EXPECT_EQ(sample->label(), std::nullopt) << "the failed read answers nothing";
    EXPECT_TRUE(context().readErrorSince(0).has_value());
    EXPECT_EQ(sample->label(), "stored") << "and is not kept";
    EXPECT_EQ(failing.readsFailed(), 1u);
  }
  context().clearLastReadError();
  EXPECT_FALSE(context().lastReadError().has_value());
}

}  // namespace
}  // namespace tessivane
