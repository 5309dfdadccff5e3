/*
 * Tests writing files so that a reader finds either the old contents or the complete new ones.
 * writeFileAtomically does this in one call, while AtomicFileWriter is opened, given pieces and
 * then committed. Each test works in a temporary folder of its own and reads back the contents.
 * Several also list the folder, since a temporary file left behind would show up there. Failures
 * must come back as error results and leave an existing file as it was.
 */
#include "platform/io/AtomicFile.h"
#include "platform/io/AtomicFileWriter.h"

#include <csignal>
#include <fstream>
#include <iterator>
#include <string>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/io/FileSync.h"
#include "support/TemporaryFolder.h"

namespace tessivane {
namespace {

using ::testing::HasSubstr;

// A file that can't be opened reads as an empty string, so comparing with expected text also shows
// that the file exists, unless that text is empty.
std::string contentsOf(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), {});
}

// Only the named files are in the folder: no temporary file was left behind.
std::vector<std::string> entriesOf(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  // The order of a directory listing is unspecified, so a test that expects several names must
  // compare them in any order.
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  return names;
}

// These tests write as the programs do, with each file synced to the disk (the test main turns
// syncing off for the suites that only check what files contain).
class AtomicFile : public ::testing::Test {
private:
  // GoogleTest builds a new fixture for each test, so this scope covers the whole test and ends
  // with it.
  FileSyncScope durable_{true};
};

TEST_F(AtomicFile, WritesNewFileAndReplacesOldOneLeavingNoTemporaryFile) {
  testing::TemporaryFolder folder;
  std::filesystem::path file = folder.path() / "library.json";
  ASSERT_TRUE(writeFileAtomically(file, std::string_view("first")).has_value());
  ASSERT_TRUE(writeFileAtomically(file, std::string_view("second\r\n")).has_value());
  EXPECT_EQ(contentsOf(file), "second\r\n");
  EXPECT_THAT(entriesOf(folder.path()), ::testing::ElementsAre("library.json"));

  const std::vector<std::uint8_t> bytes{0, 255, 10, 13};
  ASSERT_TRUE(writeFileAtomically(file, bytes).has_value());
  // The length is given because the text starts with a zero byte, where a plain literal would end.
  EXPECT_EQ(contentsOf(file), std::string("\0\xff\n\r", 4));
  // Empty contents are still a write: the old file is replaced by one of zero bytes.
  ASSERT_TRUE(writeFileAtomically(file, std::string_view()).has_value());
  EXPECT_EQ(std::filesystem::file_size(file), 0u);
}

TEST_F(AtomicFile, WritesFilesWithTheLongestNamesAllowed) {
  testing::TemporaryFolder folder;
  // 255 bytes is the usual limit for one name on Linux. A temporary name made by adding to this
  // one would be too long to create.
  std::filesystem::path file = folder.path() / std::string(255, 'n');
  ASSERT_TRUE(writeFileAtomically(file, std::string_view("x")).has_value());
  EXPECT_EQ(contentsOf(file), "x");
}

TEST_F(AtomicFile, KeepsPermissionsOfReplacedFile) {
  testing::TemporaryFolder folder;
  std::filesystem::path file = folder.path() / "report.txt";
  ASSERT_TRUE(writeFileAtomically(file, std::string_view("a")).has_value());
  // The set-user and set-group ID bits are not carried over to the new contents; the permissions are.
  for (const auto& [before, after] : {std::pair{0640u, 0640u}, std::pair{06755u, 0755u}}) {
    ASSERT_EQ(::chmod(file.c_str(), before), 0);
    ASSERT_TRUE(writeFileAtomically(file, std::string_view("b")).has_value());
    struct stat status {};
    ASSERT_EQ(::stat(file.c_str(), &status), 0);
    // The mask includes the special bits, so a set-user ID bit that survived the replacement would
    // be seen: 06755 must become 0755.
    EXPECT_EQ(status.st_mode & 07777, after) << std::oct << before;
  }
}

TEST_F(AtomicFile, UnwritableDestinationsAreErrorsNamingThePath) {
  testing::TemporaryFolder folder;
  std::filesystem::path plainFile = folder.path() / "plain";
  ASSERT_TRUE(writeFileAtomically(plainFile, std::string_view("x")).has_value());
  struct Case {
    const char* what;
    std::filesystem::path destination;
  };
  // The folder under /proc takes no new files from any user, so this case also holds when the
  // tests run as root.
  const Case cases[] = {
      {"missing folder", folder.path() / "missing" / "out.txt"},
      {"folder is a file", plainFile / "out.txt"},
      {"folder refuses new files", "/proc/self/out.txt"},
  };
  for (const Case& c : cases) {
    Expected<void> written = writeFileAtomically(c.destination, std::string_view("data"));
    ASSERT_FALSE(written.has_value()) << c.what;
    EXPECT_TRUE(written.error().is(Error::Code::io)) << c.what;
    EXPECT_THAT(written.error().message(), HasSubstr(c.destination.string())) << c.what;
  }
  EXPECT_FALSE(writeFileAtomically("", std::string_view("data")).has_value());
}

TEST_F(AtomicFile, FolderWithoutWritePermissionIsAnError) {
  if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
  testing::TemporaryFolder folder;
  // Mode 0500 lets the owner list and enter the folder but not create a file in it.
  ASSERT_EQ(::chmod(folder.path().c_str(), 0500), 0);
  Expected<void> written = writeFileAtomically(folder.path() / "out.txt", std::string_view("data"));
  ::chmod(folder.path().c_str(), 0700);
  // The folder's mode is put back before this check, because a failed ASSERT leaves the function
  // at once and the folder could then not be emptied.
  ASSERT_FALSE(written.has_value());
  EXPECT_THAT(written.error().message(), HasSubstr("Permission denied"));
}

