/*
 * Checks the functions that turn doubles into text, in two families: a given number of digits in
 * the manner of printf, and the shortest text that gives the same double again. The second family
 * is also passed through parseDouble, so writer and reader are held to agree.
 */
#include "platform/text/NumberFormatting.h"

#include <cmath>

#include <gtest/gtest.h>

#include "platform/text/NumberParsing.h"

namespace tessivane {
namespace {

TEST(NumberFormatting, PrintfForms) {
  EXPECT_EQ(formatFixed(3.14, 6), "3.140000");
  EXPECT_EQ(formatFixed(-0.5, 0), "-0");
  EXPECT_EQ(formatFixed(1234.56789, 12), "1234.567890000000");
  // 1e300 has 301 integer digits; the point and two fraction digits make 304.
  EXPECT_EQ(formatFixed(1e300, 2).size(), 304u);
  EXPECT_EQ(formatScientific(1500, 3), "1.500e+03");
  EXPECT_EQ(formatScientific(123456, 0), "1e+05");
  EXPECT_EQ(formatScientific(0.000123, 2), "1.23e-04");
  EXPECT_EQ(formatScientific(1e-300, 1), "1.0e-300");
}

TEST(NumberFormatting, ShortestFormsReadBackExactly) {
  struct Case {
    double value;
    const char* shortest;
    const char* withPoint;
  };
  // The shortest form takes the exponent where that saves characters: "1e-04" has 5 against 6 for
  // "0.0001". The form with a point adds ".0" to whole numbers and switches to an exponent at
  // other sizes, as 100000 shows.
  const Case cases[] = {
      {1.0, "1", "1.0"},        {400.0, "400", "400.0"},       {1234.5678, "1234.5678", "1234.5678"},
      {0.1, "0.1", "0.1"},      {1e-05, "1e-05", "1e-05"},    {0.0001, "1e-04", "0.0001"},
      {100000.0, "1e+05", "100000.0"}, {-0.0, "-0", "-0.0"}, {9007199254740992.0, "9007199254740992", "9.007199254740992e+15"},
      {1e16, "1e+16", "1e+16"}, {0.25, "0.25", "0.25"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(formatShortest(c.value), c.shortest) << c.shortest;
    EXPECT_EQ(formatShortestWithPoint(c.value), c.withPoint) << c.withPoint;
    EXPECT_EQ(parseDouble(formatShortestWithPoint(c.value)).value(), c.value) << c.withPoint;
  }
  // Includes the smallest subnormal and the largest finite double, the two ends of the range.
  for (double value : {M_PI, 1.0 / 3.0, 6.02214076e23, 5e-324, 1.7976931348623157e308}) {
    EXPECT_EQ(parseDouble(formatShortest(value)).value(), value);
    EXPECT_EQ(parseDouble(formatShortestWithPoint(value)).value(), value);
  }
}

}  // namespace
}  // namespace tessivane
