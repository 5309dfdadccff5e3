// Deletion with delete rules, rollback, reset, refresh and the lifecycle hooks of stored objects.
#include "platform/store/ManagedObjectContext.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/core/Fatal.h"
#include "platform/observe/NotificationCenter.h"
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

// An entity whose hooks write into a log shared by the test.
class Probe : public ManagedObject {
public:
  using ManagedObject::ManagedObject;
  // Shared by all tests that use Probe, and nothing clears it between them. A test that checks it
  // has to empty it first, as LifecycleHooksRunAtTheirMoments does.
  static std::vector<std::string>& log() {
    static std::vector<std::string> entries;
    return entries;
  }
  std::optional<std::string> name() const { return primitiveValue<std::optional<std::string>>("name"); }
  void setName(std::optional<std::string> value) { setPrimitiveValue("name", std::move(value)); }
  RelationshipSet guarded() { return mutableSetValue("guarded"); }

protected:
  void awakeFromInsert() override { record("awakeFromInsert"); }
  void awakeFromFetch() override { record("awakeFromFetch"); }
  void willSave() override { record("willSave"); }
  void prepareForDeletion() override { record("prepareForDeletion"); }
  void willTurnIntoFault() override { record("willTurnIntoFault"); }
  void didTurnIntoFault() override { record("didTurnIntoFault"); }

private:
  void record(const char* hook) { log().push_back(hook); }
};

// Probe.guarded denies deleting a probe while it holds any Guard.
std::shared_ptr<const ManagedObjectModel> probeModel() {
  static std::shared_ptr<const ManagedObjectModel> model = [] {
    EntityDescription probe("Probe");
    // The two relationships name each other as inverse, "guarded" here and "probe" on Guard, so
    // both entities must be in the list given to create. A change to one name needs the same
    // change on the other side.
    probe.setManagedObjectClass<Probe>("Probe")
        .addAttribute("name", AttributeType::string)
        .addRelationship("guarded", "Guard", {.inverse = "probe", .toMany = true, .deleteRule = DeleteRule::deny});
    EntityDescription guard("Guard");
    guard.addRelationship("probe", "Probe", {.inverse = "guarded"});
    std::vector<EntityDescription> entities;
    entities.push_back(std::move(probe));
    entities.push_back(std::move(guard));
    Expected<std::shared_ptr<const ManagedObjectModel>> created = ManagedObjectModel::create("5.0", std::move(entities));
    if (!created) fatalError(created.error().message());
    return *created;
  }();
  return model;
}

// One entity with more properties than an object marks changes of without allocating.
std::shared_ptr<const ManagedObjectModel> wideModel() {
  static std::shared_ptr<const ManagedObjectModel> model = [] {
    EntityDescription wide("Wide");
    // The attributes run from a0 to a149, so a140, a141 and a149 lie past the first 128 while a3
    // lies within them.
    for (int i = 0; i < 150; ++i) wide.addAttribute("a" + std::to_string(i), AttributeType::integer64);
    std::vector<EntityDescription> entities;
    entities.push_back(std::move(wide));
    Expected<std::shared_ptr<const ManagedObjectModel>> created = ManagedObjectModel::create("5.0", std::move(entities));
    if (!created) fatalError(created.error().message());
    return *created;
  }();
  return model;
}

class ContextChangesTest : public ::testing::Test {
protected:
  void SetUp() override {
    // A container that could not be opened comes back as null. The assertion then ends SetUp as a
    // fatal failure, and the test body, which would dereference the pointer, doesn't run.
    container_ = testing::openContainer(storePath());
    ASSERT_NE(container_, nullptr);
  }
  std::filesystem::path storePath() const { return folder_.path() / "store.sqlite"; }
  ManagedObjectContext& context() { return container_->viewContext(); }
  // T and the entity name are given separately and have to agree, as in insert<Batch>("Batch").
  // With no arguments both stand for Sample.
  template <typename T = Sample>
  T* insert(std::string_view entity = "Sample") { return context().insertNewObject<T>(entity).value(); }
  // Queries the store file with SQL instead of asking the context, so it counts what a save has
  // written and not pending changes.
  std::int64_t storedRows(const std::string& sql) { return testing::RawDatabase(storePath()).count(sql); }

