// ObjectBlocks: pieces are aligned, do not overlap, may be larger than a block, and the blocks are
// handed out again after reuse(), whether or not the next large block is prepared ahead.
#include "platform/store/ObjectBlocks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

namespace tessivane {
namespace {

// When the next large block is prepared ahead: never, from the start, or from the middle of a
// large block on.
enum class PreparedAhead { never, fromStart, fromMidway };

class ObjectBlocksTest : public ::testing::TestWithParam<PreparedAhead> {};

TEST_P(ObjectBlocksTest, PiecesAreAlignedApartAndReusedAfterReuse) {
  ObjectBlocks blocks;
  // Blocks then taken, refused (too small) and discarded.
  if (GetParam() == PreparedAhead::fromStart) blocks.prepareBlocksAhead();
  std::vector<std::pair<char*, std::size_t>> pieces;
  // Sizes and counts: blocks fill up, and two pieces are larger than the largest block.
  const std::pair<std::size_t, int> runs[] = {{1, 40}, {24, 400}, {200, 400}, {4000, 100}, {70000, 10},
                                              {3u << 20, 2}, {100, 40}, {33u << 20, 1}, {8, 40}};
  for (auto [size, count] : runs) {
    for (int i = 0; i < count; ++i) pieces.emplace_back(static_cast<char*>(blocks.allocate(size)), size);
    if (GetParam() == PreparedAhead::fromMidway && size == (3u << 20)) blocks.prepareBlocksAhead();
  }
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    auto [piece, size] = pieces[i];
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(piece) % __STDCPP_DEFAULT_NEW_ALIGNMENT__, 0u);
    std::memset(piece, static_cast<int>(i % 251), size);  // writable to its end (sanitizers check)
  }
  for (std::size_t i = 0; i < pieces.size(); ++i)
    ASSERT_EQ(static_cast<unsigned char>(pieces[i].first[pieces[i].second - 1]), i % 251) << "piece " << i << " overlaps";
  const std::size_t reserved = blocks.reservedBytes();
  EXPECT_GE(reserved, std::size_t{(6u << 20) + (33u << 20)});

  blocks.reuse();
  EXPECT_EQ(blocks.allocate(16), pieces.front().first) << "the first block is handed out again";
  for (std::size_t i = 1; i < pieces.size(); ++i) blocks.allocate(pieces[i].second);
  EXPECT_EQ(blocks.reservedBytes(), reserved) << "the same pieces fit the blocks kept";

  blocks.release();
  EXPECT_EQ(blocks.reservedBytes(), 0u);
  EXPECT_NE(blocks.allocate(8), nullptr);
}

INSTANTIATE_TEST_SUITE_P(ObjectBlocks, ObjectBlocksTest,
                         ::testing::Values(PreparedAhead::never, PreparedAhead::fromStart, PreparedAhead::fromMidway),
                         [](const ::testing::TestParamInfo<PreparedAhead>& info) {
                           switch (info.param) {
                             case PreparedAhead::never: return "TakenWhenNeeded";
                             case PreparedAhead::fromStart: return "PreparedAhead";
                             case PreparedAhead::fromMidway: return "PreparedAheadFromMidway";
                           }
                           return "";
                         });

}  // namespace
}  // namespace tessivane
