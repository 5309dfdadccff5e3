// Store files without an open store: metadata, compatibility, new empty stores, moving a closed store
// with its companions, and damaged, foreign or locked files that are refused and left as they were.
#include "platform/store/StoreFile.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

#include <fmt/format.h>

#include "platform/store/PersistentStoreCoordinator.h"
#include "support/store/StoreTestSupport.h"

namespace tessivane {
namespace {

using ::testing::HasSubstr;
using testing::Sample;
namespace fs = std::filesystem;

// Runs StoreFile's static functions on real files in a temporary folder, and opens many of the
// same files through a PersistentContainer to see whether both agree. A test makes a store, lets
// the container go out of scope so that it is closed, and often alters the file from outside with
// write, a resize or a raw SQLite connection. Success is judged by what is read back from disk;
// refusal by an error naming the path and by bytes that are equal before and after. The snapshots
// depend on that order: they are taken after the altering connection has ended and before the call
// under test.
class StoreFileTest : public ::testing::Test {
protected:
  // Only joins names and makes nothing on disk, so a name such as "missing/new.sqlite" can stand
  // for a file whose parent folder does not exist.
  fs::path path(const std::string& name) const { return folder_.path() / name; }

  // A store of count samples with long labels, closed again (checkpointed, no companions left).
  void makeStore(const fs::path& store, int count) {
    // The container is local, so the store is closed when the helper returns and callers may cut,
    // lock or snapshot the file at once. A failed ASSERT leaves only this helper, not the calling
    // test.
    auto container = testing::openContainer(store);
    ASSERT_NE(container, nullptr);
    // The letter cycles through the alphabet: sample 27 gets 200 times 'b'. With a count of 2000
    // the labels alone take 400,000 bytes, so the file spans many pages and can lose half of them
    // and still have its beginning.
    for (int i = 0; i < count; ++i)
      container->viewContext().insertNewObject<Sample>("Sample").value()->setLabel(std::string(200, 'a' + i % 26));
    ASSERT_TRUE(container->viewContext().save().has_value());
  }
  // Overwrites in place from offset at and never shortens an existing file: bytes before and after
  // the written range stay. With empty bytes it still makes a missing file, of length zero.
  static void write(const fs::path& file, const std::string& bytes, std::streamoff at = 0) {
    // Opening for reading and writing together keeps the content but fails when the file does not
    // exist; only then does the second open create it. Opening for writing alone from the start
    // would empty an existing file.
    std::fstream stream(file, std::ios::in | std::ios::out | std::ios::binary);
    if (!stream) stream.open(file, std::ios::out | std::ios::binary);
    stream.seekp(at);
    stream << bytes;
  }
  // Returns only the outcome of loading. The container is destroyed on return, so even a store
  // that did open is closed again before the caller looks at the file.
  static Expected<void> open(const fs::path& store, int busyRetryLimit = 200) {
    PersistentContainer container("TestStore", testing::testModel());
    container.setPersistentStoreDescription({.url = store, .busyRetryLimit = busyRetryLimit});
    return container.loadPersistentStores();
  }

