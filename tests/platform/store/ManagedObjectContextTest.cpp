// Contexts and objects: insert, save, faults, uniquing, typed and generic access, failing saves.
#include "platform/store/ManagedObjectContext.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <cmath>
#include <limits>

#include "platform/store/ManagedObjectModel.h"
#include "platform/store/PersistentStoreCoordinator.h"
#include "support/store/StoreTestSupport.h"

namespace tessivane {
namespace {

using ::testing::HasSubstr;
using testing::Batch;
using testing::PeakList;
using testing::Sample;
using testing::Tag;
using testing::TimedSample;

// Runs managed object contexts against a real store file and compares what memory, a newly opened
// container and the raw tables show. The round-trip tests insert through the view context and
// save, then read through a second container, so the values checked come from the file and not
// from objects still in memory. Containers opened in one test share the file but not their
// objects, which lets a test play two parties working on the same rows. Failures arrive as
// Expected values, so the failure tests look at the message and also at what the store and the
// context still hold afterwards.
class ManagedObjectContextTest : public ::testing::Test {
protected:
  // The path is the same on each call within a test, so a second open() reaches the data that the
  // first container saved.
  std::filesystem::path storePath() const { return folder_.path() / "store.sqlite"; }
  std::unique_ptr<PersistentContainer> open() { return testing::openContainer(storePath()); }

  // T only states the class the caller wants back; the entity name decides what is inserted. The
  // two must agree, or insertNewObject returns an error and the test is marked as failed.
  template <typename T = Sample>
  T* insert(ManagedObjectContext& context, std::string_view entity = "Sample") {
    Expected<T*> object = context.insertNewObject<T>(entity);
    // The streamed message is evaluated only when the check fails, so error() is not asked of a
    // successful insert.
    EXPECT_TRUE(object.has_value()) << object.error().message();
    return object.value_or(nullptr);
  }

  // The only object of entity in a fresh container on the store file.
  template <typename T>
  static T* onlyObject(PersistentContainer& container, const std::string& entity) {
    Expected<ObjectList> objects = container.viewContext().executeFetchRequest({.entityName = entity});
    EXPECT_TRUE(objects.has_value());
    EXPECT_EQ(objects->size(), 1u);
    // Null covers both an empty result and an object of another class, so callers that cannot rule
    // these out assert on the pointer first.
    return objects->empty() ? nullptr : dynamic_cast<T*>(objects->front());
  }