  // Must stay above container_: members are destroyed in reverse order, so the container is gone
  // before the folder that holds its store.
  testing::TemporaryFolder folder_{"tessivane-changes"};
  std::unique_ptr<PersistentContainer> container_;
};

// Batch.samples cascades; Sample.batch, Sample.tags and Sample.nextSample nullify.
TEST_F(ContextChangesTest, DeleteRulesRunBeforeTheSaveAndTheSaveRemovesRowsAndJoins) {
  Batch* batch = insert<Batch>("Batch");
  batch->setName("batch");
  Sample* first = insert();
  Sample* second = insert();
  Sample* outsider = insert();
  first->setBatch(batch);
  second->setBatch(batch);
  // Setting one side also sets the inverse: outsider->previousSample() becomes first, which is
  // what the nullify rule has to undo below.
  first->setNextSample(outsider);
  Tag* tag = insert<Tag>("Tag");
  ASSERT_TRUE(first->mutableTags().insert(tag).has_value());
  ASSERT_TRUE(context().save().has_value());

  ASSERT_TRUE(context().deleteObject(batch).has_value());
  EXPECT_TRUE(batch->isDeleted());
  EXPECT_EQ(outsider->previousSample(), first);  // rules wait for processPendingChanges
  // Runs the pending rules. Deleting the batch cascades to first and second, and deleting first in
  // turn clears outsider's previousSample and takes first out of the tag's samples.
  ASSERT_TRUE(context().processPendingChanges().has_value());
  EXPECT_TRUE(first->isDeleted());
  EXPECT_TRUE(second->isDeleted());
  EXPECT_EQ(outsider->previousSample(), nullptr);
  EXPECT_THAT(tag->samples(), IsEmpty());
  // The batch and its two samples make three. The outsider and the tag were only unlinked, so they
  // don't count.
  EXPECT_EQ(context().deletedObjects().size(), 3u);

  Expected<ObjectList> fetched = context().executeFetchRequest({.entityName = "Sample"});
  ASSERT_TRUE(fetched.has_value());
  EXPECT_THAT(*fetched, ElementsAre(outsider));  // a fetch leaves out deleted objects before the save
  EXPECT_EQ(context().countForFetchRequest({.entityName = "Sample"}).value_or(0), 1u);

  ASSERT_TRUE(context().save().has_value());
  EXPECT_EQ(storedRows(R"(SELECT count(*) FROM "Batch")"), 0);
  EXPECT_EQ(storedRows(R"(SELECT count(*) FROM "Sample")"), 1);
  EXPECT_EQ(storedRows(R"(SELECT count(*) FROM "Tag")"), 1);
  // The row that joined first to the tag goes with first, although the tag's own row stays.
  EXPECT_EQ(storedRows(R"(SELECT count(*) FROM "_join.Sample.tags")"), 0);
  EXPECT_FALSE(context().hasChanges());
}

TEST_F(ContextChangesTest, DeletedObjectReferencedByIDIsGone) {
  Sample* sample = insert();
  ASSERT_TRUE(context().save().has_value());
  const ManagedObjectID id = sample->objectID();
  ASSERT_TRUE(context().deleteObject(sample).has_value());
  Expected<ManagedObject*> pending = context().existingObjectWithID(id);
  ASSERT_TRUE(pending.has_value());  // until the save, the object is there, marked deleted
  EXPECT_TRUE((*pending)->isDeleted());
  ASSERT_TRUE(context().save().has_value());

  // The save ends the object's registration, so a lookup by ID no longer finds it in memory.
  // existingObjectWithID then fails too, as the row is gone, and its error names the ID.
  EXPECT_EQ(context().objectRegisteredForID(id), nullptr);
  Expected<ManagedObject*> gone = context().existingObjectWithID(id);
  ASSERT_FALSE(gone.has_value());
  EXPECT_THAT(gone.error().message(), HasSubstr(id.uriRepresentation()));
  EXPECT_TRUE(sample->isDeleted());  // the pointer the caller holds stays valid
}

