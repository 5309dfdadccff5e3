// Taking in what the deletion program deleted: the search for its info files, their reading and
// removal with every kind of bad file, the merge into the main context and the alert of a pass.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "foundations/protocols/DeletionInfoFile.h"
#include "platform/archive/ArchiveValue.h"
#include "platform/archive/KeyedArchiver.h"
#include "platform/observe/NotificationCenter.h"
#include "platform/ops/MainQueue.h"
#include "platform/store/BatchDeleteRequest.h"
#include "platform/store/ManagedObject.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/TessivaneModel.h"
#include "support/TemporaryFolder.h"
#include "support/foundations/TestProcessDelegate.h"
#include "tessivane/application/RemoteDeletionMerge.h"

namespace tessivane {
namespace {

namespace fs = std::filesystem;

// The tests write deletion info files into a folder and let RemoteDeletionMerge take them in. The
// first ones call its steps singly: the search for the files, their reading and removal, and the
// joining of a pass's errors. The store tests run a whole pass: they save objects, delete rows
// behind the context's back, write an info file and call runPass(). They then look at which
// objects count as deleted, what was posted and what was reported. The rows must be deleted after
// the save and before the pass, or there is nothing for the merge to catch up with.
void writeBytes(const fs::path& path, const std::string& bytes) {
  // The stream is a temporary, so it is flushed and closed at the end of this statement and the
  // file is complete when the function returns. Binary mode keeps the bytes as they are.
  std::ofstream(path, std::ios::binary) << bytes;
}

// The string is built from a range and not from a C string, so zero bytes within the data are
// kept.
void writeData(const fs::path& path, const Data& data) {
  writeBytes(path, std::string(data.begin(), data.end()));
}

// Without a number this gives the name of the unnumbered info file.
std::string fileName(std::optional<int> number = std::nullopt) { return DeletionInfoFile::fileName(number); }

// The order of the paths is kept, so comparing the names also checks the order in which the search
// found them.
std::vector<std::string> namesOf(const std::vector<fs::path>& paths) {
  std::vector<std::string> names;
  for (const fs::path& path : paths) names.push_back(path.filename().string());
  return names;
}

TEST(RemoteDeletionMerge, InfoFilesAreSearchedUpTo99AndBeyondWhileTheyExist) {
  // Gaps below 100 do not stop the search: 5 is found without 0 to 4. Past 99 it goes on only from
  // one existing file to the next, so 150 alone is missed, and with 99, 100, 101 and 103 present
  // it ends at the missing 102.
  const struct {
    const char* what;
    // The files are written in this order, and nullopt stands for the unnumbered one. Writing 0
    // before it shows that the order found does not come from the order of creation.
    std::vector<std::optional<int>> present;
    std::vector<std::optional<int>> expected;
  } cases[] = {
      {"none", {}, {}},
      {"unnumbered first", {0, std::nullopt}, {std::nullopt, 0}},
      {"5 without 0 to 4", {5}, {5}},
      {"99 found, 100 missing", {98, 99}, {98, 99}},
      {"150 without 99", {150}, {}},
      {"past 99 while they exist", {99, 100, 101, 103}, {99, 100, 101}},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.what);
    testing::TemporaryFolder folder;
    for (std::optional<int> number : each.present) writeBytes(folder.path() / fileName(number), "x");
    std::vector<std::string> expected;
    for (std::optional<int> number : each.expected) expected.push_back(fileName(number));
    EXPECT_EQ(namesOf(RemoteDeletionMerge::findInfoFiles(folder.path())), expected);
  }

