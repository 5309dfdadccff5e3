// The shared sync pass: callers from many threads at once all come back synced, and a folder that
// is not there is an error naming it.
#include "platform/io/FileSystemSyncPass.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "support/TemporaryFolder.h"

namespace tessivane {
namespace {

TEST(FileSystemSyncPass, CallersAtOnceAllComeBackSynced) {
  testing::TemporaryFolder folder;
  std::atomic<int> synced = 0;
  std::vector<std::thread> callers;
  for (int i = 0; i < 6; ++i)
    callers.emplace_back([&, i] {
      for (int round = 0; round < 3; ++round) {
        std::ofstream(folder.path() / ("file-" + std::to_string(i) + "-" + std::to_string(round))) << "points";
        if (syncFileSystemAfterWrites(folder.path())) ++synced;
      }
    });
  for (std::thread& caller : callers) caller.join();
  EXPECT_EQ(synced.load(), 18);
}

TEST(FileSystemSyncPass, AMissingFolderIsAnErrorNamingIt) {
  testing::TemporaryFolder folder;
  Expected<void> synced = syncFileSystemAfterWrites(folder.path() / "gone");
  ASSERT_FALSE(synced.has_value());
  EXPECT_THAT(synced.error().message(), ::testing::HasSubstr("gone"));
}

}  // namespace
}  // namespace tessivane
