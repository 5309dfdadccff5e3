// ProcessLockFile: one holder at a time, the holder's process id for whoever finds the file held,
// a lock left by a holder that has gone taken over, and clear errors where no lock can be had.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>

#include "platform/io/ProcessLockFile.h"
#include "support/TemporaryFolder.h"

namespace tessivane {
namespace {

namespace fs = std::filesystem;

std::string readText(const fs::path& file) {
  std::ifstream stream(file);
  return std::string(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
}

TEST(ProcessLockFile, OneHolderAtATimeAndALeftLockIsTakenOver) {
  testing::TemporaryFolder folder;
  const fs::path file = folder.path() / "application.lock";
  std::ofstream(file) << "999999999\n";  // left by a process that has gone
  Expected<ProcessLockFile::Outcome> first = ProcessLockFile::acquire(file);
  ASSERT_TRUE(first) << first.error().description();
  ASSERT_TRUE(std::holds_alternative<ProcessLockFile>(*first));
  EXPECT_EQ(readText(file), std::to_string(::getpid()) + "\n");

  Expected<ProcessLockFile::Outcome> second = ProcessLockFile::acquire(file);
  ASSERT_TRUE(second) << second.error().description();
  ASSERT_TRUE(std::holds_alternative<ProcessLockFile::HeldElsewhere>(*second));
  EXPECT_EQ(std::get<ProcessLockFile::HeldElsewhere>(*second).processID, ::getpid());
  EXPECT_EQ(readText(file), std::to_string(::getpid()) + "\n") << "a second try leaves the file as it is";

  // Moved, the lock is still held; once its holder goes, it can be had again.
  std::optional<ProcessLockFile> moved(std::move(std::get<ProcessLockFile>(*first)));
  first = unexpected(Error::internal("gone"));
  EXPECT_TRUE(std::holds_alternative<ProcessLockFile::HeldElsewhere>(*ProcessLockFile::acquire(file)));
  moved.reset();
  Expected<ProcessLockFile::Outcome> third = ProcessLockFile::acquire(file);
  ASSERT_TRUE(third);
  EXPECT_TRUE(std::holds_alternative<ProcessLockFile>(*third));
}

TEST(ProcessLockFile, AFileThatCannotBeLockedIsAnErrorNamingIt) {
  testing::TemporaryFolder folder;
  fs::create_directory(folder.path() / "a folder");
  fs::create_symlink(folder.path() / "elsewhere.lock", folder.path() / "link.lock");
  fs::create_directory(folder.path() / "read-only");
  fs::permissions(folder.path() / "read-only", fs::perms::owner_read | fs::perms::owner_exec);
  struct Case {
    const char* what;
    fs::path file;
    bool needsPermissions;
  };
  const Case cases[] = {
      {"a folder in its place", folder.path() / "a folder", false},
      {"a symbolic link", folder.path() / "link.lock", false},
      {"a missing folder", folder.path() / "missing" / "application.lock", false},
      {"a read-only folder", folder.path() / "read-only" / "application.lock", true},
  };
  for (const Case& c : cases) {
    if (c.needsPermissions && ::geteuid() == 0) continue;  // permissions do not stop root
    Expected<ProcessLockFile::Outcome> outcome = ProcessLockFile::acquire(c.file);
    ASSERT_FALSE(outcome) << c.what;
    EXPECT_NE(outcome.error().message().find(c.file.string()), std::string::npos) << outcome.error().message();
  }
  EXPECT_FALSE(fs::exists(folder.path() / "elsewhere.lock")) << "no file made through the link";
  fs::permissions(folder.path() / "read-only", fs::perms::owner_all);
}

}  // namespace
}  // namespace tessivane
