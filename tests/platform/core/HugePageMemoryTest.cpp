// HugePageMemory: pieces of every size, in huge or small pages, are aligned and writable to their
// end, large ones hold whole huge pages when they are mapped, and a container on the allocator keeps
// its elements through growth.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/core/HugePageMemory.h"

namespace tessivane {
namespace {

TEST(HugePageMemory, PiecesAreAlignedWritableAndFreed) {
  for (const MappedPages pages : {MappedPages::huge, MappedPages::small}) {
    for (const std::size_t size : {std::size_t{1}, std::size_t{4096}, hugePageBytes - 1, hugePageBytes,
                                   hugePageBytes + 1, 5 * hugePageBytes + 12345}) {
      SCOPED_TRACE(::testing::Message() << size << (pages == MappedPages::huge ? " in huge pages" : " in small pages"));
      const std::size_t held = hugePageMemoryBytes(size);
      EXPECT_GE(held, size);
      // Mapped: whole huge pages. From the heap (small pieces, sanitizer builds): just the size.
      if (held != size) {
        EXPECT_EQ(held % hugePageBytes, 0u);
      }
      if (size < hugePageBytes) {
        EXPECT_EQ(held, size);
      }
      auto* piece = static_cast<unsigned char*>(allocateHugePageMemory(size, pages));
      ASSERT_NE(piece, nullptr);
      EXPECT_EQ(reinterpret_cast<std::uintptr_t>(piece) % __STDCPP_DEFAULT_NEW_ALIGNMENT__, 0u);
      if (held != size) {
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(piece) % hugePageBytes, 0u);
      }
      std::memset(piece, 0xA5, held);
      EXPECT_EQ(piece[held - 1], 0xA5);
      freeHugePageMemory(piece, size);
    }
  }
  freeHugePageMemory(nullptr, hugePageBytes);  // nothing to free
}

template <MappedPages pages>
void expectVectorKeepsItsElementsThroughGrowth() {
  std::vector<std::uint64_t, HugePageAllocator<std::uint64_t, pages>> values;
  constexpr std::uint64_t count = 3 * hugePageBytes / sizeof(std::uint64_t);  // from the heap into mapped pieces
  for (std::uint64_t i = 0; i < count; ++i) values.push_back(i * 7);
  for (std::uint64_t i = 0; i < count; ++i) ASSERT_EQ(values[i], i * 7) << i;
  values.clear();
  values.shrink_to_fit();
  EXPECT_EQ(values.capacity(), 0u);
}

TEST(HugePageMemory, VectorOnTheAllocatorKeepsItsElementsThroughGrowth) {
  expectVectorKeepsItsElementsThroughGrowth<MappedPages::huge>();
  expectVectorKeepsItsElementsThroughGrowth<MappedPages::small>();
}

}  // namespace
}  // namespace tessivane
