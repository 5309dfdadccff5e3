/*
 * Checks Base64 in both directions: the text encoding gives, with and without line breaks, and
 * what decoding accepts or refuses. Most tests encode bytes, decode the text and compare, while
 * fixed texts pin the exact symbols and the offsets named in errors. Decoding is strict unless a
 * caller asks for unknown characters to be skipped.
 */
#include "platform/core/Base64.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace tessivane {
namespace {

using ::testing::HasSubstr;

Data bytesOf(std::string_view text) { return Data(text.begin(), text.end()); }

// The factor is odd, so the bytes run through all 256 values before repeating; a lost or swapped
// byte then shows.
Data counting(std::size_t size) {
  Data bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 37);
  return bytes;
}

TEST(Base64, EncodesAndDecodesTheStandardVectors) {
  const std::pair<std::string_view, std::string_view> vectors[] = {
      {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
  };
  for (auto [plain, encoded] : vectors) {
    EXPECT_EQ(encodeBase64(bytesOf(plain)), encoded);
    EXPECT_EQ(decodeBase64(encoded).value(), bytesOf(plain)) << encoded;
  }
}

// 20 points of 64-bit and 32-bit values: the line layout mzML spectra are written with.
TEST(Base64, BreaksLinesEvery76CharactersWithCrLfButNotAtTheEnd) {
  struct Case {
    std::size_t bytes;
    std::size_t length;
    std::vector<std::size_t> lineLengths;
  };
  // Three bytes make four symbols and each break adds two characters. 58 bytes give 20 groups, 80
  // symbols plus one break, so 82 characters in lines of 76 and 4. 57 bytes fill one line exactly
  // and get no break.
  const Case cases[] = {
      {0, 0, {0}}, {57, 76, {76}}, {58, 82, {76, 4}}, {80, 110, {76, 32}}, {160, 220, {76, 76, 64}}, {114, 154, {76, 76}},
  };
  for (const Case& c : cases) {
    Data bytes = counting(c.bytes);
    std::string text = encodeBase64(bytes, Base64Lines::crlfEvery76);
    EXPECT_EQ(text.size(), c.length) << c.bytes << " bytes";
    std::vector<std::size_t> lineLengths;
    // The last piece is recorded before the loop ends, so empty text counts as one line of length
    // 0, and a break at the very end would show as an extra 0.
    for (std::size_t start = 0;;) {
      std::size_t end = text.find("\r\n", start);
      lineLengths.push_back((end == std::string::npos ? text.size() : end) - start);
      if (end == std::string::npos) break;
      start = end + 2;
    }
    EXPECT_EQ(lineLengths, c.lineLengths) << c.bytes << " bytes";
    EXPECT_EQ(decodeBase64(text).value(), bytes) << c.bytes << " bytes";
  }
}

TEST(Base64, StrictDecodingNamesTheOffsetOfBadInput) {
  struct Case {
    const char* what;
    std::string_view text;
    const char* message;
  };
  // Offsets count from zero. Padding after a single symbol is too early, since one symbol holds
  // only 6 bits and cannot make a byte. The last text stops two symbols into a group and has no
  // padding.
  const Case cases[] = {
      {"foreign character", "Zm9v!mFy", "invalid Base64 character at offset 4"},
      {"early padding", "Z===", "misplaced Base64 padding at offset 1"},
      {"symbol after padding", "Zg==Zg==", "continues after padding at offset 4"},
      {"truncated group", "Zm9vYg", "ends inside a group"},
  };
  for (const Case& c : cases) {
    Expected<Data> decoded = decodeBase64(c.text);
    ASSERT_FALSE(decoded.has_value()) << c.what;
    EXPECT_TRUE(decoded.error().is(Error::Code::malformedInput)) << c.what;
    EXPECT_THAT(decoded.error().message(), HasSubstr(c.message)) << c.what;
  }
}

TEST(Base64, LongTextsDecodeWholeGroupsAndStillMeetSpacesAndBadSymbolsAnywhere) {
  // The lengths cover all three remainders of division by three, so groups with no, one and two
  // padding signs all occur at many sizes.
  for (std::size_t length = 0; length < 70; ++length) {
    Data bytes(length);
    for (std::size_t i = 0; i < length; ++i) bytes[i] = static_cast<std::uint8_t>(i * 37 + 11);
    EXPECT_EQ(decodeBase64(encodeBase64(bytes)).value(), bytes) << length;
  }
  EXPECT_EQ(decodeBase64("Zm9vYmFy Zm9v\nYm Fy").value(), bytesOf("foobarfoobar"));
  // The asterisk follows 8 + 4 + 2 = 14 good symbols, so the error must count from the start of
  // the text and not from its group.
  Expected<Data> bad = decodeBase64("Zm9vYmFyZm9vYm*y");
  ASSERT_FALSE(bad.has_value());
  EXPECT_THAT(bad.error().message(), HasSubstr("offset 14"));
}

TEST(Base64, LenientDecodingSkipsForeignCharactersButNotBrokenGroups) {
  EXPECT_EQ(decodeBase64("Zm9v-Ym\"Fy\x01", Base64Decoding::ignoreUnknownCharacters).value(), bytesOf("foobar"));
  EXPECT_EQ(decodeBase64("Zg==\"", Base64Decoding::ignoreUnknownCharacters).value(), bytesOf("f"));
  // Skipping the exclamation mark leaves five symbols, and the single Y left over cannot form a
  // byte, so lenient decoding still fails.
  EXPECT_FALSE(decodeBase64("Zm9vY!", Base64Decoding::ignoreUnknownCharacters).has_value());
  EXPECT_FALSE(decodeBase64("Zg==Zg==", Base64Decoding::ignoreUnknownCharacters).has_value());
}

}  // namespace
}  // namespace tessivane
