// Archives that are damaged, oversized, deeply nested or crafted: each answers an Error, none
// crashes or allocates without bound.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/archive/RecordPacking.h"
#include "platform/archive/SampleArchivable.h"
#include "platform/core/CborBounds.h"

namespace tessivane {
namespace {

using Json = nlohmann::json;
using testing::Sample;
using testing::makeSample;
using testing::sampleRegistry;
using ::testing::HasSubstr;

Data cbor(const Json& json) { return Json::to_cbor(json); }

Expected<ArchiveValue> decodeRoot(const Data& bytes) {
  return KeyedUnarchiver::unarchivedValue(bytes, {"Sample", "Pair"}, sampleRegistry());
}

// Each byte of bytes set to each replacement in turn answers a value or an Error; nothing is thrown.
void expectEveryByteChangeDecodesOrFails(const Data& bytes, std::initializer_list<std::uint8_t> replacements) {
  for (std::size_t position = 0; position < bytes.size(); ++position) {
    for (std::uint8_t replacement : replacements) {
      Data changed = bytes;
      changed[position] = replacement;
      EXPECT_NO_THROW({
        Expected<ArchiveValue> decoded = decodeRoot(changed);
        if (!decoded) {
          EXPECT_FALSE(decoded.error().message().empty());
        }
      }) << "byte " << position << " set to " << int(replacement);
    }
  }
}

TEST(HostileArchive, TenMillionNestedArraysAreRefusedBeforeParsing) {
  Data bytes(10'000'000, 0x81);  // each byte opens an array of one element
  bytes.push_back(0x00);
  Expected<ArchiveValue> decoded = decodeRoot(bytes);
  ASSERT_FALSE(decoded);
  EXPECT_THAT(decoded.error().message(), HasSubstr("nested deeper than"));
}

// Each byte of an archive may stand for a whole decoded value: a 16 MiB archive of one-byte items
// would take gigabytes, and is refused before it is parsed.
TEST(HostileArchive, ASmallArchiveThatWouldDecodeLargeIsRefused) {
  constexpr std::size_t count = (std::size_t{1} << 24) - 16;
  Data zeros{0x9A, static_cast<std::uint8_t>(count >> 24), static_cast<std::uint8_t>(count >> 16),
             static_cast<std::uint8_t>(count >> 8), static_cast<std::uint8_t>(count)};
  zeros.resize(zeros.size() + count, 0x00);
  Expected<ArchiveValue> refused = decodeRoot(zeros);
  ASSERT_FALSE(refused.has_value());
  EXPECT_THAT(refused.error().message(), HasSubstr("would decode to more than"));
}

TEST(HostileArchive, EveryTruncationOfAValidArchiveIsAnError) {
  std::shared_ptr<Sample> parent = makeSample("parent", 1, 2);
  parent->child = makeSample("child", 3, 4);
  Data bytes = KeyedArchiver::archivedData(ArchiveValue::Array{parent, ArchiveSet{{"a", Data{1, 2}}}});
  ASSERT_TRUE(decodeRoot(bytes));
  for (std::size_t length = 0; length < bytes.size(); ++length) {
    Data prefix(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length));
    EXPECT_FALSE(decodeRoot(prefix)) << "prefix of " << length << " bytes";
  }
}

TEST(HostileArchive, CraftedArchivesAreErrors) {
  Json good = {{"$version", 1}, {"$root", 1}};
  Data pairBytes(16, 0);
  struct Case {
    const char* what;
    Data bytes;
    const char* message;
  };
  const Case cases[] = {
      {"empty", Data{}, "ends early"},
      {"not a map", cbor(Json::array({1})), "expected a map"},
      {"no version", cbor(Json{{"$root", 1}}), "not a keyed archive"},
      {"future version", cbor(Json{{"$version", 2}, {"$root", 1}}), "version 2 is not supported"},
      {"version beyond int64", cbor(Json{{"$version", std::uint64_t{1} << 63}, {"$root", 1}}),
       "version 9223372036854775808 is not supported"},
      // 12 bytes: {"$version": "\xff"}, a text that is no UTF-8, which nlohmann cannot dump.
      {"version of invalid UTF-8", Data{0xA1, 0x68, '$', 'v', 'e', 'r', 's', 'i', 'o', 'n', 0x61, 0xFF},
       "the version is a string, not an integer"},
      {"no root", cbor(Json{{"$version", 1}}), "no root value"},
      {"array claims 2^32 elements", Data{0xA2, 0x68, '$', 'v', 'e', 'r', 's', 'i', 'o', 'n', 0x01, 0x65, '$', 'r',
                                          'o', 'o', 't', 0x9A, 0xFF, 0xFF, 0xFF, 0xFF},
       "declares 4294967295 items"},
      {"trailing bytes", [&] { Data d = cbor(good); d.push_back(0); return d; }(), "unexpected bytes"},
      {"unmarked map", cbor(Json{{"$version", 1}, {"$root", {{"a", 1}}}}), "neither an object"},
      {"type name not a string", cbor(Json{{"$version", 1}, {"$root", {{"$class", 5}}}}), "expected a type name"},
      {"record of wrong size",
       cbor(Json{{"$version", 1}, {"$root", {{"$record", "{Pair=dd}"}, {"$bytes", Json::binary({1, 2})}}}}),
       "holds 2 bytes instead of 16"},
      {"unknown record type",
       cbor(Json{{"$version", 1}, {"$root", {{"$record", "{Sample=dd}"}, {"$bytes", Json::binary(pairBytes)}}}}),
       "record type \"{Sample=dd}\" is not known"},
      {"integer beyond int64", cbor(Json{{"$version", 1}, {"$root", std::uint64_t{1} << 63}}), "out of range"},
      {"object missing keys", cbor(Json{{"$version", 1}, {"$root", {{"$class", "Sample"}}}}),
       "archive root.\"label\": the key is missing"},
  };
  for (const Case& c : cases) {
    Expected<ArchiveValue> decoded = decodeRoot(c.bytes);
    ASSERT_FALSE(decoded) << c.what;
    EXPECT_THAT(decoded.error().message(), HasSubstr(c.message)) << c.what;
  }
}

// Text that is no UTF-8 in every place of an archive (type names, keys, labels, the version), and
// every other single-byte change: each answers a value or an Error, nothing is thrown.
TEST(HostileArchive, EveryByteChangedGivesAValueOrAnError) {
  std::shared_ptr<Sample> parent = makeSample("parent", 1, 2);
  parent->child = makeSample("child", 3, 4);
  const Data bytes = KeyedArchiver::archivedData(
      ArchiveValue::Array{parent, ArchiveSet{{"a", Data{1, 2}}}, Url{"file:///x"}, ArchiveValue::Dictionary{{"k", 1}}});
  ASSERT_TRUE(decodeRoot(bytes));
  expectEveryByteChangeDecodesOrFails(bytes, {0x00, 0x61, 0x7F, 0x80, 0xC3, 0xFF});
}

TEST(HostileArchive, RepeatedSetElementsAreDecodedOnce) {
  Json sample = {{"$class", "Sample"}, {"label", "x"}, {"weight", 1.0}, {"position", 2.0}};
  Json set = {{"$set", Json::array({sample, sample, "a", "a"})}};
  Expected<ArchiveValue> decoded = decodeRoot(cbor(Json{{"$version", 1}, {"$root", set}}));
  ASSERT_TRUE(decoded) << decoded.error().message();
  EXPECT_EQ(decoded->setValue()->elements.size(), 2u);
}

// A set at the root is taken apart from its bytes before parsing: every truncation and every byte
// changed still answers a value or an Error.
TEST(HostileArchive, DamagedRootSetsGiveAValueOrAnError) {
  std::shared_ptr<Sample> parent = makeSample("parent", 1, 2);
  parent->child = makeSample("child", 3, 4);
  const Data bytes = KeyedArchiver::archivedData(
      ArchiveSet{{parent, makeSample("other", 5, 6), "a", Data{1, 2}, Url{"file:///x"}, ArchiveValue::Array{1}}});
  ASSERT_TRUE(decodeRoot(bytes));
  for (std::size_t length = 0; length < bytes.size(); ++length) {
    Data prefix(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length));
    EXPECT_FALSE(decodeRoot(prefix)) << "prefix of " << length << " bytes";
  }
  expectEveryByteChangeDecodesOrFails(bytes, {0x00, 0x1F, 0x5F, 0x7F, 0x9F, 0xBF, 0xC3, 0xFF});
}

