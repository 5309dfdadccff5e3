// Interval and ChromPeakModelParameters boxed as records, alone and inside archives.
#include "foundations/Structs.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "foundations/FoundationsArchiveTypes.h"
#include "platform/archive/KeyedArchiver.h"
#include "platform/archive/KeyedUnarchiver.h"

namespace tessivane {
namespace {

using ::testing::HasSubstr;

// Boxing stores a type encoding beside the raw bytes, and unboxing answers only when both the
// encoding and the byte count fit. Another record type or a truncated one gives an empty result,
// not a misread struct.
TEST(Structs, BoxAndUnboxTheirOwnTypeOnly) {
  Interval window{12.5, 0.75};
  BoxedRecord boxedWindow = valueWithInterval(window);
  EXPECT_EQ(boxedWindow.typeEncoding, "{Interval=dd}");
  EXPECT_EQ(boxedWindow.bytes.size(), 16u);
  EXPECT_EQ(intervalValue(boxedWindow), window);
  // 12.5 + 0.75 is exact in binary, so plain equality is enough.
  EXPECT_EQ(window.end(), 13.25);

  ChromPeakModelParameters peak{31.2, 0.08, 1e6, 1e-9, true};
  BoxedRecord boxedPeak = valueWithChromPeakModelParameters(peak);
  EXPECT_EQ(boxedPeak.typeEncoding, "{ChromPeakModelParameters=ddddc}");
  // Four doubles and one byte for the bool make 4 * 8 + 1 = 33; the struct's tail padding is not
  // stored.
  EXPECT_EQ(boxedPeak.bytes.size(), 33u);
  EXPECT_EQ(chromPeakModelParameters(boxedPeak), peak);

  EXPECT_FALSE(intervalValue(boxedPeak));
  EXPECT_FALSE(chromPeakModelParameters(boxedWindow));
  // The copy keeps its encoding, so the missing sixteenth byte is the only reason left to refuse
  // it.
  BoxedRecord shortWindow = boxedWindow;
  shortWindow.bytes.pop_back();
  EXPECT_FALSE(intervalValue(shortWindow));
}

TEST(Structs, TravelInArchivesWhenAllowed) {
  ArchiveRegistry registry;
  registerFoundationsArchiveTypes(registry);
  registerFoundationsArchiveTypes(registry);  // twice is harmless
  ChromPeakModelParameters peak{31.2, 0.08, 1e6, 0.02, false};
  // One record sits directly in the dictionary and one inside an array, so decoding has to restore
  // records at both depths.
  ArchiveValue root = ArchiveValue::Dictionary{{"window", valueWithInterval({1, 2})},
                                               {"peaks", ArchiveValue::Array{valueWithChromPeakModelParameters(peak)}}};
  Data archive = KeyedArchiver::archivedData(root);

  Expected<ArchiveValue> decoded =
      KeyedUnarchiver::unarchivedValue(archive, {"Interval", "ChromPeakModelParameters"}, registry);
  ASSERT_TRUE(decoded) << decoded.error().message();
  EXPECT_EQ(intervalValue(*decoded->dictionaryValue()->at("window").recordValue()), (Interval{1, 2}));
  EXPECT_EQ(chromPeakModelParameters(*decoded->dictionaryValue()->at("peaks").arrayValue()->front().recordValue()), peak);

  // The bytes are the same and only the list of allowed types is shorter. The error has to name
  // the place of the record it refuses, here the first item under "peaks".
  Expected<ArchiveValue> refused = KeyedUnarchiver::unarchivedValue(archive, {"Interval"}, registry);
  ASSERT_FALSE(refused);
  EXPECT_THAT(refused.error().message(), HasSubstr("archive root.\"peaks\"[0]: record type"));
}

}  // namespace
}  // namespace tessivane
