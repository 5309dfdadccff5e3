// Finding tags without regard to ASCII case, forwards and backwards.
#include <gtest/gtest.h>

#include "platform/text/AsciiSearch.h"

namespace tessivane {
namespace {

// Checks forward and backward searches that ignore ASCII case, with npos as the answer when
// nothing is found.
constexpr std::size_t none = std::string_view::npos;

TEST(AsciiSearch, FindsWithoutRegardToASCIICase) {
  struct Case {
    std::string_view text;
    std::string_view what;
    std::size_t from;
    std::size_t first;
  };
  // Positions count bytes: the accented letter takes two, so the tag after it starts at 2. An
  // empty search text is found even at the very end, but a start beyond the end finds nothing.
  const Case cases[] = {
      {"<?xml?><MzIdentML id", "<mzidentml", 0, 7},
      {"<query number=1></QUERY><Query ", "<query ", 1, 24},
      {"abc", "abcd", 0, none},
      {"abc", "", 3, 3},
      {"abc", "c", 4, none},
      {"\xc3\xa9<HITS>", "<hits>", 0, 2},
      {"1:2,3:4", ":", 2, 5},
  };
  for (const Case& c : cases)
    EXPECT_EQ(findIgnoringASCIICase(c.text, c.what, c.from), c.first) << c.text << " / " << c.what;
  EXPECT_EQ(rfindIgnoringASCIICase("</query>a</QUERY>b", "</query>"), 9u);
  EXPECT_EQ(rfindIgnoringASCIICase("</quer", "</query>"), none);
}

}  // namespace
}  // namespace tessivane
