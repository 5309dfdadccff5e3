// Searching raw bytes without regard to ASCII case: forwards from an offset, backwards before an
// end, bytes outside ASCII taken as they are.
#include "platform/text/AsciiSearch.h"

#include <gtest/gtest.h>

#include <string>

namespace tessivane {
namespace {

constexpr std::size_t npos = std::string_view::npos;

TEST(AsciiSearchTest, FindsForwardsWithoutRegardToCase) {
  const std::string_view text = "<SPECTRUM a><spectrum b></Spectrum>";
  EXPECT_EQ(findIgnoringAsciiCase(text, "<spectrum "), 0u);
  EXPECT_EQ(findIgnoringAsciiCase(text, "<spectrum ", 1), 12u);
  EXPECT_EQ(findIgnoringAsciiCase(text, "</spectrum>"), 24u);
  EXPECT_EQ(findIgnoringAsciiCase(text, "spectrum b"), 13u) << "a needle that begins with a letter";
  EXPECT_EQ(findIgnoringAsciiCase(text, "<chromatogram"), npos);
  EXPECT_EQ(findIgnoringAsciiCase(text, "</spectrum>>"), npos) << "runs past the end";
  EXPECT_EQ(findIgnoringAsciiCase(text, "<", text.size() + 1), npos);
  EXPECT_EQ(findIgnoringAsciiCase(text, "", 3), 3u);
}

TEST(AsciiSearchTest, FindsBackwardsBeforeAnEnd) {
  const std::string_view text = "<spectrum a><Spectrum b>";
  EXPECT_EQ(findLastIgnoringAsciiCase(text, "<spectrum "), 12u);
  EXPECT_EQ(findLastIgnoringAsciiCase(text, "<spectrum ", 21), 0u) << "the later one does not lie wholly before 21";
  EXPECT_EQ(findLastIgnoringAsciiCase(text, "<spectrum ", 22), 12u);
  EXPECT_EQ(findLastIgnoringAsciiCase(text, "<spectrum ", 5), npos);
  EXPECT_EQ(findLastIgnoringAsciiCase(text, "x", 0), npos);
}

TEST(AsciiSearchTest, BytesOutsideAsciiAreComparedAsTheyAre) {
  const std::string text = "caf\xc3\xa9 \xff<sPeC \xc3\x89";
  EXPECT_EQ(findIgnoringAsciiCase(text, "<spec"), 7u);
  EXPECT_EQ(findIgnoringAsciiCase(text, "\xc3\x89"), 13u) << "no case folding beyond ASCII";
  EXPECT_TRUE(equalsIgnoringAsciiCase("Second", "sECOND"));
  EXPECT_FALSE(equalsIgnoringAsciiCase("second", "seconds"));
}

}  // namespace
}  // namespace tessivane
