// Tests of the arithmetic of the commands on a whole run: where the separation graph opens and the
// series it draws.
#include <gtest/gtest.h>

#include <vector>

#include "tessivane/displays/chromatogram/rules/RunCommandRules.h"

namespace tessivane::testing {
namespace {

// Checks two independent calculations: the grid cell in which the separation graph opens, and the
// points it draws from measured widths and a fitted curve. Columns count from 0, so column 3 is
// the last one and a pane there or beyond sends the graph to column 0 of the next row.
TEST(RunCommandRulesTest, TheSeparationGraphOpensBesideThePaneUpToTheFourthColumnElseInTheNextRow) {
  struct Case {
    Point pane;
    Point graph;
  };
  const Case cases[] = {
      {{0, 0}, {1, 0}},
      {{2, 1}, {3, 1}},
      {{3, 1}, {0, 2}},
      {{5, 4}, {0, 5}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RunCommandRules::separationGraphPosition(c.pane), c.graph) << c.pane.x << ", " << c.pane.y;
  }
}

// Each series is cut to its own shorter list: 3 times and 2 widths give 2 points, while 4 times
// and 3 widths give 3. Only the widths are multiplied by 60, and the times stay as given.
TEST(RunCommandRulesTest, WidthsTurnIntoSecondsAsFarAsBothListsOfASeriesReach) {
  const std::vector<double> times{10.0, 20.0, 30.0};
  const std::vector<double> widths{0.05, 0.1};
  const std::vector<double> curveTimes{10.0, 15.0, 20.0, 25.0};
  const std::vector<double> curveWidths{0.05, 0.06, 0.07};
  const RunCommandRules::SeparationSeries series =
      RunCommandRules::separationSeries(times, widths, curveTimes, curveWidths);
  ASSERT_EQ(series.measured.size(), 2u);
  EXPECT_DOUBLE_EQ(series.measured[0].x, 10.0);
  EXPECT_DOUBLE_EQ(series.measured[0].y, 3.0) << "0.05 min is 3.0 s";
  EXPECT_DOUBLE_EQ(series.measured[1].y, 6.0);
  ASSERT_EQ(series.curve.size(), 3u);
  EXPECT_DOUBLE_EQ(series.curve[2].x, 20.0);
  EXPECT_DOUBLE_EQ(series.curve[2].y, 4.2);
}

// The curve's lists would give two points, but without measured times the curve is left out too.
TEST(RunCommandRulesTest, NothingMeasuredGivesNeitherSeriesAnyPoint) {
  const std::vector<double> none;
  const std::vector<double> curve{1.0, 2.0};
  const RunCommandRules::SeparationSeries series = RunCommandRules::separationSeries(none, curve, curve, curve);
  EXPECT_TRUE(series.measured.empty());
  EXPECT_TRUE(series.curve.empty());
}

}  // namespace
}  // namespace tessivane::testing
