// Tests of the correlation profiles.
#include <gtest/gtest.h>

#include <cmath>

#include "numerics/Correlation.h"

namespace tessivane {
namespace {

// Checks profiles that hold shifts in xValues and a score for each shift in yValues. Most inputs
// are sampled from a plain function at multiples of a step starting at 0, so grid sizes and shift
// limits follow from the count. correlateData compares two whole series and can answer an error,
// while correlateDataSection slides a short section of points over longer data and returns its
// points directly.
XYValues series(std::size_t count, double step, double (*y)(double)) {
  XYValues values;
  for (std::size_t i = 0; i < count; ++i) {
    values.xValues.push_back(step * i);
    values.yValues.push_back(y(step * i));
  }
  return values;
}

TEST(Correlation, ConstantSeriesWithItself) {
  const XYValues constant = series(11, 1.0, [](double) { return 5.0; });
  auto profile = correlateData(constant, constant, 0.2);
  ASSERT_TRUE(profile.has_value());
  // 11 grid points, L = floor(0.2 * 11) = 2.
  EXPECT_EQ(profile->xValues, (std::vector<double>{-2, -1, 0, 1, 2}));
  // Two series of 5 score 5 and not 25, so the score stays on the scale of the values and not of
  // their product.
  for (double v : profile->yValues) EXPECT_NEAR(v, 5.0, 1e-12);
}

TEST(Correlation, RelativeShiftIsLimitedAndSmallValuesScoreZero) {
  const XYValues small = series(31, 1.0, [](double) { return 1.0; });
  // The relative shift 0.9 is lowered to 0.3333 and the 0.01 further down is raised to 0.1. A
  // limit of L grid steps gives 2L + 1 entries, from -L to L.
  auto wide = correlateData(small, small, 0.9);
  ASSERT_TRUE(wide.has_value());
  EXPECT_EQ(wide->xValues.size(), 2u * 10 + 1);  // floor(0.3333 * 31) = 10
  // Values of 1 score exactly 0, unlike the values of 5 in the test above.
  for (double v : wide->yValues) EXPECT_EQ(v, 0.0);
  auto narrow = correlateData(small, small, 0.01);
  ASSERT_TRUE(narrow.has_value());
  EXPECT_EQ(narrow->xValues.size(), 2u * 3 + 1);  // floor(0.1 * 31) = 3
}

TEST(Correlation, ShiftedPeakScoresHighestAtItsShift) {
  const XYValues a = series(101, 0.1, [](double x) { return 100.0 * std::exp(-std::pow(x - 5.0, 2)); });
  const XYValues b = series(101, 0.1, [](double x) { return 100.0 * std::exp(-std::pow(x - 5.5, 2)); });
  auto profile = correlateData(a, b, 0.2);
  ASSERT_TRUE(profile.has_value());
  // b lies 0.5 (five grid steps) right of a: pairs (a[m], b[m + 5]) match at shift -5.
  const std::size_t centre = profile->xValues.size() / 2;
  EXPECT_NEAR(profile->xValues[centre - 5], -0.5, 1e-12);
  // The mirrored shift has to score clearly lower, which would fail if the sign of the shift were
  // swapped.
  EXPECT_GT(profile->yValues[centre - 5], 1.2 * profile->yValues[centre + 5]);
  EXPECT_GT(profile->yValues[centre - 5], profile->yValues[centre]);
}

TEST(Correlation, UnusableSeriesAndHugeGrids) {
  const XYValues one = series(1, 1.0, [](double) { return 5.0; });
  const XYValues two = series(5, 1.0, [](double) { return 5.0; });
  // Moved to x = 100 ... 104, this copy shares no x range with the original 0 ... 4.
  XYValues apart = two;
  for (double& x : apart.xValues) x += 100;
  // A single point or a missing overlap gives an empty profile inside a successful result, not an
  // error.
  EXPECT_TRUE(correlateData(one, two, 0.2)->xValues.empty());
  EXPECT_TRUE(correlateData(two, apart, 0.2)->xValues.empty());
  XYValues fine = two;
  // A grid as fine as this 1e-9 gap would need about 4e9 points over the range 0 ... 4, which is
  // answered with an error.
  fine.xValues[1] = fine.xValues[0] + 1e-9;
  EXPECT_FALSE(correlateData(fine, two, 0.2).has_value());
}

TEST(SectionCorrelation, SumsOverTheSlidSection) {
  std::vector<XYPoint> data;
  for (int i = 0; i <= 20; ++i) data.push_back({double(i), i >= 8 && i <= 10 ? 4.0 : 0.0});
  // The section (width 2) slides half its width each way: data points 6, 7 and 8 start it.
  const std::vector<XYPoint> section{{7, 4}, {8, 4}, {9, 4}};
  const std::vector<XYPoint> profile = correlateDataSection(section, data, 0.5);
  // At shift -1 the section meets data 0, 0, 4, at shift 0 it meets 0, 4, 4 and at shift 1 it
  // meets 4, 4, 4. Each matching pair of fours adds 4, not 16, giving 4, 8 and 12.
  EXPECT_EQ(profile, (std::vector<XYPoint>{{-1, 4}, {0, 8}, {1, 12}}));
  EXPECT_TRUE(correlateDataSection({}, data, 0.5).empty());
  EXPECT_TRUE(correlateDataSection(section, {}, 0.5).empty());
}

}  // namespace
}  // namespace tessivane