  testing::TemporaryFolder many;
  // The numbers 0 to 120 make 121 files: 100 up to number 99 and 21 beyond.
  for (int number = 0; number <= 120; ++number) writeBytes(many.path() / fileName(number), "x");
  EXPECT_EQ(RemoteDeletionMerge::findInfoFiles(many.path()).size(), 121u);
}

TEST(RemoteDeletionMerge, AFolderNamedLikeAnInfoFileIsLeftAlone) {
  testing::TemporaryFolder folder;
  fs::create_directory(folder.path() / fileName(0));
  // A file inside makes the folder non-empty and would show if the folder's contents were removed.
  writeBytes(folder.path() / fileName(0) / "kept", "x");
  writeBytes(folder.path() / fileName(1), "x");
  // The folder with number 0 is passed over, and the search still goes on to the file with number
  // 1.
  EXPECT_EQ(namesOf(RemoteDeletionMerge::findInfoFiles(folder.path())), std::vector<std::string>{fileName(1)});
  EXPECT_TRUE(fs::exists(folder.path() / fileName(0) / "kept"));
}

// Every bad file is error 172 and removed all the same; a good file beside it is read normally.
TEST(RemoteDeletionMerge, BadInfoFilesAreErrorsAndRemovedWhileGoodOnesAreRead) {
  const DeletionInfoFile good{.chromatogramDeleted = true, .uris = {Url{"x-tessivane://A/Chromatogram/p1"}}};
  const Data goodBytes = good.encode();
  // This dictionary has both keys of an info file and one more, so a surplus key is enough for the
  // file to be refused.
  ArchiveValue::Dictionary extraKey;
  extraKey.emplace(std::string(DeletionInfoFile::chromatogramDeletedKey), Data{1});
  extraKey.emplace(std::string(DeletionInfoFile::uriDataKey),
                   KeyedArchiver::archivedData(ArchiveValue(ArchiveValue::Array{})));
  extraKey.emplace("more", Data{1});
  // Here the flag is present and the list of URIs is not: a file without its list must not pass as
  // one with an empty list.
  ArchiveValue::Dictionary missingUris;
  missingUris.emplace(std::string(DeletionInfoFile::chromatogramDeletedKey), Data{0});
  const struct {
    const char* what;
    Data bytes;
  } cases[] = {
      {"empty", {}},
      {"truncated", Data(goodBytes.begin(), goodBytes.begin() + static_cast<long>(goodBytes.size() / 2))},
      {"an array for root", KeyedArchiver::archivedData(ArchiveValue(ArchiveValue::Array{}))},
      {"an extra key", KeyedArchiver::archivedData(ArchiveValue(std::move(extraKey)))},
      {"no URIs", KeyedArchiver::archivedData(ArchiveValue(std::move(missingUris)))},
      {"text", Data{'h', 'e', 'l', 'l', 'o'}},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.what);
    testing::TemporaryFolder folder;
    // The good file is unnumbered and so comes first in the search, with the bad one after it.
    // Both go through the same call, which has to return the one and report the other.
    writeData(folder.path() / fileName(), goodBytes);
    writeData(folder.path() / fileName(0), each.bytes);
    RemoteDeletionMerge::ReadFiles read =
        RemoteDeletionMerge::readAndRemove(RemoteDeletionMerge::findInfoFiles(folder.path()));
    // The sizes are asserted before front() is used, because front() on an empty vector is
    // undefined.
    ASSERT_EQ(read.files.size(), 1u);
    EXPECT_EQ(read.files.front(), good);
    ASSERT_EQ(read.errors.size(), 1u);
    EXPECT_EQ(read.errors.front().code(), 172);
    EXPECT_EQ(read.errors.front().message(), "Could not read the file saved from the remote delete process.");
    EXPECT_TRUE(read.someUnreadable);
    // An empty folder shows that the good file was removed as well as the bad one, so a later pass
    // does not meet either again.
    EXPECT_TRUE(fs::is_empty(folder.path()));
  }
}

TEST(RemoteDeletionMerge, APassShowsOneErrorByItselfAndSeveralAsOne) {
  // No errors give no alert, a single error keeps its own message, and two are wrapped in one
  // error with code 175 whose message still contains the text of the second.
  EXPECT_FALSE(RemoteDeletionMerge::passError({}).has_value());
  const Error one = Error::io("one");
  EXPECT_EQ(RemoteDeletionMerge::passError({one})->message(), "one");
  std::optional<Error> several = RemoteDeletionMerge::passError({one, Error::io("two")});
  ASSERT_TRUE(several.has_value());
  EXPECT_EQ(several->code(), 175);
  EXPECT_NE(several->message().find("Several errors occurred while accepting the delete operation"), std::string::npos);
  EXPECT_NE(several->message().find("two"), std::string::npos);
}

