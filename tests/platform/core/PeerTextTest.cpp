// Outside text in log lines and messages: quoted, cut, and unable to forge lines or terminal codes.
#include "platform/core/PeerText.h"

#include <gtest/gtest.h>

namespace tessivane {
namespace {

// The shown text never holds a raw control byte, so a line break in it cannot start a new log
// line.
TEST(PeerText, QuotesCutsAndEscapes) {
  struct Case {
    const char* what;
    std::string text;
    std::size_t maxLength;
    std::string quoted;
  };
  // The limit counts the bytes of the text, not the quotes around it: with 4, "abcd" stays whole
  // and "abcde" is cut and followed by its full length.
  const Case cases[] = {
      {"a plain name", "analyzeFiles", 64, "\"analyzeFiles\""},
      {"empty", "", 64, "\"\""},
      {"exactly the length", "abcd", 4, "\"abcd\""},
      {"one byte over", "abcde", 4, "\"abcd...\" (5 bytes)"},
      {"a forged log line", "x\ntessivane[ipc] error: y", 64, "\"x\\x0atessivane[ipc] error: y\""},
      {"a terminal sequence", "\x1b[2Jname", 64, "\"\\x1b[2Jname\""},
      {"quotes and backslashes", "a\"b\\c", 64, "\"a\\\"b\\\\c\""},
      {"bytes beyond ASCII", "\xc3\xa9\x9b", 64, "\"\\xc3\\xa9\\x9b\""},
      {"a zero byte", std::string("a\0b", 3), 64, "\"a\\x00b\""},
  };
  for (const Case& c : cases) EXPECT_EQ(quotedPeerText(c.text, c.maxLength), c.quoted) << c.what;
  // Without a given limit 64 bytes are kept, so a text of 1048576 bytes comes out as 64 + 21 = 85
  // characters.
  EXPECT_EQ(quotedPeerText(std::string(1 << 20, 'm')).size(), 64 + std::string("\"...\" (1048576 bytes)").size());
}

}  // namespace
}  // namespace tessivane
