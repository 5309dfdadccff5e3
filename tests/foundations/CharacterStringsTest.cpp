// Shortening, capitalising and reversing text by characters, never by bytes.
#include "foundations/CharacterStrings.h"

#include <gtest/gtest.h>

#include <string>

namespace tessivane {
namespace {

// "é" is 2 bytes, "€" 3 and "𝄞" 4 in UTF-8.
TEST(CharacterStrings, ShortensByCharacters) {
  // The length counts the ellipsis. For ten characters and length 6, five are left to keep: 5 / 2
  // = 2 go in front and the other 3 at the end, giving "ab…hij". Only a text with fewer characters
  // than the length stays whole.
  struct Case {
    const char* what;
    std::string text;
    std::size_t length;
    std::string expected;
  };
  // Strings with stray bytes are given their byte count. Their literals are split after the escape
  // because a hex escape takes in every hex digit that follows, so "\xffcd" would be read as one
  // escape.
  const Case cases[] = {
      {"shorter than the length", "abcd", 5, "abcd"},
      {"exactly the length is shortened too", "abcde", 5, "ab\u2026de"},
      {"ten characters to seven", "abcdefghij", 7, "abc\u2026hij"},
      {"an even length puts the extra character at the end", "abcdefghij", 6, "ab\u2026hij"},
      {"length one is the ellipsis alone", "abc", 1, "\u2026"},
      {"length zero counts as one", "abc", 0, "\u2026"},
      {"empty text", "", 3, ""},
      {"multi-byte characters are counted once", "\u00e9\u00e9\u00e9\u00e9", 5, "\u00e9\u00e9\u00e9\u00e9"},
      {"multi-byte characters are never cut", "\u20ac\u00e9\U0001D11Exyz\u20ac", 5, "\u20ac\u00e9\u2026z\u20ac"},
      {"a stray byte counts as one character", std::string("ab\xff" "cd", 5), 3, "a\u2026d"},
      {"a truncated character is kept byte by byte", std::string("abc\xe2\x82", 5), 4, std::string("a\u2026\xe2\x82", 6)},
  };
  for (const Case& c : cases) EXPECT_EQ(shortVersionWithLength(c.text, c.length), c.expected) << c.what;
}

TEST(CharacterStrings, CapitalisesTheFirstLetterOnly) {
  struct Case {
    const char* what;
    std::string text;
    std::string expected;
  };
  // The multi-byte cases need the whole first character: changing only the first byte of "é" or
  // "α" would not give the capital.
  const Case cases[] = {
      {"a phrase", "mass spectrum", "Mass spectrum"},
      {"the rest stays as it is", "mASS", "MASS"},
      {"a single letter", "m", "M"},
      {"empty", "", ""},
      {"a digit first", "2 peptides", "2 peptides"},
      {"a two-byte letter", "\u00e9tude", "\u00c9tude"},
      {"a Greek letter", "\u03b1-helix", "\u0391-helix"},
      {"a stray byte first stays", std::string("\xff" "ab", 3), std::string("\xff" "ab", 3)},
  };
  for (const Case& c : cases) EXPECT_EQ(capitalizedFirstLetter(c.text), c.expected) << c.what;
}

TEST(CharacterStrings, ReversesCharactersNotBytes) {
  struct Case {
    const char* what;
    std::string text;
    std::string expected;
  };
  // Reversing bytes would turn "€", stored as E2 82 AC, into AC 82 E2, which is no longer valid
  // UTF-8.
  const Case cases[] = {
      {"plain", "abc", "cba"},
      {"empty", "", ""},
      {"one character", "x", "x"},
      {"multi-byte characters keep their bytes in order", "a\u00e9\u20ac\U0001D11E", "\U0001D11E\u20ac\u00e9a"},
      {"stray bytes move as characters", std::string("a\xff" "b", 3), std::string("b\xff" "a", 3)},
  };
  for (const Case& c : cases) EXPECT_EQ(reversedString(c.text), c.expected) << c.what;
}

TEST(CharacterStrings, CountsCharacters) {
  EXPECT_EQ(characterCount(""), 0u);
  EXPECT_EQ(characterCount("PEP(Mox)"), 8u);
  // Nine bytes, 2 + 3 + 4, make three characters.
  EXPECT_EQ(characterCount("\u00e9\u20ac\U0001D11E"), 3u);
  EXPECT_EQ(characterCount(std::string("\xc3", 1)), 1u) << "a lead byte without its continuation";
  // Bytes that form no valid character count one by one, the same rule that shortening and
  // reversing follow.
  EXPECT_EQ(characterCount(std::string("\xc0\xaf", 2)), 2u) << "an overlong form is two stray bytes";
  EXPECT_EQ(characterCount(std::string("\xed\xa0\x80", 3)), 3u) << "an encoded surrogate is three stray bytes";
}

}  // namespace
}  // namespace tessivane
