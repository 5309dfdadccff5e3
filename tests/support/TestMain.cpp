// The main of every test executable: each run gets a fresh, empty TESSIVANE_HOME, so that no
// test touches the user's folders or sees another run's files, and the thread that runs the tests
// is the main queue's thread, so that tests can run the main queue. Written files are not synced to
// the disk: the suites check what files contain, and the tests of durable writes turn syncing on.
// What earlier runs that crashed or were killed left in the temporary folder goes first. The suites
// that run only on a real X server are left out anywhere else (support/ScreenSuites.h).
#include <cstdlib>
#include <filesystem>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/io/FileSync.h"
#include "platform/ops/MainQueue.h"
#include "support/ScreenSuites.h"
#include "support/TemporaryFolder.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleMock(&argc, argv);
  tessivane::testing::leaveOutScreenSuitesOffTheXServer();
  tessivane::testing::TemporaryFolder::removeFoldersOfEndedProcesses(std::filesystem::temp_directory_path());
  tessivane::testing::TemporaryFolder home("tessivane-home");
  ::setenv("TESSIVANE_HOME", home.path().c_str(), 1);
  tessivane::setFileSyncEnabled(false);
  tessivane::MainQueue::shared().bindToCurrentThread();
  return RUN_ALL_TESTS();
}
