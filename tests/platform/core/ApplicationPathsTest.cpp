/*
 * Checks how the data folder and the runtime folder are found from the environment and created.
 * The tests change TESSIVANE_HOME, XDG_RUNTIME_DIR and the working folder, which the whole process
 * shares, so each keeps the old value and puts it back at its end.
 */
#include "platform/core/ApplicationPaths.h"

#include <cstdlib>
#include <filesystem>
#include <string>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "support/TemporaryFolder.h"

namespace tessivane {
namespace {

TEST(ApplicationPaths, TestMainPointsTheDataFolderAtAFreshHome) {
  const char* home = std::getenv("TESSIVANE_HOME");
  ASSERT_NE(home, nullptr);
  EXPECT_EQ(applicationDataFolder(), std::filesystem::path(home));
  Expected<std::filesystem::path> folder = ensureApplicationDataFolder();
  ASSERT_TRUE(folder.has_value()) << folder.error().message();
  EXPECT_TRUE(std::filesystem::is_directory(*folder));
}

// A home named relative to the working folder is made absolute at start, in the environment the
// programs started later inherit; an absolute one is left as it is.
TEST(ApplicationPaths, ARelativeHomeIsMadeAbsoluteAtStart) {
  // Copied into a string at once, because setenv may invalidate the pointer getenv returned. The
  // variable must be set here, since a string cannot be built from null.
  const std::string previous = std::getenv("TESSIVANE_HOME");
  const std::filesystem::path workingFolder = std::filesystem::current_path();
  testing::TemporaryFolder start;
  std::filesystem::current_path(start.path());
  ::setenv("TESSIVANE_HOME", "homes/h", 1);
  // Before it is resolved, a relative home follows the current working folder.
  EXPECT_EQ(applicationDataFolder(), start.path() / "homes/h");
  resolveApplicationDataFolderAtStart();
  // Leaves the temporary folder before checking, so a home that was still relative would now lead
  // somewhere else.
  std::filesystem::current_path(workingFolder);
  EXPECT_EQ(std::filesystem::path(std::getenv("TESSIVANE_HOME")), start.path() / "homes/h");
  EXPECT_EQ(applicationDataFolder(), start.path() / "homes/h") << "the same folder from any working folder";

  ::setenv("TESSIVANE_HOME", previous.c_str(), 1);
  resolveApplicationDataFolderAtStart();
  EXPECT_EQ(std::string(std::getenv("TESSIVANE_HOME")), previous);
}

TEST(ApplicationPaths, RuntimeFolderIsPrivateAndRejectsAnOpenFolder) {
  testing::TemporaryFolder runtime;
  std::string previous = std::getenv("XDG_RUNTIME_DIR") ? std::getenv("XDG_RUNTIME_DIR") : "";
  ::setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);

  Expected<std::filesystem::path> folder = ensureRuntimeFolder();
  ASSERT_TRUE(folder.has_value()) << folder.error().message();
  struct stat status {};
  ASSERT_EQ(::stat(folder->c_str(), &status), 0);
  // The mask drops the file type bits and leaves the permissions: 0700 gives access to the owner
  // alone.
  EXPECT_EQ(status.st_mode & 0777, 0700u);

  ::chmod(folder->c_str(), 0777);
  // A folder that already exists but is open to everyone is refused, not silently used.
  EXPECT_FALSE(ensureRuntimeFolder().has_value());

  if (previous.empty()) ::unsetenv("XDG_RUNTIME_DIR");
  else ::setenv("XDG_RUNTIME_DIR", previous.c_str(), 1);
}

}  // namespace
}  // namespace tessivane