// Runs whole passes on an open store. The delegate supplies the context, the folder for the info
// files and a sink that records the reports.
class RemoteDeletionMergeStoreTest : public ::testing::Test {
protected:
  // The store has to be open before context() and infoFolder() are used, as both go through the
  // delegate's store.
  void SetUp() override { delegate.openStore(tessivaneModel()); }

  ManagedObjectContext& context() { return delegate.managedObjectContext(); }
  // The folder may not exist yet, so a test that writes a file before runPass() creates it first.
  fs::path infoFolder() { return delegate.persistentDataContainer()->temporaryFolderURL(); }

  // Returns an object that the context knows and the store has a row for; the save is what gives
  // deleteRowsElsewhere() something to delete. The checks are EXPECTs because an ASSERT can only
  // be used in a function that returns void.
  ManagedObject* savedChromatogram(bool marked) {
    Expected<ManagedObject*> object = context().insertNewObjectForEntityForName("Chromatogram");
    EXPECT_TRUE(object.has_value());
    EXPECT_TRUE((*object)->setValueForKey("destinedForDeletion", PropertyValue(marked)).has_value());
    EXPECT_TRUE(context().save().has_value());
    return *object;
  }

  // What the deletion program does to the store: the rows go, the application's context hears nothing.
  void deleteRowsElsewhere(const std::vector<ManagedObjectID>& ids) {
    ASSERT_TRUE(context().executeBatchDeleteRequest(BatchDeleteRequest{.objectIDs = ids}).has_value());
  }

  void runPass() {
    fs::create_directories(infoFolder());
    // The merge is a temporary and is gone before the queue is drained below. The address of
    // poster is passed as the sender that the observers filter on.
    RemoteDeletionMerge(context(), &poster, delegate.reportSink()).acceptRemoteDeletions(infoFolder());
    // A task may post further tasks, so the queue is run until a round finds nothing to do.
    while (MainQueue::shared().runPendingTasks() > 0) {
    }
  }

  testing::TestProcessDelegate delegate;
  // Its value is never used; its address alone identifies the sender of the notifications.
  int poster = 0;
};

TEST_F(RemoteDeletionMergeStoreTest, DeletedObjectsLeaveTheContextAndAChromatogramTellsThePanes) {
  ManagedObject* gone = savedChromatogram(true);
  ManagedObject* kept = savedChromatogram(false);
  deleteRowsElsewhere({gone->objectID()});
  int environmentalChanges = 0;
  // The subscription is declared after the counter its callback captures by reference, so it is
  // destroyed before the counter.
  Subscription observing = NotificationCenter::defaultCenter().addObserver(
      "environmentalChange", &poster, [&](const Notification&) { ++environmentalChanges; });
  fs::create_directories(infoFolder());
  // The first URI is that of the deleted object. The second is a fixed one that belongs to no
  // object made here, and it must be passed over without a report.
  writeData(infoFolder() / fileName(3),
            DeletionInfoFile{.chromatogramDeleted = true,
                             .uris = {Url{gone->objectID().uriRepresentation()},
                                      Url{"tessivane-store://0b7e5f3c-9a4d-4c1e-8f2a-6d5b3c2a1e90/Chromatogram/p1"}}}
                .encode());

  runPass();

  EXPECT_TRUE(gone->isDeleted());
  EXPECT_FALSE(kept->isDeleted());
  EXPECT_EQ(environmentalChanges, 1);
  EXPECT_TRUE(delegate.recordingSink().reports().empty());
  EXPECT_TRUE(fs::is_empty(infoFolder()));
  // The merge must leave nothing to save, or the next save would take up deletions that the store
  // has already seen.
  EXPECT_FALSE(context().hasChanges());
}