// The unarchiver holds each item twice at its peak (the parsed tree and the archive value): the
// bound on decoded memory counts both, so an archive that would fit only once is refused.
TEST(HostileArchive, TheDecodedBoundCountsWhatTheUnarchiverHoldsAtItsPeak) {
  Data bytes = KeyedArchiver::archivedData(ArchiveValue::Array(10'000, ArchiveValue(1)));
  const std::size_t once = estimateDecodedCborBytes(bytes).value();
  DecodeLimits limits = KeyedUnarchiver::defaultLimits();
  limits.maxDecodedBytes = once + once / 2;
  Expected<ArchiveValue> refused = KeyedUnarchiver::unarchivedValue(bytes, {}, sampleRegistry(), limits);
  ASSERT_FALSE(refused);
  EXPECT_THAT(refused.error().message(), HasSubstr("would decode to more than"));
  limits.maxDecodedBytes = 2 * once;
  EXPECT_TRUE(KeyedUnarchiver::unarchivedValue(bytes, {}, sampleRegistry(), limits).has_value());
}

TEST(HostileArchive, CallerLimitsApply) {
  Data bytes = KeyedArchiver::archivedData(ArchiveValue::Array(100, ArchiveValue(1)));
  DecodeLimits limits;
  limits.maxElements = 50;
  Expected<ArchiveValue> decoded = KeyedUnarchiver::unarchivedValue(bytes, {}, sampleRegistry(), limits);
  ASSERT_FALSE(decoded);
  EXPECT_THAT(decoded.error().message(), HasSubstr("more than 50 elements"));
}

}  // namespace
}  // namespace tessivane
