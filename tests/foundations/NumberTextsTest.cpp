// The shared number texts: one to a maximum of fraction digits, thousands grouped with a blank.
#include "foundations/NumberTexts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <optional>

namespace tessivane {
namespace {

TEST(NumberTexts, FractionDigitsAndGrouping) {
  ::setenv("LC_ALL", "C", 1);  // the user's decimal separator is "." here
  struct Case {
    double value;
    std::optional<int> digits;
    const char* text;
  };
  const Case cases[] = {
      {3.14159, std::nullopt, "3.14"}, {200, std::nullopt, "200.0"}, {12345.5, 2, "12 345.5"},
      {1234.567, 2, "1 234.57"},       {5, 3, "5.0"},                {0.12345, 3, "0.123"},
      {12.0, 2, "12.0"},               {1234.5, 2, "1 234.5"},       {-1234567.25, 1, "-1 234 567.2"},
      {999.999, 2, "1 000.0"},         {0.004, 2, "0.0"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(formattedNumberString(c.value, c.digits), c.text) << c.value;
    EXPECT_EQ(groupedNumberString(c.value, c.digits), c.text) << c.value;
  }
  EXPECT_FALSE(formattedNumberString(std::nan("")).empty());
}

}  // namespace
}  // namespace tessivane
