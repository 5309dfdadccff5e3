// One pass of the deletion program: what it deletes and in which order it lists it, the info file
// it leaves, the notification, and the failures that keep an object for a later pass.
#include "tidekeeper/DeleteStoreObjectsOperation.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <condition_variable>
#include <set>

#include "stored/Chromatogram.h"
#include "stored/deletion/DatabaseCleanOperation.h"
#include "platform/ops/MainQueue.h"
#include "platform/store/PersistentStore.h"
#include "support/store/FailingStoreReads.h"
#include "tidekeeper/TidekeeperErrors.h"
#include "tidekeeper/TidekeeperStoreTest.h"

namespace tessivane {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::SizeIs;
using testing::TidekeeperStoreTest;

constexpr std::chrono::seconds notificationPatience{30};

// The notifications "remoteObjectsDelete" that reach a listener in the test's socket folder; a
// sentinel posted after a pass shows that everything the pass posted has arrived.
class RemoteDeletionListener {
public:
  explicit RemoteDeletionListener(const std::filesystem::path& folder) : center_(folder) {
    EXPECT_TRUE(center_.addObserver(std::string(DeletionInfoFile::notificationName),
                                    std::string(DeletionInfoFile::notificationObject),
                                    [this](const DistributedNotification&) { arrived(received_); })
                    .has_value());
    EXPECT_TRUE(center_.addObserver("sentinel", std::nullopt, [this](const DistributedNotification&) {
                  arrived(sentinels_);
                }).has_value());
  }

  // The notifications received before a sentinel posted now came back.
  int receivedSoFar() {
    EXPECT_EQ(center_.post({.name = "sentinel", .object = "test", .userInfo = {}}), std::size_t{1});
    std::unique_lock lock(mutex_);
    const int expected = ++sentinelsPosted_;
    EXPECT_TRUE(changed_.wait_for(lock, notificationPatience, [&] { return sentinels_ >= expected; }));
    return received_;
  }

private:
  void arrived(int& counter) {
    {
      std::lock_guard lock(mutex_);
      ++counter;
    }
    changed_.notify_all();
  }

  DistributedNotificationCenter center_;
  std::mutex mutex_;
  std::condition_variable changed_;
  int received_ = 0;
  int sentinels_ = 0;
  int sentinelsPosted_ = 0;
};

class DeleteStoreObjectsOperationTest : public TidekeeperStoreTest {
protected:
  struct Run {
    Chromatogram* run = nullptr;
    std::string folder{};
    std::vector<StoredObject*> dependants{};
  };

  // A run with a data folder, two MS1 spectra, a fragment spectrum, a precursor selection and a
  // derived trace: its dependants.
  Run makeRun(std::string_view name) {
    Run made{.run = newRun()};
    made.run->setChromatogramName(std::string(name));
    made.folder = library().createDataFolderForChromatogramWithBaseName(name).value();
    made.run->setDataFolderRelativePath(made.folder);
    std::filesystem::create_directories(location(made.folder + "/acquired"));
    std::ofstream(location(made.folder + "/acquired/0.dat")) << "points";
    for (int i = 0; i < 2; ++i) made.dependants.push_back(insertOwnedBy("Spectrum", "chromatogramNative", made.run));
    made.dependants.push_back(insertOwnedBy("FragmentSpectrum", "precursorChromatogram", made.run));
    made.dependants.push_back(insertOwnedBy("PrecursorSelection", "chromatogram", made.run));
    made.dependants.push_back(insertOwnedBy("ChromatogramSpectrum", "chromatogramDerived", made.run));
    return made;
  }

