// Well-formed UTF-8: the sequences Unicode allows, and the first byte where a text stops being one.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "platform/text/Utf8Text.h"

namespace tessivane {
namespace {

struct Utf8Case {
  std::string_view name;
  std::string text;
  // Offset of the byte where the broken sequence begins, not of the byte that breaks it: "abc"
  // followed by two bytes of a three-byte sequence gives 3. No value means that the text is well
  // formed.
  std::optional<std::size_t> firstMalformed;
};

TEST(Utf8Text, FindsTheFirstMalformedByte) {
  // The Latin-1 row puts its bad byte after 16 ASCII bytes, so a scan that skips several bytes at
  // once must still report the exact offset. The split literal keeps "a" from being read as part
  // of the hex escape, and the NUL row gives its length so that the text does not end at the NUL.
  const Utf8Case cases[] = {
      {"empty", "", std::nullopt},
      {"ascii longer than a word", "Protein\tGroup\rname 0123456789", std::nullopt},
      {"two, three and four bytes", "\xC2\xB1 \xE2\x80\xA6 \xF0\x9F\x98\x80", std::nullopt},
      {"highest code point", "\xF4\x8F\xBF\xBF", std::nullopt},
      {"latin-1 after a long ascii run", "abcdefghijklmnop\xB1", 16},
      {"stray continuation", "a\x80", 1},
      {"overlong two bytes", "\xC0\xAF", 0},
      {"overlong three bytes", "\xE0\x80\xAF", 0},
      {"surrogate", "ab\xED\xA0\x80", 2},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", 0},
      {"cut at the end", "abc\xE2\x80", 3},
      {"lead without continuation", "\xE2" "a" "\x80", 0},
      {"invalid lead", "\xFF", 0},
      {"NUL is ASCII", std::string("a\0b", 3), std::nullopt},
  };
  for (const Utf8Case& c : cases) {
    EXPECT_EQ(firstMalformedUtf8Offset(c.text), c.firstMalformed) << c.name;
    EXPECT_EQ(isWellFormedUtf8(c.text), !c.firstMalformed.has_value()) << c.name;
  }
}

TEST(Utf8Text, SequenceLengthIsZeroWhereNoSequenceStarts) {
  // Sequences start at offsets 0, 1, 3 and 6. Offset 2 is inside the second one, and offset 10
  // holds a lone continuation byte, so both give 0.
  const std::string text = "a\xC2\xB1\xE2\x80\xA6\xF0\x9F\x98\x80\x80";
  EXPECT_EQ(wellFormedUtf8SequenceLength(text, 0), 1u);
  EXPECT_EQ(wellFormedUtf8SequenceLength(text, 1), 2u);
  EXPECT_EQ(wellFormedUtf8SequenceLength(text, 3), 3u);
  EXPECT_EQ(wellFormedUtf8SequenceLength(text, 6), 4u);
  EXPECT_EQ(wellFormedUtf8SequenceLength(text, 2), 0u);
  EXPECT_EQ(wellFormedUtf8SequenceLength(text, 10), 0u);
}

}  // namespace
}  // namespace tessivane