  // GoogleTest builds a new fixture for each test, so no test starts with a folder object that
  // another one used.
  testing::TemporaryFolder folder_{"tessivane-store"};
};

// ---- attribute values

TEST_F(ManagedObjectContextTest, EveryAttributeTypeRoundTripsThroughTheStore) {
  const Uuid identifier = Uuid::random();
  // The bytes begin and end with zero: code that took them for a C string would store nothing at
  // all, and 0xFF is not valid UTF-8 text.
  const Data payload{0x00, 0xFF, 0x10, 0x00};
  {
    // The block ends the first container's life before the second one is opened, so the checks
    // below cannot be met by objects left in memory.
    auto container = open();
    Sample* sample = insert(container->viewContext());
    // A non-ASCII letter, both kinds of quote and a piece of SQL would damage the statement or the
    // value if the label were pasted into SQL text unescaped.
    sample->setLabel("µ-Probe \"7\" 'x'; DROP TABLE Sample");
    // The integers sit at the ends of their ranges, so a column or conversion one width too narrow
    // would change them.
    sample->setCount16(std::numeric_limits<std::int16_t>::min());
    sample->setCount32(std::numeric_limits<std::int32_t>::max());
    sample->setCount64(std::numeric_limits<std::int64_t>::min());
    // This lies far below the smallest float, so a detour through float would turn it into zero.
    sample->setIntensity(-1.25e-300);
    // 0.1f has no exact binary form, but widening a float to double and narrowing it again gives
    // back the same float, so exact equality can be asked for.
    sample->setRatio(0.1f);
    sample->setAccepted(true);
    // The fraction .125 is exactly 1/8 and survives in a double; cutting the time to whole seconds
    // would show up as a difference.
    sample->setMeasuredAt(Date{1'700'000'000.125});
    sample->setPayload(payload);
    sample->setIdentifier(identifier);
    // The %20 must come back as written, neither decoded to a blank nor encoded a second time.
    sample->setLink(Url{"file:///data/run%201.raw"});
    sample->setPeaks(PeakList{{1.5, 2.5, 1e9}});
    sample->setScratch(7);
    ASSERT_TRUE(container->viewContext().save().has_value());
  }
  auto container = open();
  Sample* sample = onlyObject<Sample>(*container, "Sample");
  ASSERT_NE(sample, nullptr);
  EXPECT_EQ(sample->label(), "µ-Probe \"7\" 'x'; DROP TABLE Sample");
  EXPECT_EQ(sample->count16(), std::numeric_limits<std::int16_t>::min());
  EXPECT_EQ(sample->count32(), std::numeric_limits<std::int32_t>::max());
  EXPECT_EQ(sample->count64(), std::numeric_limits<std::int64_t>::min());
  EXPECT_EQ(sample->intensity(), -1.25e-300);
  EXPECT_EQ(sample->ratio(), 0.1f);
  EXPECT_EQ(sample->accepted(), true);
  EXPECT_EQ(sample->measuredAt(), Date{1'700'000'000.125});
  EXPECT_EQ(sample->payload(), payload);
  EXPECT_EQ(sample->identifier(), identifier);
  EXPECT_EQ(sample->link(), Url{"file:///data/run%201.raw"});
  EXPECT_EQ(sample->peaks(), (PeakList{{1.5, 2.5, 1e9}}));
  EXPECT_EQ(sample->scratch(), std::nullopt) << "transient attributes are not stored";
}

// A save encodes the transformables of all its rows before it writes them: each value must reach
// its own row, whatever rows without one lie between.
TEST_F(ManagedObjectContextTest, TransformablesOfManyRowsReachTheirOwnRows) {
  // Samples 1, 4, 7 and 10 get no peaks, the others get values that depend on i, so a value
  // landing in the wrong row is noticed: sample 2 has {2, 2.5, 20}, sample 3 has {3, 3.5, 30}.
  const auto peaksOf = [](int i) -> std::optional<PeakList> {
    if (i % 3 == 1) return std::nullopt;
    return PeakList{{static_cast<double>(i), i + 0.5, i * 10.0}};
  };
  {
    auto container = open();
    ManagedObjectContext& context = container->viewContext();
    for (int i = 0; i < 12; ++i) {
      Sample* sample = insert(context);
      sample->setLabel(std::to_string(i));
      if (std::optional<PeakList> peaks = peaksOf(i)) sample->setPeaks(*peaks);
      // Tags at 0, 4 and 8 mix rows of another entity, one without transformables, into the same
      // save.
      if (i % 4 == 0) insert<Tag>(context, "Tag");
    }
    ASSERT_TRUE(context.save().has_value());
    Expected<ObjectList> samples = context.executeFetchRequest({.entityName = "Sample"});
    ASSERT_TRUE(samples.has_value());
    for (ManagedObject* object : *samples) {
      auto* sample = static_cast<Sample*>(object);
      // The number is read back from the label, so the test does not depend on the order in which
      // the fetch returns the samples.
      const int i = std::stoi(sample->label().value_or("-1"));
      // The second save updates rows of different kinds: even samples get new peaks, among them 4
      // and 10 that had none, sample 3 changes only its label, and the other odd samples are not
      // touched.
      if (i % 2 == 0) sample->setPeaks(PeakList{{-1.0 * i}});
      if (i == 3) sample->setLabel("3");  // an update without a transformable change
    }
    ASSERT_TRUE(context.save().has_value());
  }
  auto container = open();
  Expected<ObjectList> samples = container->viewContext().executeFetchRequest({.entityName = "Sample"});
  ASSERT_TRUE(samples.has_value());
  ASSERT_EQ(samples->size(), 12u);
  for (ManagedObject* object : *samples) {
    auto* sample = static_cast<Sample*>(object);
    const int i = std::stoi(sample->label().value_or("-1"));
    // Sample 4 now has {-4}, sample 5 still has {5, 5.5, 50} from the first save, and sample 7
    // still has no value.
    EXPECT_EQ(sample->peaks(), i % 2 == 0 ? PeakList{{-1.0 * i}} : peaksOf(i)) << "sample " << i;
  }
}

// An empty string, empty data, an empty list and zero are values of their own. If the store wrote
// them as NULL, or read NULL as empty, the two objects here could not be told apart.
TEST_F(ManagedObjectContextTest, NilAndEmptyValuesRoundTripApart) {
  {
    auto container = open();
    Sample* empty = insert(container->viewContext());
    empty->setLabel("");
    empty->setPayload(Data{});
    empty->setPeaks(PeakList{});
    empty->setCount32(0);
    insert(container->viewContext())->setLabel("nil");
    ASSERT_TRUE(container->viewContext().save().has_value());
  }
  auto container = open();
  Expected<ObjectList> samples = container->viewContext().executeFetchRequest({.entityName = "Sample"});
  ASSERT_EQ(samples->size(), 2u);
  // The two objects are identified by position: the one inserted first is expected at index 0.
  auto* empty = static_cast<Sample*>((*samples)[0]);
  auto* nil = static_cast<Sample*>((*samples)[1]);
  EXPECT_EQ(empty->label(), "");
  EXPECT_EQ(empty->payload(), Data{});
  EXPECT_EQ(empty->peaks(), PeakList{});
  EXPECT_EQ(empty->count32(), 0);
  EXPECT_EQ(nil->payload(), std::nullopt);
  EXPECT_EQ(nil->peaks(), std::nullopt);
  EXPECT_EQ(nil->count32(), std::nullopt);
  EXPECT_EQ(nil->measuredAt(), std::nullopt);
}

TEST_F(ManagedObjectContextTest, InsertedObjectsStartWithTheModelsDefaults) {
  auto container = open();
  Sample* sample = insert(container->viewContext());
  EXPECT_EQ(sample->intensity(), 0.5);
  EXPECT_EQ(sample->accepted(), false);
  EXPECT_EQ(sample->label(), std::nullopt);
  // A default-constructed PropertyValue stands for nil. The setter accepts it, but intensity()
  // returns a plain double that cannot express nil, so the model's default 0.5 shows instead.
  ASSERT_TRUE(sample->setValueForKey("intensity", PropertyValue()).has_value());
  EXPECT_EQ(sample->intensity(), 0.5) << "a plain accessor reads nil as the default";
}

// ---- faults and uniquing

TEST_F(ManagedObjectContextTest, FetchedObjectsAreFaultsUntilAPropertyIsRead) {
  {
    auto container = open();
    insert(container->viewContext())->setLabel("first");
    insert<TimedSample>(container->viewContext(), "TimedSample")->setRetentionTime(12.5);
    ASSERT_TRUE(container->viewContext().save().has_value());
  }
  // The new container has not loaded anything yet, so the fetch has to create its objects, and
  // they can be seen as faults.
  auto container = open();
  ManagedObjectContext& context = container->viewContext();
  Expected<ObjectList> all = context.executeFetchRequest({.entityName = "Sample"});
  ASSERT_EQ(all->size(), 2u);
  EXPECT_TRUE((*all)[0]->isFault());
  EXPECT_TRUE((*all)[1]->isFault());
  // Reading one property loads that object alone; its neighbour from the same fetch stays a fault
  // until its own property is read further down.
  EXPECT_EQ(static_cast<Sample*>((*all)[0])->label(), "first");
  EXPECT_FALSE((*all)[0]->isFault());
  EXPECT_TRUE((*all)[1]->isFault());
  // The fetch asked for Sample, yet the second object must be a TimedSample. The cast looks only
  // at the C++ type and reads no property.
  auto* timed = dynamic_cast<TimedSample*>((*all)[1]);
  ASSERT_NE(timed, nullptr) << "a sub-entity's object has the sub-entity's class";
  EXPECT_EQ(timed->retentionTime(), 12.5);
  EXPECT_FALSE(context.hasChanges()) << "firing a fault is no change";

  Expected<ObjectList> again = context.executeFetchRequest({.entityName = "Sample"});
  // The lists hold pointers, so equality means the very same objects in the same order, not merely
  // equal values.
  EXPECT_EQ(*again, *all) << "one object per ID";
  EXPECT_EQ(context.objectWithID((*all)[1]->objectID()), timed);
  // Without sub-entities only the plain Sample remains; the TimedSample is left out although it is
  // a kind of Sample.
  Expected<ObjectList> onlySamples =
      context.executeFetchRequest({.entityName = "Sample", .includesSubentities = false});
  EXPECT_EQ(*onlySamples, ObjectList{(*all)[0]});
  Expected<ObjectList> onlyTimed = context.executeFetchRequest({.entityName = "TimedSample"});
  EXPECT_EQ(*onlyTimed, ObjectList{timed});
}

TEST_F(ManagedObjectContextTest, ObjectWithIDMakesAFaultAndExistingObjectWithIDChecksTheRow) {
  auto container = open();
  ManagedObjectContext& context = container->viewContext();
  Sample* sample = insert(context);
  sample->setLabel("saved");
  ASSERT_TRUE(context.save().has_value());
  ManagedObjectID id = sample->objectID();

  auto other = open();
  // The ID comes from the first container but is usable here because both containers are open on
  // the same store. The object is handed out without loading its values.
  ManagedObject* fault = other->viewContext().objectWithID(id);
  ASSERT_NE(fault, nullptr);
  EXPECT_TRUE(fault->isFault());
  // This call has to find the row, so the fault handed out before is returned loaded. It is the
  // same object, since a context keeps one per ID.
  Expected<ManagedObject*> existing = other->viewContext().existingObjectWithID(id);
  ASSERT_TRUE(existing.has_value());
  EXPECT_EQ(*existing, fault);
  EXPECT_FALSE(fault->isFault());

  // Only one sample was saved, so a key 1000 higher has no row behind it.
  ManagedObjectID missing(id.storeIdentifier(), id.entity(), id.primaryKey() + 1000);
  Expected<ManagedObject*> absent = other->viewContext().existingObjectWithID(missing);
  ASSERT_FALSE(absent.has_value());
  EXPECT_THAT(absent.error().message(), HasSubstr(missing.uriRepresentation()));
  // objectWithID still returns an object for the missing row; the error appears only when a
  // property is read and the row has to be loaded.
  Expected<PropertyValue> value = other->viewContext().objectWithID(missing)->valueForKey("label");
  EXPECT_FALSE(value.has_value()) << "a fault whose row is gone answers an error";
}

// ---- generic access

TEST_F(ManagedObjectContextTest, GenericAccessConvertsWhatFitsAndRefusesTheRest) {
  auto container = open();
  ManagedObjectContext& context = container->viewContext();
  Sample* sample = insert(context);
  Batch* batch = insert<Batch>(context, "Batch");

  // -32768 arrives as a 64-bit integer but is the smallest 16-bit value, so it just fits and is
  // converted.
  ASSERT_TRUE(sample->setValueForKey("count16", std::int64_t{-32768}).has_value());
  EXPECT_EQ(sample->count16(), -32768);
  ASSERT_TRUE(sample->setValueForKey("ratio", 2.5).has_value());
  EXPECT_EQ(sample->ratio(), 2.5f);
  // The cast is needed because PropertyValue holds object references as ManagedObject pointers,
  // whatever the entity.
  ASSERT_TRUE(sample->setValueForKey("batch", static_cast<ManagedObject*>(batch)).has_value());
  EXPECT_EQ(std::get<ManagedObject*>(*sample->valueForKey("batch")), batch);
  // Only sample.batch was set; the inverse batch.samples must have followed by itself.
  EXPECT_EQ(std::get<ObjectList>(*batch->valueForKey("samples")), ObjectList{sample});
  // std::get throws unless the variant holds exactly that type, so this also proves that the value
  // was converted to the attribute's own 16-bit type when it was set.
  EXPECT_EQ(std::get<std::int16_t>(*sample->valueForKey("count16")), -32768);

  struct Case {
    const char* key;
    PropertyValue value;
    const char* expected;
  };
  // Each pair must be refused for its own reason. 40000 has an integer kind but exceeds 32767,
  // while 3.0 and 1.5 have the wrong kind altogether. For batch, a string is no object at all, and
  // a Sample is an object of the wrong entity. The expected texts may be just a part of the
  // message.
  const Case cases[] = {
      {"nothing", 1.0, "entity Sample has no property \"nothing\""},
      {"count16", std::int32_t{40000}, "Sample.count16: 40000 is out of range for an integer16 attribute"},
      {"label", 3.0, "Sample.label: a value of kind double cannot be stored in a string attribute"},
      {"count64", 1.5, "a value of kind double cannot be stored in a integer64 attribute"},
      {"peaks", std::string("x"), "a value of kind string cannot be stored in a transformable attribute"},
      {"batch", std::string("x"), "Sample.batch: a value of kind string cannot be set on a to-one relationship"},
      {"batch", static_cast<ManagedObject*>(sample), "Sample.batch: leads to Batch, not to Sample"},
      {"tags", static_cast<ManagedObject*>(batch), "a value of kind object cannot be set on a to-many relationship"},
  };
  for (const Case& c : cases) {
    Expected<void> set = sample->setValueForKey(c.key, c.value);
    ASSERT_FALSE(set.has_value()) << c.key;
    EXPECT_THAT(set.error().message(), HasSubstr(c.expected)) << c.key;
  }
  // The value set at the start is still there, so the refused 40000 was neither cut to 16 bits nor
  // did it clear the attribute.
  EXPECT_EQ(sample->count16(), -32768) << "a refused value changes nothing";
  EXPECT_FALSE(sample->valueForKey("nothing").has_value());
  EXPECT_FALSE(sample->mutableSetValueForKey("batch").has_value()) << "batch is to-one";
}

// Both containers read one file, but their objects belong to different contexts. A relationship
// between them would tie together objects that are saved separately, so the setter refuses and
// leaves batch null.
TEST_F(ManagedObjectContextTest, ObjectsOfAnotherContextAreRefused) {
  auto container = open();
  auto other = open();
  Sample* sample = insert(container->viewContext());
  Batch* foreign = insert<Batch>(other->viewContext(), "Batch");
  Expected<void> set = sample->setValueForKey("batch", static_cast<ManagedObject*>(foreign));
  ASSERT_FALSE(set.has_value());
  EXPECT_THAT(set.error().message(), HasSubstr("belongs to another context"));
  EXPECT_EQ(sample->batch(), nullptr);
}

TEST_F(ManagedObjectContextTest, UnknownEntityIsAnError) {
  auto container = open();
  Expected<ManagedObject*> object = container->viewContext().insertNewObjectForEntityForName("Nothing");
  ASSERT_FALSE(object.has_value());
  EXPECT_THAT(object.error().message(), HasSubstr("no entity named \"Nothing\""));
  EXPECT_FALSE(container->viewContext().executeFetchRequest({.entityName = "Nothing"}).has_value());
  // The entity exists here; the insert fails because Sample objects are not of class Batch.
  EXPECT_FALSE(container->viewContext().insertNewObject<Batch>("Sample").has_value()) << "class mismatch";
}

// The entity a caller holds stands for its name, but only an entity of the context's own model:
// one of the same name in another model is refused, however often the first was inserted.
TEST_F(ManagedObjectContextTest, InsertByEntityTakesOnlyEntitiesOfTheContextsModel) {
  auto container = open();
  ManagedObjectContext& context = container->viewContext();
  const EntityDescription* own = context.persistentStoreCoordinator()->managedObjectModel().entity("Batch");
  ASSERT_NE(own, nullptr);
  // The second round repeats the insert with the same entity, so the refusal further down is
  // tested after the context has already accepted a Batch twice.
  for (int i = 0; i < 2; ++i) {
    Expected<ManagedObject*> object = context.insertNewObjectForEntity(*own);
    ASSERT_TRUE(object.has_value()) << object.error().message();
    // Addresses are compared, not names: the object must point to the description inside the
    // context's model.
    EXPECT_EQ(&(*object)->entity(), own);
    EXPECT_NE(dynamic_cast<Batch*>(*object), nullptr);
  }
  EXPECT_EQ(context.insertedObjects().size(), 2u);
  // The other model is valid and has a Batch too. Looking the entity up by name alone would
  // therefore accept it, and only its identity gives it away.
  std::vector<EntityDescription> foreignEntities;
  foreignEntities.emplace_back("Batch");
  Expected<std::shared_ptr<const ManagedObjectModel>> foreign = ManagedObjectModel::create("1.0", std::move(foreignEntities));
  ASSERT_TRUE(foreign.has_value()) << foreign.error().message();
  Expected<ManagedObject*> refused = context.insertNewObjectForEntity(*(*foreign)->entity("Batch"));
  ASSERT_FALSE(refused.has_value());
  EXPECT_THAT(refused.error().message(), HasSubstr("not of the context's model"));
  // The refused insert must leave no half-registered object behind, so the count stays at the two
  // from the loop.
  EXPECT_EQ(context.insertedObjects().size(), 2u);
}

// ---- saving

TEST_F(ManagedObjectContextTest, SavingChangesWritesOnlyWhatChangedAndRaisesTheRowVersion) {
  // This second connection reads the tables directly, so the checks see what was really written
  // and not what a context remembers.
  testing::RawDatabase raw(storePath());
  auto container = open();
  ManagedObjectContext& context = container->viewContext();
  Sample* sample = insert(context);
  EXPECT_TRUE(context.hasChanges());
  ASSERT_TRUE(context.save().has_value());
  EXPECT_FALSE(context.hasChanges());
  EXPECT_FALSE(sample->isInserted());
  // count() returns the single number a query yields, so it serves for a version as well; that
  // works because the table has one row. An inserted row starts at version 1.
  EXPECT_EQ(raw.count(R"(SELECT "_version" FROM "Sample")"), 1);

  sample->setLabel("changed");
  EXPECT_TRUE(sample->isUpdated());
  ASSERT_TRUE(context.save().has_value());
  EXPECT_EQ(raw.count(R"(SELECT "_version" FROM "Sample")"), 2);
  EXPECT_EQ(raw.count(R"(SELECT count(*) FROM "Sample" WHERE "label" = 'changed')"), 1);
  ASSERT_TRUE(context.save().has_value()) << "nothing to save is success";
  // The empty save must not touch the row: the version stays at 2, where the label change had put
  // it.
  EXPECT_EQ(raw.count(R"(SELECT "_version" FROM "Sample")"), 2);
}

// A to-many's keys live in the members' rows (or in join rows), so an object whose only change is
// a member joining or leaving keeps its row and version; it stays savable under the error policy.
TEST_F(ManagedObjectContextTest, AnObjectWhoseOnlyChangeIsAToManyKeepsItsRowAndVersion) {
  testing::RawDatabase raw(storePath());
  auto container = open();
  ManagedObjectContext& context = container->viewContext();
  // Under this policy a save fails when the row's version is not the one the context remembers,
  // which makes the rename further down a test of the remembered version.
  context.setMergePolicy(MergePolicy::error);
  auto* batch = insert<Batch>(context, "Batch");
  batch->setName("batch");
  auto* tag = insert<Tag>(context, "Tag");
  ASSERT_TRUE(context.save().has_value());

  Sample* sample = insert(context);
  // Setting one side also changes batch.samples, and adding the tag changes tag.samples. That is
  // why batch and tag count as updated although none of their attributes changed.
  sample->setBatch(batch);
  ASSERT_TRUE(sample->mutableTags().insert(tag).has_value());
  EXPECT_TRUE(batch->isUpdated());
  EXPECT_TRUE(tag->isUpdated());
  ASSERT_TRUE(context.save().has_value());
  EXPECT_FALSE(batch->isUpdated());
  // The batch's key went into the sample's own row and the tag pair into the join table, so the
  // versions of Batch and Tag remain at 1.
  EXPECT_EQ(raw.count(R"(SELECT "_version" FROM "Batch")"), 1);
  EXPECT_EQ(raw.count(R"(SELECT "_version" FROM "Tag")"), 1);
  EXPECT_EQ(raw.count(R"(SELECT count(*) FROM "Sample" WHERE "batch" IS NOT NULL)"), 1);
  EXPECT_EQ(raw.count(R"(SELECT count(*) FROM "_join.Sample.tags")"), 1);

  batch->setName("renamed");
  // Had the context counted the membership change as a new version, it would now expect 2 while
  // the row still says 1, and this save would be refused as a conflict.
  ASSERT_TRUE(context.save().has_value()) << "the object still knows its row's version";
  EXPECT_EQ(raw.count(R"(SELECT "_version" FROM "Batch")"), 2);
  // A reader with nothing in memory must find both to-many sides from the sample's key and the
  // join row alone.
  auto reader = open();
  auto* stored = onlyObject<Batch>(*reader, "Batch");
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(stored->name(), "renamed");
  EXPECT_EQ(stored->samples().size(), 1u);
  EXPECT_EQ(onlyObject<Tag>(*reader, "Tag")->samples().size(), 1u);
}

TEST_F(ManagedObjectContextTest, ValueChangedInPlaceIsSavedAfterDidChangeValueForKey) {
  auto container = open();
  ManagedObjectContext& context = container->viewContext();
  Sample* sample = insert(context);
  ASSERT_TRUE(context.save().has_value());
  // No setter runs between the two calls, so the notification alone has to mark the object as
  // updated. Code that alters a value in place depends on this, because the context cannot notice
  // such a change itself.
  sample->willChangeValueForKey(Sample::Keys::peaks);
  sample->didChangeValueForKey(Sample::Keys::peaks);
  EXPECT_TRUE(sample->isUpdated());
  EXPECT_TRUE(context.hasChanges());
  ASSERT_TRUE(context.save().has_value());

  auto other = open();
  // The sample is a fault in this second container. Marking it as changed would leave a save with
  // no loaded values to write.
  ManagedObject* fault = other->viewContext().objectWithID(sample->objectID());
  fault->didChangeValueForKey(Sample::Keys::peaks);
  EXPECT_FALSE(other->viewContext().hasChanges()) << "a fault holds no value that could have changed";
  EXPECT_TRUE(other->viewContext().save().has_value());
}

TEST_F(ManagedObjectContextTest, MissingRequiredValuesFailTheSaveNamingObjectAndKey) {
  testing::RawDatabase raw(storePath());
  auto container = open();
  ManagedObjectContext& context = container->viewContext();
  // This sample is valid but shares its save with a batch that has no name. Its absence from the
  // table shows that one invalid object holds back the whole save.
  insert(context)->setLabel("fine");
  Batch* batch = insert<Batch>(context, "Batch");
  Expected<void> saved = context.save();
  ASSERT_FALSE(saved.has_value());
  EXPECT_THAT(saved.error().message(), HasSubstr(batch->objectID().uriRepresentation() + ": Batch \"name\" needs a value"));
  EXPECT_EQ(raw.count(R"(SELECT count(*) FROM "Sample")"), 0);
  EXPECT_TRUE(context.hasChanges());

  // CalibrationSample is a sub-entity of Sample, so the helper's default class fits. It lacks its
  // required reference, which makes two invalid objects.
  insert(context, "CalibrationSample");
  saved = context.save();
  ASSERT_FALSE(saved.has_value());
  // A single failure was reported directly above; with two, the error sums them up and carries one
  // underlying error for each object.
  EXPECT_EQ(saved.error().underlyingErrors().size(), 2u) << saved.error().description();
  EXPECT_THAT(saved.error().message(), HasSubstr("2 objects failed validation"));

  ASSERT_TRUE(batch->setValueForKey("name", std::string("named")).has_value());
  ASSERT_FALSE(context.save().has_value());
  // The failed saves kept their objects in the inserted set, so the calibration sample can be
  // found there and completed.
  for (ManagedObject* object : context.insertedObjects()) {
    if (object->entity().name() == "CalibrationSample") {
      ASSERT_TRUE(object->setValueForKey("reference", std::string("caffeine")).has_value());
    }
  }
  ASSERT_TRUE(context.save().has_value());
  // The two rows are the plain sample and the calibration sample, because a sub-entity's rows are
  // stored in the table of its parent.
  EXPECT_EQ(raw.count(R"(SELECT count(*) FROM "Sample")"), 2);
}

// A row written behind the store's back holds the third sample's key, so that row's insert fails:
// the rows written before it must be rolled back, and the context must keep its changes so that
// the save can be retried.
TEST_F(ManagedObjectContextTest, SaveThatFailsMidwayLeavesNothingAndCanBeRetried) {
  auto container = open();
  testing::RawDatabase raw(storePath());
  ManagedObjectContext& context = container->viewContext();
  Tag* tag = insert<Tag>(context, "Tag");
  std::int64_t thirdKey = 0;
  for (const char* label : {"first", "second", "third", "fourth"}) {
    Sample* sample = insert(context);
    sample->setLabel(label);
    ASSERT_TRUE(sample->mutableTags().insert(tag).has_value());
    // The primary key is already known before the save, which is what allows the test to occupy it
    // in advance.
    if (std::string_view(label) == "third") thirdKey = sample->objectID().primaryKey();
  }
  // The planted row takes the third sample's key and fills only the bookkeeping columns, enough to
  // make that one insert collide.
  raw.execute(fmt::format(R"(INSERT INTO "Sample" ("_pk", "_entity", "_version") VALUES ({}, 'Sample', 1))", thirdKey));
  Expected<void> saved = context.save();
  ASSERT_FALSE(saved.has_value());
  EXPECT_THAT(saved.error().message(), HasSubstr("UNIQUE constraint failed"));
  // SQLite's own text names only the constraint, so the message must add the object's URI, built
  // from store identifier, entity and key.
  EXPECT_THAT(saved.error().message(),
              HasSubstr(fmt::format("tessivane-store://{}/Sample/p{}",
                                    container->persistentStoreCoordinator()->storeIdentifier().string(), thirdKey)));
  // The planted row is left out of the count. Zero then means that samples written before the
  // collision were rolled back, not just that the later ones were never reached.
  EXPECT_EQ(raw.count(fmt::format(R"(SELECT count(*) FROM "Sample" WHERE "_pk" <> {})", thirdKey)), 0);
  for (const char* table : {"Tag", "_join.Sample.tags"})
    EXPECT_EQ(raw.count(fmt::format(R"(SELECT count(*) FROM "{}")", table)), 0) << table;
  // Four samples and the tag are still waiting to be inserted, so the retry needs no new objects.
  EXPECT_EQ(context.insertedObjects().size(), 5u);

  raw.execute(fmt::format(R"(DELETE FROM "Sample" WHERE "_pk" = {})", thirdKey));
  ASSERT_TRUE(context.save().has_value());
  EXPECT_EQ(raw.count(R"(SELECT count(*) FROM "Sample")"), 4);
  // Each of the four samples carries the one tag, which gives four join rows.
  EXPECT_EQ(raw.count(R"(SELECT count(*) FROM "_join.Sample.tags")"), 4);
}

TEST_F(ManagedObjectContextTest, TransformerThatIsMissingOrRefusesFailsTheSave) {
  auto container = open();
  testing::RawDatabase raw(storePath());
  ManagedObjectContext& context = container->viewContext();
  insert(context)->setLabel("good");
  // The setter takes anything wrapped in std::any for a transformable attribute, so the wrong type
  // passes here and is refused only when the save encodes it.
  ASSERT_TRUE(insert(context)->setValueForKey("peaks", std::any(std::string("not peaks"))).has_value());
  Expected<void> saved = context.save();
  ASSERT_FALSE(saved.has_value());
  EXPECT_THAT(saved.error().message(), HasSubstr("not a PeakList"));
  // The good sample is not written either, although its own values could be encoded.
  EXPECT_EQ(raw.count(R"(SELECT count(*) FROM "Sample")"), 0);
}

TEST_F(ManagedObjectContextTest, SaveOfARowChangedElsewhereSinceItWasReadIsRefused) {
  {
    auto container = open();
    insert(container->viewContext())->setLabel("original");
    ASSERT_TRUE(container->viewContext().save().has_value());
  }
  auto first = open();
  auto second = open();
  Sample* mine = onlyObject<Sample>(*first, "Sample");
  Sample* theirs = onlyObject<Sample>(*second, "Sample");
  // Reading the labels loads both objects before either side writes. If mine were still a fault,
  // it would load the row after the other save and there would be no conflict to detect.
  ASSERT_EQ(mine->label(), "original");
  ASSERT_EQ(theirs->label(), "original");
  theirs->setLabel("theirs");
  ASSERT_TRUE(second->viewContext().save().has_value());
  // Both sides loaded version 1, and the other save has raised the row to 2, so this change rests
  // on an outdated version.
  mine->setLabel("mine");
  Expected<void> saved = first->viewContext().save();
  ASSERT_FALSE(saved.has_value());
  EXPECT_THAT(saved.error().message(), HasSubstr("changed or deleted in the store since it was read"));
  // A third container reads the file afresh, since the first still holds its own unsaved label in
  // memory.
  auto third = open();
  EXPECT_EQ(onlyObject<Sample>(*third, "Sample")->label(), "theirs");
}

}  // namespace
}  // namespace tessivane
