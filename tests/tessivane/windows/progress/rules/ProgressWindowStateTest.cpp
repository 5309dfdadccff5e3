// What a progress window shows: the bar runs without a value only for the maximum -1, totals and
// increments are whole numbers rounded half away from zero, the width follows the wider text.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

#include "tessivane/windows/progress/rules/ProgressWindowState.h"

namespace tessivane {
namespace {

// Feeds single updates into a progress state and checks the counts it keeps and the bar settings
// derived from them. A maximum update sets the total and clears the completed count, then
// increments and absolute values change that count. The bar settings are computed from both, so a
// test has to apply the maximum before the steps it wants to see. The window width is a separate
// static calculation that uses none of this state.
ProgressUpdate maximum(double value) { return {ProgressUpdate::Kind::maximumIndicatorValue, value, {}}; }
ProgressUpdate increment(double value) { return {ProgressUpdate::Kind::incrementIndicator, value, {}}; }

TEST(ProgressWindowState, MaximumDecidesTheBar) {
  struct Case {
    double maximum;
    bool indeterminate;
    std::int64_t total;
    ProgressBarSettings bar;
  };
  // The check for -1 looks at the value before rounding: -1.2 also gives the total -1 but stays
  // determinate. Totals of 0 or less still get a bar maximum of 1, so the range 0 to 0 is left to
  // the indeterminate case. 1e300 is held at 9.2e18, inside the 64-bit range, before the bar cuts
  // it to INT_MAX.
  const Case cases[] = {
      {-1.0, true, -1, {0, 0, 0}},
      {0.0, false, 0, {0, 1, 0}},  // an empty bar, not a busy one
      {2.5, false, 3, {0, 3, 0}},
      {-2.5, false, -3, {0, 1, 0}},  // negative but not -1: a determinate total
      {-1.2, false, -1, {0, 1, 0}},
      {1e300, false, static_cast<std::int64_t>(9.2e18), {0, INT_MAX, 0}},
  };
  for (const Case& test : cases) {
    ProgressWindowState state;
    // A count other than 0 is needed here, or the reset checked below could not be told from the
    // initial state.
    state.completedUnitCount = 5;
    state.apply(maximum(test.maximum));
    EXPECT_EQ(state.progressIsIndeterminate, test.indeterminate) << test.maximum;
    EXPECT_EQ(state.totalUnitCount, test.total) << test.maximum;
    EXPECT_EQ(state.completedUnitCount, 0) << "a new maximum starts the bar again";
    EXPECT_EQ(state.barSettings(), test.bar) << test.maximum;
  }
}

TEST(ProgressWindowState, MaximumThatIsNotANumberChangesNothing) {
  ProgressWindowState state;
  state.apply(maximum(10));
  state.apply(increment(4));
  // Neither the total nor the completed count may change, so the reset that comes with a new
  // maximum must not happen either.
  state.apply(maximum(std::numeric_limits<double>::quiet_NaN()));
  EXPECT_EQ(state.totalUnitCount, 10);
  EXPECT_EQ(state.completedUnitCount, 4);
}

TEST(ProgressWindowState, IncrementsAreRoundedEachOnItsOwn) {
  ProgressWindowState state;
  state.apply(maximum(100));
  state.apply(increment(0.5));
  EXPECT_EQ(state.completedUnitCount, 1);
  state.apply(increment(0.4));
  state.apply(increment(0.4));
  EXPECT_EQ(state.completedUnitCount, 1) << "0.4 adds nothing, however often";
  state.apply(increment(-0.5));
  EXPECT_EQ(state.completedUnitCount, 0);
  // This kind replaces the count instead of adding to it: 41.5 rounds to 42, whatever the count
  // was before.
  state.apply({ProgressUpdate::Kind::indicatorValue, 41.5, {}});
  EXPECT_EQ(state.completedUnitCount, 42);
  state.apply(increment(std::numeric_limits<double>::infinity()));
  // The limit is checked on the bar, whose value may not pass its maximum of 100 however large the
  // steps were.
  state.apply(increment(1e300));
  EXPECT_EQ(state.barSettings(), (ProgressBarSettings{0, 100, 100})) << "held within the total";
}

TEST(ProgressWindowState, BarOfATotalBeyondTheIntRangeIsScaled) {
  ProgressWindowState state;
  state.apply(maximum(4.0 * INT_MAX));
  // Value and maximum shrink by the same factor: 2 * INT_MAX of 4 * INT_MAX is one half, so the
  // bar shows about INT_MAX / 2. The tolerance of 2 leaves room for rounding.
  state.apply({ProgressUpdate::Kind::indicatorValue, 2.0 * INT_MAX, {}});
  ProgressBarSettings bar = state.barSettings();
  EXPECT_EQ(bar.maximum, INT_MAX);
  EXPECT_NEAR(bar.value, INT_MAX / 2, 2);
}

TEST(ProgressWindowState, WidthIsTheWiderTextPlus146RoundedHalfAwayFromZero) {
  EXPECT_EQ(ProgressWindowState::windowWidth(100.4, 50), 246);
  // 100.5 + 146 is 246.5, which must become 247; rounding half to even would give 246.
  EXPECT_EQ(ProgressWindowState::windowWidth(20, 100.5), 247);
  EXPECT_EQ(ProgressWindowState::windowWidth(0, 0), 146) << "two empty texts";
}

}  // namespace
}  // namespace tessivane
