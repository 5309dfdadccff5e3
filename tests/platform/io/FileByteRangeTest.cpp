// Reading a range of a file's bytes: within, across and past the end of the file.
#include <gtest/gtest.h>

#include <fstream>

#include "platform/io/FileByteRange.h"
#include "support/TemporaryFolder.h"

namespace tessivane {
namespace {

TEST(FileByteRange, ReadsWhatTheFileHoldsOfTheRange) {
  testing::TemporaryFolder folder("byte-range");
  std::filesystem::path path = folder.path() / "bytes.txt";
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before it is read.
  std::ofstream(path, std::ios::binary) << "0123456789";
  struct Case {
    std::uint64_t offset;
    std::size_t length;
    const char* bytes;
  };
  // Starting at 10, the exact size, or at 400 is an empty success and not an error. The last case
  // asks for 2^40 bytes where only 8 remain, so a reader that set aside the requested length first
  // would ask for 1 TiB.
  const Case cases[] = {
      {0, 4, "0123"}, {8, 4, "89"}, {10, 4, ""}, {400, 4, ""}, {2, std::size_t{1} << 40, "23456789"},
  };
  for (const Case& c : cases) {
    Expected<std::string> read = readFileByteRange(path, c.offset, c.length);
    ASSERT_TRUE(read.has_value()) << read.error().description();
    EXPECT_EQ(*read, c.bytes) << "from " << c.offset;
  }
  Expected<std::string> missing = readFileByteRange(folder.path() / "missing", 0, 4);
  ASSERT_FALSE(missing.has_value());
  EXPECT_NE(missing.error().description().find("missing"), std::string::npos) << "the error names the file";
}

}  // namespace
}  // namespace tessivane