  // A member of the fixture, so it outlives the containers and raw connections in the test body:
  // they let go of their files before the folder object is destroyed.
  testing::TemporaryFolder folder_{"tessivane-storefile"};
};

TEST_F(StoreFileTest, EmptyStoreIsMadeOnlyWhereThereIsNothingOrAnEmptyFile) {
  Expected<StoreMetadata> created = StoreFile::createEmptyStore(testing::testModel(), path("new.sqlite"));
  ASSERT_TRUE(created.has_value()) << created.error().message();
  // SQLite removes the log and the shared memory file when the last connection closes cleanly, so
  // a companion found here would mean a connection was still open.
  for (const fs::path& companion : StoreFile::companionPaths(path("new.sqlite")))
    EXPECT_FALSE(fs::exists(companion)) << "closed again: " << companion;
  // Read back from the file, so the comparisons show that the returned metadata is what was
  // stored. The container opened below must take over the same UUID and not make one of its own.
  Expected<StoreMetadata> read = StoreFile::readMetadata(path("new.sqlite"));
  ASSERT_TRUE(read.has_value()) << read.error().message();
  EXPECT_EQ(read->storeUUID, created->storeUUID);
  EXPECT_EQ(read->modelVersion, "5.0");
  EXPECT_TRUE(StoreFile::isCompatible(*testing::testModel(), *read));
  auto opened = testing::openContainer(path("new.sqlite"));
  ASSERT_NE(opened, nullptr);
  EXPECT_EQ(opened->persistentStoreCoordinator()->storeIdentifier(), created->storeUUID);

  write(path("empty.sqlite"), "");
  EXPECT_TRUE(StoreFile::createEmptyStore(testing::testModel(), path("empty.sqlite")).has_value());

  write(path("occupied.sqlite"), "the user's notes");
  fs::create_directory(path("folder.sqlite"));
  // The main file is empty, which alone was accepted just above for empty.sqlite; the log beside
  // it is the only reason left to refuse this one.
  write(path("stale.sqlite"), "");
  write(path("stale.sqlite-wal"), "a log of another store");
  struct Case {
    const char* what;
    fs::path path;
  };
  for (const Case& c : {Case{"a file with content", path("occupied.sqlite")}, Case{"a folder", path("folder.sqlite")},
                        Case{"a missing parent folder", path("missing/new.sqlite")},
                        Case{"a companion left beside it", path("stale.sqlite")}}) {
    std::string before = testing::fileContents(c.path);
    Expected<StoreMetadata> refused = StoreFile::createEmptyStore(testing::testModel(), c.path);
    ASSERT_FALSE(refused.has_value()) << c.what;
    EXPECT_THAT(refused.error().message(), HasSubstr(c.path.string())) << c.what;
    EXPECT_EQ(testing::fileContents(c.path), before) << c.what;
  }
  // The loop compares only the path handed to createEmptyStore, so the log beside it needs a check
  // of its own.
  EXPECT_EQ(testing::fileContents(path("stale.sqlite-wal")), "a log of another store");
}

TEST_F(StoreFileTest, CompatibilityNamesTheFileAndWhatDiffers) {
  const fs::path store = path("store.sqlite");
  StoreMetadata metadata = StoreFile::createEmptyStore(testing::testModel(), store).value();

  // The entities are the same and only the version differs, so the refusal can come from nothing
  // else. The model further down turns this round: version 5.0 again, but one attribute more in
  // the last entity.
  auto newer = ManagedObjectModel::create("6.0", testing::testEntities()).value();
  EXPECT_FALSE(StoreFile::isCompatible(*newer, metadata));
  Expected<void> otherVersion = StoreFile::checkCompatibility(store, metadata, *newer);
  ASSERT_FALSE(otherVersion.has_value());
  EXPECT_THAT(otherVersion.error().message(), HasSubstr(store.string()));
  EXPECT_THAT(otherVersion.error().message(), HasSubstr("made with model version 5.0, this program uses 6.0"));

  std::vector<EntityDescription> entities = testing::testEntities();
  entities.back().addAttribute("colour", AttributeType::string);
  auto otherTables = ManagedObjectModel::create("5.0", std::move(entities)).value();
  EXPECT_FALSE(StoreFile::isCompatible(*otherTables, metadata));
  EXPECT_THAT(StoreFile::checkCompatibility(store, metadata, *otherTables).error().message(), HasSubstr("tables do not match"));

  // A version no model of this program has: the metadata is still read, the store is not opened.
  testing::RawDatabase(store).execute(R"(UPDATE "_metadata" SET "value" = '9.9' WHERE "key" = 'modelVersion')");
  // The raw connection was a temporary that ended with its statement, so the snapshot already
  // holds the changed version and later differences would come from reading or opening.
  const std::string before = testing::fileContents(store);
  Expected<StoreMetadata> unknown = StoreFile::readMetadata(store);
  ASSERT_TRUE(unknown.has_value()) << unknown.error().message();
  EXPECT_EQ(unknown->modelVersion, "9.9");
  // The update touched only the modelVersion row, so the store keeps its identity although its
  // version is unknown.
  EXPECT_EQ(unknown->storeUUID, metadata.storeUUID);
  EXPECT_FALSE(StoreFile::isCompatible(*testing::testModel(), *unknown));
  Expected<void> opened = open(store);
  ASSERT_FALSE(opened.has_value());
  EXPECT_THAT(opened.error().message(), HasSubstr(store.string() + ": the store was made with model version 9.9"));
  EXPECT_EQ(testing::fileContents(store), before);
}

// A process that ended without closing left the last save in the write-ahead log only: the store is
// moved with its companions, so the save is still there at the new place.
TEST_F(StoreFileTest, ClosedStoreMovesWithItsCompanionsAndReopens) {
  const fs::path first = path("first.sqlite"), second = path("second.sqlite"), third = path("third.sqlite");
  Uuid identifier;
  std::string uri;
  {
    // Declared before the container and therefore destroyed after it. The container's connections
    // are then not the last ones to close, and SQLite does not fold the log into the main file and
    // delete it at that point.
    testing::RawDatabase lastToClose(first);
    auto container = testing::openContainer(first);
    ASSERT_NE(container, nullptr);
    lastToClose.keepWriteAheadLogOnClose();
    // SQLite puts off touching the file until the first statement, so this query makes the
    // connection a real user of the database. Without it, closing the container could still count
    // as the last close.
    EXPECT_EQ(lastToClose.count(R"(SELECT count(*) FROM "sqlite_master")") > 0, true);
    Sample* sample = container->viewContext().insertNewObject<Sample>("Sample").value();
    sample->setLabel("only in the log");
    ASSERT_TRUE(container->viewContext().save().has_value());
    // Identifier and URI are copied out because the container, and the sample it owns, end with
    // this block.
    identifier = container->persistentStoreCoordinator()->storeIdentifier();
    uri = sample->objectID().uriRepresentation();
  }
  // Guards the setup: with an empty log, the move below would prove nothing about companions. A
  // missing log makes file_size throw, which fails the test as well.
  ASSERT_GT(fs::file_size(StoreFile::companionPaths(first).front()), 0u);

  Expected<void> moved = StoreFile::move(first, second);
  ASSERT_TRUE(moved.has_value()) << moved.error().message();
  for (const fs::path& file : {first, StoreFile::companionPaths(first)[0], StoreFile::companionPaths(first)[1]})
    EXPECT_FALSE(fs::exists(file)) << file;

  // The identifier and the URI were noted while the store lay at its first path. That both still
  // hold here shows they come from the store's content and not from its location.
  auto container = testing::openContainer(second);
  ASSERT_NE(container, nullptr);
  PersistentStoreCoordinator& coordinator = *container->persistentStoreCoordinator();
  EXPECT_EQ(coordinator.storeIdentifier(), identifier);
  std::optional<ManagedObjectID> id = coordinator.managedObjectIDForURIRepresentation(uri);
  ASSERT_TRUE(id.has_value());
  auto* sample = dynamic_cast<Sample*>(container->viewContext().existingObjectWithID(*id).value());
  EXPECT_EQ(sample->label(), "only in the log");

  // The container above still has the store open, so the move must be refused and the file must
  // stay where it is.
  Expected<void> whileOpen = StoreFile::move(second, third);
  ASSERT_FALSE(whileOpen.has_value());
  EXPECT_THAT(whileOpen.error().message(), HasSubstr("close it before moving it"));
  EXPECT_TRUE(fs::exists(second));

  // Removing the store is what releases the file: the same move was refused a moment ago. The
  // coordinator, the context and the sample live on, fetches fail in between, and adding the store
  // at its new path makes the same context work again.
  ASSERT_TRUE(coordinator.removePersistentStore().has_value());
  EXPECT_EQ(sample->objectID().uriRepresentation(), uri) << "objects keep their IDs while the store is closed";
  EXPECT_FALSE(container->viewContext().executeFetchRequest({.entityName = "Sample"}).has_value());
  ASSERT_TRUE(StoreFile::move(second, third).has_value());
  ASSERT_TRUE(coordinator.addPersistentStore({.url = third}).has_value());
  Expected<ObjectList> samples = container->viewContext().executeFetchRequest({.entityName = "Sample"});
  ASSERT_TRUE(samples.has_value()) << samples.error().message();
  EXPECT_EQ(samples->size(), 1u);
}

TEST_F(StoreFileTest, RefusedMoveLeavesBothSidesAsTheyWere) {
  makeStore(path("store.sqlite"), 1);
  const std::string store = testing::fileContents(path("store.sqlite"));
  write(path("taken.sqlite"), "another file");
  // Only the log exists, not logged.sqlite itself, so a check of the destination's main file alone
  // would take the place for free.
  write(path("logged.sqlite-wal"), "another store's log");
  fs::create_directory(path("folder.sqlite"));
  struct Case {
    const char* what;
    fs::path from;
    fs::path to;
  };
  // The first two cases have a good source and an occupied destination, the last two a free
  // destination and an unusable source. The error may name either side, since the cause lies on a
  // different one.
  const Case cases[] = {
      {"destination exists", path("store.sqlite"), path("taken.sqlite")},
      {"a log lies at the destination", path("store.sqlite"), path("logged.sqlite")},
      {"no source", path("missing.sqlite"), path("new.sqlite")},
      {"source is a folder", path("folder.sqlite"), path("new.sqlite")},
  };
  for (const Case& c : cases) {
    Expected<void> moved = StoreFile::move(c.from, c.to);
    ASSERT_FALSE(moved.has_value()) << c.what;
    EXPECT_THAT(moved.error().message(), ::testing::AnyOf(HasSubstr(c.from.string()), HasSubstr(c.to.string()))) << c.what;
  }
  // Checked once after the loop, because store.sqlite is the source of two cases and has to
  // survive both. The two paths that must not exist show that no move was left half done.
  EXPECT_EQ(testing::fileContents(path("store.sqlite")), store);
  EXPECT_EQ(testing::fileContents(path("taken.sqlite")), "another file");
  EXPECT_EQ(testing::fileContents(path("logged.sqlite-wal")), "another store's log");
  EXPECT_FALSE(fs::exists(path("logged.sqlite")));
  EXPECT_FALSE(fs::exists(path("new.sqlite")));
}

// Each file is refused by readMetadata and by opening, with an error naming it, and keeps its bytes.
TEST_F(StoreFileTest, DamagedForeignOrLockedFilesAreRefusedNamingTheFileAndKeptAsTheyWere) {
  makeStore(path("truncated.sqlite"), 2000);
  // Dividing before multiplying rounds half the size down to a multiple of 4096, SQLite's default
  // page size: 500,000 bytes would become 250,000, then 61 pages, then 249,856 bytes. The
  // beginning with its header stays intact, so the fault lies in the missing pages alone.
  fs::resize_file(path("truncated.sqlite"), fs::file_size(path("truncated.sqlite")) / 2 / 4096 * 4096);
  makeStore(path("incomplete.sqlite"), 1);
  testing::RawDatabase(path("incomplete.sqlite")).execute(R"(DELETE FROM "_metadata" WHERE "key" = 'storeUUID')");
  testing::RawDatabase(path("foreign.sqlite")).execute("CREATE TABLE notes (text TEXT); INSERT INTO notes VALUES ('mine')");
  // These are 15 bytes, while SQLite's header takes 100: the text looks right but there is no
  // header to read.
  write(path("short.sqlite"), "SQLite format 3");
  // Cut like truncated.sqlite, but with a log beside it: the mere presence of a log must not
  // excuse the missing pages.
  makeStore(path("logged.sqlite"), 2000);
  fs::resize_file(path("logged.sqlite"), fs::file_size(path("logged.sqlite")) / 2 / 4096 * 4096);
  write(path("logged.sqlite-wal"), "x");  // a log too short to hold a single page
  makeStore(path("locked.sqlite"), 1);
  // A named variable, not a temporary as above, because the lock has to last through the whole
  // loop.
  testing::RawDatabase locker(path("locked.sqlite"));
  // In write-ahead log mode BEGIN EXCLUSIVE alone still lets others read; the exclusive locking
  // mode is what shuts them out. The DELETE matches no row, so the content stays the same, and the
  // transaction is left open on purpose.
  locker.execute("PRAGMA locking_mode = EXCLUSIVE; BEGIN EXCLUSIVE; DELETE FROM \"_keys\" WHERE 0");

  struct Case {
    const char* what;
    fs::path path;
    Error::Code code;
    const char* says;
  };
  // The lock is the only case with timedOut, since it may pass; the other five are malformedInput,
  // as waiting would not mend them.
  const Case cases[] = {
      {"truncated", path("truncated.sqlite"), Error::Code::malformedInput, "truncated"},
      {"truncated beside a one-byte log", path("logged.sqlite"), Error::Code::malformedInput, "truncated"},
      {"metadata without its store UUID", path("incomplete.sqlite"), Error::Code::malformedInput,
       "metadata is incomplete"},
      {"another program's SQLite file", path("foreign.sqlite"), Error::Code::malformedInput, "not a store"},
      {"shorter than a header", path("short.sqlite"), Error::Code::malformedInput, "SQLite header"},
      {"locked by another connection", path("locked.sqlite"), Error::Code::timedOut, "busy"},
  };
  for (const Case& c : cases) {
    const std::string before = testing::fileContents(c.path);
    // The lock is held throughout, so retrying could not succeed; 0 replaces the default of 200
    // that the open helper uses.
    Expected<StoreMetadata> metadata = StoreFile::readMetadata(c.path, std::chrono::seconds(10), /*busyRetryLimit=*/0);
    ASSERT_FALSE(metadata.has_value()) << c.what;
    EXPECT_TRUE(metadata.error().is(c.code)) << c.what << ": " << metadata.error().message();
    EXPECT_THAT(metadata.error().message(), HasSubstr(c.path.string())) << c.what;
    EXPECT_THAT(metadata.error().message(), HasSubstr(c.says)) << c.what;
    Expected<void> opened = open(c.path, /*busyRetryLimit=*/0);
    ASSERT_FALSE(opened.has_value()) << c.what;
    EXPECT_TRUE(opened.error().is(c.code)) << c.what << ": " << opened.error().message();
    EXPECT_THAT(opened.error().message(), HasSubstr(c.path.string())) << c.what;
    // The snapshot was taken before both attempts, so one comparison covers reading the metadata
    // and opening.
    EXPECT_EQ(testing::fileContents(c.path), before) << c.what << ": a refused file is left as it was";
  }
  // A folder has no bytes to compare, so it stands outside the table and only the path in the
  // message is checked.
  EXPECT_THAT(StoreFile::readMetadata(folder_.path()).error().message(), HasSubstr(folder_.path().string()));
  EXPECT_EQ(testing::fileContents(path("logged.sqlite-wal")), "x");
}

// A file is not trusted for being SQLite: whatever it holds beyond the model's own tables and
// indexes is refused, never run. Its metadata still reads, but it is not compatible (the stored
// signature is not believed), and opening it, for writing or read-only, names the file and what
// differs, and leaves its bytes as they were.
TEST_F(StoreFileTest, TablesIndexesTriggersAndViewsTheModelDoesNotMakeAreRefused) {
  // Counts 1, 2, 3 and on without a limit. Code that ran a trigger or view built on it would hang,
  // so a test that finishes also shows that the statement was not run to its end.
  constexpr std::string_view endless = "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c)";
  struct Case {
    const char* what;
    std::string sql;
    Error::Code code;
    const char* says;
  };
  // Triggers and views give malformedInput, while tables or indexes that differ from the model
  // give unsupported. In the third case the view takes the name of the dropped table, so looking
  // for the name "Tag" alone would not tell them apart.
  const Case cases[] = {
      {"a trigger that never ends",
       fmt::format(
           R"(CREATE TRIGGER "forever" BEFORE INSERT ON "Sample" BEGIN SELECT count(*) FROM ({} SELECT x FROM c); END)",
           endless),
       Error::Code::malformedInput, R"(holds the trigger "forever"; a store holds no triggers or views)"},
      {"a view that never ends", fmt::format(R"(CREATE VIEW "endless" AS {} SELECT x FROM c)", endless),
       Error::Code::malformedInput, R"(holds the view "endless")"},
      {"a view in place of an entity's table",
       fmt::format(R"(DROP TABLE "Tag"; CREATE VIEW "Tag" ("_pk", "_entity", "_version", "name") AS {} )"
                   R"(SELECT x, 'Tag', 1, 'tag' FROM c)",
                   endless),
       Error::Code::malformedInput, R"(holds the view "Tag")"},
      {"a column added to a table", R"(ALTER TABLE "Sample" ADD COLUMN "extra" TEXT)", Error::Code::unsupported,
       R"(tables do not match model version 5.0: the table "Sample" is made differently)"},
      {"an index the model does not make", R"(CREATE INDEX "mine" ON "Sample" ("label"))", Error::Code::unsupported,
       R"(the model makes no index "mine")"},
      {"an index of the model dropped", R"(DROP INDEX "Sample._entity")", Error::Code::unsupported,
       R"(the index "Sample._entity" is missing)"},
      {"a table of another program", "CREATE TABLE notes (text TEXT)", Error::Code::unsupported,
       R"(the model makes no table "notes")"},
  };
  // Each case gets a fresh store, store0.sqlite to store6.sqlite, so that one change cannot cause
  // the refusal expected of the next.
  int number = 0;
  for (const Case& c : cases) {
    const fs::path store = path(fmt::format("store{}.sqlite", number++));
    makeStore(store, 1);
    testing::RawDatabase(store).execute(c.sql);
    const std::string before = testing::fileContents(store);

    Expected<StoreMetadata> metadata = StoreFile::readMetadata(store);
    ASSERT_TRUE(metadata.has_value()) << c.what << ": " << metadata.error().message();
    EXPECT_FALSE(StoreFile::isCompatible(*testing::testModel(), *metadata)) << c.what;
    // Both modes use the same file in turn, and each container is closed at the end of its pass,
    // before the bytes are compared.
    for (bool readOnly : {false, true}) {
      auto container = testing::makeContainer(store, readOnly);
      Expected<void> opened = container->loadPersistentStores();
      ASSERT_FALSE(opened.has_value()) << c.what;
      EXPECT_TRUE(opened.error().is(c.code)) << c.what << ": " << opened.error().message();
      EXPECT_THAT(opened.error().message(), HasSubstr(store.string())) << c.what;
      EXPECT_THAT(opened.error().message(), HasSubstr(c.says)) << c.what;
    }
    EXPECT_EQ(testing::fileContents(store), before) << c.what << ": a refused file is left as it was";
  }
}

// A symbolic link in place of the store file, or of its "-wal" or "-shm", would put the store where
// it leads, even where nothing is yet: the store is refused and nothing is made there.
TEST_F(StoreFileTest, LinksInPlaceOfTheStoreOrItsCompanionsAreRefused) {
  // Stays empty as long as nobody writes through a dangling link; anything created by following
  // one would turn up here.
  const fs::path elsewhere = path("elsewhere");
  fs::create_directory(elsewhere);
  makeStore(path("real.sqlite"), 1);
  const std::string real = testing::fileContents(path("real.sqlite"));
  struct Case {
    const char* what;
    // The name that is opened, while link is where the symbolic link is put. They are equal when
    // the store itself is the link and differ when a companion is.
    const char* store;
    const char* link;
    fs::path target;
  };
  const Case cases[] = {
      {"dangling link as the store", "a.sqlite", "a.sqlite", elsewhere / "a.sqlite"},
      {"link to another store", "b.sqlite", "b.sqlite", path("real.sqlite")},
      {"dangling link as the log", "c.sqlite", "c.sqlite-wal", elsewhere / "c.sqlite-wal"},
      {"dangling link as the shared memory", "d.sqlite", "d.sqlite-shm", elsewhere / "d.sqlite-shm"},
  };
  for (const Case& c : cases) {
    fs::create_symlink(c.target, path(c.link));
    Expected<void> opened = open(path(c.store));
    ASSERT_FALSE(opened.has_value()) << c.what;
    // A message that names the companion passes too, because "c.sqlite-wal" contains "c.sqlite".
    EXPECT_THAT(opened.error().message(), HasSubstr(path(c.store).string())) << c.what;
    EXPECT_TRUE(fs::is_empty(elsewhere)) << c.what;
  }
  EXPECT_EQ(testing::fileContents(path("real.sqlite")), real);
  // The link leads to an intact store, so the link itself is the only reason to refuse it.
  Expected<StoreMetadata> metadata = StoreFile::readMetadata(path("b.sqlite"));
  ASSERT_FALSE(metadata.has_value());
  EXPECT_THAT(metadata.error().message(), HasSubstr("symbolic link"));
}

// Damage inside the file shows when the damaged pages are read: the error names the file.
TEST_F(StoreFileTest, DamagedPagesAnswerAnErrorNamingTheFileWhenRead) {
  const fs::path store = path("damaged.sqlite");
  makeStore(store, 2000);
  std::uintmax_t size = fs::file_size(store);
  // Overwrites the last third without changing the length: with 900,000 bytes, 300,000 from offset
  // 600,000 on. The header and the first pages survive, so neither a size check nor a header check
  // has to notice.
  write(store, std::string(size / 3, '\xff'), static_cast<std::streamoff>(size - size / 3));
  const std::string before = testing::fileContents(store);
  auto container = testing::makeContainer(store);
  Expected<void> loaded = container->loadPersistentStores();
  // Both outcomes are accepted: the damage may show while loading or only when the rows are
  // fetched. Either way the error has to name the file.
  if (loaded) {
    FetchRequest everything{.entityName = "Sample", .returnsObjectsAsFaults = false};
    Expected<ObjectList> samples = container->viewContext().executeFetchRequest(everything);
    ASSERT_FALSE(samples.has_value());
    EXPECT_THAT(samples.error().message(), HasSubstr(store.string()));
    EXPECT_TRUE(samples.error().is(Error::Code::malformedInput)) << samples.error().message();
  } else {
    EXPECT_THAT(loaded.error().message(), HasSubstr(store.string()));
  }
  // Closes the store first, so that anything written on closing would show in the comparison as
  // well.
  container.reset();
  EXPECT_EQ(testing::fileContents(store), before);
}

}  // namespace
}  // namespace tessivane
