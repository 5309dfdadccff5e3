// Tests of the format of mass columns: the precision read from its setting, clamped, and the text
// of masses with a blank between groups and the locale's decimal mark.
#include <gtest/gtest.h>

#include "tessivane/displays/tables/rules/MassValueFormat.h"

namespace tessivane {
namespace {

TEST(MassValueFormat, PrecisionFromTheSetting) {
  struct Case {
    const char* name;
    std::optional<Value> setting;
    int digits;
    bool problem;
  };
  const Case cases[] = {
      {"registered text", Value("2"), 2, false},  {"a number", Value(4), 4, false},
      {"a whole double", Value(3.0), 3, false},   {"none", std::nullopt, 2, false},
      {"not a number", Value("abc"), 2, true},    {"a fraction", Value("2.5"), 2, true},
      {"below the range", Value(-1), 1, true},    {"above the range", Value("99"), 15, true},
      {"the wrong type", Value(true), 2, true},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    const MassPrecision precision = massPrecisionFromSetting(test.setting);
    EXPECT_EQ(precision.fractionDigits, test.digits);
    EXPECT_EQ(precision.problem.has_value(), test.problem);
  }
}

TEST(MassValueFormat, MassesAreGroupedByABlankWithTheLocalesDecimalMark) {
  const std::tuple<int, const char*, double, const char*> cases[] = {
      {2, ".", 1234.5678, "1 234.57"}, {2, ".", 1234, "1 234.0"},   {2, ".", 12345.6, "12 345.6"},
      {2, ",", 1234.5678, "1 234,57"}, {4, ".", 0.12345, "0.1234"}, {1, ".", 999.96, "1 000.0"},
  };
  for (const auto& [digits, separator, mass, text] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(massValueFormatter(digits, separator).stringFromNumber(mass), text);
  }
}

}  // namespace
}  // namespace tessivane