TEST_F(ContextChangesTest, DeletingTwiceOrAnotherContextsObjectIsAnError) {
  // A second container with its own store and view context, needed to get a live object that
  // context() doesn't own.
  auto other = testing::openContainer(folder_.path() / "other.sqlite");
  Sample* foreign = other->viewContext().insertNewObject<Sample>("Sample").value();
  Sample* sample = insert();
  // The first deletion succeeds and stays pending. It sets up the "twice" case in the table below.
  ASSERT_TRUE(context().deleteObject(sample).has_value());
  struct Case {
    const char* what;
    ManagedObject* object;
    const char* message;
  };
  for (const Case& bad : {Case{"twice", sample, "already deleted"}, Case{"foreign", foreign, "another context"},
                          Case{"null", nullptr, "no object"}}) {
    Expected<void> deleted = context().deleteObject(bad.object);
    ASSERT_FALSE(deleted.has_value()) << bad.what;
    EXPECT_THAT(deleted.error().message(), HasSubstr(bad.message)) << bad.what;
  }
  EXPECT_FALSE(context().refreshObject(foreign).has_value());
}

TEST_F(ContextChangesTest, RollbackDiscardsInsertsAndRestoresChangedAndDeletedObjects) {
  Batch* batch = insert<Batch>("Batch");
  batch->setName("saved");
  Sample* sample = insert();
  sample->setLabel("saved");
  sample->setBatch(batch);
  ASSERT_TRUE(context().save().has_value());

  sample->setLabel("changed");
  Sample* added = insert();
  added->setBatch(batch);
  // Three kinds of change are now pending together: a changed label, an inserted sample and a
  // deleted batch. Rollback has to undo them all, including the link from added to batch.
  ASSERT_TRUE(context().deleteObject(batch).has_value());
  context().rollback();

  EXPECT_FALSE(context().hasChanges());
  EXPECT_FALSE(batch->isDeleted());
  // Rollback drops the changed values instead of copying old ones back. The object becomes a
  // fault, and reading label on the next line loads "saved" from the store.
  EXPECT_TRUE(sample->isFault());
  EXPECT_EQ(sample->label(), "saved");
  EXPECT_THAT(batch->samples(), ElementsAre(sample));
  EXPECT_EQ(context().objectRegisteredForID(added->objectID()), nullptr);
  // Saving after the rollback shows that nothing of the discarded insert was left behind: the
  // store still holds the one sample of the first save.
  ASSERT_TRUE(context().save().has_value());
  EXPECT_EQ(storedRows(R"(SELECT count(*) FROM "Sample")"), 1);
}

TEST_F(ContextChangesTest, RefreshTurnsObjectsIntoFaultsAndResetForgetsThem) {
  Sample* sample = insert();
  sample->setLabel("saved");
  Sample* unchanged = insert();
  ASSERT_TRUE(context().save().has_value());
  sample->setLabel("dropped");
  ASSERT_TRUE(context().refreshObject(sample).has_value());
  EXPECT_TRUE(sample->isFault());
  EXPECT_FALSE(context().hasChanges());
  EXPECT_EQ(sample->label(), "saved");

  sample->setLabel("kept");
  (void)unchanged->label();
  // Reading unchanged's label just before makes sure its values are loaded, so finding it a fault
  // afterwards is the work of this call.
  context().refreshAllObjects();
  EXPECT_TRUE(unchanged->isFault());
  EXPECT_FALSE(sample->isFault());  // objects with changes keep them
  EXPECT_EQ(sample->label(), "kept");

  // The ID is copied before the reset, because the context forgets its objects there. The test
  // goes on with the ID and not with the old pointer.
  const ManagedObjectID id = sample->objectID();
  context().reset();
  EXPECT_FALSE(context().hasChanges());
  EXPECT_THAT(context().registeredObjects(), IsEmpty());
  // The object is loaded anew, so the label is "saved" from the store. The unsaved "kept" was lost
  // with the reset.
  EXPECT_EQ(dynamic_cast<Sample*>(context().existingObjectWithID(id).value())->label(), "saved");
}

