// A reader in another process keeps working while a run of 44,000 spectra is deleted: the deleting
// process is held inside the write transaction of every slice of 1,000 spectra, and the reader,
// through a pooled read-only coordinator, reads the run and its spectra each time. So the reader
// waits for no slice in progress (it reads while one is held open) and sees the deletion advance one
// whole slice at a time; afterwards it finds neither the run, its spectra nor its folder.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <array>

#include "foundations/BatchDeletion.h"
#include "platform/store/BulkObjectValues.h"
#include "platform/store/PersistentStoreCoordinator.h"
#include "stored/Chromatogram.h"
#include "tidekeeper/ChildProgram.h"
#include "tidekeeper/TidekeeperStoreTest.h"

namespace tessivane {
namespace {

constexpr std::size_t spectrumCount = 44'000;
// How long the test waits for the deleting process to reach its next slice; generous, since a
// sanitizer build on a loaded machine is slow. Reaching it sooner ends the wait at once.
constexpr int sliceWaitMilliseconds = 120'000;

// A pipe whose ends close with the test.
struct Pipe {
  Pipe() { EXPECT_EQ(::pipe2(ends.data(), O_CLOEXEC), 0); }
  ~Pipe() {
    for (int end : ends)
      if (end >= 0) ::close(end);
  }
  void close(int index) {
    ::close(ends[index]);
    ends[index] = -1;
  }
  std::array<int, 2> ends{-1, -1};
};

class ConcurrentReaderTest : public testing::TidekeeperStoreTest {
protected:
  // The marked run "Large" with its folder and spectrumCount MS1 spectra, written in bulk.
  ManagedObjectID makeLargeRun() {
    Chromatogram* run = newRun();
    run->setChromatogramName("Large");
    folder_ = library().createDataFolderForChromatogramWithBaseName("Large").value();
    run->setDataFolderRelativePath(folder_);
    std::filesystem::create_directories(location(folder_ + "/acquired"));
    std::ofstream(location(folder_ + "/acquired/0.dat")) << "points";
    mark(run);
    save();
    const ManagedObjectID id = run->objectID();
    Expected<std::vector<ManagedObjectID>> spectra = context().insertObjectsInBulk(
        "Spectrum", spectrumCount,
        [&](std::size_t, BulkObjectValues& row) { return row.setDestinationForKey("chromatogramNative", id); });
    EXPECT_TRUE(spectra.has_value()) << spectra.error().message();
    context().reset();
    return id;
  }

  // Whether the deleting process holds its next slice (false when it ended or took too long).
  static bool waitForHeldSlice(int fromHelper) {
    pollfd ready{.fd = fromHelper, .events = POLLIN, .revents = 0};
    if (::poll(&ready, 1, sliceWaitMilliseconds) != 1) return false;
    char held = 0;
    return ::read(fromHelper, &held, 1) == 1;
  }

  std::string folder_;
};

TEST_F(ConcurrentReaderTest, ReaderWaitsForNoSliceWhileALargeRunIsDeleted) {
  const ManagedObjectID run = makeLargeRun();
  ApplicationDataContainer& container = *delegate_.persistentDataContainer();
  Expected<std::shared_ptr<PersistentStoreCoordinator>> coordinator = container.activateReadOnlyStoreCoordinator();
  ASSERT_TRUE(coordinator.has_value()) << coordinator.error().message();
  ManagedObjectContext reader(ManagedObjectContext::ConcurrencyType::privateQueue);
  reader.setPersistentStoreCoordinator(*coordinator);
  const FetchRequest spectraOfRun{.entityName = "Spectrum",
                                  .includesSubentities = false,
                                  .predicate = Predicate::withFormat("chromatogramNative == %@", {run}).value()};
  FetchRequest someSpectra = spectraOfRun;
  someSpectra.fetchLimit = 5;

  Pipe toTest;
  Pipe toHelper;
  testing::ChildProgram helper(std::filesystem::path(TESSIVANE_TIDEKEEPER_HELPER_DIR) / "tidekeeper-slice-pause-helper",
                               {std::to_string(toTest.ends[1]), std::to_string(toHelper.ends[0]), sockets_.path().string()},
                               {}, std::filesystem::path(std::getenv("TESSIVANE_HOME")) / "helper.log",
                               {toTest.ends[1], toHelper.ends[0]});
  toTest.close(1);
  toHelper.close(0);

  std::size_t slicesSeen = 0;
  for (; waitForHeldSlice(toTest.ends[0]); ++slicesSeen) {
    // The slice is held open; the reader reads the state before it.
    ASSERT_TRUE(reader.performAndWait([&] {
      reader.reset();
      Expected<std::size_t> count = reader.countForFetchRequest(spectraOfRun);
      ASSERT_TRUE(count.has_value()) << count.error().message();
      EXPECT_EQ(*count, spectrumCount - slicesSeen * batchDeletionSliceSize) << "slice " << slicesSeen;
      Expected<ObjectList> some = reader.executeFetchRequest(someSpectra);
      ASSERT_TRUE(some.has_value()) << some.error().message();
      ASSERT_FALSE(some->empty());
      EXPECT_TRUE(some->front()->valueForKey("startX2").has_value()) << "its row is read";
      EXPECT_TRUE(reader.existingObjectWithID(run).has_value());
    }).has_value());
    const char go = 'g';
    ASSERT_EQ(::write(toHelper.ends[1], &go, 1), 1);
  }
  EXPECT_EQ(helper.exitStatus(), 0) << helper.standardError();
  EXPECT_EQ(slicesSeen, spectrumCount / batchDeletionSliceSize);

  ASSERT_TRUE(reader.performAndWait([&] {
    reader.reset();
    EXPECT_EQ(reader.countForFetchRequest(spectraOfRun), std::size_t{0});
    EXPECT_FALSE(reader.existingObjectWithID(run).has_value());
  }).has_value());
  EXPECT_FALSE(std::filesystem::exists(location(folder_)));
  EXPECT_EQ(readInfoFile("tidekeeper.info").uris.size(), spectrumCount + 1);
  EXPECT_TRUE(container.deactivateReadOnlyStoreCoordinatorWithReadOnlyStoreCoordinator(*coordinator).has_value());
}

}  // namespace
}  // namespace tessivane
