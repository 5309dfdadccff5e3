// CharacterizationTest - the eigen peak and the width function found in synthetic spectra of
// isolated Gaussian peaks, the fallbacks, and the width function determination.
#include <gtest/gtest.h>

#include <cmath>

#include "numerics/spectrum/SpectrumModel.h"
#include "numerics/spectrum/SpectrumTestSupport.h"

namespace tessivane {
namespace {

using synthetic::InMemorySpectrum;

struct Characterized {
  std::shared_ptr<SpectrumModel> model;
  Expected<void> outcome;
};

Characterized characterize(const std::vector<std::vector<XYPoint>>& spectraPoints) {
  auto model = std::make_shared<SpectrumModel>(SpectrumModel::standardSpectrumModel());
  std::vector<InMemorySpectrum> spectra;
  for (const std::vector<XYPoint>& points : spectraPoints) spectra.emplace_back(points, model);
  std::vector<const SpectrumAccess*> access;
  for (const InMemorySpectrum& spectrum : spectra) access.push_back(&spectrum);
  Expected<void> outcome = model->characterizePeakShapeOfSpectra(access);
  return {model, std::move(outcome)};
}

std::vector<XYPoint> spectrumWithWidths(double from, double to, double distance,
                                        const std::function<double(double)>& widthAt) {
  return synthetic::linearGridSpectrum(synthetic::peakSeries(from + distance, to - distance, distance, widthAt), from,
                                       to, 0.005, 20.0);
}

TEST(CharacterizationTest, FindsTheEigenPeakOfIsolatedPeaks) {
  const Characterized c = characterize({spectrumWithWidths(400.0, 520.0, 4.0, [](double) { return 0.1; })});
  ASSERT_TRUE(c.outcome) << c.outcome.error().description();
  const PeakDescription& d = c.model->peakDescription();
  EXPECT_GE(d.yEigenPeak.size(), 18u);
  EXPECT_LE(d.yEigenPeak.size(), 22u);
  EXPECT_DOUBLE_EQ(*d.deltaXEigenPeak, 0.15);
  EXPECT_EQ(*std::max_element(d.yEigenPeak.begin(), d.yEigenPeak.end()), 1.0);
  // Normalised to its own width: about 1 wide at half height, centred on 0.
  const Interval half = *c.model->eigenPeakExtensionForThreshold(0.5);
  EXPECT_NEAR(half.length, 1.0, 0.3);
  EXPECT_NEAR(half.location + half.length / 2.0, 0.0, 0.15);
  ASSERT_EQ(d.peakWidthCalculatorID->peakWidthCalculationID, "constantPeakWidth");
  EXPECT_NEAR(d.peakWidthCalculatorID->parameters[0], 0.1, 0.011);
  EXPECT_NEAR(c.model->peakWidthAtX(450.0), 0.1, 0.011);
}

TEST(CharacterizationTest, WidthFunctionFollowsHowWidthsGrowWithMz) {
  struct Case {
    const char* what;
    std::function<double(double)> widthAt;
    std::string_view kind;
  };
  const Case cases[] = {
      {"with the square of m/z", [](double mz) { return 5e-7 * mz * mz; }, "generic"},
      {"in proportion to m/z", [](double mz) { return 1.5e-4 * mz; }, "linearIncreasingPeakWidth"},
  };
  for (const Case& c : cases) {
    const Characterized result = characterize({spectrumWithWidths(300.0, 1500.0, 10.0, c.widthAt)});
    ASSERT_TRUE(result.outcome) << c.what;
    ASSERT_TRUE(result.model->peakDescription().peakWidthCalculatorID) << c.what;
    EXPECT_EQ(result.model->peakDescription().peakWidthCalculatorID->peakWidthCalculationID, c.kind) << c.what;
    for (double mz : {500.0, 1000.0})
      EXPECT_NEAR(result.model->peakWidthAtX(mz), c.widthAt(mz), 0.15 * c.widthAt(mz)) << c.what << " at " << mz;
  }
}

TEST(CharacterizationTest, FallsBackToTheGaussShape) {
  const SpectrumModel standard = SpectrumModel::standardSpectrumModel();
  // Four usable peaks; the fifth is too wide to collect.
  std::vector<synthetic::GaussPeak> peaks = synthetic::peakSeries(410.0, 440.0, 10.0, [](double) { return 0.1; });
  peaks.push_back({445.0, 10000.0, 1.6});
  const Characterized four = characterize({synthetic::linearGridSpectrum(peaks, 400.0, 450.0, 0.005)});
  ASSERT_TRUE(four.outcome);
  EXPECT_EQ(four.model->peakDescription(), standard.peakDescription());

  const Characterized none = characterize({});
  ASSERT_TRUE(none.outcome);
  EXPECT_EQ(none.model->peakDescription(), standard.peakDescription());

  // A range of 5 m/z leaves no point 3.0 away from both ends of its segment.
  const Characterized narrow = characterize({synthetic::linearGridSpectrum(
      synthetic::peakSeries(400.5, 404.5, 0.5, [](double) { return 0.05; }), 400.0, 405.0, 0.005)});
  ASSERT_TRUE(narrow.outcome);
  EXPECT_EQ(narrow.model->peakDescription(), standard.peakDescription());

  const Characterized flat = characterize({std::vector<XYPoint>(100, XYPoint{500.0, 3.0})});
  ASSERT_TRUE(flat.outcome);
  EXPECT_EQ(flat.model->peakDescription(), standard.peakDescription());
}

// A spectrum whose points lie a million m/z apart is characterised as the same points close
// together, and is asked only for the parts of its span that hold points.
TEST(CharacterizationTest, PointsFarApartGiveTheShapeOfThePointsCloseTogether) {
  // Two stretches of 50 m/z (the width of the parts searched for peaks) with isolated peaks; far
  // apart, the second lies 1,638,400 m/z higher, at the start of a part as it does close together.
  // The m/z values are binary fractions, so that the shift leaves every difference exact.
  const double spacing = 1.0 / 256.0;
  const double shift = 50.0 * 32768.0;
  const std::vector<XYPoint> close = synthetic::linearGridSpectrum(
      synthetic::peakSeries(404.0, 496.0, 4.0, [](double) { return 0.1; }), 400.0, 500.5, spacing, 20.0);
  std::vector<XYPoint> far = close;
  for (XYPoint& point : far)
    if (point.x > 450.0) point.x += shift;
  const Characterized together = characterize({close});
  ASSERT_TRUE(together.outcome) << together.outcome.error().description();
  ASSERT_NE(together.model->peakDescription(), SpectrumModel::standardSpectrumModel().peakDescription())
      << "the peaks are characterised, not the Gauss shape taken";

  auto model = std::make_shared<SpectrumModel>(SpectrumModel::standardSpectrumModel());
  const InMemorySpectrum apart(far, model);
  const SpectrumAccess* spectra[] = {&apart};
  ASSERT_TRUE(model->characterizePeakShapeOfSpectra(spectra));
  EXPECT_LE(apart.rangeQueries(), 10u) << "the empty million m/z between the stretches is not searched";

  const PeakDescription& expected = together.model->peakDescription();
  const PeakDescription& found = model->peakDescription();
  ASSERT_EQ(found.yEigenPeak.size(), expected.yEigenPeak.size());
  for (std::size_t i = 0; i < expected.yEigenPeak.size(); ++i)
    EXPECT_NEAR(found.yEigenPeak[i], expected.yEigenPeak[i], 1e-6) << i;
  ASSERT_TRUE(found.peakWidthCalculatorID && expected.peakWidthCalculatorID);
  EXPECT_EQ(found.peakWidthCalculatorID->peakWidthCalculationID,
            expected.peakWidthCalculatorID->peakWidthCalculationID);
  EXPECT_NEAR(model->peakWidthAtX(shift), together.model->peakWidthAtX(450.0), 1e-6);
}

TEST(CharacterizationTest, VarianceReductionDropsOutliersOfEachInterval) {
  const std::vector<double> x{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
  const std::vector<double> y{1.0, 1.1, 0.9, 5.0, 1.0, 2.0, 2.1, 1.9, 2.0, 9.0, 3.0};
  const XYValues reduced = SpectrumModel::reduceYVarianceOfXFloats(x, y, 2);
  EXPECT_EQ(reduced.xValues, (std::vector<double>{1, 2, 3, 5, 6, 7, 8, 9}));
  EXPECT_TRUE(SpectrumModel::reduceYVarianceOfXFloats(x, y, 0).xValues.empty());
}

TEST(CharacterizationTest, WidthDeterminationNeedsEnoughPoints) {
  EXPECT_FALSE(
      SpectrumModel::errorTolerantPeakWidthFunctionDetermination(std::vector<double>{500.0}, std::vector<double>{0.1}));
  // A proportional width with three points left after the reduction has no straight line.
  const std::vector<double> x{400.0, 600.0, 800.0, 1000.0};
  const std::vector<double> w{0.04, 0.06, 0.08, 0.10};
  EXPECT_FALSE(SpectrumModel::errorTolerantPeakWidthFunctionDetermination(x, w));
  EXPECT_TRUE(SpectrumModel::straightLineFunction(x, w));
}

}  // namespace
}  // namespace tessivane
