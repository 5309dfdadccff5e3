// Dictionaries of numbers archived and read without a value tree: the bytes are those of the keyed
// archiver, the entries those of the unarchiver, and any other form is left to the unarchiver.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "platform/archive/KeyedArchiver.h"
#include "platform/archive/KeyedUnarchiver.h"
#include "platform/archive/NumberDictionaryArchive.h"

namespace tessivane {
namespace {

using Entries = std::vector<std::pair<std::string, double>>;

// Keeps the caller's order and any repeated key, which lets the second test hand over tables that
// a dictionary could not hold.
std::vector<ArchivedNumberEntry> viewed(const Entries& entries) {
  std::vector<ArchivedNumberEntry> views;
  for (const auto& [key, value] : entries) views.push_back({key, value});
  return views;
}

// Builds the reference bytes by the long way, through a value tree and the general archiver.
Data archiverBytes(const Entries& entries) {
  ArchiveValue::Dictionary dictionary;
  for (const auto& [key, value] : entries) dictionary.emplace(key, ArchiveValue(value));
  return KeyedArchiver::archivedData(ArchiveValue(std::move(dictionary)));
}

// Compares bit patterns, because == would call -0.0 and 0.0 equal and would call a NaN unequal to
// itself. Two NaNs match whatever their bits are.
bool sameNumber(double a, double b) {
  return (std::isnan(a) && std::isnan(b)) || std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

TEST(NumberDictionaryArchive, WritesTheArchiversBytesAndReadsWhatTheUnarchiverReads) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double infinity = std::numeric_limits<double>::infinity();
  // Keys are listed in ascending order because the reader refuses any other. The values mix
  // numbers a float holds exactly, such as 1234.5 and the largest float, with 0.1, which it would
  // round, and 1e300, which is beyond its range.
  std::vector<Entries> tables = {
      {},
      {{"x-run://store/Chromatogram/p1", 1234.5}},
      {{"a", 0.1}, {"b", -0.0}, {"c", nan}, {"d", infinity}, {"e", -infinity}, {"f", 1e300},
       {"g", static_cast<double>(std::numeric_limits<float>::max())}, {"h", 3.0}},
      {{std::string(23, 'k'), 1.0}, {std::string(24, 'k'), 2.0}, {std::string(300, 'k'), 3.0}},
  };
  Entries many;
  // Counting from 1000 gives all keys four digits, so their order as text is their order as
  // numbers; "key9" would sort after "key10".
  for (int i = 0; i < 300; ++i) many.emplace_back("key" + std::to_string(1000 + i), i * 0.37);
  tables.push_back(many);
  for (const Entries& table : tables) {
    const Data bytes = archivedNumberDictionary(viewed(table));
    EXPECT_EQ(bytes, archiverBytes(table)) << table.size() << " entries";
    std::vector<ArchivedNumberEntry> read;
    ASSERT_TRUE(readArchivedNumberDictionary(bytes, read)) << table.size() << " entries";
    Expected<ArchiveValue> decoded = KeyedUnarchiver::unarchivedValue(bytes, AllowedTypes{});
    ASSERT_TRUE(decoded && decoded->dictionaryValue() != nullptr);
    ASSERT_EQ(read.size(), decoded->dictionaryValue()->size());
    std::size_t index = 0;
    // Walks both results in step, so the reader must yield its entries in the dictionary's own
    // order, not just the same set of them.
    for (const auto& [key, value] : *decoded->dictionaryValue()) {
      EXPECT_EQ(read[index].key, key);
      EXPECT_TRUE(sameNumber(read[index].value, *value.doubleValue())) << key;
      ++index;
    }
  }
}

TEST(NumberDictionaryArchive, OtherFormsAreLeftToTheUnarchiver) {
  const Entries table = {{"a", 1.5}, {"b", 2.5}};
  const Data bytes = archivedNumberDictionary(viewed(table));
  ArchiveValue::Dictionary withInteger;
  // An integer 3 is not quietly read as 3.0: the fast reader takes floating-point values alone.
  withInteger.emplace("a", ArchiveValue(std::int64_t{3}));
  ArchiveValue::Dictionary withText;
  withText.emplace("a", ArchiveValue(std::string("3")));
  Data trailing = bytes;
  trailing.push_back(0x00);
  Data laterVersion = bytes;
  // Only the last byte differs from an archive that reads well, so the refusal can have no other
  // cause.
  laterVersion.back() = 0x02;
  const std::vector<std::pair<std::string, Data>> others = {
      {"an integer value", KeyedArchiver::archivedData(ArchiveValue(std::move(withInteger)))},
      {"a text value", KeyedArchiver::archivedData(ArchiveValue(std::move(withText)))},
      {"a number at the root", KeyedArchiver::archivedData(ArchiveValue(1.5))},
      {"keys out of order", archivedNumberDictionary(viewed({{"b", 1.0}, {"a", 2.0}}))},
      {"a key twice", archivedNumberDictionary(viewed({{"a", 1.0}, {"a", 2.0}}))},
      {"a reserved key", archivedNumberDictionary(viewed({{"$a", 1.0}}))},
      {"a byte after the archive", trailing},
      {"another version", laterVersion},
  };
  // Starts with a leftover entry to show that a refusal also empties the output, so a caller that
  // falls back to the unarchiver does not keep old entries.
  std::vector<ArchivedNumberEntry> read = {{"stale", 1.0}};
  for (const auto& [what, other] : others) {
    EXPECT_FALSE(readArchivedNumberDictionary(other, read)) << what;
    EXPECT_TRUE(read.empty()) << what;
  }
  // Tries each proper prefix, from no bytes to all but the last one. A cut at any place must be
  // refused, not read as a shorter table.
  for (std::size_t length = 0; length < bytes.size(); ++length)
    EXPECT_FALSE(readArchivedNumberDictionary(std::span(bytes).first(length), read)) << length << " bytes";
}

}  // namespace
}  // namespace tessivane
