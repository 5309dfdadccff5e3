// GridXTableTest - the shared x values of grid indexes equal the axis function's, bit for bit.
#include <gtest/gtest.h>

#include <malloc.h>

#include <bit>
#include <memory>
#include <thread>

#include "numerics/spectrum/GridXTable.h"

namespace tessivane {
namespace {

// An orbitrap-like generic axis.
constexpr XAxisCoefficients genericAxis{12.5, 1.0e5, 0.5};

void expectSameAsFunction(const GridXTable& table, XForIndexFunction function, const XAxisCoefficients& axis,
                          std::uint64_t first, std::uint64_t last) {
  for (std::uint64_t index = first; index <= last; ++index) {
    ASSERT_TRUE(table.covers(index)) << index;
    ASSERT_EQ(std::bit_cast<std::uint64_t>(table.x(index)),
              std::bit_cast<std::uint64_t>(function(axis, static_cast<std::int64_t>(index))))
        << index;
  }
}

TEST(GridXTable, HoldsWhatTheAxisFunctionAnswersAndIsSharedWithinItsSpan) {
  const auto table = GridXTable::tableCovering(xForIndex_generic, genericAxis, 1000, 20000);
  ASSERT_NE(table, nullptr);
  expectSameAsFunction(*table, xForIndex_generic, genericAxis, 1000, 20000);
  // A later spectrum within the margins finds the same table.
  EXPECT_EQ(GridXTable::tableCovering(xForIndex_generic, genericAxis, 900, 20500), table);

  // One beyond it gets a wider table that still holds the first span.
  const auto wider = GridXTable::tableCovering(xForIndex_generic, genericAxis, 15000, 90000);
  ASSERT_NE(wider, nullptr);
  EXPECT_NE(wider, table);
  EXPECT_TRUE(wider->covers(1000));
  expectSameAsFunction(*wider, xForIndex_generic, genericAxis, 1000, 90000);
}

TEST(GridXTable, KeepsAxesApart) {
  const XAxisCoefficients other{12.5, 1.0e5, 0.25};
  const auto generic = GridXTable::tableCovering(xForIndex_generic, genericAxis, 0, 100);
  const auto shifted = GridXTable::tableCovering(xForIndex_generic, other, 0, 100);
  const auto linear = GridXTable::tableCovering(xForIndex_linear, genericAxis, 0, 100);
  ASSERT_TRUE(generic && shifted && linear);
  expectSameAsFunction(*shifted, xForIndex_generic, other, 0, 100);
  expectSameAsFunction(*linear, xForIndex_linear, genericAxis, 0, 100);
  EXPECT_NE(generic->x(50), shifted->x(50));
}

// A thread finds the table it used last without the shared cache, but only the shared cache keeps
// tables: one it lets go is freed once its users let go.
TEST(GridXTable, KeepsNoTableTheSharedCacheLetGo) {
  const XAxisCoefficients first{1.0, 2.0e5, 0.5};
  std::weak_ptr<const GridXTable> let;
  {
    const auto table = GridXTable::tableCovering(xForIndex_generic, first, 0, 100);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(GridXTable::tableCovering(xForIndex_generic, first, 10, 90), table);
    let = table;
  }
  // Another thread fills the shared cache, while this thread's last table is still the first.
  std::thread([] {
    for (int axis = 0; axis < 16; ++axis)
      EXPECT_NE(GridXTable::tableCovering(xForIndex_generic, XAxisCoefficients{2.0 + axis, 1.0e5, 0.5}, 0, 100),
                nullptr);
  }).join();
  EXPECT_TRUE(let.expired());
  const auto again = GridXTable::tableCovering(xForIndex_generic, first, 0, 100);
  ASSERT_NE(again, nullptr);
  expectSameAsFunction(*again, xForIndex_generic, first, 0, 100);
}

// Each thread is handed the table under a count of its own; the table itself still goes once the
// shared cache lets it go and its users let go, however many threads used it and still remember it.
TEST(GridXTable, FreesATableUsedByManyThreadsOnceTheSharedCacheLetsGo) {
  const XAxisCoefficients axis{0.0, 1.0e-3, 1.0};
  constexpr std::uint64_t span = std::uint64_t{1} << 22;  // with its margins, over 40 MiB: a mapping of its own
  const std::size_t mappedBefore = mallinfo2().hblkhd;
  auto use = [&] {
    const auto table = GridXTable::tableCovering(xForIndex_linear, axis, 0, span);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->x(span), xForIndex_linear(axis, static_cast<std::int64_t>(span)));
  };
  use();
  std::thread(use).join();
  std::thread(use).join();
  if (mallinfo2().hblkhd < mappedBefore + span * sizeof(double))
    GTEST_SKIP() << "this allocator does not report its mappings (a sanitizer's)";
  std::thread([] {
    for (int other = 0; other < 16; ++other)
      EXPECT_NE(GridXTable::tableCovering(xForIndex_linear, XAxisCoefficients{1.0 + other, 1.0e-3, 1.0}, 0, 100),
                nullptr);
  }).join();
  EXPECT_LT(mallinfo2().hblkhd, mappedBefore + span * sizeof(double));
}

TEST(GridXTable, LeavesSpansItCannotHoldToTheCaller) {
  EXPECT_EQ(GridXTable::tableCovering(xForIndex_generic, genericAxis, 0, GridXTable::largestSpan), nullptr);
  EXPECT_EQ(GridXTable::tableCovering(xForIndex_generic, genericAxis, 10, 9), nullptr);
  EXPECT_EQ(GridXTable::tableCovering(nullptr, genericAxis, 0, 9), nullptr);
  // A span near the end of the signed index range keeps its margins inside it.
  const std::uint64_t top = static_cast<std::uint64_t>(INT64_MAX);
  const auto high = GridXTable::tableCovering(xForIndex_linear, XAxisCoefficients{0.0, 1.0e-12, 1.0}, top - 10, top);
  ASSERT_NE(high, nullptr);
  EXPECT_TRUE(high->covers(top));
}

}  // namespace
}  // namespace tessivane
