// Context utilities on the main context: the conditional save, row-number ordering, attribute
// copies, the dictionary form of undo, and the context of the current thread.
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "foundations/AttributesCopyDelete.h"
#include "foundations/FetchSupport.h"
#include "foundations/ObjectContextEnvironment.h"
#include "foundations/Sorting.h"
#include "foundations/TestProcessDelegate.h"
#include "platform/store/TestModel.h"

namespace tessivane {
namespace {

using testing::Batch;
using testing::Sample;
using testing::Tag;
using testing::TestProcessDelegate;

class ContextUtilitiesTest : public ::testing::Test {
protected:
  void SetUp() override {
    testing::registerTestTransformers();
    delegate.openStore(testing::testModel());
  }
  ManagedObjectContext& context() { return delegate.managedObjectContext(); }
  template <typename T> T* insert(std::string_view entity) { return *context().insertNewObject<T>(entity); }

  TestProcessDelegate delegate;
};

TEST_F(ContextUtilitiesTest, ConditionalSaveSavesOnlyPastAThousandChanges) {
  for (int i = 0; i < 1000; ++i) insert<Sample>("Sample");
  EXPECT_EQ(conditionalSave(context()), false);
  EXPECT_TRUE(context().hasChanges());
  insert<Sample>("Sample");
  EXPECT_EQ(conditionalSave(context()), true);
  EXPECT_FALSE(context().hasChanges());
}

TEST_F(ContextUtilitiesTest, FailedConditionalSaveIsAnErrorAndKeepsTheChanges) {
  for (int i = 0; i < 1001; ++i) insert<Batch>("Batch");  // a batch needs a name
  Expected<bool> saved = conditionalSave(context());
  ASSERT_FALSE(saved.has_value());
  EXPECT_THAT(saved.error().description(), ::testing::HasSubstr("\"name\" needs a value"));
  EXPECT_EQ(context().insertedObjects().size(), 1001u);
}

TEST_F(ContextUtilitiesTest, RefetchesTheGivenObjectsInOrder) {
  Batch* batch = insert<Batch>("Batch");
  batch->setName("B");
  std::vector<Sample*> samples;
  for (const char* label : {"a", "b", "c"}) {
    samples.push_back(insert<Sample>("Sample"));
    samples.back()->setLabel(label);
    samples.back()->setBatch(batch);
  }
  ASSERT_TRUE(context().save().has_value());

  Expected<ObjectList> fetched =
      fetchObjectsForEntityName(context(), {samples[0], samples[2]}, "Sample", {"batch"},
                                SortDescriptor{.key = "label", .ascending = false});
  ASSERT_TRUE(fetched.has_value()) << fetched.error().message();
  EXPECT_THAT(*fetched, ::testing::ElementsAre(samples[2], samples[0]));
  EXPECT_FALSE(fetchObjectsForEntityName(context(), {}, "Nothing", {}, std::nullopt).has_value());
}

TEST_F(ContextUtilitiesTest, DictionaryRequestFetchesTheIDAndKnownProperties) {
  const std::string names[] = {"label", "noSuchProperty", "batch"};
  const ManagedObjectModel& model = *testing::testModel();
  Expected<FetchRequest> request = dictionaryIDFetchRequestOnEntityName(model, "Sample", names);
  ASSERT_TRUE(request.has_value());
  EXPECT_FALSE(request->includesSubentities);
  EXPECT_EQ(request->resultType, FetchRequest::ResultType::dictionary);
  ASSERT_EQ(request->propertiesToFetch.size(), 3u);
  EXPECT_TRUE(request->propertiesToFetch[0].isEvaluatedObjectID);
  EXPECT_EQ(request->propertiesToFetch[0].name, "objectID");
  EXPECT_EQ(request->propertiesToFetch[1].name, "label");
  EXPECT_EQ(request->propertiesToFetch[2].name, "batch");
  EXPECT_FALSE(dictionaryIDFetchRequestOnEntityName(model, "Nothing", names).has_value());

  insert<Sample>("Sample")->setLabel("x");
  ASSERT_TRUE(context().save().has_value());
  Expected<std::vector<FetchedDictionary>> rows = context().executeFetchRequestForDictionaries(*request);
  ASSERT_TRUE(rows.has_value()) << rows.error().message();
  EXPECT_EQ(rows->size(), 1u);
}

TEST_F(ContextUtilitiesTest, RowNumbersComeFromTheObjectURI) {
  struct Case {
    const char* uri;
    std::int64_t row;
  };
  const Case cases[] = {{"tessivane-store://u/Sample/p42", 42}, {"tessivane-store://u/Sample/pxyz", 0},
                        {"x7y8", 7}, {"tessivane-store://u/p9/Sample", 0}, {"", 0}};
  for (const Case& c : cases) EXPECT_EQ(sqlRowNumberOfURI(c.uri), c.row) << c.uri;

  Sample* first = insert<Sample>("Sample");
  Sample* second = insert<Sample>("Sample");
  EXPECT_EQ(sqlRowNumber(*first), first->objectID().primaryKey());
  EXPECT_EQ(compareSQLRowNumber(*first, *second), std::strong_ordering::less);
  EXPECT_EQ(compareSQLRowNumber(*second, *second), std::strong_ordering::equal);
  EXPECT_EQ(compareObjectID(*first, *second), 0 <=> compareObjectID(*second, *first));
}

TEST_F(ContextUtilitiesTest, AttributesCopyTakesStoredAttributesOnly) {
  Batch* batch = insert<Batch>("Batch");
  batch->setName("B");
  Sample* original = insert<Sample>("Sample");
  original->setLabel("S1");
  original->setIntensity(7.5);
  original->setPeaks(testing::PeakList{{1.0, 2.0}});
  original->setScratch(3);
  original->setBatch(batch);

  Expected<ManagedObject*> made = attributesCopy(*original);
  ASSERT_TRUE(made.has_value()) << made.error().message();
  auto& copy = dynamic_cast<Sample&>(**made);
  EXPECT_NE(&copy, original);
  EXPECT_EQ(copy.label(), "S1");
  EXPECT_EQ(copy.intensity(), 7.5);
  EXPECT_EQ(copy.peaks(), (testing::PeakList{{1.0, 2.0}}));
  EXPECT_EQ(copy.scratch(), std::nullopt) << "transient attributes are not copied";
  EXPECT_EQ(copy.batch(), nullptr) << "relationships are not copied";

  ASSERT_TRUE(copyAttributes(*batch, *original).has_value());
  EXPECT_EQ(batch->name(), "B") << "objects of another entity are left alone";
}

TEST_F(ContextUtilitiesTest, DictionaryFormRestoresAttributesAndRelationships) {
  Batch* batch = insert<Batch>("Batch");
  batch->setName("B");
  Tag* tag = insert<Tag>("Tag");
  Sample* removed = insert<Sample>("Sample");
  removed->setLabel("S1");
  removed->setBatch(batch);
  ASSERT_TRUE(removed->mutableTags().insert(tag).has_value());

  Expected<ObjectDictionary> dictionary = objectAsDictionary(*removed);
  ASSERT_TRUE(dictionary.has_value()) << dictionary.error().message();
  EXPECT_FALSE(context().hasChanges()) << "unsaved changes are saved first";
  EXPECT_EQ(dictionary->entityName, "Sample");
  EXPECT_FALSE(dictionary->attributes.contains("count16")) << "nil values are absent";
  EXPECT_TRUE(dictionary->toMany.contains("tags"));
  EXPECT_FALSE(dictionary->toOne.contains("previousSample"));

  Sample* restored = insert<Sample>("Sample");
  ASSERT_TRUE(restoreObjectFromDictionary(*restored, *dictionary).has_value());
  EXPECT_EQ(restored->label(), "S1");
  EXPECT_EQ(restored->batch(), batch);
  EXPECT_THAT(restored->tags(), ::testing::ElementsAre(tag));

  ObjectDictionary ofTag = *objectAsDictionary(*tag);
  Sample* untouched = insert<Sample>("Sample");
  ASSERT_TRUE(restoreObjectFromDictionary(*untouched, ofTag).has_value());
  EXPECT_TRUE(untouched->tags().empty()) << "a dictionary of another entity changes nothing";
}

TEST(ObjectContextEnvironment, AnswersTheThreadsContextAndRemembersIt) {
  ManagedObjectContext workerContext;
  ObjectContextEnvironment environment;
  EXPECT_EQ(environment.managedObjectContext(), nullptr);

  std::thread([&] {
    ObjectContextEnvironment::setThreadContext(&workerContext);
    EXPECT_EQ(environment.managedObjectContext(), &workerContext);
    ObjectContextEnvironment::setThreadContext(nullptr);
  }).join();
  EXPECT_EQ(environment.managedObjectContext(), &workerContext) << "the context seen before";
}

}  // namespace
}  // namespace tessivane
