// Text spectra: which texts pass for m/z-intensity pairs, and the pairs read from them.
#include "rawforge/MzIntensityText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace tessivane {
namespace {

TEST(MzIntensityText, PassesWhenALineBeginsWithAPairThatTextFollows) {
  struct Case {
    const char* what;
    std::string text;
    bool passes;
  };
  const Case cases[] = {
      {"one pair and a line end", "100.5 20\n", true},
      {"one pair without a line end", "100.5 20", false},
      {"a header line first", "mass intensity\n100.5\t20\n101 3\n", true},
      {"a pair split over two lines", "100.5\n20\n", true},
      {"signs and exponents", "-1.5e+2 +3E-1 \n", true},
      {"a pair inside a line, not at its start", "peak 100.5 20\n", false},
      {"one number per line, last without a line end", "100.5\n20", false},
      {"a lone number", "100.5\n", false},
      {"a dot is no number", ". 20\n", false},
      {"a number glued to the next", "100.5x 20\n", false},
      {"nothing but line ends", "\n\r\n\n", false},
      {"empty", "", false},
      {"XML", "<?xml version=\"1.0\"?>\n<root/>\n", false},
      {"binary bytes before the data", std::string("\x01\xff\xfe\n", 4) + "1 2 \n", true},
  };
  for (const Case& c : cases) EXPECT_EQ(MzIntensityText::isMzIntensityText(c.text), c.passes) << c.what;
}

// A failed test may stop inside a line; the search goes on at the next line, not at the next word.
TEST(MzIntensityText, FirstPairLineIsWhereTheDataBegin) {
  std::string text = "# 1 2 3\nTitle\n\n250.1 7\n251 8\n";
  std::optional<MzIntensityText::PairLine> line = MzIntensityText::findFirstPair(text);
  ASSERT_TRUE(line.has_value());
  EXPECT_EQ(line->lineStart, text.find("250.1"));
  EXPECT_TRUE(line->isFollowed);
}

TEST(MzIntensityText, ReadsPairsTwoAtATimeAndDropsZeroIntensities) {
  std::string text = "header\n100.0\t5\n101.0 0\n102.5   7e2\n103 nan\n";
  std::vector<double> mz;
  std::vector<double> intensity;
  MzIntensityText::readPairs(text, MzIntensityText::findFirstPair(text)->lineStart, mz, intensity);
  EXPECT_EQ(mz, (std::vector<double>{100.0, 102.5}));
  EXPECT_EQ(intensity, (std::vector<double>{5.0, 700.0}));

  // Numbers run on across line ends and stop at the first word.
  text = "1 2 3\n4 5 6 end 7 8";
  mz.clear();
  intensity.clear();
  MzIntensityText::readPairs(text, 0, mz, intensity);
  EXPECT_EQ(mz, (std::vector<double>{1, 3, 5}));
  EXPECT_EQ(intensity, (std::vector<double>{2, 4, 6}));
}

// Short pairs hold more values than the size estimate of 13 characters per value.
TEST(MzIntensityText, ShortPairsAreAllKept) {
  std::string text;
  for (int i = 1; i <= 500; ++i) text += "1 2\n";
  std::vector<double> mz;
  std::vector<double> intensity;
  mz.reserve(text.size() / 13);
  MzIntensityText::readPairs(text, 0, mz, intensity);
  EXPECT_EQ(mz.size(), 500u);
  EXPECT_EQ(intensity.size(), 500u);
}

TEST(MzIntensityText, NumbersOutOfRangeBecomeInfiniteOrZero) {
  EXPECT_TRUE(std::isinf(MzIntensityText::scanNumber("1e999", 0)->value));
  EXPECT_EQ(MzIntensityText::scanNumber("1e-999", 0)->value, 0.0);
  EXPECT_EQ(MzIntensityText::scanNumber("12.5e", 0)->end, 4u) << "an exponent without digits is not part of it";
  EXPECT_FALSE(MzIntensityText::scanNumber("-.", 0).has_value());
}

}  // namespace
}  // namespace tessivane
