/*
 * Checks number formatting and reading by setting up a formatter and comparing exact strings.
 * Tables pair a set-up function with a value and the expected text; for each row a fresh formatter
 * is made, so settings cannot leak from one row to the next. The groups cover decimal style, the
 * rounding modes, scientific style and reading text back. A helper builds the axis label settings
 * that several of them start from.
 */
#include "platform/text/NumberFormatter.h"

#include <cmath>
#include <functional>

#include <gtest/gtest.h>

namespace tessivane {
namespace {

// The m/z labels of the graphs: at least 1 integer digit, 1 to 4 fraction digits, blanks in threes.
NumberFormatter axisFormatter(int maximumFractionDigits) {
  NumberFormatter formatter;
  formatter.setMinimumIntegerDigits(1);
  formatter.setMinimumFractionDigits(1);
  // The order is free of harm for small arguments: a maximum below the minimum of 1 set above
  // pulls that minimum down, so axisFormatter(0) would show no fraction.
  formatter.setMaximumFractionDigits(maximumFractionDigits);
  formatter.setUsesGroupingSeparator(true);
  formatter.setGroupingSeparator(" ");
  return formatter;
}

// One table row. The set-up gets a default formatter by reference and may change single settings
// or assign a whole new formatter over it.
struct Case {
  const char* what;
  std::function<void(NumberFormatter&)> setUp;
  double value;
  const char* expected;
};

TEST(NumberFormatter, DecimalStyle) {
  auto noSetUp = [](NumberFormatter&) {};
  // Returns a set-up that holds its digit count by value, because it runs after this call has
  // ended, and that replaces the default formatter completely.
  auto axis = [](int digits) { return [digits](NumberFormatter& f) { f = axisFormatter(digits); }; };
  // The rounded digits decide the rest of the text. With two fraction digits 999.996 becomes
  // 1000.00, is then grouped, and loses trailing zeros down to the minimum of one: "1 000.0". In
  // the same way -0.001 rounds to zero and drops its sign. A maximum of two integer digits keeps
  // the low ones, so 1234 gives "34".
  const Case cases[] = {
      {"defaults", noSetUp, 1234.56789, "1234.568"},
      {"defaults, whole", noSetUp, 42.0, "42"},
      {"defaults, negative", noSetUp, -0.5, "-0.5"},
      {"axis grouping", axis(4), 1234567.891, "1 234 567.891"},
      {"axis minimum fraction", axis(4), 400.0, "400.0"},
      {"axis rounds", axis(2), 999.996, "1 000.0"},
      {"axis small", axis(4), 0.00004, "0.0"},
      {"negative rounding to zero has no sign", axis(2), -0.001, "0.0"},
      {"no integer digit", [](NumberFormatter& f) { f.setMinimumIntegerDigits(0); }, 0.5, ".5"},
      {"zero without integer digits", [](NumberFormatter& f) { f.setMinimumIntegerDigits(0); }, 0.0, "0"},
      {"padded integer", [](NumberFormatter& f) { f.setMinimumIntegerDigits(3); }, 7.0, "007"},
      {"cut integer", [](NumberFormatter& f) { f.setMaximumIntegerDigits(2); }, 1234.0, "34"},
      {"locale separators",
       [](NumberFormatter& f) {
         // The assignment has to come first, since it would overwrite separators set before it.
         f = axisFormatter(3);
         f.setDecimalSeparator(",");
         f.setGroupingSeparator(".");
       },
       -1234.5, "-1.234,5"},
      {"grouping size 4",
       [](NumberFormatter& f) {
         // Groups are counted from the right: 6789, then 2345, then the remaining 1. No separator
         // is set here, so the blank is the default one.
         f.setUsesGroupingSeparator(true);
         f.setGroupingSize(4);
       },
       123456789.0, "1 2345 6789"},
      {"significant digits",
       [](NumberFormatter& f) {
         // Counting starts at the first digit that is not zero, so 0.00123456 keeps 1, 2 and 3,
         // and the zeros after the point are not counted.
         f.setUsesSignificantDigits(true);
         f.setMaximumSignificantDigits(3);
       },
       0.00123456, "0.00123"},
      {"significant digits, large", [](NumberFormatter& f) {
         // Rounding can reach into the integer part: 12345 keeps 1 and 2, and zeros hold the
         // places of the dropped digits.
         f.setUsesSignificantDigits(true);
         f.setMaximumSignificantDigits(2);
       }, 12345.0, "12000"},
      {"minimum significant digits",
       [](NumberFormatter& f) {
         // The minimum pads with zeros: 0.0012 has two significant digits and gets two more,
         // "0.001200".
         f.setUsesSignificantDigits(true);
         f.setMinimumSignificantDigits(4);
         f.setMaximumSignificantDigits(5);
       },
       0.0012, "0.001200"},
      {"not a number", noSetUp, std::nan(""), "NaN"},
      {"infinity", noSetUp, -HUGE_VAL, "-∞"},
  };
  for (const Case& c : cases) {
    NumberFormatter formatter;
    c.setUp(formatter);
    EXPECT_EQ(formatter.stringFromNumber(c.value), c.expected) << c.what;
  }
}

// Digits come from the shortest text of the double: 2.675 is a tie at two digits although its
// binary value lies just below it.
TEST(NumberFormatter, RoundingModes) {
  // The position in results ties a text to its input, so the columns must keep the order of the
  // values array below.
  struct Row {
    NumberRoundingMode mode;
    const char* results[6];  // 2.675, 2.665, -2.675, 2.6751, 2.671, -2.671
  };
  const Row rows[] = {
      {NumberRoundingMode::halfEven, {"2.68", "2.66", "-2.68", "2.68", "2.67", "-2.67"}},
      {NumberRoundingMode::halfUp, {"2.68", "2.67", "-2.68", "2.68", "2.67", "-2.67"}},
      {NumberRoundingMode::halfDown, {"2.67", "2.66", "-2.67", "2.68", "2.67", "-2.67"}},
      {NumberRoundingMode::up, {"2.68", "2.67", "-2.68", "2.68", "2.68", "-2.68"}},
      {NumberRoundingMode::down, {"2.67", "2.66", "-2.67", "2.67", "2.67", "-2.67"}},
      {NumberRoundingMode::ceiling, {"2.68", "2.67", "-2.67", "2.68", "2.68", "-2.67"}},
      {NumberRoundingMode::floor, {"2.67", "2.66", "-2.68", "2.67", "2.67", "-2.68"}},
  };
  // The first three are ties at two digits, where the half modes part: 2.665 goes to 2.66 under
  // halfEven, whose last digit is even, and to 2.67 under halfUp. The others lie off the tie, and
  // the negative values tell ceiling and floor apart from up and down.
  const double values[6] = {2.675, 2.665, -2.675, 2.6751, 2.671, -2.671};
  for (const Row& row : rows) {
    NumberFormatter formatter;
    formatter.setMaximumFractionDigits(2);
    formatter.setRoundingMode(row.mode);
    for (int i = 0; i < 6; ++i) {
      EXPECT_EQ(formatter.stringFromNumber(values[i]), row.results[i]) << "mode " << static_cast<int>(row.mode) << ", " << values[i];
    }
  }
  // Up moves away from zero for the smallest remainder, so 0.001 becomes 1 with no fraction
  // digits, and the carry from 99.5 lengthens the number to 100.
  NumberFormatter counts;
  counts.setMaximumFractionDigits(0);
  counts.setRoundingMode(NumberRoundingMode::up);
  EXPECT_EQ(counts.stringFromNumber(0.001), "1");
  EXPECT_EQ(counts.stringFromNumber(99.5), "100");

  // Starts with a minimum of one fraction digit. Setting the maximum to 0 must lower that minimum
  // too, or 300 would still be shown as "300.0".
  NumberFormatter lowered = axisFormatter(4);
  lowered.setMaximumFractionDigits(0);
  EXPECT_EQ(lowered.minimumFractionDigits(), 0);
  EXPECT_EQ(lowered.stringFromNumber(300.0), "300");
}

TEST(NumberFormatter, ScientificStyle) {
  // Grouping is switched on to show that it leaves the exponent form alone. Rounding may move the
  // exponent: 9.96 with one fraction digit becomes 10.0, which is written again as "1e1".
  auto scientific = [](int maximumFractionDigits) {
    return [maximumFractionDigits](NumberFormatter& f) {
      f.setStyle(NumberFormatter::Style::scientific);
      f.setExponentSymbol("e");
      f.setMaximumFractionDigits(maximumFractionDigits);
      f.setUsesGroupingSeparator(true);
    };
  };
  const Case cases[] = {
      {"four digits", scientific(4), 12345.6, "1.2346e4"},
      {"small", scientific(4), 0.000015, "1.5e-5"},
      {"one digit rounds up", scientific(1), 9.96, "1e1"},
      {"zero", scientific(2), 0.0, "0e0"},
      {"negative", scientific(2), -1234.0, "-1.23e3"},
      {"minimum fraction",
       [&](NumberFormatter& f) {
         // Applies the common settings first and then raises the minimum, which gives 100 two
         // zeros: "1.00e2".
         scientific(3)(f);
         f.setMinimumFractionDigits(2);
       },
       100.0, "1.00e2"},
  };
  for (const Case& c : cases) {
    NumberFormatter formatter;
    c.setUp(formatter);
    EXPECT_EQ(formatter.stringFromNumber(c.value), c.expected) << c.what;
  }
}

TEST(NumberFormatter, ReadsItsOwnForm) {
  // Reading follows the formatter's own separators: with a decimal comma and blanks for grouping,
  // "1.5" is no number. The plain formatter below has grouping off and therefore refuses "1 000".
  NumberFormatter formatter = axisFormatter(3);
  formatter.setDecimalSeparator(",");
  EXPECT_EQ(formatter.numberFromString("1 234,5"), 1234.5);
  EXPECT_EQ(formatter.numberFromString("1.5"), std::nullopt);
  EXPECT_EQ(formatter.numberFromString("abc"), std::nullopt);
  NumberFormatter plain;
  EXPECT_EQ(plain.numberFromString("-2.5"), -2.5);
  EXPECT_EQ(plain.numberFromString("1 000"), std::nullopt);
}

}  // namespace
}  // namespace tessivane
