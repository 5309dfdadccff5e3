/*
 * Checks two ways of reading numbers from text. The strict functions take a whole token or return
 * an error, while the lenient ones read a number at the start, ignore what follows and fall back
 * to 0. Overflow differs too: strict parsing refuses it, lenient reading gives infinity or the
 * nearest integer limit. A last test changes the process locale to show that the point stays the
 * decimal separator.
 */
#include "platform/text/NumberParsing.h"

#include <clocale>
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace tessivane {
namespace {

TEST(NumberParsing, WholeTokenDoubles) {
  struct Case {
    std::string_view text;
    // No value means that the text must be refused. Underflow is accepted, so "1e-400" gives 0,
    // but "1e400" is an error.
    std::optional<double> value;
  };
  const Case cases[] = {
      {"400.5", 400.5},   {"-0.25", -0.25},   {"+3", 3.0},      {".5", 0.5},        {"5.", 5.0},
      {"1e-05", 1e-05},   {"2.5E+3", 2500.0}, {"1e-400", 0.0},  {"", std::nullopt}, {" 1", std::nullopt},
      {"1 ", std::nullopt}, {"1,5", std::nullopt}, {"1e", std::nullopt}, {"+-1", std::nullopt}, {"--1", std::nullopt},
      {".", std::nullopt}, {"nan", std::nullopt}, {"inf", std::nullopt}, {"0x10", std::nullopt}, {"1e400", std::nullopt},
      {"-.5", -0.5},      {"-", std::nullopt}, {"+", std::nullopt}, {"-inf", std::nullopt}, {"infinity", std::nullopt},
      {"1.5e+", std::nullopt}, {"-1e400", std::nullopt}, {"1e5x", std::nullopt},
  };
  for (const Case& c : cases) {
    Expected<double> parsed = parseDouble(c.text);
    if (c.value) {
      ASSERT_TRUE(parsed.has_value()) << '"' << c.text << "\": " << parsed.error().message();
      EXPECT_EQ(*parsed, *c.value) << '"' << c.text << '"';
    } else {
      ASSERT_FALSE(parsed.has_value()) << '"' << c.text << '"';
      // The message has to quote the refused text; for the empty text this finds a match at once.
      EXPECT_NE(parsed.error().message().find(std::string(c.text)), std::string::npos);
    }
  }
}

TEST(NumberParsing, WholeTokenIntegers) {
  EXPECT_EQ(parseInteger("42").value(), 42);
  EXPECT_EQ(parseInteger("+7").value(), 7);
  EXPECT_EQ(parseInteger("-9223372036854775808").value(), std::numeric_limits<std::int64_t>::min());
  // The last entry is one above the largest 64-bit value, while its negative, accepted above, is
  // exactly the smallest.
  for (std::string_view bad : {"", "+", "-", "+-1", "1.0", "12a", " 1", "9223372036854775808"}) {
    EXPECT_FALSE(parseInteger(bad).has_value()) << '"' << bad << '"';
  }
}

TEST(NumberParsing, LeadingNumbers) {
  struct Case {
    std::string_view text;
    double value;
    // Offset just past the number, with leading white space counted: in "  -3.5 x" two blanks and
    // four characters give 6. It is empty when no number starts the text, and "1e+" ends at 1
    // because its exponent has no digit.
    std::optional<std::size_t> end;
  };
  const Case cases[] = {
      {"12.5e3abc", 12500.0, 6}, {"  -3.5 x", -3.5, 6}, {"\t\n7", 7.0, 3},   {"1e+", 1.0, 1},
      {"2.", 2.0, 2},            {"abc", 0.0, {}},      {"", 0.0, {}},       {"-.", 0.0, {}},
      {"1e999", HUGE_VAL, 5},    {"-1e999", -HUGE_VAL, 6}, {"1e-999", 0.0, 6}, {"0.000e999", 0.0, 9},
  };
  for (const Case& c : cases) {
    std::optional<ScannedDouble> scanned = scanDouble(c.text);
    EXPECT_EQ(leadingDouble(c.text), c.value) << '"' << c.text << '"';
    EXPECT_EQ(scanned ? std::optional(scanned->end) : std::nullopt, c.end) << '"' << c.text << '"';
  }
  EXPECT_EQ(leadingInteger("12.7"), 12);
  EXPECT_EQ(leadingInteger("  -42abc"), -42);
  EXPECT_EQ(leadingInteger("x1"), 0);
  // Values outside the 64-bit range stop at its limits and do not wrap round.
  EXPECT_EQ(leadingInteger("99999999999999999999"), std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ(leadingInteger("-99999999999999999999"), std::numeric_limits<std::int64_t>::min());
}

TEST(NumberParsing, IgnoresTheProcessLocale) {
  const char* previous = std::setlocale(LC_NUMERIC, nullptr);
  // Copied because a later setlocale call may overwrite the string that the pointer refers to.
  std::string saved = previous != nullptr ? previous : "C";
  // Both locales use a decimal comma. If neither is installed, the locale stays as it was and the
  // checks still hold.
  if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr) std::setlocale(LC_NUMERIC, "fr_FR.UTF-8");
  Expected<double> point = parseDouble("1.5");
  Expected<double> comma = parseDouble("1,5");
  // The locale belongs to the whole process, so it is put back before the results are checked.
  std::setlocale(LC_NUMERIC, saved.c_str());
  EXPECT_EQ(point.value_or(0), 1.5);
  EXPECT_FALSE(comma.has_value());
}

}  // namespace
}  // namespace tessivane
