// ChromatogramMapDataTransformer: the byte layouts of the stored map data, entries present only
// when the map has them, and damaged archives read as a map without entries.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "foundations/ChromatogramMapDataTransformer.h"
#include "platform/archive/KeyedArchiver.h"
#include "platform/archive/KeyedUnarchiver.h"

namespace tessivane {
namespace {

// Uses EXPECT because the ASSERT macros return without a value and do not compile in a function
// that returns one. After a failure the caller gets a dictionary without entries and carries on,
// with the failure already recorded. The pointer form of any_cast gives null for another type
// where the reference form would throw.
ChromatogramMapDataDictionary readBack(const Data& bytes) {
  Expected<std::any> read = ChromatogramMapDataTransformer().reverseTransformedValue(bytes);
  EXPECT_TRUE(read.has_value());
  const auto* dictionary = read ? std::any_cast<ChromatogramMapDataDictionary>(&*read) : nullptr;
  EXPECT_NE(dictionary, nullptr);
  return dictionary ? *dictionary : ChromatogramMapDataDictionary{};
}

TEST(ChromatogramMapDataTransformer, MapSizeAloneIsEightLittleEndianBytes) {
  ChromatogramMapDataDictionary sizeOnly{nullptr, MapSize{300, 200}, std::nullopt};
  Expected<Data> stored = ChromatogramMapDataTransformer().transformedValue(sizeOnly);
  ASSERT_TRUE(stored.has_value());
  Expected<KeyedUnarchiver> archive = KeyedUnarchiver::create(*stored);
  ASSERT_TRUE(archive.has_value());
  // Entries the map lacks must be left out of the archive altogether, not stored as empty values.
  EXPECT_FALSE(archive->containsValueForKey("mapData"));
  EXPECT_FALSE(archive->containsValueForKey("xyRange"));
  // Width comes first, then height, four bytes each with the lowest byte first: 300 is 0x012C,
  // stored as 2C 01 00 00, and 200 is 0xC8, stored as C8 00 00 00.
  EXPECT_EQ(archive->decodeData("mapSize"), (Data{0x2C, 0x01, 0x00, 0x00, 0xC8, 0x00, 0x00, 0x00}));
  EXPECT_EQ(readBack(*stored), sizeOnly);
}

TEST(ChromatogramMapDataTransformer, EntriesComeBackWithTheRangeInSinglePrecision) {
  ChromatogramMapDataDictionary map{std::make_shared<const Data>(Data{1, 2, 3, 4, 5, 6, 7, 8}), MapSize{2, 1},
                                    MapRect{400.1, 0.3, 1200, 60}};
  Expected<Data> stored = ChromatogramMapDataTransformer().transformedValue(map);
  ASSERT_TRUE(stored.has_value());
  ChromatogramMapDataDictionary read = readBack(*stored);
  ASSERT_NE(read.mapData, nullptr);
  EXPECT_EQ(*read.mapData, *map.mapData);
  EXPECT_EQ(read.mapSize, map.mapSize);
  ASSERT_TRUE(read.xyRange.has_value());
  // 400.1 has no exact binary form, and the float nearest to it differs from the nearest double.
  // The expected value therefore takes the same way through float; comparing with plain 400.1
  // would fail.
  EXPECT_EQ(read.xyRange->x, static_cast<double>(400.1f));
  EXPECT_EQ(read.xyRange->y, static_cast<double>(0.3f));
  // 1200 is exact in single precision, so it comes back unchanged.
  EXPECT_EQ(read.xyRange->width, 1200.0);

  // 2^32 + 5 needs 33 bits. Its low 32 bits are 5, so the width reads back as 5 without an error.
  ChromatogramMapDataDictionary huge{nullptr, MapSize{(std::uint64_t{1} << 32) + 5, 7}, std::nullopt};
  EXPECT_EQ(readBack(*ChromatogramMapDataTransformer().transformedValue(huge)).mapSize, (MapSize{5, 7}))
      << "only the low 32 bits of a count are stored";
}

// A run's map is read again by every context that reads the run: the same archive gives the value
// decoded before, cells shared; an archive that differs in one byte is decoded on its own.
TEST(ChromatogramMapDataTransformer, ALargeArchiveReadAgainSharesTheCellsDecodedBefore) {
  // Makes 512 × 1024 = 524,288 bytes, four for each of the 1024 × 128 cells. Only the last byte
  // varies, so two such maps cannot be told apart by their size or their first bytes.
  auto mapOfCells = [](std::uint8_t last) {
    Data cells(std::size_t{512} << 10, 7);
    cells.back() = last;
    return ChromatogramMapDataDictionary{std::make_shared<const Data>(std::move(cells)), MapSize{1024, 128}, std::nullopt};
  };
  const Data archive = ChromatogramMapDataTransformer::archivedData(mapOfCells(1));
  const ChromatogramMapDataDictionary first = readBack(archive);
  const ChromatogramMapDataDictionary again = readBack(archive);
  // The two sides hold separately allocated cells, so this equality goes by content. The pointer
  // comparison below is what shows the sharing.
  EXPECT_EQ(first, mapOfCells(1));
  ASSERT_NE(first.mapData, nullptr);
  EXPECT_EQ(again.mapData, first.mapData) << "the cells were decoded again";

  const ChromatogramMapDataDictionary other = readBack(ChromatogramMapDataTransformer::archivedData(mapOfCells(2)));
  EXPECT_EQ(other, mapOfCells(2));
  // Reading another archive in between must not change the answer for the first one: its last cell
  // is still 1, not 2.
  EXPECT_EQ(readBack(archive), mapOfCells(1));
}

TEST(ChromatogramMapDataTransformer, EmptyDataIsNoMapData) {
  Expected<std::any> read = ChromatogramMapDataTransformer().reverseTransformedValue(Data{});
  ASSERT_TRUE(read.has_value());
  // The reading succeeds but holds no value at all, which differs from the dictionary without
  // entries that a damaged archive gives.
  EXPECT_FALSE(read->has_value());
  EXPECT_FALSE(ChromatogramMapDataTransformer::dictionaryWithArchivedData(Data{}).has_value());
}

TEST(ChromatogramMapDataTransformer, RefusesValuesOfAnotherType) {
  // Raw bytes are refused too, even though they are what a stored map consists of; only the
  // dictionary type is accepted.
  EXPECT_FALSE(ChromatogramMapDataTransformer().transformedValue(Data{1, 2}).has_value());
  EXPECT_FALSE(ChromatogramMapDataTransformer().transformedValue(std::any()).has_value());
}

// A damaged map is drawn again; it never makes the object holding it unreadable.
TEST(ChromatogramMapDataTransformer, DamagedArchivesReadAsMissingEntries) {
  struct Case {
    const char* what;
    std::function<Data()> bytes;
    ChromatogramMapDataDictionary expected;
  };
  // Returns a function that builds the archive when its case is run. The filling function is
  // captured by value because the parameter is gone by then.
  auto crafted = [](std::function<void(KeyedArchiver&)> fill) {
    return [fill] {
      KeyedArchiver archiver;
      fill(archiver);
      return archiver.encodedData();
    };
  };
  const Case cases[] = {
      {"not an archive", [] { return Data{0xff, 0x00, 0x13}; }, {}},
      {"numbers instead of bytes",
       crafted([](KeyedArchiver& a) { a.encodeValue("mapData", ArchiveValue::Array(1000, ArchiveValue(1.0))); }),
       {}},
      {"a hundred keys",
       crafted([](KeyedArchiver& a) {
         for (int key = 0; key < 100; ++key) a.encodeDouble("cell" + std::to_string(key), 1.0);
       }),
       {}},
      {"a size of four bytes",
       crafted([](KeyedArchiver& a) {
         // A good entry beside a bad one: a size needs eight bytes, so these four are dropped,
         // while the single cell byte is still read. Damage costs only the entry it is in.
         a.encodeData("mapData", Data{9});
         a.encodeData("mapSize", Data{1, 0, 0, 0});
       }),
       {std::make_shared<const Data>(Data{9}), std::nullopt, std::nullopt}},
      {"a range of text", crafted([](KeyedArchiver& a) { a.encodeString("xyRange", "0 0 1 1"); }), {}},
  };
  for (const Case& c : cases) EXPECT_EQ(readBack(c.bytes()), c.expected) << c.what;
}

}  // namespace
}  // namespace tessivane
