// Context utilities: the importing flag, refetch, refresh by entity, the conditional save, on the
// main context and on private contexts; row-number ordering, attribute copies, the dictionary form
// of undo, the import context and the context of the current thread.
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "foundations/AttributesCopyDelete.h"
#include "foundations/FetchSupport.h"
#include "foundations/ImportObjectContext.h"
#include "foundations/ReadOnlyStoreReader.h"
#include "foundations/Sorting.h"
#include "support/foundations/TestProcessDelegate.h"
#include "support/store/TestModel.h"

namespace tessivane {
namespace {

using testing::Batch;
using testing::Sample;
using testing::Tag;
using testing::TestProcessDelegate;
using testing::TimedSample;

// The context helpers run against a store of the test model that SetUp opens through the fixture's
// own delegate. Tests insert and change objects, call a helper, then read the effect from the
// objects, from the context's pending changes or from a new fetch. Two routes leave the main
// context: a private child whose save pushes its objects up into it, and a read-only coordinator
// that reads the store. The second sees only what has been saved, so those tests save first.
class ContextUtilitiesTest : public ::testing::Test {
protected:
  void SetUp() override {
    testing::registerTestTransformers();
    delegate.openStore(testing::testModel());
  }
  ManagedObjectContext& context() { return delegate.managedObjectContext(); }
  // The result is dereferenced without a check, so the entity name has to be one the test model
  // knows.
  template <typename T> T* insert(std::string_view entity) { return *context().insertNewObject<T>(entity); }

