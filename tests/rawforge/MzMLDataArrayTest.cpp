// The binary data arrays of mzML spectra: 32- and 64-bit little-endian values, base64 with line
// breaks, undecodable text and part values refused, zlib streams inflated within a bound, and other
// compressions refused by name.
#include "rawforge/MzMLDataArray.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>

#include "platform/core/Base64.h"
#include "platform/io/Zlib.h"

namespace tessivane {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

template <typename Float>
Data bytesOf(std::initializer_list<Float> values) {
  Data bytes(values.size() * sizeof(Float));
  std::memcpy(bytes.data(), std::data(values), bytes.size());  // the test machine is little-endian
  return bytes;
}

TEST(MzMLDataArrayTest, DecodesBothPrecisions) {
  MzMLArrayEncoding single;
  EXPECT_THAT(*MzMLDataArray::decode(encodeBase64(bytesOf<float>({1.5f, -2.25f})), single), ElementsAre(1.5, -2.25));
  MzMLArrayEncoding wide{.is64Bit = true};
  EXPECT_THAT(*MzMLDataArray::decode(encodeBase64(bytesOf<double>({400.123456789, 0.0})), wide),
              ElementsAre(400.123456789, 0.0));
}

TEST(MzMLDataArrayTest, LineBreaksAreSkippedAndAnEmptyArrayHasNoValues) {
  MzMLArrayEncoding single;
  EXPECT_THAT(*MzMLDataArray::decode(encodeBase64(bytesOf<float>({3.0f, 4.0f}), Base64Lines::crlfEvery76) + "\n  ",
                                     single),
              ElementsAre(3.0, 4.0));
  EXPECT_TRUE(MzMLDataArray::decode("", single)->empty());
}

// Text that is not base64, or bytes that do not make whole values, would store a spectrum of
// substitute or shifted points: each is an error that says so.
TEST(MzMLDataArrayTest, UndecodableTextAndPartValuesAreErrors) {
  Data ten = bytesOf<float>({3.0f, 4.0f});
  ten.push_back(0x41);
  ten.push_back(0x42);
  const struct {
    const char* what;
    std::string text;
    MzMLArrayEncoding encoding;
    const char* said;
  } cases[] = {
      {"two bytes past whole values", encodeBase64(ten), {}, "10 bytes do not make whole values of 4 bytes"},
      {"two bytes: no value", "QUI=", {}, "2 bytes do not make whole values"},
      {"twelve bytes of 64-bit values", encodeBase64(bytesOf<float>({1.0f, 2.0f, 3.0f})), {.is64Bit = true},
       "12 bytes do not make whole values of 8 bytes"},
      {"not base64", "Q===", {}, "base64"},
  };
  for (const auto& c : cases) {
    Expected<std::vector<double>> decoded = MzMLDataArray::decode(c.text, c.encoding);
    ASSERT_FALSE(decoded.has_value()) << c.what;
    EXPECT_THAT(decoded.error().description(), HasSubstr(c.said)) << c.what;
  }
}

TEST(MzMLDataArrayTest, ZlibArraysAreInflatedWithinABound) {
  MzMLArrayEncoding zlib{.is64Bit = true};
  ASSERT_TRUE(MzMLDataArray::takeCompressionParameter("zlib compression", zlib));
  Data plain = bytesOf<double>({100.0, 200.5, 300.25});
  std::string text = encodeBase64(*deflateZlib(plain));
  EXPECT_THAT(*MzMLDataArray::decode(text, zlib), ElementsAre(100.0, 200.5, 300.25));

  // A bomb: a megabyte of zeros in a stream of about a kilobyte.
  std::string bomb = encodeBase64(*deflateZlib(Data(std::size_t{1} << 20, 0)));
  Expected<std::vector<double>> refused = MzMLDataArray::decode(bomb, zlib, 4096);
  ASSERT_FALSE(refused.has_value());
  EXPECT_TRUE(refused.error().is(Error::Code::limitExceeded)) << refused.error().description();

  Expected<std::vector<double>> corrupt = MzMLDataArray::decode(encodeBase64(plain), zlib);
  ASSERT_FALSE(corrupt.has_value()) << "plain bytes declared as zlib";
  EXPECT_THAT(corrupt.error().description(), HasSubstr("inflated"));
}

TEST(MzMLDataArrayTest, OtherCompressionsAreRefusedByName) {
  MzMLArrayEncoding encoding;
  EXPECT_FALSE(MzMLDataArray::takeCompressionParameter("64-bit float", encoding));
  ASSERT_TRUE(MzMLDataArray::takeCompressionParameter("MS-Numpress linear prediction compression", encoding));
  Expected<std::vector<double>> refused = MzMLDataArray::decode("AAAA", encoding);
  ASSERT_FALSE(refused.has_value());
  EXPECT_THAT(refused.error().description(), HasSubstr("MS-Numpress linear prediction compression"));
  ASSERT_TRUE(MzMLDataArray::takeCompressionParameter("no compression", encoding));
  EXPECT_EQ(MzMLDataArray::decode("AAAAAA==", encoding)->size(), 1u);
}

}  // namespace
}  // namespace tessivane
