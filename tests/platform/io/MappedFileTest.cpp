// A mapped file read in chunks: the pieces join to the bytes of the range, the range is cut at the
// end of the file, and the taker's error stops the reading.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "platform/io/MappedFile.h"
#include "support/TemporaryFolder.h"

namespace tessivane {
namespace {

TEST(MappedFile, ChunksJoinToTheRangeAsMapped) {
  testing::TemporaryFolder folder("mapped-file");
  const std::filesystem::path path = folder.path() / "bytes.txt";
  std::ofstream(path, std::ios::binary) << "0123456789";
  Expected<MappedFile> file = MappedFile::open(path);
  ASSERT_TRUE(file.has_value()) << file.error().description();
  struct Case {
    std::uint64_t offset;
    std::uint64_t length;
    std::size_t chunkBytes;
    const char* bytes;
    std::size_t pieces;
  };
  const Case cases[] = {
      {0, 10, 4, "0123456789", 3}, {3, 4, 1, "3456", 4}, {8, 100, 4, "89", 1},
      {10, 4, 4, "", 0},           {2, 5, 0, "23456", 5},
  };
  for (const Case& c : cases) {
    std::string joined;
    std::size_t pieces = 0;
    Expected<void> read = file->readInChunks(c.offset, c.length, c.chunkBytes, [&](std::string_view piece) {
      joined.append(piece);
      ++pieces;
      return Expected<void>{};
    });
    ASSERT_TRUE(read.has_value()) << read.error().description();
    EXPECT_EQ(joined, c.bytes) << "from " << c.offset;
    EXPECT_EQ(joined, file->bytes(c.offset, c.length)) << "from " << c.offset;
    EXPECT_EQ(pieces, c.pieces) << "from " << c.offset;
  }

  std::size_t pieces = 0;
  Expected<void> stopped = file->readInChunks(0, 10, 2, [&](std::string_view) -> Expected<void> {
    if (++pieces == 2) return unexpected(Error::cancelled("enough"));
    return {};
  });
  ASSERT_FALSE(stopped.has_value());
  EXPECT_EQ(stopped.error().description().find("enough") != std::string::npos, true);
  EXPECT_EQ(pieces, 2u);
}

}  // namespace
}  // namespace tessivane
