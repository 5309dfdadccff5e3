// Tests of the axis arithmetic: labels that fit, the range shown, step, first tick, count,
// exponent and fraction digits on the examples of a ten-label axis, the discrete filter, the room
// left for the exponent, and ranges that are not finite, of zero width or reversed.
#include "tessivane/displays/graph/rules/AxisArithmetic.h"

#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

namespace tessivane {
namespace {

using AxisArithmetic::AxisRange;
using AxisArithmetic::TickPlan;

// Expands a plan into tick values by asking it for each index below count, so a plan whose count
// is 0 gives an empty vector.
std::vector<double> ticksOf(const TickPlan& plan) {
  std::vector<double> ticks;
  for (std::int64_t index = 0; index < plan.count; ++index) ticks.push_back(plan.tick(index));
  return ticks;
}

TEST(AxisArithmetic, LabelsThatFitAreTwoToTwenty) {
  struct Case {
    double length;
    double space;
    int labels;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // The quotient is rounded down and then held to 2..20: 299 / 60 is 4.98 and gives 4, 10 / 60
  // would give 0 and is raised to 2, 5000 / 40 is 125 and is lowered to 20. A length that is NaN
  // takes the lower bound, and a space of zero takes the upper one.
  for (const Case& c : {Case{600.0, 60.0, 10}, Case{299.0, 60.0, 4}, Case{10.0, 60.0, 2}, Case{0.0, 60.0, 2},
                        Case{5000.0, 40.0, 20}, Case{nan, 60.0, 2}, Case{100.0, 0.0, 20}})
    EXPECT_EQ(AxisArithmetic::labelsThatFit(c.length, c.space), c.labels) << c.length << " / " << c.space;
}

TEST(AxisArithmetic, TheExamplesOfATenLabelAxis) {
  struct Case {
    const char* what;
    AxisRange range;
    bool discrete;
    double step;
    std::vector<double> ticks;
    // Without an exponent the labels show the tick values themselves and the divisor is 1.
    std::optional<int> exponent;
    int fractionDigits;
  };
  // Ticks are multiples of the step from the first one in the range, at most ten of them. For 0 to
  // 5000 the step 500 would give eleven, so 5000 is left out. For 0 to 12345 the exponent 3
  // divides the labels by 1000. A minimum that lies above a tick by a tiny part of the step, such
  // as 0.0001 with step 20, still keeps the tick at 0, while a minimum of 1 starts at 20.
  const Case cases[] = {
      {"0 to 100", {0.0, 100.0}, false, 20.0, {0, 20, 40, 60, 80, 100}, std::nullopt, 0},
      {"0 to 12345", {0.0, 12345.0}, false, 2000.0, {0, 2000, 4000, 6000, 8000, 10000, 12000}, 3, 1},
      {"-7.3 to -1.3", {-7.3, -1.3}, false, 1.0, {-7, -6, -5, -4, -3, -2}, std::nullopt, 1},
      {"0 to 5000: the eleventh is cut", {0.0, 5000.0}, false, 500.0, {0, 500, 1000, 1500, 2000, 2500, 3000, 3500, 4000, 4500},
       std::nullopt, 0},
      {"discrete 0 to 5", {0.0, 5.0}, true, 0.5, {0, 0.5, 1, 1.5, 2, 2.5, 3, 3.5, 4, 4.5}, std::nullopt, 1},
      {"0 to 1.5", {0.0, 1.5}, false, 0.2, {0, 0.2, 0.4, 0.6, 0.8, 1.0, 1.2, 1.4}, std::nullopt, 2},
      {"-3 to 7 across zero", {-3.0, 7.0}, false, 2.0, {-2, 0, 2, 4, 6}, std::nullopt, 1},
      {"small values", {0.001, 0.005}, false, 0.0004,
       {0.0012, 0.0016, 0.002, 0.0024, 0.0028, 0.0032, 0.0036, 0.004, 0.0044, 0.0048}, -4, 0},
      {"millions", {0.0, 2.5e7}, false, 4e6, {0, 4e6, 8e6, 12e6, 16e6, 20e6, 24e6}, 6, 0},
      {"a minimum just above a tick", {0.0001, 120.0}, false, 20.0, {0, 20, 40, 60, 80, 100, 120}, std::nullopt, 0},
      {"a minimum between ticks", {1.0, 120.0}, false, 20.0, {20, 40, 60, 80, 100, 120}, std::nullopt, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const TickPlan plan = AxisArithmetic::planTicks(c.range, 10, c.discrete);
    EXPECT_DOUBLE_EQ(plan.step, c.step);
    const std::vector<double> ticks = ticksOf(plan);
    // Must stop the test on a mismatch, because the loop below indexes the expected ticks by the
    // plan's own count.
    ASSERT_EQ(ticks.size(), c.ticks.size());
    // The tolerance follows the width of the range, so 0.001 to 0.005 is checked as strictly as 0
    // to 2.5e7; a fixed one would be too loose for the first or too tight for the second.
    for (std::size_t index = 0; index < ticks.size(); ++index) EXPECT_NEAR(ticks[index], c.ticks[index], 1e-9 * c.range.width()) << index;
    EXPECT_EQ(plan.exponent, c.exponent);
    EXPECT_DOUBLE_EQ(plan.divisor, c.exponent ? std::pow(10.0, *c.exponent) : 1.0);
    EXPECT_EQ(plan.maximumFractionDigits, c.fractionDigits);
    // Negative zero compares equal to 0.0, so the checks above cannot see it; only the sign bit
    // tells them apart. Negative first ticks such as -7 pass.
    EXPECT_FALSE(std::signbit(plan.firstTick) && plan.firstTick == 0.0);  // no negative zero
  }
}

TEST(AxisArithmetic, ADiscreteAxisKeepsTheWholeNumberTicks) {
  // The step is 0.5, so the ten ticks run from 0 to 4.5. The tick at 5 is already cut by the limit
  // of ten, which is why the whole numbers kept below end at 4.
  const TickPlan plan = AxisArithmetic::planTicks(AxisRange{0.0, 5.0}, 10, true);
  std::vector<double> kept;
  for (double tick : ticksOf(plan))
    if (AxisArithmetic::isWholeNumberTick(tick, plan.divisor, plan.step)) kept.push_back(tick);
  EXPECT_EQ(kept, (std::vector<double>{0, 1, 2, 3, 4}));
  EXPECT_TRUE(AxisArithmetic::isWholeNumberTick(3.0, 1.0, 0.5));
  // The allowed distance here is 0.5 / 1000 = 0.0005, and 3.0004 is only 0.0004 away from 3.
  EXPECT_TRUE(AxisArithmetic::isWholeNumberTick(3.0004, 1.0, 0.5));  // within step / 1000
  EXPECT_FALSE(AxisArithmetic::isWholeNumberTick(3.5, 1.0, 0.5));
}

TEST(AxisArithmetic, AFirstTickRoundedPastTheEndGivesNoTicks) {
  // The first tick is rounded up to 1, beyond the maximum of 0.7. The count must then be 0 and not
  // negative.
  const TickPlan plan = AxisArithmetic::planTicks(AxisRange{0.6, 0.7}, 10, true);
  EXPECT_EQ(plan.firstTick, 1.0);
  EXPECT_EQ(plan.count, 0);
}

TEST(AxisArithmetic, LabelsAreDroppedFromTheRightUntilTheyEndBeforeTheLimit) {
  // Six ticks, 0 to 100 in steps of 20. The callback gives the room a label takes to the right of
  // its tick, and the result is how many leading ticks remain.
  const TickPlan plan = AxisArithmetic::planTicks(AxisRange{0.0, 100.0}, 10, false);
  // 100 less the exponent's room: the label of 100 passes the limit, the label of 80 does not.
  EXPECT_EQ(AxisArithmetic::ticksLeftOfLimit(plan, 95.0, [](std::int64_t) { return 3.0; }), 5);
  EXPECT_EQ(AxisArithmetic::ticksLeftOfLimit(plan, 95.0, [](std::int64_t) { return 20.0; }), 4);  // 60 + 20 fits
  // Even the label at 0 would end at 100, past 95, so none is left.
  EXPECT_EQ(AxisArithmetic::ticksLeftOfLimit(plan, 95.0, [](std::int64_t) { return 100.0; }), 0);
  EXPECT_EQ(AxisArithmetic::ticksLeftOfLimit(plan, 200.0, [](std::int64_t) { return 3.0; }), 6);
}

TEST(AxisArithmetic, ATitleStaysInsideTheAxisView) {
  EXPECT_DOUBLE_EQ(AxisArithmetic::titleCentreWithin(50.0, 20.0, 0.0, 100.0), 50.0) << "room on both sides: under the middle";
  EXPECT_DOUBLE_EQ(AxisArithmetic::titleCentreWithin(8.0, 20.0, 0.0, 100.0), 10.0) << "moved right until it starts at the left end";
  // Half the width is 10, so a centre at 95 would end at 105; it moves left to 90. When the title
  // is too wide for both ends, the left end wins, as the next case shows.
  EXPECT_DOUBLE_EQ(AxisArithmetic::titleCentreWithin(95.0, 20.0, 0.0, 100.0), 90.0);
  EXPECT_DOUBLE_EQ(AxisArithmetic::titleCentreWithin(50.0, 120.0, 0.0, 100.0), 60.0) << "wider than the view: its start shows";
}

TEST(AxisArithmetic, RangesThatAreNotFiniteReversedOrOfZeroWidth) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double infinity = std::numeric_limits<double>::infinity();
  struct Case {
    double origin;
    double extent;
    AxisRange range;
  };
  // A zero extent opens the range one unit below the origin, and a negative extent swaps the ends.
  // Input that is not finite falls back to 0 to 1, and so does a sum that overflows, as 1e308 +
  // 1e308 does. Large values whose sum is still finite are kept.
  const Case cases[] = {
      {0.0, 100.0, {0.0, 100.0}},   {5.0, 0.0, {4.0, 5.0}},     {10.0, -4.0, {6.0, 10.0}}, {nan, 1.0, {0.0, 1.0}},
      {0.0, infinity, {0.0, 1.0}},  {-infinity, 1.0, {0.0, 1.0}}, {-1e308, 1.7e308, {-1e308, 7e307}},
      {-1.7e308, 1.7e308, {-1.7e308, 0.0}}, {1e308, 1e308, {0.0, 1.0}},
  };
  for (const Case& c : cases) {
    const AxisRange range = AxisArithmetic::axisRange(c.origin, c.extent);
    EXPECT_EQ(range.min, c.range.min) << c.origin << " + " << c.extent;
    // The tolerance scales with the expected maximum, so a maximum of 0 must match exactly.
    EXPECT_NEAR(range.max, c.range.max, std::fabs(c.range.max) * 1e-15) << c.origin << " + " << c.extent;
  }
  // Every range drawn gives a bounded number of ticks.
  for (const Case& c : cases) {
    const TickPlan plan = AxisArithmetic::planTicks(AxisArithmetic::axisRange(c.origin, c.extent), 10, false);
    EXPECT_GE(plan.count, 0);
    EXPECT_LE(plan.count, 10);
  }
  // The range is only two representable doubles wide, so a tenth of it is too small to change a
  // value near 1.0. The count must stay bounded even then.
  const TickPlan tiny = AxisArithmetic::planTicks(AxisRange{1.0, 1.0 + 4e-16}, 10, false);
  EXPECT_LE(tiny.count, 10);
}

}  // namespace
}  // namespace tessivane