  TestProcessDelegate delegate;
};

TEST_F(ContextUtilitiesTest, ConditionalSaveSavesOnlyPastAThousandChanges) {
  // The limit is exclusive. Exactly 1000 pending inserts are left unsaved and the call returns
  // false, which is not an error; the next insert makes 1001 and the same call saves.
  for (int i = 0; i < 1000; ++i) insert<Sample>("Sample");
  EXPECT_EQ(conditionalSave(context()), false);
  EXPECT_TRUE(context().hasChanges());
  insert<Sample>("Sample");
  EXPECT_EQ(conditionalSave(context()), true);
  EXPECT_FALSE(context().hasChanges());
}

TEST_F(ContextUtilitiesTest, FailedConditionalSaveIsAnErrorAndKeepsTheChanges) {
  // 1001 objects are needed to get past the limit. With 1000 or fewer the helper would return
  // false without trying to save, and the missing names would go unnoticed.
  for (int i = 0; i < 1001; ++i) insert<Batch>("Batch");  // a batch needs a name
  Expected<bool> saved = conditionalSave(context());
  ASSERT_FALSE(saved.has_value());
  EXPECT_THAT(saved.error().description(), ::testing::HasSubstr("\"name\" needs a value"));
  // A failed save takes nothing out of the context, so a caller can complete the objects and save
  // again.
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

  // The store holds three samples but only the two passed in come back. They are passed as a, c
  // and returned as c, a, so the order comes from the descending label and not from the argument
  // list. The matcher compares pointers: the fetch hands back the context's existing objects, not
  // second copies.
  Expected<ObjectList> fetched =
      fetchObjectsForEntityName(context(), {samples[0], samples[2]}, "Sample", {"batch"},
                                SortDescriptor{.key = "label", .ascending = false});
  ASSERT_TRUE(fetched.has_value()) << fetched.error().message();
  EXPECT_THAT(*fetched, ::testing::ElementsAre(samples[2], samples[0]));
  // An unknown entity is an error even when the object list is empty, so a misspelled name cannot
  // pass for an empty result.
  EXPECT_FALSE(fetchObjectsForEntityName(context(), {}, "Nothing", {}, std::nullopt).has_value());
}

TEST_F(ContextUtilitiesTest, ImportingFlagIsClearUntilSetAndCanBeRemoved) {
  EXPECT_FALSE(isImporting(context()));
  setIsImporting(context(), true);
  EXPECT_TRUE(isImporting(context()));
  setIsImporting(context(), false);
  EXPECT_FALSE(isImporting(context()));
}

TEST_F(ContextUtilitiesTest, RefreshByEntityNamesDropsChangesOfExactlyThoseEntities) {
  Batch* batch = insert<Batch>("Batch");
  batch->setName("saved");
  Sample* sample = insert<Sample>("Sample");
  sample->setLabel("saved");
  auto* timed = insert<TimedSample>("TimedSample");
  timed->setLabel("saved");
  ASSERT_TRUE(context().save().has_value());
  batch->setName("changed");
  sample->setLabel("changed");
  timed->setLabel("changed");
  // This sample has never been saved, so there is no stored state it could return to. The refresh
  // has to pass over it, or its label would be lost.
  Sample* inserted = insert<Sample>("Sample");
  inserted->setLabel("new");

  const std::string names[] = {"Sample", "Batch", "NoSuchEntity"};
  // first(1) narrows the list to "Sample", so the batch and the timed sample must keep their
  // changes.
  ASSERT_TRUE(refreshAllObjectsForEntityNames(context(), std::span(names).first(1)).has_value());
  // The fault is checked before the label, because reading the label needs the stored values back.
  EXPECT_TRUE(sample->isFault());
  EXPECT_EQ(sample->label(), "saved") << "unsaved changes are dropped";
  EXPECT_EQ(timed->label(), "changed") << "a sub-entity is not named by its parent's name";
  EXPECT_EQ(batch->name(), "changed");
  EXPECT_EQ(inserted->label(), "new") << "inserted objects stay";
  EXPECT_TRUE(inserted->isInserted());

  // Now all three names are passed. "NoSuchEntity" is skipped without an error, and the batch goes
  // back to its saved name.
  ASSERT_TRUE(refreshAllObjectsForEntityNames(context(), names).has_value());
  EXPECT_EQ(batch->name(), "saved");
}

TEST_F(ContextUtilitiesTest, ImportContextIsAPrivateChildOfTheMainContext) {
  // The batch fetched at the end belongs to this context, so the owner has to live until the last
  // check.
  std::unique_ptr<ManagedObjectContext> made = makeObjectContext(delegate.services().mainContext());
  ManagedObjectContext& importContext = *made;
  EXPECT_EQ(importContext.concurrencyType(), ManagedObjectContext::ConcurrencyType::privateQueue);
  EXPECT_EQ(importContext.parentContext(), &context());
  EXPECT_EQ(importContext.mergePolicy(), MergePolicy::mergeByPropertyObjectTrump);

  // The utilities run on the private queue although they are called from the main thread.
  Batch* batch = nullptr;
  // Objects of a private-queue context are touched inside performAndWait. It returns only after
  // the block has run, so batch is set for the lines below.
  ASSERT_TRUE(importContext.performAndWait([&] {
    batch = *importContext.insertNewObject<Batch>("Batch");
    batch->setName("imported");
    for (int i = 0; i < 1001; ++i) (void)importContext.insertNewObject<Sample>("Sample");
  }).has_value());
  // One batch and 1001 samples make 1002 changes, past the limit of 1000.
  EXPECT_EQ(conditionalSave(importContext), true) << "pushed into the main context";
  // Saving a child moves its changes up one level only. The 1002 objects arrive in the main
  // context as inserted, and it would take a save of that context to write them to the store.
  EXPECT_EQ(context().insertedObjects().size(), 1002u);
  Expected<ObjectList> refetched = fetchObjectsForEntityName(importContext, {batch}, "Batch", {}, std::nullopt);
  ASSERT_TRUE(refetched.has_value()) << refetched.error().message();
  EXPECT_THAT(*refetched, ::testing::ElementsAre(batch));
}

TEST_F(ContextUtilitiesTest, ReaderOnAReadOnlyCoordinatorRefetchesFromAWorker) {
  Sample* saved = insert<Sample>("Sample");
  saved->setLabel("saved");
  ASSERT_TRUE(context().save().has_value());
  // Only the ID crosses to the worker. The sample itself belongs to the main context, so the
  // reader looks up its own object for the same ID.
  ManagedObjectID id = saved->objectID();
  ApplicationDataContainer& container = *delegate.persistentDataContainer();

  std::optional<std::string> label;
  // The lambda captures locals by reference, which works because the thread is joined before label
  // is read or any of them goes out of scope.
  std::thread([&] {
    Expected<std::shared_ptr<PersistentStoreCoordinator>> coordinator = container.activateReadOnlyStoreCoordinator();
    // A failed ASSERT leaves only the lambda it stands in, not the test. The label then stays
    // empty, so the check after the join fails too.
    ASSERT_TRUE(coordinator.has_value()) << coordinator.error().message();
    {
      // The inner block destroys the reader before the coordinator it uses is deactivated.
      ManagedObjectContext reader(ManagedObjectContext::ConcurrencyType::privateQueue);
      reader.setPersistentStoreCoordinator(*coordinator);
      ManagedObject* object = nullptr;
      ASSERT_TRUE(reader.performAndWait([&] { object = reader.objectWithID(id); }).has_value());
      // The helper is called outside performAndWait and reaches the reader's queue itself. Reading
      // a property of the result has no such help, so the label is read inside a block.
      Expected<ObjectList> fetched = fetchObjectsForEntityName(reader, {object}, "Sample", {}, std::nullopt);
      ASSERT_TRUE(fetched.has_value()) << fetched.error().message();
      ASSERT_TRUE(reader.performAndWait([&] { label = dynamic_cast<Sample&>(*fetched->front()).label(); })
                      .has_value());
    }
    ASSERT_TRUE(container.deactivateReadOnlyStoreCoordinatorWithReadOnlyStoreCoordinator(*coordinator).has_value());
  }).join();
  EXPECT_EQ(label, "saved");
}

// A reader takes its coordinator from the container of the services it is given, whichever
// delegate the process has installed last.
TEST_F(ContextUtilitiesTest, AReadOnlyReaderReadsTheStoreOfItsServices) {
  Sample* saved = insert<Sample>("Sample");
  saved->setLabel("saved");
  ASSERT_TRUE(context().save().has_value());
  const ManagedObjectID id = saved->objectID();
  // The services are taken from the delegate that has a store. A reader that asked the latest
  // delegate instead would find no container and end up with a null context.
  const ProcessServices services = delegate.services();
  TestProcessDelegate storeless;  // installed after the test's delegate, with no container
  {
    ReadOnlyStoreReader reader(services);
    ASSERT_NE(reader.context(), nullptr) << reader.error()->message();
    std::optional<std::string> label;
    ASSERT_TRUE(reader.context()
                    ->performAndWait([&] {
                      // A failed lookup becomes null, and a dynamic_cast of null is null again.
                      // The label then stays empty and the check below reports it, with no null
                      // pointer followed.
                      if (auto* read =
                              dynamic_cast<Sample*>(reader.context()->existingObjectWithID(id).value_or(nullptr)))
                        label = read->label();
                    })
                    .has_value());
    EXPECT_EQ(label, "saved");
  }
  // A constructor has no result to carry an error, so failure shows as a null context together
  // with a set error.
  ReadOnlyStoreReader without(storeless.services());
  EXPECT_EQ(without.context(), nullptr);
  ASSERT_TRUE(without.error().has_value());
  EXPECT_THAT(without.error()->message(), ::testing::HasSubstr("no store container"));
}

TEST_F(ContextUtilitiesTest, DictionaryRequestFetchesTheIDAndKnownProperties) {
  const std::string names[] = {"label", "noSuchProperty", "batch"};
  const ManagedObjectModel& model = *testing::testModel();
  Expected<FetchRequest> request = dictionaryIDFetchRequestOnEntityName(model, "Sample", names);
  ASSERT_TRUE(request.has_value());
  EXPECT_FALSE(request->includesSubentities);
  EXPECT_EQ(request->resultType, FetchRequest::ResultType::dictionary);
  // The object ID is put in front, then the known names follow in the order given.
  // "noSuchProperty" is dropped silently, while an unknown entity further down is an error.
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
  // The expected rows fit the first run of digits in the last path component: p42 gives 42, x7y8
  // gives 7, and u/p9/Sample gives 0 because p9 is not the last component. Without digits the row
  // is 0.
  const Case cases[] = {{"tessivane-store://u/Sample/p42", 42}, {"tessivane-store://u/Sample/pxyz", 0},
                        {"x7y8", 7}, {"tessivane-store://u/p9/Sample", 0}, {"", 0}};
  for (const Case& c : cases) EXPECT_EQ(sqlRowNumberOfURI(c.uri), c.row) << c.uri;

  Sample* first = insert<Sample>("Sample");
  Sample* second = insert<Sample>("Sample");
  // Neither object has been saved, yet both have a row number, so ordering works on fresh inserts
  // as well.
  EXPECT_EQ(sqlRowNumber(*first), first->objectID().primaryKey());
  EXPECT_EQ(compareSQLRowNumber(*first, *second), std::strong_ordering::less);
  EXPECT_EQ(compareSQLRowNumber(*second, *second), std::strong_ordering::equal);
  // Comparing 0 with an ordering turns it round, less becoming greater, so this checks that
  // swapping the operands reverses the result.
  EXPECT_EQ(compareObjectID(*first, *second), 0 <=> compareObjectID(*second, *first));
  // Objects of one entity and store follow their primary keys, in every run.
  EXPECT_EQ(compareObjectID(*first, *second), std::strong_ordering::less);
  EXPECT_EQ(compareObjectID(*first, *first), std::strong_ordering::equal);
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
  // attributesCopy inserts an object of its own and returns it, whereas copyAttributes below
  // writes into one that exists.
  EXPECT_NE(&copy, original);
  EXPECT_EQ(copy.label(), "S1");
  EXPECT_EQ(copy.intensity(), 7.5);
  EXPECT_EQ(copy.peaks(), (testing::PeakList{{1.0, 2.0}}));
  EXPECT_EQ(copy.scratch(), std::nullopt) << "transient attributes are not copied";
  EXPECT_EQ(copy.batch(), nullptr) << "relationships are not copied";

  // The entities differ, so nothing is written, and the call still succeeds: a mismatch is not
  // reported as an error.
  ASSERT_TRUE(copyAttributes(*batch, *original).has_value());
  EXPECT_EQ(batch->name(), "B") << "objects of another entity are left alone";
}

TEST_F(ContextUtilitiesTest, AttributeCopiesAreHeardByNoObserverAndStillSaved) {
  Sample* original = insert<Sample>("Sample");
  original->setLabel("S1");
  Sample* receiver = insert<Sample>("Sample");
  // With everything saved here, the only pending change later is the one the copy makes.
  ASSERT_TRUE(context().save().has_value());
  int heard = 0;
  Subscription subscription = receiver->observe("label", [&](const Change&) { ++heard; });

  ASSERT_TRUE(copyAttributes(*receiver, *original).has_value());
  EXPECT_EQ(heard, 0);
  EXPECT_EQ(receiver->label(), "S1");
  // The copy is silent towards observers, but the context must still count the receiver as
  // changed, or this save would leave the new label out.
  ASSERT_TRUE(context().save().has_value());
  // Refreshing drops the values held in memory, so the next read has to come from the store.
  // Without it the label would match even if the save had skipped it.
  ASSERT_TRUE(context().refreshObject(receiver).has_value());
  EXPECT_EQ(receiver->label(), "S1") << "the copy reached the store";
}

TEST_F(ContextUtilitiesTest, DictionaryFormIsMadeAfterAFailedSave) {
  auto* unnamed = insert<Batch>("Batch");  // a batch needs a name: the save fails
  Sample* removed = insert<Sample>("Sample");
  removed->setLabel("S1");
  removed->setBatch(unnamed);

  // The helper tries to save first. Here that save fails on the unnamed batch, yet the dictionary
  // is still made from the values in memory and the changes stay pending.
  Expected<ObjectDictionary> dictionary = objectAsDictionary(*removed);
  ASSERT_TRUE(dictionary.has_value()) << dictionary.error().message();
  EXPECT_TRUE(context().hasChanges());
  EXPECT_EQ(std::get<std::string>(dictionary->attributes.at("label")), "S1");
  EXPECT_EQ(dictionary->toOne.at("batch"), unnamed->objectID()) << "IDs are permanent from the insert";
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
  // A missing value has no key at all: count16 was never set, and the empty to-one relationship
  // previousSample is left out in the same way.
  EXPECT_FALSE(dictionary->attributes.contains("count16")) << "nil values are absent";
  EXPECT_TRUE(dictionary->toMany.contains("tags"));
  EXPECT_FALSE(dictionary->toOne.contains("previousSample"));

  // The original is never deleted here. Restoring writes into whatever object of the same entity
  // it is given, so a new sample ends up with the same batch and tag.
  Sample* restored = insert<Sample>("Sample");
  ASSERT_TRUE(restoreObjectFromDictionary(*restored, *dictionary).has_value());
  EXPECT_EQ(restored->label(), "S1");
  EXPECT_EQ(restored->batch(), batch);
  EXPECT_THAT(restored->tags(), ::testing::ElementsAre(tag));

  ObjectDictionary ofTag = *objectAsDictionary(*tag);
  Sample* untouched = insert<Sample>("Sample");
  // The entity name kept in the dictionary decides. A tag's dictionary does not fit a sample, so
  // the call succeeds without touching it.
  ASSERT_TRUE(restoreObjectFromDictionary(*untouched, ofTag).has_value());
  EXPECT_TRUE(untouched->tags().empty()) << "a dictionary of another entity changes nothing";
}

}  // namespace
}  // namespace tessivane
