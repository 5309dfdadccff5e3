// DataPointsFile: bytes written atomically come back unchanged; every failure is an error and
// leaves no file behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "stored/datafiles/DataPointsFile.h"
#include "support/TemporaryFolder.h"

namespace tessivane {
namespace {

namespace fs = std::filesystem;

// Writes real files under a temporary folder and reads them back, checking both the content and
// what is left on disk. Each test makes its own folder, so the tests share only this twelve-byte
// payload, whose length also sets the size limits tried in the last test.
const Data bytes{0x0A, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x80, 0x40};

TEST(DataPointsFile, WrittenBytesReadBackIntoMissingFolders) {
  testing::TemporaryFolder folder;
  const fs::path file = folder.path() / "Spectra" / "Scan.specData" / "data";
  ASSERT_TRUE(DataPointsFile::write(file, bytes).has_value());
  EXPECT_EQ(DataPointsFile::read(file).value(), bytes);
  // As long as the first payload but different in content, so only a real replacement passes the
  // second read.
  const Data replacement{1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x80, 0x3F};
  ASSERT_TRUE(DataPointsFile::write(file, replacement).has_value());
  EXPECT_EQ(DataPointsFile::read(file).value(), replacement);
  // Two writes must leave a single entry beside each other's result: the file itself, with no
  // temporary file remaining.
  EXPECT_EQ(std::distance(fs::directory_iterator(file.parent_path()), fs::directory_iterator()), 1);
}

TEST(DataPointsFile, FailedWritesAreErrors) {
  testing::TemporaryFolder folder;
  const fs::path blocker = folder.path() / "blocker";
  // The unnamed stream closes at the end of this statement, so a regular file already stands where
  // the write needs a folder.
  std::ofstream(blocker) << "a file where a folder belongs";
  EXPECT_FALSE(DataPointsFile::write(blocker / "data", bytes).has_value());
  EXPECT_FALSE(fs::exists(blocker / "data"));
  EXPECT_FALSE(DataPointsFile::write(folder.path() / "empty", Data{}).has_value());
  EXPECT_FALSE(fs::exists(folder.path() / "empty"));
  EXPECT_FALSE(DataPointsFile::write("relative/data", bytes).has_value());
  EXPECT_FALSE(fs::exists("relative/data"));
}

TEST(DataPointsFile, UnreadableFilesAreErrors) {
  testing::TemporaryFolder folder;
  const fs::path file = folder.path() / "data";
  ASSERT_TRUE(DataPointsFile::write(file, bytes).has_value());
  Expected<Data> missing = DataPointsFile::read(folder.path() / "missing");
  ASSERT_FALSE(missing.has_value());
  EXPECT_TRUE(missing.error().is(Error::Code::notFound));
  // The limit is inclusive: 11 refuses the 12-byte file, while 12 below accepts it.
  Expected<Data> tooLarge = DataPointsFile::read(file, bytes.size() - 1);
  ASSERT_FALSE(tooLarge.has_value());
  EXPECT_TRUE(tooLarge.error().is(Error::Code::limitExceeded));
  EXPECT_TRUE(DataPointsFile::read(file, bytes.size()).has_value());
  EXPECT_FALSE(DataPointsFile::read(folder.path()).has_value());
  EXPECT_FALSE(DataPointsFile::read("data").has_value());
}

}  // namespace
}  // namespace tessivane
