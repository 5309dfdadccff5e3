/*
 * Checks how norm values are derived from ion quantities, stored per time row and run, edited, and
 * applied. Retention times are thinned to time points, each point becomes a row, and each row
 * takes the median ratio of the ions within its boundaries. The rows are then drawn as a curve,
 * changed by hand or by pasting, and read back as points for use. The functions work on a list of
 * rows that the caller owns; some change it in place, so later checks in a test depend on earlier
 * calls.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "tessivane/displays/ions/rules/NormGroupPaneRules.h"

namespace tessivane {
namespace {

// The two runs serve both as keys of a row's values and as column names when pasting.
constexpr const char* runA = "x-store://S/Chromatogram/p1";
constexpr const char* runB = "x-store://S/Chromatogram/p2";

TEST(NormGroupPaneRules, TimePointsFollowTheResolutionAndTheirBoundariesLieHalfway) {
  struct Case {
    std::vector<double> times;
    float resolution;
    std::vector<double> points;
  };
  // With a resolution of 10, the third is 3.33, so a lone second time at 3 is dropped and one at 4
  // is kept. That third is not the whole rule: in the first row 5 lies 4 after 1 and is still
  // dropped, while 11, one full resolution on, is kept. Equal times collapse into one point.
  const Case cases[] = {
      {{1, 5, 11, 12, 30}, 10.0F, {1, 11, 30}},
      {{0, 3}, 10.0F, {0}},               // 3 is within a third of the resolution
      {{0, 4}, 10.0F, {0, 4}},            // 4 lies beyond it
      {{7}, 10.0F, {7}},
      {{}, 10.0F, {}},
      {{2, 2, 2}, 10.0F, {2}},
      {{0, 0.5, 1.0, 1.5}, 0.5F, {0, 0.5, 1.0, 1.5}},
  };
  for (const Case& c : cases) EXPECT_EQ(normTimePoints(c.times, c.resolution), c.points);
  const std::vector<double> points{1, 11, 30};
  // Halfway between 1 and 11 is 6, and between 11 and 30 it is 20.5. The last row has no successor
  // and ends at its own time, so later ions fall outside all rows.
  EXPECT_EQ(normRowBoundaries(points), (std::vector<double>{6.0, 20.5, 30.0}));
}

TEST(NormGroupPaneRules, MediansOfOddAndEvenCounts) {
  // For an even count the two middle values are averaged, (2 + 4) / 2 = 3. The input need not be
  // sorted, and an empty one gives no value rather than 0.
  EXPECT_EQ(normMedian({1, 2, 4, 8}), 3.0);
  EXPECT_EQ(normMedian({9, 1, 2}), 2.0);
  EXPECT_EQ(normMedian({5}), 5.0);
  EXPECT_EQ(normMedian({}), std::nullopt);
  // The even mean is taken in single precision.
  EXPECT_EQ(normMedian({0.1, 0.2}), static_cast<double>(0.1F + 0.2F) * 0.5);
}

TEST(NormGroupPaneRules, RowsAreComparedAndRebuiltInTimeOrder) {
  // The rows are out of time order on purpose: the comparison must look at the times and not at
  // positions. One time too many or one differing time is enough for a mismatch.
  NormValueRows rows{{30, {{runA, 1.0}}}, {1, {{runB, 2.0}}}, {11, {}}};
  const std::vector<double> points{1, 11, 30};
  EXPECT_TRUE(normRowsHaveTimePoints(rows, points));
  EXPECT_FALSE(normRowsHaveTimePoints(rows, std::vector<double>{1, 11}));
  EXPECT_FALSE(normRowsHaveTimePoints(rows, std::vector<double>{1, 12, 30}));
  // The runs of every row count, not only those of one of them.
  EXPECT_EQ(normRowRunKeys(rows).size(), 2u);
  // New rows start without values for any run, so what the old rows held is not carried over.
  const NormValueRows fresh = normRowsForTimePoints(points);
  ASSERT_EQ(fresh.size(), 3u);
  EXPECT_EQ(fresh[1].retentionTime, 11.0);
  EXPECT_TRUE(fresh[1].values.empty());
}

TEST(NormGroupPaneRules, NormValuesAreMedianRatiosPerRowSkippingIonsWithoutQuantities) {
  // Rows at 1, 11, 30 (boundaries 6, 20.5, 30); the ion at 40 belongs to no row.
  NormValueRows rows{{30, {}}, {11, {{runA, 7.0}}}, {1, {{runB, 9.0}}}};
  // A ratio is the second number divided by the third. The row at 1 takes times up to 6 and gets
  // the median of 1 and 2. The row at 30 takes those after 20.5 up to and including 30 and gets
  // the median of 3 and 1.
  const std::vector<NormIonSample> ions{
      {1, 10, 10},   // 1
      {2, 10, 5},    // 2
      {5, 10, 0},    // no measured quantity: left out
      {5.5, 0, 4},   // no reference quantity: left out
      {12, 0, 10},   // left out: the row at 11 finds nothing and keeps 7
      {29, 30, 10},  // 3
      {30, 10, 10},  // 1
      {40, 100, 1},
  };
  // The threshold lies far beyond the last row, which keeps the rule for late rows out of this
  // test.
  calculateNormValues(rows, runA, ions, /*lateThreshold=*/100.0);
  ASSERT_EQ(rows.size(), 3u);
  // The call has also sorted the rows by time, so index 0 is now the row at 1 that was added last.
  // Only the given run's values change; the other run keeps its 9.
  EXPECT_EQ(rows[0].retentionTime, 1.0);
  EXPECT_EQ(rows[0].values.at(runA), 1.5);
  EXPECT_EQ(rows[0].values.at(runB), 9.0);
  EXPECT_EQ(rows[1].values.at(runA), 7.0);
  EXPECT_EQ(rows[2].values.at(runA), 2.0);
}

