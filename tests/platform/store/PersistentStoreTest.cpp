// Store files and identity: metadata, URIs, refused files, read-only and busy stores, several
// coordinators and a second process on one file.
#include "platform/store/PersistentStoreCoordinator.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fmt/format.h>

#include <fstream>
#include <set>

#include "platform/core/ApplicationPaths.h"
#include "support/store/StoreTestSupport.h"

namespace tessivane {
namespace {

using ::testing::HasSubstr;
using testing::Sample;

class PersistentStoreTest : public ::testing::Test {
protected:
  std::filesystem::path storePath() const { return folder_.path() / "store.sqlite"; }

  ManagedObjectID savedSample(PersistentContainer& container, const std::string& label) {
    Sample* sample = container.viewContext().insertNewObject<Sample>("Sample").value();
    sample->setLabel(label);
    EXPECT_TRUE(container.viewContext().save().has_value());
    return sample->objectID();
  }

  testing::TemporaryFolder folder_{"tessivane-store"};
};

TEST_F(PersistentStoreTest, MetadataIsReadableWithoutOpeningTheStore) {
  auto container = testing::openContainer(storePath());
  const StoreMetadata& opened = container->persistentStoreCoordinator()->persistentStore()->metadata();
  Expected<StoreMetadata> read = PersistentStoreCoordinator::metadataForPersistentStore(storePath());
  ASSERT_TRUE(read.has_value()) << read.error().message();
  EXPECT_EQ(read->storeUUID, opened.storeUUID);
  EXPECT_FALSE(read->storeUUID.isNil());
  EXPECT_EQ(read->modelVersion, "5.0");
  EXPECT_EQ(read->schemaSignature, opened.schemaSignature);
  EXPECT_FALSE(PersistentStoreCoordinator::metadataForPersistentStore(folder_.path() / "none.sqlite").has_value());
}

TEST_F(PersistentStoreTest, ContainerKeepsItsStoreInTheApplicationDataFolderByDefault) {
  PersistentContainer container("Workbench", testing::testModel());
  EXPECT_EQ(container.name(), "Workbench");
  EXPECT_EQ(container.persistentStoreDescription().url, applicationDataFolder() / "Workbench.sqlite");
  ASSERT_TRUE(container.loadPersistentStores().has_value());
  EXPECT_TRUE(std::filesystem::is_regular_file(applicationDataFolder() / "Workbench.sqlite"));
  EXPECT_FALSE(container.loadPersistentStores().has_value()) << "one store per container";
}

TEST_F(PersistentStoreTest, UriRoundTripsAndAnotherStoresUriResolvesToNothing) {
  auto container = testing::openContainer(storePath());
  ManagedObjectID id = savedSample(*container, "x");
  const std::string uri = id.uriRepresentation();
  EXPECT_EQ(uri, fmt::format("tessivane-store://{}/Sample/p{}", id.storeIdentifier().string(), id.primaryKey()));
  const PersistentStoreCoordinator& coordinator = *container->persistentStoreCoordinator();
  EXPECT_EQ(coordinator.managedObjectIDForURIRepresentation(uri), id);

  auto other = testing::openContainer(folder_.path() / "other.sqlite");
  EXPECT_EQ(other->persistentStoreCoordinator()->managedObjectIDForURIRepresentation(uri), std::nullopt);
  EXPECT_EQ(other->viewContext().objectWithID(id), nullptr);

  const std::string store = id.storeIdentifier().string();
  for (const std::string& bad : std::vector<std::string>{"", "tessivane-store://", "x-coredata://" + store + "/Sample/p1",
                                 "tessivane-store://" + store + "/Sample/1", "tessivane-store://" + store + "/Sample/p",
                                 "tessivane-store://" + store + "/Sample/p0", "tessivane-store://" + store + "/Sample/p1x",
                                 "tessivane-store://" + store + "/Sample/p-1", "tessivane-store://" + store + "/Nothing/p1",
                                 "tessivane-store://not-a-uuid/Sample/p1", "tessivane-store://" + store + "/Sample"})
    EXPECT_EQ(coordinator.managedObjectIDForURIRepresentation(bad), std::nullopt) << bad;
}

TEST_F(PersistentStoreTest, FilesThatAreNoStoreAreRefusedNamingTheFile) {
  std::filesystem::path garbage = folder_.path() / "garbage.sqlite";
  std::ofstream(garbage) << std::string(4096, 'x');
  std::filesystem::path folder = folder_.path() / "folder.sqlite";
  std::filesystem::create_directory(folder);
  std::filesystem::path foreign = folder_.path() / "foreign.sqlite";
  testing::RawDatabase(foreign).execute("CREATE TABLE notes (text TEXT)");
  std::filesystem::path missing = folder_.path() / "missing.sqlite";
  std::filesystem::path truncated = folder_.path() / "truncated.sqlite";
  {
    auto container = testing::openContainer(truncated);
    for (int i = 0; i < 200; ++i) savedSample(*container, std::string(200, 'x'));
  }
  std::filesystem::resize_file(truncated, 6000);

  struct Case {
    const char* what;
    std::filesystem::path path;
    bool readOnly;
    Error::Code code;
  };
  const Case cases[] = {
      {"not SQLite", garbage, false, Error::Code::malformedInput},
      {"not SQLite, read-only", garbage, true, Error::Code::malformedInput},
      {"a folder", folder, false, Error::Code::io},
      {"SQLite but not a store", foreign, false, Error::Code::malformedInput},
      {"SQLite but not a store, read-only", foreign, true, Error::Code::malformedInput},
      {"missing, read-only", missing, true, Error::Code::notFound},
      {"truncated store", truncated, false, Error::Code::malformedInput},
  };
  for (const Case& c : cases) {
    auto container = testing::makeContainer(c.path, c.readOnly);
    Expected<void> loaded = container->loadPersistentStores();
    ASSERT_FALSE(loaded.has_value()) << c.what;
    EXPECT_THAT(loaded.error().message(), HasSubstr(c.path.string())) << c.what;
    EXPECT_TRUE(loaded.error().is(c.code)) << c.what << ": " << loaded.error().message();
  }
  EXPECT_EQ(std::filesystem::file_size(garbage), 4096u) << "a refused file is left as it was";
  EXPECT_FALSE(std::filesystem::exists(missing));
}

TEST_F(PersistentStoreTest, StoreOfAnotherModelVersionIsRefused) {
  { testing::openContainer(storePath()); }
  std::vector<EntityDescription> entities = testing::testEntities();
  auto newer = ManagedObjectModel::create("6.0", std::move(entities)).value();
  PersistentContainer container("TestStore", newer);
  container.setPersistentStoreDescription({.url = storePath()});
  Expected<void> loaded = container.loadPersistentStores();
  ASSERT_FALSE(loaded.has_value());
  EXPECT_THAT(loaded.error().message(), HasSubstr("made with model version 5.0, this program uses 6.0"));

  entities = testing::testEntities();
  entities.back().addAttribute("colour", AttributeType::string);
  auto changed = ManagedObjectModel::create("5.0", std::move(entities)).value();
  PersistentContainer changedContainer("TestStore", changed);
  changedContainer.setPersistentStoreDescription({.url = storePath()});
  loaded = changedContainer.loadPersistentStores();
  ASSERT_FALSE(loaded.has_value());
  EXPECT_THAT(loaded.error().message(), HasSubstr("tables do not match"));
}

TEST_F(PersistentStoreTest, ReadOnlyStoreFetchesButNeverWrites) {
  ManagedObjectID id = [&] {
    auto writer = testing::openContainer(storePath());
    return savedSample(*writer, "stored");
  }();
  auto reader = testing::openContainer(storePath(), /*readOnly=*/true);
  ASSERT_NE(reader, nullptr);
  ManagedObjectContext& context = reader->viewContext();
  Expected<ManagedObject*> sample = context.existingObjectWithID(
      *reader->persistentStoreCoordinator()->managedObjectIDForURIRepresentation(id.uriRepresentation()));
  ASSERT_TRUE(sample.has_value());
  EXPECT_EQ(static_cast<Sample*>(*sample)->label(), "stored");

  Expected<ManagedObject*> inserted = context.insertNewObjectForEntityForName("Sample");
  ASSERT_FALSE(inserted.has_value());
  EXPECT_THAT(inserted.error().message(), HasSubstr("read-only"));
  static_cast<Sample*>(*sample)->setLabel("changed");
  Expected<void> saved = context.save();
  ASSERT_FALSE(saved.has_value());
  EXPECT_THAT(saved.error().message(), HasSubstr("read-only"));
}

TEST_F(PersistentStoreTest, BusyStoreIsRetriedThenAnswersTimedOut) {
  auto container = testing::openContainer(storePath(), false, std::chrono::milliseconds(50));
  ManagedObjectContext& context = container->viewContext();
  Sample* sample = context.insertNewObject<Sample>("Sample").value();
  {
    testing::RawDatabase blocker(storePath());
    blocker.execute("BEGIN IMMEDIATE");
    Expected<void> saved = context.save();
    ASSERT_FALSE(saved.has_value());
    EXPECT_TRUE(saved.error().is(Error::Code::timedOut)) << saved.error().message();
    EXPECT_THAT(saved.error().message(), HasSubstr(storePath().string()));
    blocker.execute("ROLLBACK");
  }
  ASSERT_TRUE(context.save().has_value());
  EXPECT_FALSE(sample->isInserted());
}

TEST_F(PersistentStoreTest, KeysAreUniqueAcrossCoordinatorsOnOneFile) {
  auto first = testing::openContainer(storePath());
  auto second = testing::openContainer(storePath());
  std::set<std::int64_t> keys;
  for (int i = 0; i < 250; ++i)
    for (PersistentContainer* container : {first.get(), second.get()})
      keys.insert(container->viewContext().insertNewObjectForEntityForName("Sample").value()->objectID().primaryKey());
  EXPECT_EQ(keys.size(), 500u);
  ASSERT_TRUE(first->viewContext().save().has_value());
  ASSERT_TRUE(second->viewContext().save().has_value());
}

// The child process opens the file the parent made, checks the parent's object, adds its own and
// saves; the parent then sees the child's object. Exit codes say where the child failed. The parent
// closes its store before forking: an SQLite connection must not be carried across fork().
TEST_F(PersistentStoreTest, StoreIsReopenedBySecondProcess) {
  auto parent = testing::openContainer(storePath());
  const std::string parentUri = savedSample(*parent, "from parent").uriRepresentation();
  parent.reset();
  std::fflush(nullptr);
  pid_t child = ::fork();
  ASSERT_NE(child, -1);
  if (child == 0) {
    auto container = testing::makeContainer(storePath());
    if (!container->loadPersistentStores()) ::_exit(10);
    auto id = container->persistentStoreCoordinator()->managedObjectIDForURIRepresentation(parentUri);
    if (!id) ::_exit(11);
    Expected<ManagedObject*> found = container->viewContext().existingObjectWithID(*id);
    if (!found || static_cast<Sample*>(*found)->label() != "from parent") ::_exit(12);
    Expected<Sample*> mine = container->viewContext().insertNewObject<Sample>("Sample");
    if (!mine) ::_exit(13);
    (*mine)->setLabel("from child");
    if (!container->viewContext().save()) ::_exit(14);
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0);

  parent = testing::openContainer(storePath());
  ManagedObjectContext& context = parent->viewContext();
  ManagedObject* fromParent =
      context.objectWithID(*parent->persistentStoreCoordinator()->managedObjectIDForURIRepresentation(parentUri));
  Expected<ObjectList> samples = context.executeFetchRequest({.entityName = "Sample"});
  ASSERT_EQ(samples->size(), 2u);
  ManagedObject* fromChild = samples->at(0) == fromParent ? samples->at(1) : samples->at(0);
  EXPECT_EQ(static_cast<Sample*>(fromChild)->label(), "from child");
  EXPECT_NE(fromChild->objectID().primaryKey(), fromParent->objectID().primaryKey());
  Sample* next = context.insertNewObject<Sample>("Sample").value();
  EXPECT_NE(next->objectID().primaryKey(), fromChild->objectID().primaryKey());
  ASSERT_TRUE(context.save().has_value());
}

}  // namespace
}  // namespace tessivane