TEST_F(ContextChangesTest, DenyRuleFailsTheSaveNamingTheObjectUntilTheDestinationsGo) {
  auto container = std::make_unique<PersistentContainer>("Probes", probeModel());
  container->setPersistentStoreDescription({.url = folder_.path() / "probes.sqlite"});
  ASSERT_TRUE(container->loadPersistentStores().has_value());
  // Hides the fixture's context() for the rest of the test, so the calls below go to the probe
  // store and not to the Sample one.
  ManagedObjectContext& context = container->viewContext();
  Probe* probe = context.insertNewObject<Probe>("Probe").value();
  ManagedObject* guard = context.insertNewObjectForEntityForName("Guard").value();
  ASSERT_TRUE(probe->guarded().insert(guard).has_value());
  ASSERT_TRUE(context.save().has_value());

  ASSERT_TRUE(context.deleteObject(probe).has_value());
  // The deny rule doesn't make deleteObject fail: the request is accepted, and the save reports
  // the object's URI and the relationship that blocks it.
  Expected<void> saved = context.save();
  ASSERT_FALSE(saved.has_value());
  EXPECT_THAT(saved.error().message(), HasSubstr(probe->objectID().uriRepresentation()));
  EXPECT_THAT(saved.error().message(), HasSubstr("\"guarded\""));

  // The failed save leaves the probe's deletion pending, so it isn't requested again. With the
  // guard deleted as well, no destination is left to deny it, and the next save removes the probe.
  ASSERT_TRUE(context.deleteObject(guard).has_value());
  ASSERT_TRUE(context.save().has_value());
  testing::RawDatabase raw(folder_.path() / "probes.sqlite");
  EXPECT_EQ(raw.count(R"(SELECT count(*) FROM "Probe")"), 0);
}

TEST_F(ContextChangesTest, LifecycleHooksRunAtTheirMoments) {
  auto container = std::make_unique<PersistentContainer>("Probes", probeModel());
  container->setPersistentStoreDescription({.url = folder_.path() / "probes.sqlite"});
  ASSERT_TRUE(container->loadPersistentStores().has_value());
  ManagedObjectContext& context = container->viewContext();
  std::vector<std::string>& log = Probe::log();
  // Removes entries that other tests using Probe may have left in the shared log.
  log.clear();

  // The will-save notification comes first, and a change made by its observer is saved too.
  Probe* probe = context.insertNewObject<Probe>("Probe").value();
  // The observer captures probe and log by reference and changes the probe on each notification.
  // The subscription is held in a variable so that it can be cancelled before the later steps.
  Subscription willSave = NotificationCenter::defaultCenter().addObserver(
      std::string(ManagedObjectContext::willSaveNotification), &context, [&](const Notification&) {
        log.push_back("willSaveNotification");
        probe->setName("named before the save");
      });
  ASSERT_TRUE(context.save().has_value());
  // The notification comes before the object's own willSave. The name set by the observer adds no
  // second willSave entry, and hasChanges() being false afterwards shows the change was part of
  // this save.
  EXPECT_THAT(log, ElementsAre("awakeFromInsert", "willSaveNotification", "willSave"));
  EXPECT_FALSE(context.hasChanges());
  log.clear();
  ASSERT_TRUE(context.save().has_value());  // nothing to save: no notification
  EXPECT_THAT(log, IsEmpty());
  // Needed before the deletion below, whose save would otherwise log another notification and set
  // a name on a deleted probe.
  willSave.cancel();

  log.clear();
  ASSERT_TRUE(context.refreshObject(probe).has_value());
  (void)probe->name();
  // The refresh gives the first two entries. The third comes from reading the name, which loads
  // the fault's values again.
  EXPECT_THAT(log, ElementsAre("willTurnIntoFault", "didTurnIntoFault", "awakeFromFetch"));

  log.clear();
  ASSERT_TRUE(context.deleteObject(probe).has_value());
  ASSERT_TRUE(context.save().has_value());
  // prepareForDeletion comes from the delete and willSave from the save, so a deleted object is
  // told of the save as well. It isn't turned into a fault on the way.
  EXPECT_THAT(log, ElementsAre("prepareForDeletion", "willSave"));
}