TEST(NormGroupPaneRules, ALateLastRowWithOneIonTakesThePreviousValue) {
  struct Case {
    std::vector<NormIonSample> ions;
    double lateThreshold;
    std::optional<double> last;
  };
  // The last row at 30 is late when the threshold is below it. A lone ion there is too thin a
  // base, so its 9 gives way to the 4 of the row at 1. In the last case that row has no value
  // itself, and the late row is left without one instead of falling back on 9.
  const Case cases[] = {
      {{{1, 4, 1}, {30, 9, 1}}, 24.0, 4.0},               // late, one ion: the value before
      {{{1, 4, 1}, {29, 8, 1}, {30, 9, 1}}, 24.0, 8.5},   // two ions: their median
      {{{1, 4, 1}, {30, 9, 1}}, 31.0, 9.0},               // not late
      {{{1, 0, 1}, {30, 9, 1}}, 24.0, std::nullopt},      // nothing stored before: no value
  };
  for (const Case& c : cases) {
    NormValueRows rows = normRowsForTimePoints(std::vector<double>{1, 30});
    calculateNormValues(rows, runA, c.ions, c.lateThreshold);
    // Looked up with find, since a missing entry is one of the expected results.
    const auto found = rows[1].values.find(runA);
    EXPECT_EQ(found == rows[1].values.end() ? std::nullopt : std::optional<double>(found->second), c.last);
  }
  // 40 is four fifths of 50, the same share as the 24 used above for a last time of 30.
  EXPECT_EQ(normLateThreshold(50.0), 40.0);
  // A single row is never the late one.
  NormValueRows single = normRowsForTimePoints(std::vector<double>{30});
  // Time 30 is past the threshold of 1 and has one ion, but there is no earlier row to borrow
  // from, so its own 9 stands.
  calculateNormValues(single, runA, std::vector<NormIonSample>{{30, 9, 1}}, 1.0);
  EXPECT_EQ(single[0].values.at(runA), 9.0);
}

TEST(NormGroupPaneRules, CurvesAreDrawnInTimeOrderAndAnEditIsWrittenBackByExactTime) {
  NormValueRows rows{{30, {{runA, 3.0}}}, {1, {{runA, 1.0}}}, {11, {}}};
  const std::vector<NormIonSample> ions{{1, 10, 5}, {11, 10, 0}, {30, 10, -2}};
  // Unlike the calculation, the drawing keeps every ion: one without a positive measured quantity
  // appears at 0, which avoids dividing by 0 or -2. A row without a value is drawn at 0 too. The
  // series are sorted, but the rows stay in their order, so index 2 below is still the row at 11.
  const NormCurveSeries series = normCurveSeries(rows, runA, ions);
  EXPECT_EQ(series.ionRatios, (std::vector<NormCurvePoint>{{1, 2}, {11, 0}, {30, 0}}));
  EXPECT_EQ(series.normCurve, (std::vector<NormCurvePoint>{{1, 1}, {11, 0}, {30, 3}}));

  // An edit may create a value where the row had none. The time must match exactly, so a caller
  // has to pass back the time it got from the curve; a near miss reports false and changes
  // nothing.
  EXPECT_TRUE(writeBackNormCurvePoint(rows, runA, 11.0, 2.5));
  EXPECT_EQ(rows[2].values.at(runA), 2.5);
  EXPECT_FALSE(writeBackNormCurvePoint(rows, runA, 11.000001, 4.0));
  EXPECT_EQ(rows[2].values.at(runA), 2.5);

  // The edited value is now among the points. A run without any stored value gives an empty list,
  // not a line of zeros.
  EXPECT_EQ(normApplicationPoints(rows, runA), (std::vector<NormCurvePoint>{{1, 1}, {11, 2.5}, {30, 3}}));
  EXPECT_TRUE(normApplicationPoints(rows, runB).empty());
}

