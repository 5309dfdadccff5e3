// Tests of the peak integral on hand-made chromatograms, directly and through a run.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "stored/quantification/ChromatogramQuantification.h"
#include "stored/quantification/PeakIntegral.h"
#include "support/stored/RunStoreTest.h"

namespace tessivane {
namespace {

std::vector<double> timesFrom(double start, std::size_t count, double step = 1.0) {
  std::vector<double> times;
  for (std::size_t k = 0; k < count; ++k) times.push_back(start + step * static_cast<double>(k));
  return times;
}

// Trapezoid area of y over unit steps between two indexes.
double unitTrapezoid(const std::vector<double>& y, std::size_t first, std::size_t last) {
  double sum = 0.0;
  for (std::size_t k = first + 1; k <= last; ++k) sum += 0.5 * (y[k - 1] + y[k]);
  return sum;
}

TEST(PeakIntegralTest, StopsAtTheFirstOfThreeLowPointsOnEachSide) {
  // Peak of 1000 at index 6; window covers indexes 5..7. Left: 3,2,1 are low (< 50) -> left end 3
  // even though index 0 is high again. Right: 10,11,12 low -> right end 10; index 9 is a single low
  // point followed by a high one, which does not stop the integral.
  const std::vector<double> y{900, 10, 10, 10, 400, 800, 1000, 700, 30, 60, 5, 5, 5, 800};
  const std::vector<double> x = timesFrom(10.0, y.size());
  const auto integral = integratePeak(Interval{15.0, 2.0}, x, y, 0.5);
  ASSERT_TRUE(integral.has_value());
  EXPECT_EQ(integral->integratedRange, (Interval{13.0, 7.0}));
  EXPECT_DOUBLE_EQ(integral->quantity, std::round(unitTrapezoid(y, 3, 10)));
}

TEST(PeakIntegralTest, WithoutLowRunsTheIntegralSpansTheData) {
  // Two low points on each side are not a run of three.
  const std::vector<double> y{10, 10, 500, 1000, 500, 10, 10};
  const std::vector<double> x = timesFrom(0.0, y.size(), 0.5);
  const auto integral = integratePeak(Interval{1.0, 0.5}, x, y, 0.1);
  ASSERT_TRUE(integral.has_value());
  EXPECT_EQ(integral->integratedRange, (Interval{0.0, 3.0}));
  EXPECT_DOUBLE_EQ(integral->quantity, std::round(0.5 * unitTrapezoid(y, 0, 6)));
}

TEST(PeakIntegralTest, OnePointIntegralUsesTheMinimalTimeStep) {
  // A chromatogram of one point: both ends land on it.
  const std::vector<double> y{130};
  const std::vector<double> x{3.0};
  struct Case {
    double deltaTimeMin;
    double expected;
  };
  for (const Case& c : {Case{0.0, 2.0}, Case{-1.0, 2.0}, Case{0.1, 13.0}}) {
    const auto integral = integratePeak(Interval{3.0, 0.0}, x, y, c.deltaTimeMin);
    ASSERT_TRUE(integral.has_value());
    EXPECT_EQ(integral->integratedRange, (Interval{3.0, 0.0})) << c.deltaTimeMin;
    EXPECT_DOUBLE_EQ(integral->quantity, c.expected) << c.deltaTimeMin;  // 130/60 = 2.17 -> 2
  }
}

TEST(PeakIntegralTest, EdgeData) {
  EXPECT_FALSE(integratePeak(Interval{0.0, 1.0}, {}, {}, 0.0).has_value());
  // A window beyond the data falls back on the last point; all-zero data integrate to 0 over all.
  const std::vector<double> x{1.0, 2.0, 3.0};
  const std::vector<double> zeros{0.0, 0.0, 0.0};
  const auto flat = integratePeak(Interval{50.0, 5.0}, x, zeros, 0.0);
  ASSERT_TRUE(flat.has_value());
  EXPECT_EQ(flat->quantity, 0.0);
  EXPECT_EQ(flat->integratedRange, (Interval{1.0, 2.0}));
  // Arrays of different lengths: the extra values are ignored.
  const std::vector<double> y{2.0, 4.0, 2.0, 99.0};
  const auto shorter = integratePeak(Interval{1.0, 2.0}, x, y, 0.0);
  ASSERT_TRUE(shorter.has_value());
  EXPECT_DOUBLE_EQ(shorter->quantity, 6.0);
}

TEST(PeakIntegralTest, RoundsToWholeNumbersAtFloatPrecision) {
  const std::vector<double> x{0.0, 1.0};
  const std::vector<double> y{123456789.0, 123456789.0};
  const auto integral = integratePeak(Interval{0.0, 1.0}, x, y, 0.0);
  ASSERT_TRUE(integral.has_value());
  EXPECT_DOUBLE_EQ(integral->quantity, static_cast<double>(static_cast<float>(123456789.0)));
}

class RunPeakIntegralTest : public testing::RunStoreTest {};

TEST_F(RunPeakIntegralTest, UsesTheRunsMinimalTimeStepAndWritesTheRange) {
  Chromatogram* run = newRun();
  ChromatographicDataPoints data;
  data.xValues = {3.0};
  data.yValues = {130};
  Interval range{-1.0, -1.0};
  EXPECT_EQ(integratePeakFromDataIntegratedRange(*run, Interval{3.0, 0.0}, data, &range), 2.0);
  EXPECT_EQ(range, (Interval{3.0, 0.0}));
  run->setDeltaTimeMin(0.5);
  EXPECT_EQ(integratePeakFromDataIntegratedRange(*run, Interval{3.0, 0.0}, data, nullptr), 65.0);

  Interval untouched{-1.0, -1.0};
  EXPECT_FALSE(integratePeakFromDataIntegratedRange(*run, Interval{3.0, 0.0}, ChromatographicDataPoints{}, &untouched)
                   .has_value());
  EXPECT_EQ(untouched, (Interval{-1.0, -1.0}));
}

}  // namespace
}  // namespace tessivane