TEST_F(ContextChangesTest, ChangedPropertiesBesidesNamedOnesAreTold) {
  Sample* sample = insert();
  Batch* batch = insert<Batch>("Batch");
  batch->setName("batch");
  ASSERT_TRUE(context().save().has_value());
  const std::string_view intensityOnly[] = {Sample::Keys::intensity};
  // Names that match no property are simply ignored, so a caller may pass a list that is wider
  // than the entity.
  const std::string_view intensityAndBatch[] = {Sample::Keys::intensity, "batch", "no such key"};
  EXPECT_FALSE(sample->hasChangedPropertiesBesides({}));

  sample->setIntensity(2.5);
  EXPECT_TRUE(sample->hasChangedPropertiesBesides({}));
  EXPECT_FALSE(sample->hasChangedPropertiesBesides(intensityOnly));
  sample->setBatch(batch);
  EXPECT_TRUE(sample->hasChangedPropertiesBesides(intensityOnly)) << "a relationship counts too";
  // Intensity and batch are the two changed properties and both are named, so nothing is left
  // over. With intensity alone, the batch change counted as another one.
  EXPECT_FALSE(sample->hasChangedPropertiesBesides(intensityAndBatch));
  ASSERT_TRUE(context().save().has_value());
  EXPECT_FALSE(sample->hasChangedPropertiesBesides({})) << "a save leaves nothing changed";
}

// A child hands its parent only the properties it changed: a change mark past the first 128 is kept
// like any other, and the parent saves the value.
TEST_F(ContextChangesTest, ChangesOfAnyPropertyOfAWideEntityAreKept) {
  PersistentContainer wide("Wide", wideModel());
  wide.setPersistentStoreDescription({.url = folder_.path() / "wide.sqlite"});
  ASSERT_TRUE(wide.loadPersistentStores().has_value());
  ManagedObject* object = wide.viewContext().insertNewObjectForEntityForName("Wide").value();
  ASSERT_TRUE(wide.viewContext().save().has_value());

  ManagedObjectContext child(ManagedObjectContext::ConcurrencyType::mainQueue);
  child.setParentContext(&wide.viewContext());
  // The child gets its own object for the same ID. Changes to copy stay out of the parent's object
  // until the child saves.
  ManagedObject* copy = child.existingObjectWithID(object->objectID()).value();
  for (const char* key : {"a3", "a140", "a149"}) ASSERT_TRUE(copy->setValueForKey(key, std::int64_t{7}).has_value());
  const std::string_view changed[] = {"a3", "a140", "a149"};
  const std::string_view notAll[] = {"a3", "a149"};
  EXPECT_FALSE(copy->hasChangedPropertiesBesides(changed));
  // Leaves out a140, so the answer must come from a mark past 128. If that mark were lost, the
  // result would be false.
  EXPECT_TRUE(copy->hasChangedPropertiesBesides(notAll));
  // Changes the parent's object after the child made its copy. The child's a141 is out of date
  // now, and a save that handed over all properties would overwrite the 5.
  ASSERT_TRUE(object->setValueForKey("a141", std::int64_t{5}).has_value());
  ASSERT_TRUE(child.save().has_value());

  // Gives nullopt when the property holds something other than a 64-bit integer, such as no value,
  // so the comparison fails with the key's name instead of throwing.
  auto integer = [&](const char* key) -> std::optional<std::int64_t> {
    PropertyValue value = object->valueForKey(key).value();
    const std::int64_t* held = std::get_if<std::int64_t>(&value);
    return held != nullptr ? std::optional(*held) : std::nullopt;
  };
  for (const char* key : {"a3", "a140", "a149"}) EXPECT_EQ(integer(key), 7) << key;
  EXPECT_EQ(integer("a141"), 5) << "a property the child left alone";
  ASSERT_TRUE(wide.viewContext().save().has_value());
  // The sum checks both values in one row of the file: 7 from the child in a140 and 5 from the
  // parent in a141 make 12.
  EXPECT_EQ(testing::RawDatabase(folder_.path() / "wide.sqlite").count(R"(SELECT "a140" + "a141" FROM "Wide")"), 12);
}

}  // namespace
}  // namespace tessivane
