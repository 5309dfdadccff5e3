// Store files and identity: metadata, URIs, refused files, read-only and busy stores, several
// coordinators and a second process on one file.
#include "platform/store/PersistentStoreCoordinator.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fmt/format.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <future>
#include <optional>
#include <set>
#include <span>
#include <thread>

#include "platform/core/ApplicationPaths.h"
#include "platform/ops/BlockOperation.h"
#include "platform/ops/OperationQueue.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/PersistentStore.h"
#include "platform/store/SqliteConnection.h"
#include "support/store/StoreTestSupport.h"

namespace tessivane {
namespace {

using ::testing::HasSubstr;
using testing::Batch;
using testing::Sample;
using testing::TimedSample;

// GoogleTest constructs the fixture anew for each test, so tests share no store through it. What
// passes between two containers of one test passes through the file at storePath().
class PersistentStoreTest : public ::testing::Test {
protected:
  // Computes the path and creates nothing; the file comes into being when a writable container is
  // first opened on it.
  std::filesystem::path storePath() const { return folder_.path() / "store.sqlite"; }

  // Saves the whole view context, so changes a test left pending there are saved along with the
  // sample. The ID is returned by value and stays usable after the container is gone, which the
  // read-only and bookkeeping tests rely on. A failed save is recorded as a failure, but the ID is
  // returned all the same.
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
  // A reference into the open store, so the container must outlive the comparisons below.
  const StoreMetadata& opened = container->persistentStoreCoordinator()->persistentStore()->metadata();
  Expected<StoreMetadata> read = PersistentStoreCoordinator::metadataForPersistentStore(storePath());
  ASSERT_TRUE(read.has_value()) << read.error().message();
  EXPECT_EQ(read->storeUUID, opened.storeUUID);
  // Two nil identifiers would also compare equal, so equality alone would not show that the store
  // was given one.
  EXPECT_FALSE(read->storeUUID.isNil());
  EXPECT_EQ(read->modelVersion, "5.0");
  EXPECT_EQ(read->schemaSignature, opened.schemaSignature);
  // A file that does not exist is an error, not a set of empty metadata.
  EXPECT_FALSE(PersistentStoreCoordinator::metadataForPersistentStore(folder_.path() / "none.sqlite").has_value());
}

TEST_F(PersistentStoreTest, ContainerKeepsItsStoreInTheApplicationDataFolderByDefault) {
  PersistentContainer container("Workbench", testing::testModel());
  EXPECT_EQ(container.name(), "Workbench");
  // No description was set, so the URL is derived from the container's name: "Workbench" gives
  // Workbench.sqlite. The file lies in the application data folder and not under folder_.
  EXPECT_EQ(container.persistentStoreDescription().url, applicationDataFolder() / "Workbench.sqlite");
  ASSERT_TRUE(container.loadPersistentStores().has_value());
  EXPECT_TRUE(std::filesystem::is_regular_file(applicationDataFolder() / "Workbench.sqlite"));
  EXPECT_FALSE(container.loadPersistentStores().has_value()) << "one store per container";
}

TEST_F(PersistentStoreTest, UriRoundTripsAndAnotherStoresUriResolvesToNothing) {
  auto container = testing::openContainer(storePath());
  ManagedObjectID id = savedSample(*container, "x");
  const std::string uri = id.uriRepresentation();
  // The URI is made of the store's identifier, the entity name and the primary key after a "p";
  // key 12 of Sample ends in /Sample/p12.
  EXPECT_EQ(uri, fmt::format("tessivane-store://{}/Sample/p{}", id.storeIdentifier().string(), id.primaryKey()));
  const PersistentStoreCoordinator& coordinator = *container->persistentStoreCoordinator();
  EXPECT_EQ(coordinator.managedObjectIDForURIRepresentation(uri), id);

  auto other = testing::openContainer(folder_.path() / "other.sqlite");
  // The other store has the same model and entity names, so what sets its URIs apart is the store
  // identifier. An ID object of the first store is turned away as well, with a null pointer.
  EXPECT_EQ(other->persistentStoreCoordinator()->managedObjectIDForURIRepresentation(uri), std::nullopt);
  EXPECT_EQ(other->viewContext().objectWithID(id), nullptr);

  const std::string store = id.storeIdentifier().string();
  // Most of these carry the real store identifier, so that just the part under test is wrong: the
  // scheme, the missing "p", no digits, key 0, text after the digits, a negative key, an entity
  // the model lacks, or no key at all. Parsing has to consume the whole string, otherwise "p1x"
  // would pass as key 1.
  for (const std::string& bad : std::vector<std::string>{"", "tessivane-store://", "x-coredata://" + store + "/Sample/p1",
                                 "tessivane-store://" + store + "/Sample/1", "tessivane-store://" + store + "/Sample/p",
                                 "tessivane-store://" + store + "/Sample/p0", "tessivane-store://" + store + "/Sample/p1x",
                                 "tessivane-store://" + store + "/Sample/p-1", "tessivane-store://" + store + "/Nothing/p1",
                                 "tessivane-store://not-a-uuid/Sample/p1", "tessivane-store://" + store + "/Sample"})
    EXPECT_EQ(coordinator.managedObjectIDForURIRepresentation(bad), std::nullopt) << bad;
}

TEST_F(PersistentStoreTest, FilesThatAreNoStoreAreRefusedNamingTheFile) {
  std::filesystem::path garbage = folder_.path() / "garbage.sqlite";
  // The temporary stream is destroyed at the end of the statement, which flushes and closes the
  // file before any container looks at it.
  std::ofstream(garbage) << std::string(4096, 'x');
  std::filesystem::path folder = folder_.path() / "folder.sqlite";
  std::filesystem::create_directory(folder);
  std::filesystem::path foreign = folder_.path() / "foreign.sqlite";
  testing::RawDatabase(foreign).execute("CREATE TABLE notes (text TEXT)");
  std::filesystem::path missing = folder_.path() / "missing.sqlite";
  std::filesystem::path truncated = folder_.path() / "truncated.sqlite";
  {
    // The container's scope ends before the file is cut, so the cut is not made under an open
    // connection.
    auto container = testing::openContainer(truncated);
    // The labels alone come to 200 times 200, or 40,000 bytes, so a file cut to 6,000 bytes has
    // surely lost rows. Its beginning is still that of a real store, unlike the garbage file, so
    // the damage has to be noticed further in.
    for (int i = 0; i < 200; ++i) savedSample(*container, std::string(200, 'x'));
  }
  std::filesystem::resize_file(truncated, 6000);

  // The same file may appear twice, once writable and once read-only, because both ways of opening
  // must give the same code. A missing file is listed as read-only, since a writable open would
  // create it.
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
    // makeContainer leaves the loading to the test, so the error can be examined here.
    auto container = testing::makeContainer(c.path, c.readOnly);
    Expected<void> loaded = container->loadPersistentStores();
    // Has to end the test on failure: the lines below read error(), which exists only when loading
    // failed.
    ASSERT_FALSE(loaded.has_value()) << c.what;
    EXPECT_THAT(loaded.error().message(), HasSubstr(c.path.string())) << c.what;
    EXPECT_TRUE(loaded.error().is(c.code)) << c.what << ": " << loaded.error().message();
  }
  // The garbage file was also opened writable, so an unchanged size shows that no tables were
  // added to it before it was refused.
  EXPECT_EQ(std::filesystem::file_size(garbage), 4096u) << "a refused file is left as it was";
  EXPECT_FALSE(std::filesystem::exists(missing));
}

TEST_F(PersistentStoreTest, StoreOfAnotherModelVersionIsRefused) {
  { testing::openContainer(storePath()); }
  // The entities are the ones the store was made with and just the version string differs, so the
  // refusal comes from the version even though the tables would fit.
  std::vector<EntityDescription> entities = testing::testEntities();
  auto newer = ManagedObjectModel::create("6.0", std::move(entities)).value();
  PersistentContainer container("TestStore", newer);
  container.setPersistentStoreDescription({.url = storePath()});
  Expected<void> loaded = container.loadPersistentStores();
  ASSERT_FALSE(loaded.has_value());
  EXPECT_THAT(loaded.error().message(), HasSubstr("made with model version 5.0, this program uses 6.0"));

  // The opposite case: the version is again 5.0 but the last entity has one more attribute. The
  // version check passes and the comparison of the tables has to catch it. The entities are built
  // again because the first vector was moved into the newer model.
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
  // The writing container is local to the lambda, so it is destroyed before the file is opened
  // read-only.
  ManagedObjectID id = [&] {
    auto writer = testing::openContainer(storePath());
    return savedSample(*writer, "stored");
  }();
  auto reader = testing::openContainer(storePath(), /*readOnly=*/true);
  ASSERT_NE(reader, nullptr);
  ManagedObjectContext& context = reader->viewContext();
  // The ID is found again through the reader's own coordinator from its URI, as a program started
  // later would do it.
  Expected<ManagedObject*> sample = context.existingObjectWithID(
      *reader->persistentStoreCoordinator()->managedObjectIDForURIRepresentation(id.uriRepresentation()));
  ASSERT_TRUE(sample.has_value());
  EXPECT_EQ(static_cast<Sample*>(*sample)->label(), "stored");

  // An insertion is refused at once, whereas the change to a fetched object below is accepted in
  // memory and refused when the context saves.
  Expected<ManagedObject*> inserted = context.insertNewObjectForEntityForName("Sample");
  ASSERT_FALSE(inserted.has_value());
  EXPECT_THAT(inserted.error().message(), HasSubstr("read-only"));
  static_cast<Sample*>(*sample)->setLabel("changed");
  Expected<void> saved = context.save();
  ASSERT_FALSE(saved.has_value());
  EXPECT_THAT(saved.error().message(), HasSubstr("read-only"));
}

TEST_F(PersistentStoreTest, BusyStoreIsRetriedThenAnswersTimedOut) {
  // 50 milliseconds of busy timeout keep the test short, since the save below has to use up its
  // waiting before it answers.
  auto container = testing::openContainer(storePath(), false, std::chrono::milliseconds(50));
  ManagedObjectContext& context = container->viewContext();
  // Inserted before the lock is taken, because the first key of a fresh store has to be reserved
  // in the file, and that is a write too.
  Sample* sample = context.insertNewObject<Sample>("Sample").value();
  {
    testing::RawDatabase blocker(storePath());
    // Takes SQLite's write lock at once, without waiting for a first write, so the save meets a
    // busy store from its beginning.
    blocker.execute("BEGIN IMMEDIATE");
    Expected<void> saved = context.save();
    ASSERT_FALSE(saved.has_value());
    EXPECT_TRUE(saved.error().is(Error::Code::timedOut)) << saved.error().message();
    EXPECT_THAT(saved.error().message(), HasSubstr(storePath().string()));
    blocker.execute("ROLLBACK");
  }
  // The refused save left the insertion pending in the context, so the same object can be saved
  // once the lock is gone; afterwards it no longer counts as inserted.
  ASSERT_TRUE(context.save().has_value());
  EXPECT_FALSE(sample->isInserted());
}

TEST_F(PersistentStoreTest, KeysAreUniqueAcrossCoordinatorsOnOneFile) {
  auto first = testing::openContainer(storePath());
  auto second = testing::openContainer(storePath());
  std::set<std::int64_t> keys;
  // The containers take turns, 250 keys each. That is more than a first block of 100 keys, so both
  // go back to the file for more while the other is doing the same.
  for (int i = 0; i < 250; ++i)
    for (PersistentContainer* container : {first.get(), second.get()})
      keys.insert(container->viewContext().insertNewObjectForEntityForName("Sample").value()->objectID().primaryKey());
  EXPECT_EQ(keys.size(), 500u);
  // Both sets of rows go into one table, so a key handed out twice would also show here, as a
  // failure of the second save.
  ASSERT_TRUE(first->viewContext().save().has_value());
  ASSERT_TRUE(second->viewContext().save().has_value());
}

// A row with large values (a run's map) is kept as read; a fault at the same row version takes it,
// and a save of this store or of another one on the file (which raises the version) is read anew,
// by single faults and by the batch of faults a fetch fulfils.
TEST_F(PersistentStoreTest, LargeRowsAreReadAgainOnlyWhenTheirVersionChanged) {
  auto first = testing::openContainer(storePath());
  auto second = testing::openContainer(storePath());
  // One byte more than largeRowBytes, so that the row counts as large and takes the path under
  // test.
  const auto payloadOf = [](char fill) { return Data(PersistentStore::largeRowBytes + 1, static_cast<std::uint8_t>(fill)); };
  ManagedObjectContext& context = first->viewContext();
  Sample* sample = context.insertNewObject<Sample>("Sample").value();
  sample->setLabel("a");
  sample->setPayload(payloadOf('a'));
  ASSERT_TRUE(context.save().has_value());
  const ManagedObjectID id = sample->objectID();
  // Refreshing first turns the context's objects back into faults; without it the values already
  // held in memory would answer and the store would not be asked. The values are returned as
  // copies, or as two empty optionals when the object cannot be read, which then fails the
  // comparison.
  const auto readBack = [&](ManagedObjectContext& reader) {
    reader.refreshAllObjects();
    auto* read = dynamic_cast<Sample*>(reader.existingObjectWithID(id).value_or(nullptr));
    return read != nullptr ? std::make_pair(read->label(), read->payload()) : std::make_pair(std::optional<std::string>(), std::optional<Data>());
  };
  // The first round may have to read the file and the second may be answered by the row that was
  // kept; both must give the same values.
  for (int read = 0; read < 2; ++read) {
    const auto [label, payload] = readBack(context);
    EXPECT_EQ(label, "a");
    EXPECT_EQ(payload, payloadOf('a'));
  }

  // This save goes through another store object on the same file, so the first store is not told
  // of it and can learn of it just from the row's version.
  auto* other = dynamic_cast<Sample*>(second->viewContext().existingObjectWithID(id).value_or(nullptr));
  ASSERT_NE(other, nullptr);
  other->setLabel("b");
  other->setPayload(payloadOf('b'));
  ASSERT_TRUE(second->viewContext().save().has_value());
  EXPECT_EQ(readBack(context), std::make_pair(std::optional<std::string>("b"), std::optional<Data>(payloadOf('b'))));

  auto* own = dynamic_cast<Sample*>(context.existingObjectWithID(id).value_or(nullptr));
  ASSERT_NE(own, nullptr);
  // Only the label is changed. The fetch below must therefore give label "c" with payload 'b';
  // payload 'a' would mean that a row kept from before the other store's save was used.
  own->setLabel("c");
  ASSERT_TRUE(context.save().has_value());
  context.refreshAllObjects();
  FetchRequest request;
  request.entityName = "Sample";
  // Makes the fetch fulfil its objects itself, which is the batch path; readBack above goes
  // through single faults.
  request.returnsObjectsAsFaults = false;
  auto fetched = context.executeFetchRequest(request);
  ASSERT_TRUE(fetched.has_value());
  ASSERT_EQ(fetched->size(), 1u);
  auto* fetchedSample = dynamic_cast<Sample*>(fetched->front());
  ASSERT_NE(fetchedSample, nullptr);
  EXPECT_EQ(fetchedSample->label(), "c");
  EXPECT_EQ(fetchedSample->payload(), payloadOf('b'));
}

// Keys come out of the blocks the store has reserved without its writer: objects are inserted while
// another context's save holds it (here a batch deletion, held inside its transaction), a store
// that inserts in volume has reserved the block that follows in time, and every key stays unique.
// Saves that fill the write-ahead log past the size at which it is copied into the file (on a
// thread of the store's own, while the saves go on) lose nothing.
TEST_F(PersistentStoreTest, SavesPastTheLogsCopySizeKeepEveryRow) {
  constexpr int saves = 120;                   // of about 100 pages each: 12,000 pages in all
  // Divided by a page of 4,096 bytes this is about 98 pages for each save.
  constexpr std::size_t payloadBytes = 400'000;
  {
    auto container = testing::openContainer(storePath());
    ManagedObjectContext& context = container->viewContext();
    for (int save = 0; save < saves; ++save) {
      Sample* sample = context.insertNewObject<Sample>("Sample").value();
      sample->setCount32(save);
      // Each payload is filled with its save's number, which count32 holds as well, so a row can
      // be checked by itself later. The numbers run from 0 to 119 and fit in a byte.
      sample->setPayload(Data(payloadBytes, static_cast<std::uint8_t>(save)));
      ASSERT_TRUE(context.save().has_value()) << "save " << save;
      // Lets go of the saved object, so that the payloads, 48 million bytes in all, do not pile up
      // in the context.
      context.reset();
    }
    EXPECT_EQ(context.countForFetchRequest({.entityName = "Sample"}).value(), static_cast<std::size_t>(saves));
  }
  // Opened after the container is gone, so the rows are checked as the file holds them and not as
  // the store's own connections see them.
  testing::RawDatabase database(storePath());
  // Positions in substr start at 1, so 400000 is the last byte. For save 26 the byte is 0x1A,
  // hex() gives 1A and printf gives 1A for count32 26. A row that is missing, short or filled with
  // another save's bytes lowers the count.
  EXPECT_EQ(database.count(R"(SELECT count(*) FROM "Sample" WHERE length("payload") = 400000 AND )"
                           R"(hex(substr("payload", 400000, 1)) = printf('%02X', "count32"))"),
            saves);
  // SQLite answers an intact file with the single row 'ok' and a damaged one with rows describing
  // the damage.
  EXPECT_EQ(database.count("SELECT count(*) FROM pragma_integrity_check WHERE integrity_check = 'ok'"), 1);
}

// A key reservation commits too, but leaves the log to the store's copying: a log of about 1,500
// pages (more than SQLite copies by itself, fewer than the store's copy size) stays out of the file.
TEST_F(PersistentStoreTest, KeyReservationsLeaveTheLogUncopied) {
  auto container = testing::openContainer(storePath());
  PersistentStore& store = *container->persistentStoreCoordinator()->persistentStore();
  Sample* sample = container->viewContext().insertNewObject<Sample>("Sample").value();
  // 6,000,000 bytes are about 1,465 pages of 4,096 bytes, above the 1,000 pages at which SQLite by
  // default copies the log at a commit.
  sample->setPayload(Data(6'000'000, 7));
  ASSERT_TRUE(container->viewContext().save().has_value());
  const std::uintmax_t fileBytes = std::filesystem::file_size(storePath());
  // No Tag has been inserted yet, so this call cannot be served from a block in memory and has to
  // commit a reservation. A Sample key would come from the block already held and write nothing.
  ASSERT_TRUE(store.reservePrimaryKey(*store.model().entity("Tag")).has_value());
  EXPECT_EQ(std::filesystem::file_size(storePath()), fileBytes);
  // Equal sizes before and after would also result if the save had already copied its log. A file
  // smaller than the payload shows that the payload was still in the log.
  EXPECT_LT(fileBytes, 6'000'000u);
}

TEST_F(PersistentStoreTest, KeysOfReservedBlocksAreHandedOutWhileTheWriterIsBusy) {
  auto container = testing::openContainer(storePath());
  PersistentStore& store = *container->persistentStoreCoordinator()->persistentStore();
  const EntityDescription& sample = *store.model().entity("Sample");
  // Gives the batch deletion a row to work on. Its key is put in the set too, so the final count
  // includes it.
  const ManagedObjectID saved = savedSample(*container, "held");
  std::set<std::int64_t> keys{saved.primaryKey()};
  // Puts the keys in a set without checking each one; a key handed out twice shows at the end as a
  // set that is too small.
  auto reserve = [&](int count) {
    for (int i = 0; i < count; ++i) keys.insert(store.reservePrimaryKey(sample).value());
  };
  // Blocks of 100, 200, 400 and 800 keys, then most of one of 1,600: the next one is reserved.
  reserve(3'000);
  bool handedOutWhileHeld = false;
  // The check is called by batchDelete while its transaction holds the writer, which makes it the
  // place to try whether keys can still be had.
  store.setBatchDeleteCheck([&](std::span<const ManagedObjectID>) -> Expected<void> {
    // A thread of its own is needed, as this one is inside the deletion. It writes to keys, which
    // is not locked; this thread leaves the set alone until the task has ended.
    std::future<void> inserted = std::async(std::launch::async, [&] { reserve(1'000); });
    // Bounded only so that a store that makes the keys wait fails here instead of hanging.
    handedOutWhileHeld = inserted.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
    inserted.get();
    return {};
  });
  Expected<std::vector<ManagedObjectID>> deleted = store.batchDelete(std::span(&saved, 1));
  // The lambda refers to locals that are destroyed before the container, so it is taken out of the
  // store as soon as the deletion is over.
  store.setBatchDeleteCheck({});
  ASSERT_TRUE(deleted.has_value()) << deleted.error().message();
  EXPECT_TRUE(handedOutWhileHeld);
  reserve(6'000);
  // 1 saved, 3,000 before, 1,000 during and 6,000 after the deletion.
  EXPECT_EQ(keys.size(), 10'001u);
}

// A tree whose block is used up waits for the writer to reserve the next one; that wait holds up no
// other tree whose block still has keys.
TEST_F(PersistentStoreTest, ATreeWaitingForTheWriterToRefillItsKeysHoldsUpNoOtherTree) {
  auto container = testing::openContainer(storePath());
  PersistentStore& store = *container->persistentStoreCoordinator()->persistentStore();
  const EntityDescription& sample = *store.model().entity("Sample");
  const EntityDescription& tag = *store.model().entity("Tag");
  const ManagedObjectID saved = savedSample(*container, "held");
  ASSERT_TRUE(store.reservePrimaryKey(sample).has_value());  // the first block of Sample keys is reserved
  bool otherTreeServedWhileHeld = false;
  // Both futures are declared outside the check on purpose. The destructor of a future from
  // std::async waits for its task, and the refill cannot end before the deletion gives up the
  // writer; as a local of the check it would wait for the very transaction that is waiting for the
  // check to return.
  std::future<Expected<std::int64_t>> refill;
  std::future<Expected<std::int64_t>> served;
  store.setBatchDeleteCheck([&](std::span<const ManagedObjectID>) -> Expected<void> {
    // Nothing has taken a Tag key so far, so this call has no block to draw on and must wait for
    // the writer.
    refill = std::async(std::launch::async, [&] { return store.reservePrimaryKey(tag); });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the Tag refill waits for the writer by now
    // Sample has used two keys of its first block, so this call needs no writer and can be delayed
    // only by the waiting Tag call.
    served = std::async(std::launch::async, [&] { return store.reservePrimaryKey(sample); });
    // Bounded only so that a store that makes the keys wait fails here instead of hanging.
    otherTreeServedWhileHeld = served.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
    return {};
  });
  Expected<std::vector<ManagedObjectID>> deleted = store.batchDelete(std::span(&saved, 1));
  store.setBatchDeleteCheck({});
  ASSERT_TRUE(deleted.has_value()) << deleted.error().message();
  EXPECT_TRUE(otherTreeServedWhileHeld);
  // With the deletion over the writer is free, so the delayed refill has to succeed and not just
  // stop waiting.
  EXPECT_TRUE(refill.get().has_value());
  EXPECT_TRUE(served.get().has_value());
}

// Keys reserved together are consecutive and never handed out again, whether the current block
// holds them or a block is reserved for them (more than the largest block of single keys).
TEST_F(PersistentStoreTest, KeysReservedTogetherAreConsecutiveAndHandedOutOnce) {
  auto container = testing::openContainer(storePath());
  PersistentStore& store = *container->persistentStoreCoordinator()->persistentStore();
  const EntityDescription& sample = *store.model().entity("Sample");
  std::set<std::int64_t> keys;
  // Takes a group and then a single key. The group's keys are checked one by one; a single key
  // that repeats an earlier one shows in the final size of the set.
  auto take = [&](std::int64_t count) {
    const std::int64_t first = store.reservePrimaryKeys(sample, count).value();
    for (std::int64_t key = first; key < first + count; ++key) EXPECT_TRUE(keys.insert(key).second) << key;
    keys.insert(store.reservePrimaryKey(sample).value());
  };
  // The first block of 100 keys serves 1 and 30, each followed by a single key, which uses 33. The
  // 99 then no longer fit in the 67 left. 250 is more than that first block, and the 3 at the end
  // come after the very large group.
  for (std::int64_t count : {1, 30, 99, 250, 20'000, 3}) take(count);
  // The groups add up to 20,383 keys, and each of the six calls took one single key more.
  EXPECT_EQ(keys.size(), 20'383u + 6u);
  // A count below one is refused as an error, so a caller does not get a first key that stands for
  // no keys.
  for (std::int64_t count : {0, -1}) {
    Expected<std::int64_t> refused = store.reservePrimaryKeys(sample, count);
    ASSERT_FALSE(refused.has_value());
    EXPECT_THAT(refused.error().message(), HasSubstr("cannot be reserved together"));
  }
}

// A context that reserved keys together gives them to its next inserts of the entity's tree, while
// another context inserts in between; past them it takes keys one at a time again. The objects
// save and read back as any others.
TEST_F(PersistentStoreTest, AContextInsertsWithTheKeysItReservedTogether) {
  auto container = testing::openContainer(storePath());
  ManagedObjectContext& other = container->viewContext();
  // A private queue context, so all use of it below goes through performAndWait.
  ManagedObjectContext context(ManagedObjectContext::ConcurrencyType::privateQueue);
  context.setPersistentStoreCoordinator(container->persistentStoreCoordinator());
  std::vector<ManagedObjectID> inserted;
  (void)context.performAndWait([&] { ASSERT_TRUE(context.reserveConsecutiveKeys("Sample", 3).has_value()); });
  // Three keys were reserved and four objects are inserted, so the last one has to take a key by
  // itself. The other context inserts after each of them; without the reservation its keys would
  // fall between these and the +1 and +2 below would fail.
  for (int i = 0; i < 4; ++i) {
    (void)context.performAndWait([&] {
      Sample* sample = context.insertNewObject<Sample>("Sample").value();
      sample->setLabel(fmt::format("together {}", i));
      inserted.push_back(sample->objectID());
    });
    ASSERT_TRUE(other.insertNewObject<Sample>("Sample").has_value());
  }
  (void)context.performAndWait([&] {
    ASSERT_TRUE(context.save().has_value());
    EXPECT_FALSE(context.reserveConsecutiveKeys("NoSuchEntity", 2).has_value());
  });
  // An ASSERT inside a performAndWait block leaves just that block, so the number is checked here
  // before the elements are used.
  ASSERT_EQ(inserted.size(), 4u);
  EXPECT_EQ(inserted[1].primaryKey(), inserted[0].primaryKey() + 1);
  EXPECT_EQ(inserted[2].primaryKey(), inserted[0].primaryKey() + 2);
  // No exact distance can be expected for the fourth key, as the other context has taken keys in
  // the meantime.
  EXPECT_GT(inserted[3].primaryKey(), inserted[2].primaryKey());
  ASSERT_TRUE(other.save().has_value());
  // A new context holds none of these objects, so the labels have to come from the store.
  ManagedObjectContext reader(ManagedObjectContext::ConcurrencyType::privateQueue);
  reader.setPersistentStoreCoordinator(container->persistentStoreCoordinator());
  (void)reader.performAndWait([&] {
    for (std::size_t i = 0; i < inserted.size(); ++i) {
      auto* sample = dynamic_cast<Sample*>(reader.existingObjectWithID(inserted[i]).value_or(nullptr));
      ASSERT_NE(sample, nullptr);
      EXPECT_EQ(sample->label(), fmt::format("together {}", i));
    }
  });
}

// An update writes the columns its object changed and leaves the others as stored: each set of
// changes (plain, binary and transformable attributes, one of a sub-entity, a to-one, nothing but a
// change undone) reads back from a fresh context with every other value as first saved.
TEST_F(PersistentStoreTest, AnUpdateWritesTheChangedColumnsAndKeepsTheOthers) {
  // What the stored row is expected to hold. Each case starts from these defaults, saves them,
  // applies its change to the same struct and later compares the row with all of it, changed or
  // not.
  struct Values {
    std::string label = "first";
    Data payload = Data(3'000, 1);
    testing::PeakList peaks{{1.5, 2.5}};
    double retentionTime = 12.5;
    bool linked = true;
  };
  struct Case {
    const char* what;
    std::function<void(Values&)> change;
  };
  const std::vector<Case> cases{
      {"label", [](Values& v) { v.label = "second"; }},
      {"payload", [](Values& v) { v.payload = Data(5, 9); }},
      {"peaks", [](Values& v) { v.peaks = testing::PeakList{{7.0}}; }},
      {"sub-entity attribute", [](Values& v) { v.retentionTime = 30.0; }},
      {"to-one", [](Values& v) { v.linked = false; }},
      {"label and peaks", [](Values& v) { v.label = "third", v.peaks = testing::PeakList{}; }},
      {"nothing", [](Values&) {}},
  };
  auto container = testing::openContainer(storePath());
  // Calls a setter only where the object differs from the wanted values. On the second call just
  // the attributes that the case altered are therefore set, so the update under test has no reason
  // to write the others.
  auto set = [](TimedSample& sample, const Values& values, Batch* batch) {
    if (sample.label() != values.label) sample.setLabel(values.label);
    if (sample.payload() != values.payload) sample.setPayload(values.payload);
    if (sample.peaks() != values.peaks) sample.setPeaks(values.peaks);
    if (sample.retentionTime() != values.retentionTime) sample.setRetentionTime(values.retentionTime);
    // The relationship is compared as linked or not, as every case has a single batch of its own.
    if ((sample.batch() != nullptr) != values.linked) sample.setBatch(values.linked ? batch : nullptr);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ManagedObjectContext& context = container->viewContext();
    Values values;
    Batch* batch = context.insertNewObject<Batch>("Batch").value();
    batch->setName(c.what);
    auto* sample = context.insertNewObject<TimedSample>("TimedSample").value();
    set(*sample, values, batch);
    Expected<void> inserted = context.save();
    ASSERT_TRUE(inserted.has_value()) << inserted.error().description();
    const ManagedObjectID id = sample->objectID();
    c.change(values);
    set(*sample, values, batch);
    // For this case set() finds no difference and calls no setter. Changing the label and putting
    // it back gives the save an object that was touched but whose values equal the stored ones.
    if (std::string_view(c.what) == "nothing") sample->setLabel("undone"), sample->setLabel(values.label);
    ASSERT_TRUE(context.save().has_value());
    // A fresh context for each case, so the comparison is with the row in the store and not with
    // the object just changed.
    ManagedObjectContext reader(ManagedObjectContext::ConcurrencyType::privateQueue);
    reader.setPersistentStoreCoordinator(container->persistentStoreCoordinator());
    (void)reader.performAndWait([&] {
      auto* read = dynamic_cast<TimedSample*>(reader.existingObjectWithID(id).value_or(nullptr));
      ASSERT_NE(read, nullptr);
      EXPECT_EQ(read->label(), values.label);
      EXPECT_EQ(read->payload(), values.payload);
      EXPECT_EQ(read->peaks(), values.peaks);
      EXPECT_EQ(read->retentionTime(), values.retentionTime);
      EXPECT_EQ(read->batch() != nullptr, values.linked);
    });
  }
}

// Values of the store's bookkeeping are checked before they are counted on: a key counter that no
// block of keys can follow, a row version that a save cannot raise. Each is an error naming the
// file, and the store is left as it was.
TEST_F(PersistentStoreTest, BookkeepingValuesOutOfRangeAreErrorsNotOverflows) {
  // Which call meets the damaged value: inserting needs the key counter, loading needs the row's
  // version.
  enum class Action { insert, load };
  struct Case {
    const char* what;
    const char* sql;
    Action action;
    const char* says;
  };
  // -1e19 lies below the smallest 64-bit integer, about -9.22e18, so SQLite keeps it as a real and
  // the message shows it as one. 9223372036854775807 is the largest 64-bit integer: neither a
  // block of keys nor a version raised by one fits above it. The text and 2.5 cannot become
  // integers without loss and are stored as they are.
  const Case cases[] = {
      {"a key counter far below any key", R"(UPDATE "_keys" SET "nextKey" = -1e19)", Action::insert,
       "the key counter of Sample holds \"-1.0e+19\""},
      {"a key counter of zero", R"(UPDATE "_keys" SET "nextKey" = 0)", Action::insert,
       "key counter of Sample holds \"0\""},
      {"a key counter at the largest key", R"(UPDATE "_keys" SET "nextKey" = 9223372036854775807)", Action::insert,
       "key counter of Sample holds \"9223372036854775807\""},
      {"a key counter that is text", R"(UPDATE "_keys" SET "nextKey" = 'many')", Action::insert,
       "key counter of Sample holds \"many\""},
      {"a row version at the largest integer", R"(UPDATE "Sample" SET "_version" = 9223372036854775807)", Action::load,
       "has the version \"9223372036854775807\""},
      {"a row version of zero", R"(UPDATE "Sample" SET "_version" = 0)", Action::load, "has the version \"0\""},
      {"a row version that is a real", R"(UPDATE "Sample" SET "_version" = 2.5)", Action::load,
       "has the version \"2.5\""},
  };
  // One intact store is made and closed first; each case damages its own copy, so the cases do not
  // affect each other.
  ManagedObjectID id = [&] {
    auto writer = testing::openContainer(storePath());
    return savedSample(*writer, "stored");
  }();
  for (const Case& c : cases) {
    const std::filesystem::path store = folder_.path() / "damaged.sqlite";
    std::filesystem::copy_file(storePath(), store, std::filesystem::copy_options::overwrite_existing);
    testing::RawDatabase(store).execute(c.sql);
    // Taken after the damage and before the container opens the file, so that any difference later
    // is the store's doing.
    const std::string before = testing::fileContents(store);
    {
      // Opening succeeds in spite of the damage: these values are checked when they are used, and
      // the error has to come from the insert or the load.
      auto container = testing::openContainer(store);
      ASSERT_NE(container, nullptr) << c.what;
      ManagedObjectContext& context = container->viewContext();
      std::optional<Error> error;
      if (c.action == Action::insert) {
        // The container has just been opened and holds no reserved keys, so its first insertion
        // has to read the counter.
        Expected<ManagedObject*> inserted = context.insertNewObjectForEntityForName("Sample");
        if (!inserted) error = inserted.error();
      } else {
        // The copied file kept the original's store identifier, so the URI of the original sample
        // resolves here as well.
        Expected<ManagedObject*> loaded = context.existingObjectWithID(
            *container->persistentStoreCoordinator()->managedObjectIDForURIRepresentation(id.uriRepresentation()));
        if (!loaded) error = loaded.error();
      }
      ASSERT_TRUE(error.has_value()) << c.what;
      EXPECT_TRUE(error->is(Error::Code::malformedInput)) << c.what << ": " << error->message();
      EXPECT_THAT(error->message(), HasSubstr(store.string())) << c.what;
      EXPECT_THAT(error->message(), HasSubstr(c.says)) << c.what << ": " << error->message();
    }
    // Read after the container's scope has ended, so anything that closing the store writes would
    // show too.
    EXPECT_EQ(testing::fileContents(store), before) << c.what << ": the store is left as it was";
  }
}

// Behind the schema check, SQLite itself runs nothing a file brings: no trigger fires, no view
// answers, and the schema cannot be written around SQLite.
TEST_F(PersistentStoreTest, ConnectionsRunNoTriggerOrViewOfTheFileAndKeepItsSchemaClosed) {
  const std::filesystem::path file = folder_.path() / "foreign.sqlite";
  // Stays open beside the connection under test and looks at the tables independently of that
  // connection's settings.
  testing::RawDatabase raw(file);
  raw.execute(
      "CREATE TABLE t (x); CREATE TABLE log (x); "
      "CREATE TRIGGER logged AFTER INSERT ON t BEGIN INSERT INTO log VALUES (NEW.x); END; "
      "CREATE VIEW v AS SELECT x FROM t");
  // Opened directly and not through a coordinator, which would refuse this file as no store before
  // any of its schema came into play.
  Expected<std::unique_ptr<SqliteConnection>> connection =
      SqliteConnection::open(file, SqliteConnection::Mode::readWrite, {});
  ASSERT_TRUE(connection.has_value()) << connection.error().message();
  // The insert itself must succeed: the trigger is passed over and does not turn the statement
  // into an error.
  ASSERT_TRUE((*connection)->execute("INSERT INTO t VALUES (1)").has_value());
  EXPECT_EQ(raw.count("SELECT count(*) FROM t"), 1);
  EXPECT_EQ(raw.count("SELECT count(*) FROM log"), 0) << "the trigger fired";

  // The view is refused when the statement is prepared, before any row is asked for.
  Expected<SqliteStatement> view = (*connection)->statement("SELECT x FROM v");
  ASSERT_FALSE(view.has_value());
  EXPECT_THAT(view.error().message(), HasSubstr(file.string()));
  EXPECT_THAT(view.error().message(), HasSubstr("view"));

  Expected<void> rewritten =
      (*connection)->execute("PRAGMA writable_schema = ON; UPDATE sqlite_master SET sql = 'x' WHERE name = 't'");
  ASSERT_FALSE(rewritten.has_value());
  EXPECT_THAT(rewritten.error().message(), HasSubstr("may not be modified"));
}

// A read that runs long stops once the operation it works for is cancelled, also when it runs on a
// context's queue for that operation; the cancelled operation can still save what it has done.
TEST_F(PersistentStoreTest, ALongReadStopsWhenItsOperationIsCancelledAndSavesStillWork) {
  auto container = testing::openContainer(storePath());
  std::shared_ptr<PersistentStoreCoordinator> coordinator = container->persistentStoreCoordinator();
  ManagedObjectContext worker(ManagedObjectContext::ConcurrencyType::privateQueue);
  worker.setPersistentStoreCoordinator(coordinator);
  // The recursion has no end condition and count(*) needs all rows before it can give its one, so
  // the query cannot finish by itself; it can end only by being stopped.
  const std::string endless = "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) SELECT count(*) FROM c";
  std::promise<void> started;
  Expected<void> read;
  // Starts as an error, so an operation that did not get as far as saving cannot pass for a
  // successful one.
  Expected<void> saved = unexpected(Error::internal("the operation did not run"));
  auto operation = std::make_shared<BlockOperation>([&] {
    // The block is run to its end although the read in it is cancelled: performAndWait reports
    // success, and the read's own error is kept in read.
    EXPECT_TRUE(worker
                    .performAndWait([&] {
                      read = coordinator->persistentStore()->query(
                          endless, [&](SqliteStatement&) { started.set_value(); },
                          [](const SqliteStatement&) -> Expected<void> { return {}; });
                    })
                    .has_value());
    // By now the operation has been cancelled, since that is what ended the read. The insert and
    // the save must still go through.
    EXPECT_TRUE(worker
                    .performAndWait([&] {
                      Expected<ManagedObject*> sample = worker.insertNewObjectForEntityForName("Sample");
                      saved = sample ? worker.save() : unexpected(sample.error());
                    })
                    .has_value());
  });
  OperationQueue queue;
  ASSERT_TRUE(queue.addOperation(operation).has_value());
  // Cancelling waits until the query's callback has run. Cancelled earlier, the operation might
  // not start at all and the read would not be tested.
  started.get_future().wait();
  operation->cancel();
  // read and saved are written by the operation, so they are looked at only after it has finished.
  ASSERT_TRUE(operation->waitUntilFinished(std::chrono::seconds(60)).has_value());

  ASSERT_FALSE(read.has_value());
  EXPECT_TRUE(read.error().is(Error::Code::cancelled)) << read.error().message();
  EXPECT_THAT(read.error().message(), HasSubstr(storePath().string()));
  EXPECT_TRUE(saved.has_value()) << saved.error().message();
  EXPECT_EQ(testing::RawDatabase(storePath()).count(R"(SELECT count(*) FROM "Sample")"), 1);
}

// The child process opens the file the parent made, checks the parent's object, adds its own and
// saves; the parent then sees the child's object. Exit codes say where the child failed. The parent
// closes its store before forking: an SQLite connection must not be carried across fork().
TEST_F(PersistentStoreTest, StoreIsReopenedBySecondProcess) {
  auto parent = testing::openContainer(storePath());
  const std::string parentUri = savedSample(*parent, "from parent").uriRepresentation();
  parent.reset();
  // Empties the stdio buffers, as the child would otherwise get a copy of unwritten output and
  // could print it a second time.
  std::fflush(nullptr);
  pid_t child = ::fork();
  ASSERT_NE(child, -1);
  // The child uses no assertions, because their failures would be recorded in its own copy of the
  // test program and not reach the parent. It leaves through _exit, so neither the remaining tests
  // nor exit handlers run in it.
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
    // _exit follows without the container being destroyed, so the child's store is not closed in
    // an orderly way. The parent must find the saved object even so.
    if (!container->viewContext().save()) ::_exit(14);
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // False when a signal ended the child, in which case there is no exit code to read.
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0);

  parent = testing::openContainer(storePath());
  ManagedObjectContext& context = parent->viewContext();
  ManagedObject* fromParent =
      context.objectWithID(*parent->persistentStoreCoordinator()->managedObjectIDForURIRepresentation(parentUri));
  Expected<ObjectList> samples = context.executeFetchRequest({.entityName = "Sample"});
  ASSERT_EQ(samples->size(), 2u);
  // The request asks for no order, so the child's object is found by elimination. Comparing
  // pointers works because the context gives the same object for the same ID, whether by ID or by
  // fetch.
  ManagedObject* fromChild = samples->at(0) == fromParent ? samples->at(1) : samples->at(0);
  EXPECT_EQ(static_cast<Sample*>(fromChild)->label(), "from child");
  EXPECT_NE(fromChild->objectID().primaryKey(), fromParent->objectID().primaryKey());
  // The reopened store has to continue after the keys the child took from the file, not after
  // those the parent knew of before the fork.
  Sample* next = context.insertNewObject<Sample>("Sample").value();
  EXPECT_NE(next->objectID().primaryKey(), fromChild->objectID().primaryKey());
  ASSERT_TRUE(context.save().has_value());
}

}  // namespace
}  // namespace tessivane
