// DataPoint: ordering, the float32 archive and the plain-text form.
#include "foundations/DataPoint.h"

#include <cmath>
#include <limits>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "foundations/FoundationsArchiveTypes.h"
#include "platform/archive/KeyedArchiver.h"
#include "platform/archive/KeyedUnarchiver.h"

namespace tessivane {
namespace {

using ::testing::HasSubstr;

// A point of two doubles is taken through ordering, archiving and plain text. Ordering looks at
// one coordinate at a time. The archive and the text reader narrow values to single precision, so
// expected values go through float before they are compared. Text is written with a tab between
// the coordinates and a return at the end, and the reader accepts looser input than the writer
// makes.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

std::string text(const Data& bytes) { return std::string(bytes.begin(), bytes.end()); }
Data bytes(std::string_view text) { return Data(text.begin(), text.end()); }

TEST(DataPoint, OrdersByXAndByY) {
  EXPECT_EQ(DataPoint::initWithCapacity(0).size(), 0u);
  std::vector<DataPoint> three = DataPoint::initWithCapacity(3);
  ASSERT_EQ(three.size(), 3u);
  three[0].setX(5);
  EXPECT_EQ(three[1].xValue(), 0) << "distinct points";

  struct Case {
    double mine, other;
    int order;
  };
  // NaN is neither less nor greater than a number, so it compares as 0 both ways. A result of 0
  // therefore does not prove equality: 1 and 2 both give 0 against NaN although 1 is less than 2.
  const Case cases[] = {{1, 2, -1}, {2, 1, 1}, {2, 2, 0}, {nan, 1, 0}, {1, nan, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(DataPoint(c.mine, 0).compareX(DataPoint(c.other, 0)), c.order) << c.mine << " vs " << c.other;
    EXPECT_EQ(compareDataPointsByY(DataPoint(0, c.mine), DataPoint(0, c.other)), c.order) << c.mine << " vs " << c.other;
  }
  DataPoint point(1, 10);
  point.reduceYValueBy(2.5);
  point.setXAndY(point.xValue() + 1, point.yValue());
  EXPECT_EQ(point.xValue(), 2);
  EXPECT_EQ(point.yValue(), 7.5);
}

TEST(DataPoint, ArchivesAsSinglePrecision) {
  ArchiveRegistry registry;
  registerFoundationsArchiveTypes(registry);
  Data archive = KeyedArchiver::archivedDataWithRootObject(DataPoint(0.1, 2.5));
  Expected<std::shared_ptr<DataPoint>> point = KeyedUnarchiver::unarchivedObject<DataPoint>(archive, {"DataPoint"}, registry);
  ASSERT_TRUE(point) << point.error().message();
  // 0.1 has no exact binary form, and its float widened to double differs from the double 0.1, so
  // the expected value is narrowed as well. 2.5 is exact in both.
  EXPECT_EQ((*point)->xValue(), static_cast<double>(0.1f));
  EXPECT_EQ((*point)->yValue(), 2.5);

  // Encoding the point straight into an archiver puts its keys at the top level, where they can be
  // read by name.
  Expected<KeyedUnarchiver> keys = KeyedUnarchiver::create([] {
    KeyedArchiver archiver;
    DataPoint(1, 2).encodeWithCoder(archiver);
    return archiver.encodedData();
  }(), registry);
  ASSERT_TRUE(keys);
  EXPECT_EQ(keys->decodeFloat("DPxValue"), 1.0f);

  // The type is registered and the archive is the one read above; only the set of allowed names
  // differs, and that alone refuses it.
  Expected<std::shared_ptr<DataPoint>> refused = KeyedUnarchiver::unarchivedObject<DataPoint>(archive, {"Interval"}, registry);
  ASSERT_FALSE(refused);
  EXPECT_THAT(refused.error().message(), HasSubstr("\"DataPoint\" is not allowed"));
}

TEST(DataPoint, AnArchiveWithoutItsKeysIsAnError) {
  // It carries the type name of DataPoint, so the decoder of that type is run on it, but it stores
  // y as a string.
  struct Partial final : Archivable {
    std::string_view archiveTypeName() const override { return "DataPoint"; }
    void encodeWithCoder(KeyedArchiver& archiver) const override {
      archiver.encodeFloat("DPxValue", 1);
      archiver.encodeString("DPyValue", "2");
    }
  };
  ArchiveRegistry registry;
  registerFoundationsArchiveTypes(registry);
  Expected<std::shared_ptr<DataPoint>> point =
      KeyedUnarchiver::unarchivedObject<DataPoint>(KeyedArchiver::archivedDataWithRootObject(Partial()), {"DataPoint"}, registry);
  ASSERT_FALSE(point);
  // DPxValue decodes, so the error names the second key, with its place in the archive and both
  // the expected and the found type.
  EXPECT_EQ(point.error().message(), "archive root.\"DPyValue\": expected a number, found a string");
}

TEST(DataPoint, WritesPlainTextInTheCLocaleOnTheGeneralPasteboardOnly) {
  EXPECT_EQ(DataPoint::writableTypesForPasteboard("general"), std::vector<std::string_view>{"public.utf8-plain-text"});
  EXPECT_TRUE(DataPoint::writableTypesForPasteboard("drag").empty());
  // A type that is not supported gives empty data and no error.
  EXPECT_TRUE(DataPoint(1, 2).pasteboardPropertyListForType("public.url").empty());

  struct Case {
    double x, y;
    const char* text;
  };
  // At least one fraction digit is written and at most five, with rounding: 0.123456789 becomes
  // 0.12346. -0.000001 rounds to zero and loses its sign. The tab and the return stay even when a
  // value is left out.
  const Case cases[] = {
      {500, 1.25, "500.0\t1.25\r"},
      {-3, 4, "-3.0\t4.0\r"},
      {1234567.5, 0.123456789, "1234567.5\t0.12346\r"},  // no grouping; at most five fraction digits
      {-0.000001, nan, "0.0\t\r"},                       // a value that does not format is left out
  };
  for (const Case& c : cases) {
    EXPECT_EQ(text(DataPoint(c.x, c.y).pasteboardPropertyListForType("public.utf8-plain-text")), c.text) << c.x;
  }
}

TEST(DataPoint, ReadsPlainTextWithSigns) {
  struct Case {
    const char* text;
    std::optional<std::pair<double, double>> point;
  };
  // The reader takes the first two numbers and skips the text around them. A missing second number
  // is 0, and text with no number gives no point. Since spaces go first, "-1 234.5" reads as
  // -1234.5.
  const Case cases[] = {
      {"12.5\t3\r", std::pair{12.5, 3.0}},
      {"12.5", std::pair{12.5, 0.0}},
      {"peak 3 : 4", std::pair{3.0, 4.0}},
      {"-3\t4", std::pair{-3.0, 4.0}},
      {"x = -1 234.5, y = -2e2", std::pair{-1234.5, -200.0}},  // spaces are removed first
      {"1e39\t2", std::pair{HUGE_VAL, 2.0}},  // beyond single precision: infinity, as the C scanner reads it
      {"-1e4000", std::pair{-HUGE_VAL, 0.0}},
      {"1e-50\t-3e-4000", std::pair{0.0, 0.0}},  // below it: 0
      {"no digits", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    std::optional<DataPoint> point = DataPoint::initWithPasteboardPropertyListOfType(bytes(c.text), "public.utf8-plain-text");
    // This has to stop the test on a mismatch, because the lines below dereference both optionals.
    ASSERT_EQ(point.has_value(), c.point.has_value()) << '"' << c.text << '"';
    if (!point) continue;
    EXPECT_EQ(point->xValue(), static_cast<double>(static_cast<float>(c.point->first))) << c.text;
    EXPECT_EQ(point->yValue(), static_cast<double>(static_cast<float>(c.point->second))) << c.text;
  }
  // The text starts with a readable 12, yet one character outside ASCII refuses the whole of it.
  EXPECT_FALSE(DataPoint::initWithPasteboardPropertyListOfType(bytes("12\xC3\xA9"), "public.utf8-plain-text"))
      << "text outside ASCII";
  EXPECT_FALSE(DataPoint::initWithPasteboardPropertyListOfType(bytes("1\t2"), "public.url"));
}

TEST(DataPoint, NumberObjectsReadAndWriteTheValues) {
  DataPoint point(1.5, -2.0);
  EXPECT_EQ(point.xValueNumber().doubleValue(), 1.5);
  EXPECT_EQ(point.yValueNumber().doubleValue(), -2.0);
  point.setXValueNumber(Value(4.25));
  point.setYValueNumber(Value(std::string("not a number")));
  EXPECT_EQ(point.xValue(), 4.25);
  EXPECT_EQ(point.yValue(), -2.0) << "a value that is not a number changes nothing";
}

TEST(DataPoint, PlainTextReadsBackWhatWasWritten) {
  // These values have at most five fraction digits, so writing loses nothing. A coordinate such as
  // 0.123456789 would come back as 0.12346 and fail here.
  const DataPoint points[] = {{500, 1.25}, {-3, 4}, {1234567.5, -0.5}, {-72.125, -1e6}};
  for (const DataPoint& written : points) {
    std::optional<DataPoint> read = DataPoint::initWithPasteboardPropertyListOfType(
        written.pasteboardPropertyListForType("public.utf8-plain-text"), "public.utf8-plain-text");
    ASSERT_TRUE(read);
    EXPECT_EQ(read->xValue(), static_cast<double>(static_cast<float>(written.xValue())));
    EXPECT_EQ(read->yValue(), static_cast<double>(static_cast<float>(written.yValue())));
  }
}

}  // namespace
}  // namespace tessivane
