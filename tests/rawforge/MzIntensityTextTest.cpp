// Text spectra: which texts pass for m/z-intensity pairs, and the pairs read from them.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "rawforge/MzIntensityText.h"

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

// The peaks are read line by line: only a line of exactly two numbers is a peak.
TEST(MzIntensityText, ReadsPeaksLineByLine) {
  struct Case {
    const char* what;
    std::string text;
    std::vector<double> mz;
    std::vector<double> intensity;
    std::size_t headerLines = 0;
    std::size_t linesPassedOver = 0;
    std::size_t firstLinePassedOver = 0;
    std::optional<std::size_t> precursorLine{};
    bool wasSorted = false;
  };
  const Case cases[] = {
      {"a header, tabs and blanks, zero intensities left out",
       "header\n100.0\t5\n101.0 0\n102.5   7e2\n",
       {100.0, 102.5},
       {5.0, 700.0},
       1},
      {"a line of three numbers shifts nothing", "100 1\n200 2 3\n300 4\n", {100, 300}, {1, 4}, 0, 1, 2},
      {"a word ends no reading", "100 1\n103 nan\n300 4\n", {100, 300}, {1, 4}, 0, 1, 2},
      {"a pair split over two lines is no peak", "100 1\n200\n2\n300 4\n", {100, 300}, {1, 4}, 0, 2, 2},
      {"a DTA precursor line: MH+ above every m/z, a whole charge",
       "1745.22 3\n139.42 318.5\n149.93 61870\n",
       {139.42, 149.93},
       {318.5, 61870},
       0,
       0,
       0,
       1},
      {"CRLF and tabs", "1997.3\t2\r\n86.1\t4.0\r\n112.1\t3.0\r\n", {86.1, 112.1}, {4, 3}, 0, 0, 0, 1},
      {"CR alone", "100 1\r200 2\r", {100, 200}, {1, 2}},
      {"a first line below the peaks is a peak",
       "100 2\n139.42 318.5\n149.93 61870\n",
       {100, 139.42, 149.93},
       {2, 318.5, 61870}},
      {"a charge that is no whole number is a peak",
       "1745.22 3.5\n139.42 318.5\n",
       {139.42, 1745.22},
       {318.5, 3.5},
       0,
       0,
       0,
       std::nullopt,
       true},
      {"out of order: sorted", "300 3.5\n100 1\n200 2\n", {100, 200, 300}, {1, 2, 3.5}, 0, 0, 0, std::nullopt, true},
      {"lines after the list", "100 1\n200 2\n\n\nend\n", {100, 200}, {1, 2}, 0, 1, 5},
      {"three columns (DTA2D): no peak", "#MZ\tSEC\tINT\n500.0\t0\t50\n600.0\t1\t100\n", {}, {}, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const MzIntensityText::PeakList list = MzIntensityText::readPeakList(c.text);
    EXPECT_EQ(list.mz, c.mz);
    EXPECT_EQ(list.intensity, c.intensity);
    EXPECT_EQ(list.headerLines, c.headerLines);
    EXPECT_EQ(list.linesPassedOver, c.linesPassedOver);
    EXPECT_EQ(list.firstLinePassedOver, c.firstLinePassedOver);
    EXPECT_EQ(list.precursorLine, c.precursorLine);
    EXPECT_EQ(list.wasSorted, c.wasSorted);
    EXPECT_FALSE(list.secondListLine.has_value());
  }
}

// A file of several peak lists names the line where the second begins.
TEST(MzIntensityText, SeveralPeakListsAreFound) {
  const std::pair<std::string, std::size_t> cases[] = {
      {"500.1 1000 2\n100 1\n200 2\n\n600.2 900 3\n110 1\n", 5},      // PKL: blank line and header
      {"1745.22 3\n139.42 318.5\n\n1800.1 2\n150 1\n", 4},            // concatenated DTA
      {"S\t1\t1\n100 1\n101 2\nS\t2\t2\nI\tRTime\t1.3\n102 3\n", 4},  // MS1 text
  };
  for (const auto& [text, line] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(MzIntensityText::readPeakList(text).secondListLine, line);
  }
  // A blank line between a precursor line and its peaks parts nothing.
  EXPECT_FALSE(MzIntensityText::readPeakList("1745.22 3\n\n139.42 318.5\n149.93 1\n").secondListLine.has_value());
}

// Short pairs hold more values than the size estimate of 13 characters per value.
TEST(MzIntensityText, ShortPairsAreAllKept) {
  std::string text;
  for (int i = 1; i <= 500; ++i) text += std::to_string(i) + " 2\n";
  const MzIntensityText::PeakList list = MzIntensityText::readPeakList(text);
  EXPECT_EQ(list.mz.size(), 500u);
  EXPECT_EQ(list.intensity.size(), 500u);
}

TEST(MzIntensityText, NumbersOutOfRangeBecomeInfiniteOrZero) {
  EXPECT_TRUE(std::isinf(MzIntensityText::scanNumber("1e999", 0)->value));
  EXPECT_EQ(MzIntensityText::scanNumber("1e-999", 0)->value, 0.0);
  EXPECT_EQ(MzIntensityText::scanNumber("12.5e", 0)->end, 4u) << "an exponent without digits is not part of it";
  EXPECT_FALSE(MzIntensityText::scanNumber("-.", 0).has_value());
}

// A DTA file's first line is its precursor line (MH+ and charge) also where fragments lie above MH+,
// as those of a precursor of several charges may; a file of another name keeps such a line as a peak.
TEST(MzIntensityText, ADTAFilesFirstLineIsItsPrecursorLine) {
  const std::string text = "739.771 2\n104.0541 3.5\n739.9 2\n1251.3613 1\n";
  EXPECT_EQ(MzIntensityText::kindOfFile("PeakTypeEstimator_peak.DTA"), MzIntensityText::Kind::dtaFile);
  const MzIntensityText::PeakList dta = MzIntensityText::readPeakList(text, MzIntensityText::Kind::dtaFile);
  EXPECT_EQ(dta.precursorLine, 1u);
  EXPECT_EQ(dta.mz, (std::vector<double>{104.0541, 739.9, 1251.3613}));
  const MzIntensityText::PeakList other = MzIntensityText::readPeakList(text, MzIntensityText::kindOfFile("a.txt"));
  EXPECT_FALSE(other.precursorLine.has_value());
  EXPECT_EQ(other.mz.size(), 4u);
}

}  // namespace
}  // namespace tessivane
