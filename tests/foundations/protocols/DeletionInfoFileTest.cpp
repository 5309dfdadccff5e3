// The deletion program's info file: its round trip, its names, and the refusal of anything but the
// two entries it writes.
#include "foundations/protocols/DeletionInfoFile.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/archive/ArchiveValue.h"
#include "platform/archive/KeyedArchiver.h"

namespace tessivane {
namespace {

using ::testing::HasSubstr;

// These two helpers archive values directly, without going through encode(), so the tests can
// build shapes that encode() does not write and can check its bytes independently.
Data archived(ArchiveValue::Dictionary root) { return KeyedArchiver::archivedData(ArchiveValue(std::move(root))); }
Data uriArchive(ArchiveValue::Array uris) { return KeyedArchiver::archivedData(ArchiveValue(std::move(uris))); }

TEST(DeletionInfoFile, RoundTripKeepsTheFlagAndTheURIsInOrderWithDuplicates) {
  for (bool chromatogramDeleted : {true, false}) {
    // The order p2, p1, p2 is neither sorted nor unique, so a decoder that sorted the URIs or
    // dropped duplicates would fail the comparison.
    DeletionInfoFile file{.chromatogramDeleted = chromatogramDeleted,
                          .uris = {Url{"tessivane-store://A/Spectrum/p2"}, Url{"tessivane-store://A/Spectrum/p1"},
                                   Url{"tessivane-store://A/Spectrum/p2"}, Url{"tessivane-store://A/Chromatogram/p1"}}};
    Expected<DeletionInfoFile> decoded = DeletionInfoFile::decode(file.encode());
    ASSERT_TRUE(decoded.has_value()) << decoded.error().message();
    EXPECT_EQ(*decoded, file);
  }
}

// The file is the dictionary of exactly two data entries: the flag as one byte, the URIs as an
// archive of their own.
TEST(DeletionInfoFile, EncodesTheTwoEntriesTheApplicationReads) {
  DeletionInfoFile file{.chromatogramDeleted = true, .uris = {Url{"tessivane-store://A/Chromatogram/p7"}}};
  // Comparing with bytes built by hand pins the key names and the nesting. A round trip alone
  // would still pass if encode() and decode() both changed in the same way.
  EXPECT_EQ(file.encode(), archived({{"chromatogramDeleted", Data{1}},
                                     {"uriData", uriArchive({Url{"tessivane-store://A/Chromatogram/p7"}})}}));
}

// An array of count one-byte items: small as bytes, large once decoded; an info file is small by
// nature, and is decoded within bounds of its own.
Data manyZeros(std::size_t count) {
  // The count follows the lead byte as four bytes, highest first: 4 << 20 is 0x00400000 and gives
  // 00 40 00 00. Bits above the 32nd are dropped by the casts, so count has to fit in four bytes.
  Data zeros{0x9A, static_cast<std::uint8_t>(count >> 24), static_cast<std::uint8_t>(count >> 16),
             static_cast<std::uint8_t>(count >> 8), static_cast<std::uint8_t>(count)};
  // Each item is a single zero byte, so the result is 5 + count bytes long.
  zeros.resize(zeros.size() + count, 0x00);
  return zeros;
}

// Each row is a file that decode() has to refuse, with a part of the message it must give.
// Matching the reason shows that the intended check refused the file and not some other one.
TEST(DeletionInfoFile, RefusesEveryOtherShape) {
  // Valid URI data shared by the rows that break something else, so that it cannot be the cause of
  // their refusal.
  const Data goodURIs = uriArchive({Url{"tessivane-store://A/Chromatogram/p7"}});
  struct Case {
    const char* what;
    Data bytes;
    const char* reason;
  };
  // The row without URI data still has two entries, under "uris" in place of "uriData", so it gets
  // past the count of entries and reaches the check for the key. The last row declares 4194304
  // items, four times the bound of 1048576.
  const Case cases[] = {
      {"not an archive", Data{1, 2, 3}, "not one the deletion program wrote"},
      {"an array at the root", KeyedArchiver::archivedData(ArchiveValue(ArchiveValue::Array{})), "two entries"},
      {"a third entry", archived({{"chromatogramDeleted", Data{0}}, {"uriData", goodURIs}, {"more", Data{}}}),
       "two entries"},
      {"a flag of two bytes", archived({{"chromatogramDeleted", Data{1, 0}}, {"uriData", goodURIs}}), "one byte"},
      {"a flag of 2", archived({{"chromatogramDeleted", Data{2}}, {"uriData", goodURIs}}), "one byte"},
      {"a flag as a number", archived({{"chromatogramDeleted", 1}, {"uriData", goodURIs}}), "one byte"},
      {"no URI data", archived({{"chromatogramDeleted", Data{1}}, {"uris", goodURIs}}), "\"uriData\" is missing"},
      {"URI data that is no archive", archived({{"chromatogramDeleted", Data{1}}, {"uriData", Data{9, 9}}}),
       "\"uriData\""},
      {"a string among the URIs",
       archived({{"chromatogramDeleted", Data{1}}, {"uriData", uriArchive({Url{"tessivane-store://A/X/p1"}, "text"})}}),
       "holds a string"},
      {"URI data of 4 MiB holding millions of items",
       archived({{"chromatogramDeleted", Data{1}}, {"uriData", manyZeros(std::size_t{4} << 20)}}),
       "holds more than 1048576 elements"},
  };
  for (const Case& c : cases) {
    Expected<DeletionInfoFile> decoded = DeletionInfoFile::decode(c.bytes);
    // The assertion comes first because error() has a meaning only when decoding failed.
    ASSERT_FALSE(decoded.has_value()) << c.what;
    EXPECT_THAT(decoded.error().message(), HasSubstr(c.reason)) << c.what;
  }
}

TEST(DeletionInfoFile, NamesTheFilesAndKnowsThemByName) {
  EXPECT_EQ(DeletionInfoFile::fileName(), "tidekeeper.info");
  // Zero is a number like the others and gets its suffix; only the call without an argument gives
  // the plain name.
  EXPECT_EQ(DeletionInfoFile::fileName(0), "tidekeeper_0.info");
  EXPECT_EQ(DeletionInfoFile::fileName(999), "tidekeeper_999.info");
  // The match is wider than what fileName() produces: "tidekeeper-old.info" counts too, although
  // no number gives that name.
  for (const char* name : {"tidekeeper.info", "tidekeeper_12.info", "tidekeeper-old.info"})
    EXPECT_TRUE(DeletionInfoFile::isInfoFileName(name)) << name;
  // Case matters in both the stem and the extension, and the extension has to end the name.
  for (const char* name : {"tidekeeper.dat", "other.info", "Tidekeeper.info", "tidekeeper.INFO", "tidekeeper.info.tmp"})
    EXPECT_FALSE(DeletionInfoFile::isInfoFileName(name)) << name;
}

}  // namespace
}  // namespace tessivane
