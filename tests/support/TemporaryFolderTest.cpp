#include "support/TemporaryFolder.h"

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tessivane::testing {
namespace {

namespace fs = std::filesystem;

// The id of a child process that has ended and been reaped.
pid_t endedProcess() {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  int status = 0;
  ::waitpid(child, &status, 0);
  return child;
}

TEST(TemporaryFolder, CarriesItsMakersProcessIdAndGoesWithItsObject) {
  fs::path made;
  {
    TemporaryFolder folder("tessivane-probe");
    made = folder.path();
    EXPECT_TRUE(fs::is_directory(made));
    EXPECT_TRUE(made.filename().string().starts_with("tessivane-probe-" + std::to_string(::getpid()) + "-"));
  }
  EXPECT_FALSE(fs::exists(made));
}

TEST(TemporaryFolder, ASweepRemovesOnlyOurFoldersOfEndedProcesses) {
  TemporaryFolder parent;
  const std::string ended = std::to_string(endedProcess());
  const std::string running = std::to_string(::getpid());
  const fs::path left = parent.path() / ("tessivane-home-" + ended + "-aB3dE9");
  fs::create_directories(left / "Data Library");
  const fs::path kept[] = {
      parent.path() / ("tessivane-home-" + running + "-aB3dE9"),  // its process runs
      parent.path() / ("other-home-" + ended + "-aB3dE9"),        // not ours
      parent.path() / ("tessivane-home-" + ended + "-aB3"),       // not made by mkdtemp
      parent.path() / ("tessivane-" + ended + "-aB3dE9"),         // no kind of folder
      parent.path() / "tessivane-home-aB3dE9",                    // made before the id was in the name
  };
  for (const fs::path& path : kept) fs::create_directory(path);
  const fs::path file = parent.path() / ("tessivane-test-" + ended + "-aB3dE9");  // a file, not a folder
  std::ofstream(file) << "kept";

  TemporaryFolder::removeFoldersOfEndedProcesses(parent.path());

  EXPECT_FALSE(fs::exists(left));
  for (const fs::path& path : kept) EXPECT_TRUE(fs::is_directory(path)) << path;
  EXPECT_TRUE(fs::exists(file));
}

}  // namespace
}  // namespace tessivane::testing