TEST_F(RemoteDeletionMergeStoreTest, WithoutAChromatogramNothingIsPostedAndNoFileIsNoPass) {
  ManagedObject* gone = savedChromatogram(true);
  deleteRowsElsewhere({gone->objectID()});
  int environmentalChanges = 0;
  Subscription observing = NotificationCenter::defaultCenter().addObserver(
      "environmentalChange", &poster, [&](const Notification&) { ++environmentalChanges; });
  // There is no info file yet. The object is marked and its row is gone, but without a file the
  // context is not searched for such objects, so it stays.
  runPass();
  EXPECT_FALSE(gone->isDeleted());

  // The object is a chromatogram although the flag says that none was deleted: the notification
  // follows the flag in the file and not the entity of the URIs.
  writeData(infoFolder() / fileName(),
            DeletionInfoFile{.chromatogramDeleted = false, .uris = {Url{gone->objectID().uriRepresentation()}}}.encode());
  runPass();
  EXPECT_TRUE(gone->isDeleted());
  EXPECT_EQ(environmentalChanges, 0);
}

// A pass that deleted very many objects: the list is taken whole, and IDs of objects this
// application never loaded change nothing.
TEST_F(RemoteDeletionMergeStoreTest, AHundredThousandURIsAreMergedInOnePass) {
  ManagedObject* gone = savedChromatogram(true);
  ManagedObject* kept = savedChromatogram(false);
  deleteRowsElsewhere({gone->objectID()});
  const std::string uri = gone->objectID().uriRepresentation();
  // Cuts the URI after its last p, so that .../Chromatogram/p1 becomes .../Chromatogram/p and
  // other keys can be appended.
  const std::string prefix = uri.substr(0, uri.rfind('p') + 1);
  DeletionInfoFile file{.chromatogramDeleted = true};
  // The keys 1000000 to 1099999 make 100000 URIs, far above the keys of the two rows saved here.
  for (int key = 1'000'000; key < 1'100'000; ++key) file.uris.push_back(Url{prefix + std::to_string(key)});
  // The real URI comes last, so the object leaves the context only if the list is read to its end.
  file.uris.push_back(Url{uri});
  fs::create_directories(infoFolder());
  writeData(infoFolder() / fileName(), file.encode());

  runPass();

  EXPECT_TRUE(gone->isDeleted());
  EXPECT_FALSE(kept->isDeleted());
  EXPECT_TRUE(delegate.recordingSink().reports().empty());
}

// An unreadable file loses the list of what went: the marked objects whose rows are gone leave the
// context all the same, and the user hears of the file in one alert.
TEST_F(RemoteDeletionMergeStoreTest, AfterAnUnreadableFileMarkedObjectsWithoutRowsLeave) {
  ManagedObject* gone = savedChromatogram(true);
  ManagedObject* stillMarked = savedChromatogram(true);
  ManagedObject* unmarked = savedChromatogram(false);
  // This leaves one object marked without a row, one marked with a row and one unmarked without a
  // row. Only the first meets both conditions for leaving the context.
  deleteRowsElsewhere({gone->objectID(), unmarked->objectID()});
  fs::create_directories(infoFolder());
  // Two bad files give two errors, which is why the single report below has code 175 and not the
  // 172 of one unreadable file.
  writeBytes(infoFolder() / fileName(0), "");
  writeBytes(infoFolder() / fileName(1), "truncated");

  runPass();

  EXPECT_TRUE(gone->isDeleted());
  EXPECT_FALSE(stillMarked->isDeleted());
  EXPECT_FALSE(unmarked->isDeleted());  // never marked: not the deletion program's
  const std::vector<Report> reports = delegate.recordingSink().reports();
  ASSERT_EQ(reports.size(), 1u);
  ASSERT_TRUE(reports.front().error.has_value());
  EXPECT_EQ(reports.front().error->code(), 175);
  EXPECT_NE(reports.front().messageText.find("while accepting changes from a remote delete process."), std::string::npos);
}

}  // namespace
}  // namespace tessivane
