// Tests of the arithmetic of overlays: colours from the stack, opacity, which press grabs the
// movable overlay, the Shift axis of a drag and typed shifts.
#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "tessivane/displays/spectrum/rules/SpectrumOverlayRules.h"

namespace tessivane {
namespace {

namespace Rules = SpectrumOverlayRules;

// The number is stack - 1 - existing % stack. With 49 overlays and 12 colours, 49 % 12 = 1 and 11
// - 1 = 10; with 6 of 6 the count starts again at 5. An empty stack has no number, and the check
// for it must come before the remainder, which is undefined for zero.
TEST(SpectrumOverlayRules, ColourNumbersCountFromTheEndOfTheStackAndCycle) {
  struct Case {
    std::size_t existing;
    std::size_t stack;
    std::optional<std::size_t> number;
  };
  const Case cases[] = {
      {0, 6, 5}, {1, 6, 4}, {3, 6, 2}, {5, 6, 0}, {6, 6, 5}, {49, 12, 10}, {0, 1, 0}, {7, 1, 0}, {0, 0, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(Rules::colourNumber(c.existing, c.stack), c.number) << c.existing << " of " << c.stack;
}

// The 0.1 replaces values that are not above zero; it is no lower limit, as 0.05 is kept.
TEST(SpectrumOverlayRules, OpacityIsKeptAboveZeroAndAtMostOne) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::pair<double, double> cases[] = {{-0.5, 0.1}, {0.0, 0.1}, {nan, 0.1}, {0.05, 0.05},
                                             {0.75, 0.75}, {1.0, 1.0}, {1.7, 1.0}, {INFINITY, 1.0}};
  // NaN compares unequal even to itself, so a NaN that came through unchanged would fail here.
  for (const auto& [asked, kept] : cases) EXPECT_DOUBLE_EQ(Rules::clampedOpacity(asked), kept) << asked;
}

// The first argument is the height of the click, the second that of the curve. Equal heights grab,
// and NaN on either side does not, because comparisons with NaN are false.
TEST(SpectrumOverlayRules, AClickOnOrBelowTheCurveGrabsTheOverlay) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_TRUE(Rules::clickGrabsOverlay(10.0, 20.0));
  EXPECT_TRUE(Rules::clickGrabsOverlay(20.0, 20.0));
  EXPECT_FALSE(Rules::clickGrabsOverlay(20.5, 20.0));
  EXPECT_FALSE(Rules::clickGrabsOverlay(nan, 20.0));
  EXPECT_FALSE(Rules::clickGrabsOverlay(10.0, nan));
}

// Sizes are compared without their signs: for {-3, 12} the vertical 12 wins, and {-7, 7} is a tie
// that keeps the vertical.
TEST(SpectrumOverlayRules, ShiftKeepsTheLargerComponentOfTheWholeMovementAndEqualOnesKeepTheVertical) {
  struct Case {
    Rules::Movement whole;
    bool shift;
    Rules::Movement counted;
  };
  const Case cases[] = {
      {{30.0, -10.0}, false, {30.0, -10.0}}, {{30.0, -10.0}, true, {30.0, 0.0}}, {{-3.0, 12.0}, true, {0.0, 12.0}},
      {{-7.0, 7.0}, true, {0.0, 7.0}},       {{0.0, 0.0}, true, {0.0, 0.0}},
  };
  for (const Case& c : cases) EXPECT_EQ(Rules::constrainedMovement(c.whole, c.shift), c.counted) << c.whole.dx << ", " << c.whole.dy;
  // The movement is added to the shift it is given: 1.5 + 0.25 = 1.75 and -2 + 100 = 98.
  EXPECT_EQ(Rules::draggedShift({1.5, -2.0}, {0.25, 100.0}), (Rules::Shift{1.75, 98.0}));
}

TEST(SpectrumOverlayRules, TypedShiftsAreTakenOnlyAsFiniteNumbersOfASensibleSize) {
  struct Case {
    const char* text;
    std::optional<double> taken;
  };
  // The bound is on the size, not the sign: 1e12 is still taken, -1e13 and the finite 1e308 are
  // not. The whole text must be a number, so 12abc is refused, but a space between digits is
  // dropped.
  const Case cases[] = {
      {"0.5", 0.5},  {"-12.25", -12.25}, {"+3", 3.0},          {"1 000.5", 1000.5}, {"1e3", 1000.0},
      {"text", {}},  {"", {}},           {"nan", {}},          {"NaN", {}},         {"inf", {}},
      {"1e308", {}}, {"-1e13", {}},      {"12abc", {}},        {"1e12", 1e12},
  };
  for (const Case& c : cases) EXPECT_EQ(Rules::acceptedShiftText(c.text), c.taken) << c.text;
  EXPECT_FALSE(Rules::acceptedShift(std::numeric_limits<double>::infinity()));
}

}  // namespace
}  // namespace tessivane
