// The platform's lenient string readings used by user defaults.
#include "platform/settings/StringValues.h"

#include <gtest/gtest.h>

namespace tessivane {
namespace {

// Each text goes through all three readings, which may disagree: "+.5" is 0.5 as a double but 0 as
// an integer and false as a boolean.
TEST(StringValues, ReadsBooleansAndNumbersLikeThePlatform) {
  struct Case {
    const char* text;
    bool boolean;
    std::int64_t integer;
    double real;
  };
  // "  -3.5e1x" shows the lenient parsing: leading spaces are skipped, the integer stops at the
  // point (-3), and the double takes the exponent and stops at x (-35). Integers out of range are
  // clamped to the nearest 64-bit limit.
  const Case cases[] = {
      {"YES", true, 0, 0.0},       {"NO", false, 0, 0.0},          {"true", true, 0, 0.0},
      {"2.0", true, 2, 2.0},       {"  -3.5e1x", true, -3, -35.0}, {"0", false, 0, 0.0},
      {"007", true, 7, 7.0},       {"", false, 0, 0.0},            {"+.5", false, 0, 0.5},
      {"nan", false, 0, 0.0},      {"inf", false, 0, 0.0},         {"99999999999999999999", true, INT64_MAX, 1e20},
      {"-99999999999999999999", true, INT64_MIN, -1e20},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(stringBoolValue(c.text), c.boolean) << '"' << c.text << '"';
    EXPECT_EQ(stringIntegerValue(c.text), c.integer) << '"' << c.text << '"';
    EXPECT_DOUBLE_EQ(stringDoubleValue(c.text), c.real) << '"' << c.text << '"';
  }
}

}  // namespace
}  // namespace tessivane
