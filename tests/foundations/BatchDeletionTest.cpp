// Batch deletion of what a fetch request matches: slices of 1,000 IDs, the request changed in place,
// the merge into the main context, and the failures that are errors (a count, a slice) with what was
// deleted before and after them still told.
#include "foundations/BatchDeletion.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>

#include "platform/store/ManagedObjectContext.h"
#include "platform/store/PersistentStoreCoordinator.h"
#include "support/foundations/TestProcessDelegate.h"
#include "support/store/StoreTestSupport.h"

namespace tessivane {
namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;
using testing::Sample;
using testing::TestProcessDelegate;

class BatchDeletionTest : public ::testing::Test {
protected:
  void SetUp() override {
    testing::registerTestTransformers();
    delegate.openStore(testing::testModel());
  }
  ManagedObjectContext& mainContext() { return delegate.managedObjectContext(); }
  std::filesystem::path storePath() { return delegate.URLForStore(); }
  std::int64_t storedSamples() { return testing::RawDatabase(storePath()).count(R"(SELECT count(*) FROM "Sample")"); }

  // Samples with count32 0 ... count - 1, saved; nothing stays registered.
  void makeSamples(int count) {
    for (int i = 0; i < count; ++i) mainContext().insertNewObject<Sample>("Sample").value()->setCount32(i);
    ASSERT_TRUE(mainContext().save().has_value());
    mainContext().reset();
  }
  static FetchRequest samplesBelow(int count32) {
    return {.entityName = "Sample", .predicate = Predicate::withFormat("count32 < %@", {count32}).value()};
  }
  Sample* registeredSample(int count32) {
    FetchRequest request{.entityName = "Sample", .predicate = Predicate::withFormat("count32 == %@", {count32}).value()};
    ObjectList found = mainContext().executeFetchRequest(request).value();
    return found.size() == 1 ? dynamic_cast<Sample*>(found.front()) : nullptr;
  }

