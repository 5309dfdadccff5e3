// The hooks that tie effects outside the store to commits: didSave and didDiscardUnsavedInsert.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/Fatal.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/PersistentContainer.h"
#include "support/TemporaryFolder.h"

namespace tessivane {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// An entity whose commit hooks write into a log shared by the test.
class CommitProbe : public ManagedObject {
public:
  using ManagedObject::ManagedObject;
  // The log is a function-local static, so it outlives a single test. SetUp empties it after
  // loading the store, and each expectation then sees entries from its own test.
  static std::vector<std::string>& log() {
    static std::vector<std::string> entries;
    return entries;
  }
  void setName(std::string value) { setPrimitiveValue("name", std::move(value)); }

protected:
  void didSave() override {
    // A context without a parent writes to the store itself. The pointer is used unchecked, so
    // this relies on the object still having its context when the hook runs, also after its
    // deletion was saved.
    const bool reachedStore = managedObjectContext()->parentContext() == nullptr;
    log().push_back(std::string(isDeleted() ? "deleted" : "saved") + (reachedStore ? "" : " in child"));
  }
  void didDiscardUnsavedInsert() override { log().push_back("discarded"); }
};

std::shared_ptr<const ManagedObjectModel> commitProbeModel() {
  // The lambda runs on the first call only, and later containers share the same model. A model
  // that fails to build stops through fatalError with its message.
  static std::shared_ptr<const ManagedObjectModel> model = [] {
    EntityDescription probe("CommitProbe");
    probe.setManagedObjectClass<CommitProbe>("CommitProbe").addAttribute("name", AttributeType::string);
    std::vector<EntityDescription> entities;
    entities.push_back(std::move(probe));
    Expected<std::shared_ptr<const ManagedObjectModel>> created = ManagedObjectModel::create("5.0", std::move(entities));
    if (!created) fatalError(created.error().message());
    return *created;
  }();
  return model;
}

class CommitHooksTest : public ::testing::Test {
protected:
  void SetUp() override {
    container_ = std::make_unique<PersistentContainer>("Probes", commitProbeModel());
    container_->setPersistentStoreDescription({.url = folder_.path() / "probes.sqlite"});
    ASSERT_TRUE(container_->loadPersistentStores().has_value());
    CommitProbe::log().clear();
  }
  ManagedObjectContext& context() { return container_->viewContext(); }
  CommitProbe* insert(ManagedObjectContext& into) { return into.insertNewObject<CommitProbe>("CommitProbe").value(); }

  // Declared before container_, so it is destroyed after it: the container goes while its store
  // folder still exists.
  testing::TemporaryFolder folder_{"tessivane-commit-hooks"};
  std::unique_ptr<PersistentContainer> container_;
};

TEST_F(CommitHooksTest, DidSaveFollowsEachWrittenObjectOnce) {
  CommitProbe* probe = insert(context());
  ASSERT_TRUE(context().save().has_value());
  // Without a change here the second save would have nothing to write for the probe, and the
  // second "saved" would be missing.
  probe->setName("changed");
  ASSERT_TRUE(context().save().has_value());
  ASSERT_TRUE(context().deleteObject(probe).has_value());
  ASSERT_TRUE(context().save().has_value());
  EXPECT_THAT(CommitProbe::log(), ElementsAre("saved", "saved", "deleted"));
}

TEST_F(CommitHooksTest, FailedOrUndoneDeletionsCallNoHook) {
  CommitProbe* probe = insert(context());
  ASSERT_TRUE(context().save().has_value());
  // Drops the "saved" entry of the setup save, so whatever is left at the end comes from the
  // deletion or its rollback.
  CommitProbe::log().clear();
  ASSERT_TRUE(context().deleteObject(probe).has_value());
  // Processes the deletion before it is undone, so rollback has to take back a deletion whose
  // rules have already run, not just a request.
  ASSERT_TRUE(context().processPendingChanges().has_value());
  context().rollback();
  EXPECT_THAT(CommitProbe::log(), IsEmpty());
}

TEST_F(CommitHooksTest, UnsavedInsertsAreToldWhenDropped) {
  insert(context());
  context().rollback();
  insert(context());
  context().reset();
  {
    // The braces matter: scratch goes out of scope with its insert still unsaved, which yields the
    // third "discarded" after those of rollback and reset.
    ManagedObjectContext scratch(ManagedObjectContext::ConcurrencyType::mainQueue);
    scratch.setParentContext(&context());
    insert(scratch);
  }
  EXPECT_THAT(CommitProbe::log(), ElementsAre("discarded", "discarded", "discarded"));
}

TEST_F(CommitHooksTest, ChildSavesReachTheParentOnly) {
  ManagedObjectContext child(ManagedObjectContext::ConcurrencyType::mainQueue);
  child.setParentContext(&context());
  insert(child);
  // Saving the child hands the insert to the parent and logs "saved in child". The parent's own
  // save then logs a plain "saved" for its object, so one insert gives two entries.
  ASSERT_TRUE(child.save().has_value());
  ASSERT_TRUE(context().save().has_value());
  EXPECT_THAT(CommitProbe::log(), ElementsAre("saved in child", "saved"));
}

}  // namespace
}  // namespace tessivane
