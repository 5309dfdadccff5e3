// The "ColumnValues" clipboard data: the archive and the text form read back, and everything else
// another program might put under that type read as nothing.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "platform/archive/KeyedArchiver.h"
#include "tessivane/displays/graph/rules/ColumnValuesCoding.h"

namespace tessivane {
namespace {

using ::testing::ElementsAre;

Data bytesOf(std::string_view text) { return Data(text.begin(), text.end()); }

TEST(ColumnValuesCoding, ReadsTheArchiveAndTheTextForm) {
  const std::vector<double> values{1.5, -2.0, 1234567.125, 0.0};
  EXPECT_EQ(columnValuesFromData(columnValuesArchive(values)), values);
  // Numbers stand one to a line between braces, ended by carriage returns. Whole numbers keep one
  // decimal, and longer fractions are rounded to five.
  EXPECT_EQ(columnValuesText(std::vector<double>{1.5, -2.0, 0.123456}), "{\r1.5\r-2.0\r0.12346\r}");
  // The rounding counts decimals, not significant digits: 1234567.125 has ten digits but only
  // three decimals, so it survives the text form unchanged.
  EXPECT_THAT(*columnValuesFromData(bytesOf(columnValuesText(values))), ElementsAre(1.5, -2.0, 1234567.125, 0.0));

  struct Case {
    const char* what;
    std::string text;
    std::vector<double> values;
  };
  // The reader accepts more than the writer produces: line feeds, surrounding spaces, a plus sign
  // and exponents. Braces with nothing between them are a valid column of no values, which differs
  // from unreadable data.
  const Case cases[] = {
      {"line feeds and spaces", " {\n 3.25 \n+4\n}\n", {3.25, 4.0}},
      {"an empty column", "{\r}", {}},
      {"exponent", "{\r1e3\r}", {1000.0}},
  };
  for (const Case& c : cases) {
    std::optional<std::vector<double>> read = columnValuesFromData(bytesOf(c.text));
    ASSERT_TRUE(read.has_value()) << c.what;
    EXPECT_EQ(*read, c.values) << c.what;
  }
}

TEST(ColumnValuesCoding, AnythingElseReadsAsNothing) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* what;
    Data bytes;
  };
  // Reading is all or nothing: one bad element rejects the whole column, so 1.0 followed by NaN
  // does not come back as 1.0 alone. An archive must hold a flat array of finite numbers, and text
  // needs both braces and lines that are numbers to their last character.
  const Case cases[] = {
      {"no bytes", {}},
      {"garbage", bytesOf("\xff\x00\x13garbage")},
      {"an archived string", KeyedArchiver::archivedData(ArchiveValue("1.5"))},
      {"an archived number alone", KeyedArchiver::archivedData(ArchiveValue(1.5))},
      {"an array holding text", KeyedArchiver::archivedData(ArchiveValue(ArchiveValue::Array{1.0, "2"}))},
      {"an array of arrays",
       KeyedArchiver::archivedData(ArchiveValue(ArchiveValue::Array{ArchiveValue(ArchiveValue::Array{1.0})}))},
      {"a number that is not one", columnValuesArchive(std::vector<double>{1.0, nan})},
      {"an infinite number", columnValuesArchive(std::vector<double>{std::numeric_limits<double>::infinity()})},
      {"text of a word", bytesOf("{\r1.0\rabc\r}")},
      {"text of nan", bytesOf("{\rnan\r}")},
      {"text without closing brace", bytesOf("{\r1.0\r")},
      {"a number with a tail", bytesOf("{\r1.0x\r}")},
      {"plain numbers without braces", bytesOf("1.0\r2.0\r")},
  };
  // Checks for a missing value rather than an empty vector, since an empty vector would mean a
  // column without values.
  for (const Case& c : cases) EXPECT_FALSE(columnValuesFromData(c.bytes).has_value()) << c.what;
}

}  // namespace
}  // namespace tessivane
