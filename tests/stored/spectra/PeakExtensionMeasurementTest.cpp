// Tests of the measured and manual peak extensions on synthetic profile spectra.
#include <gtest/gtest.h>

#include <vector>

#include "stored/spectra/PeakExtensionMeasurement.h"
#include "stored/spectra/PeakTestSpectrum.h"

namespace tessivane {
namespace {

using peaktest::PeakTestSpectrum;
using peaktest::ProfilePeak;

// Model peaks of width 0.1 (non-zero within 0.13 of their maximum) on the grid step 0.01.
struct PeakExtensions : ::testing::Test {
  std::shared_ptr<SpectrumModel> model = peaktest::gaussModel(0.1);
  // The grid step as a number, so that tolerances can be written in steps.
  static constexpr double u = 0.01;

  // The background is flat, without noise, so outside the model peaks the intensity is exactly the
  // background value.
  PeakTestSpectrum spectrumOf(std::vector<ProfilePeak> peaks, double background = 10.0) {
    return PeakTestSpectrum(peaktest::profilePoints(*model, peaks, 499.0, 501.0, background), model);
  }
};

TEST_F(PeakExtensions, MeasuredExtensionReachesTheFootOfAnIsolatedPeak) {
  const PeakTestSpectrum spectrum = spectrumOf({{500.0, 1000.0}});
  const Interval extension = PeakExtensionMeasurement(spectrum).measurePeakExtensionWithMaximumAtX(500.0);
  EXPECT_GT(extension.location, 500.0 - 0.2);
  EXPECT_LT(extension.location, 500.0 - 0.08);
  EXPECT_GT(extension.end(), 500.0 + 0.08);
  EXPECT_LT(extension.end(), 500.0 + 0.2);
  // The peak is symmetric, so its two sides may differ by two grid steps at most, with half a step
  // of room for rounding.
  EXPECT_NEAR(500.0 - extension.location, extension.end() - 500.0, 2.5 * u);
}

TEST_F(PeakExtensions, MeasuredExtensionStopsAtANeighbourMinimum) {
  // The model peaks overlap, so the profile has a minimum near the halfway point 500.08 and does
  // not fall to the background there.
  const PeakTestSpectrum spectrum = spectrumOf({{500.0, 1000.0}, {500.16, 800.0}});
  const Interval extension = PeakExtensionMeasurement(spectrum).measurePeakExtensionWithMaximumAtX(500.0);
  EXPECT_GT(extension.end(), 500.05);
  EXPECT_LT(extension.end(), 500.11);
}

TEST_F(PeakExtensions, RightBorderWithinHalfTheFittedWidthGivesTheFittedWidth) {
  // A step of 0.03 right after the maximum counts as a zero there, 0.04 from the maximum: the
  // width is the fitted width alone, so the extension ends before that point.
  std::vector<XYPoint> points =
      peaktest::profilePoints(*model, std::vector<ProfilePeak>{{500.0, 1000.0}}, 499.0, 501.0, 10.0);
  // The bounds lie halfway between grid points, so rounding of x cannot change which points go:
  // 500.02 and 500.03 are removed, and 500.01 is followed by 500.04.
  std::erase_if(points, [](const XYPoint& p) { return p.x > 500.015 && p.x < 500.035; });
  const PeakTestSpectrum spectrum(points, model);
  const Interval extension = PeakExtensionMeasurement(spectrum).measurePeakExtensionWithMaximumAtX(500.0);
  EXPECT_GE(extension.length, 4.0 * u);
  EXPECT_LT(extension.end(), 500.04);
}

TEST_F(PeakExtensions, TooFewPointsFallBackToTheManualMeasurementAndThenToOneGridStep) {
  // Points only between 0.5 and 1.5 from the maximum: none within 30 steps, many within 200.
  std::vector<XYPoint> points;
  // The half of each block that faces 500.0 is raised to 110 and the outer half stays at 10, which
  // gives the manual measurement a fall to find on both sides.
  for (double x = 498.5; x <= 499.5; x += 0.01) points.push_back({x, 10.0 + 100.0 * (x > 499.0)});
  for (double x = 500.5; x <= 501.5; x += 0.01) points.push_back({x, 10.0 + 100.0 * (x < 501.0)});
  const PeakTestSpectrum sparse(points, model);
  const PeakExtensionMeasurement measurement(sparse);
  const Interval measured = measurement.measurePeakExtensionWithMaximumAtX(500.0);
  EXPECT_EQ(measured, measurement.manuallyMeasurePeakExtensionWithMaximumAtX(500.0));
  // Rules out that the two results agree merely because both are the one-step default.
  EXPECT_NE(measured, (Interval{500.0, u}));

  // The second point is 300 grid steps away, so the manual measurement lacks points as well and
  // the interval of one grid step remains.
  const PeakTestSpectrum single(std::vector<XYPoint>{{500.0, 100.0}, {503.0, 10.0}}, model);
  EXPECT_EQ(PeakExtensionMeasurement(single).measurePeakExtensionWithMaximumAtX(500.0),
            (Interval{500.0, single.xUncertaintyAtX(500.0)}));
}

TEST_F(PeakExtensions, ManualExtensionBracketsThePeakBetweenItsNeighbours) {
  std::vector<ProfilePeak> peaks;
  // Multiples of 0.5 are exact in binary, so the loop reaches 501.0 and the comparison with 500.0
  // is reliable.
  for (double mz = 499.0; mz <= 501.0; mz += 0.5) peaks.push_back({mz, mz == 500.0 ? 1000.0 : 600.0});
  const PeakTestSpectrum spectrum = spectrumOf(peaks);
  const Interval extension = PeakExtensionMeasurement(spectrum).manuallyMeasurePeakExtensionWithMaximumAtX(500.0);
  // The neighbours' model peaks begin 0.5 - 0.13 = 0.37 from the maximum, so both borders must lie
  // before that.
  EXPECT_GT(extension.location, 500.0 - 0.37);
  EXPECT_LT(extension.location, 500.0 - 0.1);
  EXPECT_GT(extension.end(), 500.0 + 0.1);
  EXPECT_LT(extension.end(), 500.0 + 0.37);
  // Equal bounds select a point by its exact x, so the border has to be the x of a data point. Its
  // intensity is the bare background.
  EXPECT_DOUBLE_EQ(spectrum.dataArrayBetweenXAndX(extension.location, extension.location)[0].y, 10.0);
}

TEST_F(PeakExtensions, ManualExtensionWithoutGridStepIsTheDefault) {
  PeakTestSpectrum spectrum = spectrumOf({{500.0, 1000.0}});
  // A set value of 0.0 replaces the grid step, unlike an unset one, which leaves it to the model.
  spectrum.fixedUncertainty = 0.0;
  EXPECT_EQ(PeakExtensionMeasurement(spectrum).manuallyMeasurePeakExtensionWithMaximumAtX(500.0),
            (Interval{500.0, 0.0}));
}

}  // namespace
}  // namespace tessivane