  static std::set<std::string> urisOfObjects(const std::vector<StoredObject*>& objects) {
    std::set<std::string> uris;
    for (const StoredObject* object : objects) uris.insert(object->objectID().uriRepresentation());
    return uris;
  }
  static std::set<std::string> asSet(const std::vector<Url>& uris, std::size_t from, std::size_t to) {
    std::set<std::string> set;
    for (std::size_t i = from; i < to && i < uris.size(); ++i) set.insert(uris[i].absoluteString);
    return set;
  }
  bool isStored(const ManagedObjectID& id) { return context().existingObjectWithID(id).has_value(); }
  bool isMarked(const ManagedObjectID& id) {
    Expected<ManagedObject*> object = context().existingObjectWithID(id);
    return object && std::get<bool>((*object)->valueForKey("destinedForDeletion").value());
  }
  void clearTemporaryFolder() { std::filesystem::remove_all(temporaryFolder()); }
};

TEST_F(DeleteStoreObjectsOperationTest, NothingMarkedDeletesNothingAndWritesNothing) {
  makeRun("Kept");
  save();
  PassOutcome pass = runPass();
  EXPECT_EQ(pass.numberOfDeletedObjects, 0);
  EXPECT_THAT(pass.errors, IsEmpty());
  EXPECT_THAT(infoFileNames(), IsEmpty());
  EXPECT_THAT(logLines(), IsEmpty());
  EXPECT_EQ(rowsOf("Chromatogram"), 1);
}

// The run's dependants go first, then the run with its folder; the info file lists them in that
// order; a run that is not marked stays whole.
TEST_F(DeleteStoreObjectsOperationTest, MarkedRunGoesWithItsDependantsAndFolderAndIsListedLast) {
  Run doomed = makeRun("Doomed");
  mark(doomed.run);
  Run kept = makeRun("Kept");
  save();
  const ManagedObjectID doomedID = doomed.run->objectID();
  const std::set<std::string> dependants = urisOfObjects(doomed.dependants);

  PassOutcome pass = runPass();
  EXPECT_THAT(pass.errors, IsEmpty());
  EXPECT_EQ(pass.numberOfDeletedObjects, 6);
  ASSERT_THAT(infoFileNames(), ElementsAre("tidekeeper.info"));
  DeletionInfoFile file = readInfoFile("tidekeeper.info");
  EXPECT_TRUE(file.chromatogramDeleted);
  ASSERT_THAT(file.uris, SizeIs(6));
  EXPECT_EQ(asSet(file.uris, 0, 5), dependants);
  EXPECT_EQ(file.uris.back().absoluteString, doomedID.uriRepresentation());
  EXPECT_FALSE(std::filesystem::exists(location(doomed.folder)));
  EXPECT_TRUE(std::filesystem::exists(location(kept.folder + "/acquired/0.dat")));
  EXPECT_EQ(rowsOf("Chromatogram"), 1);
  EXPECT_EQ(rows(R"(SELECT count(*) FROM "SpectrumSingle")"), 4) << "the kept run's spectra";
  EXPECT_THAT(logLines(), ElementsAre(TidekeeperLog::startingChromatogram, TidekeeperLog::endingChromatogram));
}

// Chromatograms, then search results, then search groups, then data collections; each owner after
// its dependants. A data collection goes by the model's delete rules (its spectrum view with it),
// and only its own ID is listed.
TEST_F(DeleteStoreObjectsOperationTest, ListsTheFourKindsInStageOrder) {
  Run run = makeRun("Doomed");
  mark(run.run);
  StoredObject* result = insert("DatabaseSearchResult");
  mark(result);
  std::vector<StoredObject*> resultDependants{insertOwnedBy("ProteinID", "databaseSearchResult", result),
                                              insertOwnedBy("PeptideID", "databaseSearchResult", result)};
  StoredObject* join = insert("DatabaseSearchJoin");
  mark(join);
  std::vector<StoredObject*> joinDependants{insertOwnedBy("ProteinIDJoined", "databaseSearchJoin", join)};
  StoredObject* collection = insert("DataCollection");
  mark(collection);
  insertOwnedBy("SpectrumView", "dataCollection", collection);
  save();
  const std::string runURI = run.run->objectID().uriRepresentation();
  const std::string resultURI = result->objectID().uriRepresentation();
  const std::string joinURI = join->objectID().uriRepresentation();
  const std::string collectionURI = collection->objectID().uriRepresentation();
  const std::set<std::string> runDependantURIs = urisOfObjects(run.dependants);
  const std::set<std::string> resultDependantURIs = urisOfObjects(resultDependants);
  const std::set<std::string> joinDependantURIs = urisOfObjects(joinDependants);

  PassOutcome pass = runPass();
  EXPECT_THAT(pass.errors, IsEmpty());
  EXPECT_EQ(pass.numberOfDeletedObjects, 12);
  DeletionInfoFile file = readInfoFile("tidekeeper.info");
  ASSERT_THAT(file.uris, SizeIs(12));
  EXPECT_TRUE(file.chromatogramDeleted);
  EXPECT_EQ(asSet(file.uris, 0, 5), runDependantURIs);
  EXPECT_EQ(file.uris[5].absoluteString, runURI);
  EXPECT_EQ(asSet(file.uris, 6, 8), resultDependantURIs);
  EXPECT_EQ(file.uris[8].absoluteString, resultURI);
  EXPECT_EQ(asSet(file.uris, 9, 10), joinDependantURIs);
  EXPECT_EQ(file.uris[10].absoluteString, joinURI);
  EXPECT_EQ(file.uris[11].absoluteString, collectionURI);
  EXPECT_EQ(rowsOf("DataCollection"), 0);
  EXPECT_EQ(rowsOf("SpectrumView"), 0) << "gone by the collection's delete rule";
  EXPECT_THAT(logLines(), ElementsAre(TidekeeperLog::startingChromatogram, TidekeeperLog::endingChromatogram,
                                      TidekeeperLog::startingSearchGroup, TidekeeperLog::endingSearchGroup,
                                      TidekeeperLog::startingDataCollections, TidekeeperLog::endingDataCollections));
}

// A run whose spectra cannot be deleted is not deleted itself, and one whose own deletion fails is
// not listed: each stays marked, with its folder while spectra remain, what did go is reported, and
// the error is the pass's. The next pass finishes the deletion.
TEST_F(DeleteStoreObjectsOperationTest, FailedDeletionsKeepTheRunMarkedAndUnlistedForTheNextPass) {
  for (std::string_view failing : {"Spectrum", "Chromatogram"}) {
    SCOPED_TRACE(failing);
    Run run = makeRun("Stubborn");
    mark(run.run);
    save();
    const ManagedObjectID runID = run.run->objectID();
    PassOutcome failed = runPass([&](TidekeeperContainer& container) -> std::shared_ptr<void> {
      container.dataContainer().persistentStore()->setBatchDeleteCheck(
          [failing](std::span<const ManagedObjectID> ids) -> Expected<void> {
            if (ids.front().entity().name() == failing) return unexpected(Error::io("the disk is failing"));
            return {};
          });
      return nullptr;
    });
    ASSERT_THAT(failed.errors, SizeIs(1));
    EXPECT_THAT(failed.errors[0].message(), ::testing::HasSubstr("the disk is failing"));
    EXPECT_TRUE(isMarked(runID));
    EXPECT_EQ(std::filesystem::exists(location(run.folder)), failing == "Spectrum") << "the folder goes with the spectra";
    DeletionInfoFile file = readInfoFile("tidekeeper.info");
    EXPECT_EQ(failed.numberOfDeletedObjects, static_cast<std::int64_t>(file.uris.size()));
    EXPECT_EQ(std::find(file.uris.begin(), file.uris.end(), Url{runID.uriRepresentation()}), file.uris.end());
    EXPECT_EQ(rows(R"(SELECT count(*) FROM "SpectrumSingle" WHERE "_entity" = 'Spectrum')"), failing == "Spectrum" ? 2 : 0);

    PassOutcome finished = runPass();
    EXPECT_THAT(finished.errors, IsEmpty());
    EXPECT_FALSE(isStored(runID));
    EXPECT_FALSE(std::filesystem::exists(location(run.folder)));
    EXPECT_EQ(readInfoFile("tidekeeper_0.info").uris.back().absoluteString, runID.uriRepresentation());
    clearTemporaryFolder();
  }
}

// A chromatogram fetch that fails is the pass's error; the other stages still run.
TEST_F(DeleteStoreObjectsOperationTest, FailedChromatogramFetchLeavesTheOtherStagesToRun) {
  Run run = makeRun("Doomed");
  mark(run.run);
  StoredObject* collection = insert("DataCollection");
  mark(collection);
  save();
  const Url collectionURI{collection->objectID().uriRepresentation()};
  PassOutcome pass = runPass([](TidekeeperContainer& container) {
    return std::make_shared<testing::FailingStoreReads>(*container.dataContainer().persistentStore(),
                                                        testing::FailingStoreReads::firstReads(1));
  });
  EXPECT_THAT(pass.errors, SizeIs(1));
  EXPECT_EQ(pass.numberOfDeletedObjects, 1);
  DeletionInfoFile file = readInfoFile("tidekeeper.info");
  EXPECT_FALSE(file.chromatogramDeleted);
  EXPECT_THAT(file.uris, ElementsAre(collectionURI));
  EXPECT_EQ(rowsOf("Chromatogram"), 1);
}

// Batch deletion goes one level deep: the spectrum views of the run's spectra are left behind
// without their spectrum, and the store clean-up then removes them, leaving no orphan.
TEST_F(DeleteStoreObjectsOperationTest, TheStoreCleanUpAfterAPassLeavesNoOrphan) {
  Run run = makeRun("Doomed");
  mark(run.run);
  StoredObject* collection = insert("DataCollection");
  for (StoredObject* dependant : run.dependants)
    if (dependant->entity().name() == "Spectrum")
      link(insertOwnedBy("SpectrumView", "spectrum", dependant), "dataCollection", collection);
  save();
  PassOutcome pass = runPass();
  ASSERT_THAT(pass.errors, IsEmpty());
  EXPECT_EQ(rows(R"(SELECT count(*) FROM "SpectrumView" WHERE "spectrum" IS NULL)"), 2) << "left to the clean-up";

  auto clean = std::make_shared<DatabaseCleanOperation>(delegate_.services(), nullptr);
  OperationQueue queue;
  ASSERT_TRUE(queue.addOperation(clean).has_value());
  ASSERT_TRUE(MainQueue::shared().runUntil([&] { return clean->isFinished(); }, std::chrono::minutes(5)));
  EXPECT_THAT(clean->errors(), IsEmpty());
  EXPECT_EQ(rowsOf("SpectrumView"), 0);
  EXPECT_EQ(rows("SELECT count(*) FROM pragma_foreign_key_check"), 0);
  EXPECT_EQ(rowsOf("DataCollection"), 1);
}

// The notification goes out once per pass while info files wait and an application listens: also
// after a pass that deleted nothing; never when nobody listens, nor after a failed write.
TEST_F(DeleteStoreObjectsOperationTest, NotifiesAListeningApplicationWhileInfoFilesWait) {
  Run first = makeRun("First");
  mark(first.run);
  save();
  PassOutcome unheard = runPass();
  EXPECT_EQ(unheard.numberOfDeletedObjects, 6);
  EXPECT_THAT(infoFileNames(), ElementsAre("tidekeeper.info")) << "the file waits for a later pass";
  EXPECT_THAT(logLines(), ::testing::Not(::testing::Contains(TidekeeperLog::sendingNotification)));

  RemoteDeletionListener application(sockets_.path());
  PassOutcome idle = runPass();
  EXPECT_EQ(idle.numberOfDeletedObjects, 0);
  EXPECT_EQ(application.receivedSoFar(), 1) << "the waiting file is announced";
  EXPECT_THAT(logLines(), ::testing::Contains(TidekeeperLog::sendingNotification).Times(1));

  // Every name taken: the write fails with the program's error, and nothing is announced.
  std::filesystem::create_directories(temporaryFolder());
  for (int number = 0; number <= DeletionInfoFile::lastNumber; ++number)
    std::ofstream(temporaryFolder() / DeletionInfoFile::fileName(number)) << "taken";
  Run second = makeRun("Second");
  mark(second.run);
  save();
  PassOutcome refused = runPass();
  ASSERT_THAT(refused.errors, SizeIs(1));
  EXPECT_TRUE(refused.errors[0].is(TidekeeperErrors::domain, TidekeeperErrors::infoFileNotWrittenCode));
  EXPECT_EQ(refused.errors[0].message(), TidekeeperErrors::infoFileNotWrittenMessage);
  EXPECT_EQ(application.receivedSoFar(), 1);
  EXPECT_THAT(infoFileNames(), SizeIs(DeletionInfoFile::lastNumber + 2)) << "no file was added";

  std::filesystem::remove(temporaryFolder() / DeletionInfoFile::fileName(7));
  Run third = makeRun("Third");
  mark(third.run);
  save();
  const std::string thirdURI = third.run->objectID().uriRepresentation();
  PassOutcome heard = runPass();
  EXPECT_THAT(heard.errors, IsEmpty());
  EXPECT_EQ(readInfoFile(DeletionInfoFile::fileName(7)).uris.back().absoluteString, thirdURI);
  EXPECT_EQ(application.receivedSoFar(), 2);
}

}  // namespace
}  // namespace tessivane