TEST(NormGroupPaneRules, IonCountFactorAndTheSwitch) {
  struct Case {
    bool on;
    std::optional<double> groupCount;
    std::optional<double> runCount;
    double factor;
  };
  // The factor is the group's count divided by the run's, 100 / 50 = 2. A count that is missing or
  // not positive gives the neutral 1, so the values are left as they are.
  const Case cases[] = {
      {false, 100.0, 50.0, 1.0},
      {true, 100.0, 50.0, 2.0},
      {true, 100.0, 0.0, 1.0},
      {true, 100.0, std::nullopt, 1.0},
      {true, std::nullopt, 50.0, 1.0},
      {true, 0.0, 50.0, 1.0},
      {true, -5.0, 50.0, 1.0},
  };
  for (const Case& c : cases) EXPECT_EQ(normIonCountFactor(c.on, c.groupCount, c.runCount), c.factor);
  // Only "off" is tested as switching it off; text that is not recognised counts as on.
  EXPECT_FALSE(normSwitchFromText("off"));
  EXPECT_TRUE(normSwitchFromText("on"));
  EXPECT_TRUE(normSwitchFromText("yes"));
  EXPECT_TRUE(normSwitchFromText(""));
  EXPECT_EQ(normSwitchText(false), "off");
}

TEST(NormGroupPaneRules, PastedColumnsFillTheirRowsFromTheTopAndTheTimesStay) {
  using Items = std::vector<std::optional<std::vector<double>>>;
  // Every row starts with 9 for the first run and nothing for the second, so a kept value, a
  // replaced one and a newly created one can be told apart.
  const NormValueRows five = {{1, {{runA, 9}}}, {2, {{runA, 9}}}, {3, {{runA, 9}}}, {4, {{runA, 9}}}, {5, {{runA, 9}}}};
  struct Case {
    std::vector<std::string> columns;
    Items items;
    std::vector<std::optional<double>> a;  // runA's values afterwards
    std::vector<std::optional<double>> b;
    bool changed;
  };
  const std::optional<double> none;
  // Items go to columns by position, and values go to rows from the top. A value that is no number
  // still uses up its row: NaN leaves the 9 in row 1 and the 2 goes to row 2. A column without an
  // item is left alone, and the result tells whether any value was written.
  const Case cases[] = {
      // Three values on five rows: rows 4 and 5 keep theirs.
      {{runA}, {std::vector<double>{1, 2, 3}}, {1, 2, 3, 9, 9}, {none, none, none, none, none}, true},
      // More values than rows: the rest is ignored.
      {{runB}, {std::vector<double>{1, 2, 3, 4, 5, 6, 7}}, {9, 9, 9, 9, 9}, {1, 2, 3, 4, 5}, true},
      // The time column takes the first item and keeps its times; the run column the second.
      {{"retentionTime", runB}, {std::vector<double>{7, 7}, std::vector<double>{4}}, {9, 9, 9, 9, 9}, {4, none, none, none, none}, true},
      // Items beyond the columns, an unreadable item, a value that is no number.
      {{runA}, {std::nullopt, std::vector<double>{5}}, {9, 9, 9, 9, 9}, {none, none, none, none, none}, false},
      {{runA, runB}, {std::vector<double>{std::nan(""), 2}}, {9, 2, 9, 9, 9}, {none, none, none, none, none}, true},
      {{}, {std::vector<double>{1}}, {9, 9, 9, 9, 9}, {none, none, none, none, none}, false},
  };
  for (const Case& c : cases) {
    // Pasting changes the rows in place, so each case works on its own copy.
    NormValueRows rows = five;
    EXPECT_EQ(pasteNormColumnValues(rows, c.columns, "retentionTime", c.items), c.changed);
    for (std::size_t row = 0; row < rows.size(); ++row) {
      // Checked in every case, because a pasted time column must use up its item without moving a
      // row.
      EXPECT_EQ(rows[row].retentionTime, five[row].retentionTime);
      const auto a = rows[row].values.find(runA);
      const auto b = rows[row].values.find(runB);
      EXPECT_EQ(a != rows[row].values.end() ? std::optional<double>(a->second) : none, c.a[row]) << row;
      EXPECT_EQ(b != rows[row].values.end() ? std::optional<double>(b->second) : none, c.b[row]) << row;
    }
  }
}

TEST(NormGroupPaneRules, TheSplitStaysBetweenThirtyAndSeventyPercent) {
  // Compared with a tolerance of a few rounding steps, since 0.3 and 0.7 have no exact binary
  // form. With a total of 0 both limits are 0, so even a negative position ends at 0.
  EXPECT_DOUBLE_EQ(normSplitPosition(900, 1000), 700);
  EXPECT_DOUBLE_EQ(normSplitPosition(100, 1000), 300);
  EXPECT_DOUBLE_EQ(normSplitPosition(500, 1000), 500);
  EXPECT_DOUBLE_EQ(normSplitPosition(700, 1000), 700);
  EXPECT_DOUBLE_EQ(normSplitPosition(-5, 0), 0);
}

}  // namespace
}  // namespace tessivane