// A write that fails part way (here: the file size limit) leaves the old contents in place.
TEST_F(AtomicFile, FailedWriteKeepsOldContentsAndRemovesTemporaryFile) {
  testing::TemporaryFolder folder;
  std::filesystem::path file = folder.path() / "data.bin";
  ASSERT_TRUE(writeFileAtomically(file, std::string_view("old contents")).has_value());

  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  // Writing past the size limit raises SIGXFSZ, which ends the process by default. With the signal
  // ignored, the write call fails instead and the error can be returned.
  auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  // Only the soft limit is lowered. The hard limit stays, so the old value can be set again
  // without special rights.
  small.rlim_cur = 1024;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  // 4096 bytes don't fit under the limit of 1024, so the write fails after the temporary file
  // exists.
  Expected<void> written = writeFileAtomically(file, std::string(4096, 'n'));
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previousHandler);

  // Limit and signal handler apply to the whole process, so both are restored before a check can
  // leave the test.
  ASSERT_FALSE(written.has_value());
  EXPECT_THAT(written.error().message(), HasSubstr("write failed"));
  EXPECT_EQ(contentsOf(file), "old contents");
  EXPECT_THAT(entriesOf(folder.path()), ::testing::ElementsAre("data.bin"));
}

// A file written in pieces appears whole at commit; until then, and when abandoned, the old one stays.
TEST_F(AtomicFile, PiecesAppearOnlyAtCommit) {
  testing::TemporaryFolder folder;
  std::filesystem::path file = folder.path() / "document.ruvXML";
  ASSERT_TRUE(writeFileAtomically(file, std::string_view("old")).has_value());
  {
    // The inner block destroys this writer without a commit, which must remove its temporary file
    // and leave the old contents alone.
    Expected<AtomicFileWriter> abandoned = AtomicFileWriter::open(file);
    ASSERT_TRUE(abandoned.has_value());
    ASSERT_TRUE(abandoned->write(std::string_view("never committed")).has_value());
  }
  EXPECT_EQ(contentsOf(file), "old");
  EXPECT_THAT(entriesOf(folder.path()), ::testing::ElementsAre("document.ruvXML"));

  Expected<AtomicFileWriter> writer = AtomicFileWriter::open(file);
  ASSERT_TRUE(writer.has_value());
  // An empty piece is valid and adds nothing.
  for (std::string_view piece : {"<a>", "", "text", "</a>"}) ASSERT_TRUE(writer->write(piece).has_value());
  EXPECT_EQ(contentsOf(file), "old");
  // Moving hands over the unfinished file, so the new writer commits the pieces written through
  // the old one.
  AtomicFileWriter moved = std::move(*writer);
  ASSERT_TRUE(moved.commit().has_value());
  EXPECT_EQ(contentsOf(file), "<a>text</a>");
  EXPECT_THAT(entriesOf(folder.path()), ::testing::ElementsAre("document.ruvXML"));
  // A missing folder is reported when the writer is opened, before anything is written.
  EXPECT_FALSE(AtomicFileWriter::open(folder.path() / "missing" / "x").has_value());
}

// Committed without replacing, the file takes the first name nothing holds (a file or a folder
// holds one); two writers racing for one name never replace each other.
TEST_F(AtomicFile, CommitWithoutReplacingTakesOnlyAFreeName) {
  testing::TemporaryFolder folder;
  ASSERT_TRUE(writeFileAtomically(folder.path() / "a", std::string_view("older")).has_value());
  std::filesystem::create_directory(folder.path() / "b");

  // Both writers are open for the same path at once, so each needs a temporary file of its own.
  // The texts found in "c" and "d" show that they were not mixed.
  Expected<AtomicFileWriter> first = AtomicFileWriter::open(folder.path() / "a");
  Expected<AtomicFileWriter> second = AtomicFileWriter::open(folder.path() / "a");
  ASSERT_TRUE(first.has_value() && second.has_value());
  ASSERT_TRUE(first->write(std::string_view("first")).has_value());
  ASSERT_TRUE(second->write(std::string_view("second")).has_value());
  // False means that the name is taken. The writer keeps its contents and can try another name, as
  // it does here until "c" is free.
  EXPECT_EQ(first->commitWithoutReplacing(folder.path() / "a"), false);
  EXPECT_EQ(first->commitWithoutReplacing(folder.path() / "b"), false);
  EXPECT_EQ(first->commitWithoutReplacing(folder.path() / "c"), true);
  // The first writer's commit has just taken "c", so the second must move on to "d".
  EXPECT_EQ(second->commitWithoutReplacing(folder.path() / "c"), false);
  EXPECT_EQ(second->commitWithoutReplacing(folder.path() / "d"), true);
  EXPECT_EQ(contentsOf(folder.path() / "a"), "older");
  EXPECT_EQ(contentsOf(folder.path() / "c"), "first");
  EXPECT_EQ(contentsOf(folder.path() / "d"), "second");
  EXPECT_THAT(entriesOf(folder.path()), ::testing::UnorderedElementsAre("a", "b", "c", "d"));

  Expected<AtomicFileWriter> elsewhere = AtomicFileWriter::open(folder.path() / "e");
  ASSERT_TRUE(elsewhere.has_value());
  // "b" is an existing folder and holds no "e", so the name itself is free. A target in another
  // folder is an error, not the false of a taken name.
  Expected<bool> outside = elsewhere->commitWithoutReplacing(folder.path() / "b" / "e");
  ASSERT_FALSE(outside.has_value());
  EXPECT_THAT(outside.error().message(), HasSubstr("outside the folder"));
}

}  // namespace
}  // namespace tessivane