  TestProcessDelegate delegate;
};

// Around the slice size: every match goes, in key order, nothing else; the request keeps the slice
// limit and the object-ID result type.
TEST_F(BatchDeletionTest, DeletesEveryMatchInSlicesAndChangesTheRequest) {
  makeSamples(3101);
  struct Case {
    const char* what;
    int from, to;  // count32 in [from, to)
  };
  std::int64_t left = 3101;
  for (const Case& c : {Case{"nothing", 0, 0}, Case{"exactly one slice", 0, 1000}, Case{"one slice and one", 1000, 2001},
                        Case{"two slices less one", 2001, 3100}}) {
    FetchRequest request{.entityName = "Sample",
                         .predicate = Predicate::withFormat("count32 >= %@ AND count32 < %@", {c.from, c.to}).value()};
    BatchDeletionResult result = batchDeleteWithFetch(mainContext(), request);
    EXPECT_TRUE(result.succeeded()) << c.what << ": " << result.error->message();
    EXPECT_EQ(result.deletedObjectIDs.size(), static_cast<std::size_t>(c.to - c.from)) << c.what;
    EXPECT_TRUE(std::is_sorted(result.deletedObjectIDs.begin(), result.deletedObjectIDs.end(),
                               [](const auto& a, const auto& b) { return a.primaryKey() < b.primaryKey(); }))
        << c.what;
    EXPECT_EQ(request.fetchLimit, batchDeletionSliceSize) << c.what;
    EXPECT_EQ(request.resultType, FetchRequest::ResultType::managedObjectID) << c.what;
    left -= c.to - c.from;
    EXPECT_EQ(storedSamples(), left) << c.what;
  }
}

// The objects the main context holds of the deleted rows leave it, also when the deletion runs in
// a private context, which lets go of its own too.
TEST_F(BatchDeletionTest, DeletedIDsAreMergedIntoTheMainContextAndTheDeletingOne) {
  makeSamples(10);
  Sample* doomed = registeredSample(3);
  Sample* kept = registeredSample(7);
  ASSERT_TRUE(doomed != nullptr && kept != nullptr);
  ManagedObjectContext worker(ManagedObjectContext::ConcurrencyType::privateQueue);
  worker.setParentContext(&mainContext());
  BatchDeletionResult result;
  ASSERT_TRUE(worker.performAndWait([&] {
    ASSERT_FALSE(worker.executeFetchRequest(samplesBelow(5)).value().empty());
    FetchRequest request = samplesBelow(5);
    result = batchDeleteWithFetch(worker, request);
    EXPECT_THAT(worker.registeredObjects(), IsEmpty()) << "the deleting context holds no deleted object";
  }));
  ASSERT_TRUE(result.succeeded()) << result.error->message();
  EXPECT_EQ(result.deletedObjectIDs.size(), 5u);
  EXPECT_TRUE(doomed->isDeleted());
  EXPECT_FALSE(kept->isDeleted());
}

// A program that shows no stored objects switches the merge into its main context off: the main
// context keeps its objects, the deleting context still lets go of its own.
TEST_F(BatchDeletionTest, MainContextIsLeftAloneWhenTheDelegateSwitchesTheMergeOff) {
  makeSamples(10);
  delegate.setMergesBatchDeletionsIntoMainContext(false);
  Sample* untold = registeredSample(3);
  ASSERT_NE(untold, nullptr);
  ManagedObjectContext worker(ManagedObjectContext::ConcurrencyType::privateQueue);
  worker.setPersistentStoreCoordinator(mainContext().sharedPersistentStoreCoordinator());
  BatchDeletionResult result;
  ASSERT_TRUE(worker.performAndWait([&] {
    ASSERT_FALSE(worker.executeFetchRequest(samplesBelow(5)).value().empty());
    FetchRequest request = samplesBelow(5);
    result = batchDeleteWithFetch(worker, request);
    EXPECT_THAT(worker.registeredObjects(), IsEmpty());
  }));
  ASSERT_TRUE(result.succeeded()) << result.error->message();
  EXPECT_EQ(result.deletedObjectIDs.size(), 5u);
  EXPECT_FALSE(untold->isDeleted());
  EXPECT_EQ(storedSamples(), 5);
}

// A count that fails deletes nothing and is an error; its log line names the request's entity.
TEST_F(BatchDeletionTest, FailedCountIsAnErrorNamingTheEntity) {
  makeSamples(3);
  struct Case {
    const char* what;
    FetchRequest request;
    const char* logged;
  };
  const Case cases[] = {
      {"no entity", {}, "entities: unknown entity\nError:"},
      {"an unknown key", {.entityName = "Sample", .predicate = Predicate::withFormat("colour == 1").value()},
       "Primary object: chromatogram - entities: Sample\nError:"},
  };
  for (Case c : cases) {
    ::testing::internal::CaptureStderr();
    BatchDeletionResult result = batchDeleteWithFetch(mainContext(), c.request);
    std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE(result.succeeded()) << c.what;
    EXPECT_THAT(result.deletedObjectIDs, IsEmpty()) << c.what;
    EXPECT_THAT(log, HasSubstr("An error occurred when counting objects in course of a batch delete.")) << c.what;
    EXPECT_THAT(log, HasSubstr(c.logged)) << c.what;
  }
  EXPECT_EQ(storedSamples(), 3);
}

TEST_F(BatchDeletionTest, ContextWithoutCoordinatorDeletesNothingWithoutError) {
  ManagedObjectContext detached;
  FetchRequest request = samplesBelow(10);
  BatchDeletionResult result = batchDeleteWithFetch(detached, request);
  EXPECT_TRUE(result.succeeded());
  EXPECT_THAT(result.deletedObjectIDs, IsEmpty());
}

// The store refuses to delete the sample 1500 (a table the model does not know holds its key, as in
// a store damaged or written by another program), which fails the second of three slices. The first and third still delete; their IDs come with the error, and
// the main context hears of them; the failed slice's objects all stay.
TEST_F(BatchDeletionTest, FailedSliceIsAnErrorThatStillTellsWhatWasDeleted) {
  makeSamples(3000);
  testing::RawDatabase(storePath())
      .execute(R"(CREATE TABLE "refusal" ("key" INTEGER REFERENCES "Sample" ("_pk"));)"
               R"(INSERT INTO "refusal" SELECT "_pk" FROM "Sample" WHERE "count32" = 1500)");
  Sample* first = registeredSample(10);
  Sample* second = registeredSample(1010);
  Sample* third = registeredSample(2010);
  FetchRequest request = samplesBelow(3000);
  ::testing::internal::CaptureStderr();
  BatchDeletionResult result = batchDeleteWithFetch(mainContext(), request);
  std::string log = ::testing::internal::GetCapturedStderr();
  ASSERT_FALSE(result.succeeded());
  EXPECT_THAT(result.error->message(), HasSubstr("FOREIGN KEY constraint failed"));
  EXPECT_THAT(log, HasSubstr("FOREIGN KEY constraint failed"));
  EXPECT_EQ(result.deletedObjectIDs.size(), 2000u);
  EXPECT_EQ(storedSamples(), 1000);
  EXPECT_EQ(testing::RawDatabase(storePath()).count(R"(SELECT min("count32") FROM "Sample")"), 1000);
  EXPECT_TRUE(first->isDeleted());
  EXPECT_FALSE(second->isDeleted());
  EXPECT_TRUE(third->isDeleted());
}

}  // namespace
}  // namespace tessivane
