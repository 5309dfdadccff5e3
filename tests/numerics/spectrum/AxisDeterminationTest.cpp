// AxisDeterminationTest - the axis kind and coefficients determined from the spacing of synthetic
// spectra of constant, time-of-flight and Fourier-transform spacing.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "numerics/spectrum/SpectrumModel.h"
#include "numerics/spectrum/SpectrumTestSupport.h"

namespace tessivane {
namespace {

using synthetic::GaussPeak;

// Peaks every 7 m/z from 310 to 1490, sampled on the given grid.
std::vector<XYPoint> spectrumOnGrid(const std::function<double(std::int64_t)>& gridX) {
  return synthetic::profileSpectrum(synthetic::peakSeries(310.0, 1490.0, 7.0, [](double) { return 0.05; }), 300.0,
                                    1500.0, gridX, 1.0);
}

// Model and outcome are kept side by side because a test looks at both: the outcome for success,
// the model for the axis it was left with.
struct Determined {
  SpectrumModel model;
  Expected<void> outcome;
};

Determined determine(const std::vector<XYPoint>& points) {
  SpectrumModel model;
  // The outer list has one entry per spectrum, so the points form a single spectrum here.
  const std::vector<std::vector<double>> x{synthetic::xOf(points)};
  const std::vector<std::vector<double>> y{synthetic::yOf(points)};
  Expected<void> outcome = model.determineXAxisFunctionPrototype(x, y);
  return {std::move(model), std::move(outcome)};
}

TEST(AxisDeterminationTest, FindsTheKindOfSyntheticSpacings) {
  struct Case {
    const char* what;
    std::function<double(std::int64_t)> gridX;
    std::int64_t type;
  };
  const double root = std::sqrt(300.0);
  // The three grids are even in x, in the square root of x and in 1 / sqrt(x). Their spacing is
  // constant at 0.004, or grows with the square root of x (0.0048 at 400, 0.0072 at 900), or with
  // x to the power of 1.5 (0.004 at 400, 0.0135 at 900). This growth is what tells the types 0, 1
  // and 2 apart.
  const Case cases[] = {
      {"constant", [](std::int64_t i) { return 300.0 + 0.004 * static_cast<double>(i); }, 0},
      {"time of flight", [root](std::int64_t i) { return std::pow(root + 1.2e-4 * static_cast<double>(i), 2); }, 1},
      {"Fourier transform",
       [](std::int64_t i) { return std::pow(std::pow(300.0, -0.5) - static_cast<double>(i) / 4.0e6, -2.0); }, 2},
  };
  for (const Case& c : cases) {
    const std::vector<XYPoint> points = spectrumOnGrid(c.gridX);
    const Determined d = determine(points);
    ASSERT_TRUE(d.outcome) << c.what << ": " << d.outcome.error().description();
    EXPECT_EQ(d.model.typeOfXAxis(), c.type) << c.what;
    // Index 0 lies ten below the smallest m/z and the grid spacing follows the data.
    EXPECT_NEAR(d.model.xForIndex(0), 290.0, 1e-6) << c.what;
    for (double x : {400.0, 900.0, 1400.0}) {
      // The first point not below x. The highest position, 1400, is well below the end of the
      // grid, so a following point exists for the spacing.
      const std::size_t i = static_cast<std::size_t>(
          std::lower_bound(points.begin(), points.end(), x, [](const XYPoint& p, double v) { return p.x < v; }) -
          points.begin());
      const double spacing = points[i + 1].x - points[i].x;
      // Cut to a whole index, so the model's grid need not coincide with the sampled points: only
      // the distance between neighbours is compared, within 2 %.
      const auto index = static_cast<std::int64_t>(d.model.indexForX(points[i].x));
      EXPECT_NEAR(d.model.xForIndex(index + 1) - d.model.xForIndex(index), spacing, 0.02 * spacing)
          << c.what << " at " << x;
    }
  }
}

TEST(AxisDeterminationTest, FewSpacingsGiveTheDefaultLinearAxisAnchored) {
  // Ten intense points: ten spacings, one short of a fit.
  std::vector<XYPoint> points;
  for (int i = 0; i < 10; ++i) points.push_back({500.0 + i, 100.0});
  // Too weak to be sampled itself, this point gives the last intense point at 509 a neighbour to
  // measure the tenth spacing to.
  points.push_back({520.0, 0.0});
  const Determined d = determine(points);
  ASSERT_TRUE(d.outcome);
  // The offset is the smallest m/z less ten, 500 - 10, and the slope is the default, not the
  // spacing of 1 in the data.
  EXPECT_EQ(d.model.xAxisModelCoefficients(), (std::vector<double>{490.0, 0.01}));
  EXPECT_EQ(d.model.xForIndexSelector(), xAxisFunctionNames::xForIndexLinear);
}

TEST(AxisDeterminationTest, ExactlyConstantSpacing) {
  std::vector<XYPoint> points;
  // Multiples of 0.25 are exact in binary, so the spacings are equal to the last bit and show no
  // variation for a fit to work with.
  for (int i = 0; i < 40; ++i) points.push_back({400.0 + 0.25 * i, 50.0 + i});
  const Determined d = determine(points);
  ASSERT_TRUE(d.outcome);
  EXPECT_EQ(d.model.typeOfXAxis(), 0);
  ASSERT_EQ(d.model.xAxisModelCoefficients().size(), 2u);
  EXPECT_DOUBLE_EQ(d.model.xAxisModelCoefficients()[0], 390.0);
  EXPECT_NEAR(d.model.xAxisModelCoefficients()[1], 0.25, 1e-12);
}

TEST(AxisDeterminationTest, SpacingWithoutAFiniteSlopeKeepsTheDefaultAxisAndAnswersAnError) {
  struct Case {
    const char* what;
    double firstX, secondX;  // the second one above the first by step k + 1 in spectrum k
  };
  const double infinity = std::numeric_limits<double>::infinity();
  // In the first case the spacings differ while their m/z is the same, so a line through them has
  // no slope. In the second the spacings themselves are infinite.
  for (const Case c : {Case{"all at one m/z", 500.0, 500.0}, Case{"an infinite m/z", 500.0, infinity}}) {
    SpectrumModel model;
    std::vector<std::vector<double>> x, y;
    // One intense point per spectrum gives twelve spacings, enough to attempt a fit, so the error
    // comes from the values and not from their number.
    for (int k = 0; k < 12; ++k) {
      x.push_back({c.firstX, c.secondX + 0.01 * (k + 1), c.secondX + 1.0});
      y.push_back({100.0, 1.0, 1.0});
    }
    const Expected<void> outcome = model.determineXAxisFunctionPrototype(x, y);
    ASSERT_FALSE(outcome) << c.what;
    EXPECT_EQ(model.xForIndexSelector(), xAxisFunctionNames::xForIndexLinear) << c.what;
    EXPECT_EQ(model.xAxisModelCoefficients(), (std::vector<double>{490.0, 0.01})) << c.what;
    // A failed fit must not leave NaN or infinity behind in the model.
    EXPECT_TRUE(std::isfinite(model.xUncertaintyAtX(700.0))) << c.what;
  }
}

TEST(AxisDeterminationTest, ModelsWithAPeakShapeAreOnlyReanchored) {
  SpectrumModel model = SpectrumModel::standardSpectrumModel();
  EXPECT_TRUE(model.determineXAxisFunctionPrototype({}, {}));
  EXPECT_TRUE(model.xAxisModelCoefficients().empty());  // no coefficient data: nothing to re-anchor
  // The slope differs from the 0.004 of the data on purpose: that it is still 0.003 afterwards
  // shows that only the offset was set anew, to 300 - 10 = 290.
  model.setXAxisModelCoefficients({0.0, 0.003});
  const std::vector<XYPoint> points = spectrumOnGrid([](std::int64_t i) { return 300.0 + 0.004 * i; });
  const std::vector<std::vector<double>> x{synthetic::xOf(points)}, y{synthetic::yOf(points)};
  EXPECT_TRUE(model.determineXAxisFunctionPrototype(x, y));
  EXPECT_EQ(model.xAxisModelCoefficients(), (std::vector<double>{290.0, 0.003}));
}

TEST(AxisDeterminationTest, ChromatogramTracesGetALinearTimeAxis) {
  struct Case {
    double firstTime, c0;
  };
  // The axis starts ten below the first time but not below zero: 30 gives 20, while 5 would give
  // -5 and gets 0.
  for (const Case c : {Case{5.0, 0.0}, Case{30.0, 20.0}}) {
    std::vector<double> times, intensities;
    for (int i = 0; i < 50; ++i) {
      times.push_back(c.firstTime + 0.02 * i);
      // Strong and weak points alternate, so the spacing has to be found from only some of the
      // points.
      intensities.push_back(i % 2 ? 200.0 : 20.0);
    }
    SpectrumModel model;
    model.modelXAxisForXValues(times, intensities, TypeOfSpectrum::chromatogramTrace);
    ASSERT_EQ(model.xAxisModelCoefficients().size(), 2u);
    EXPECT_EQ(model.xAxisModelCoefficients()[0], c.c0) << c.firstTime;
    EXPECT_NEAR(model.xAxisModelCoefficients()[1], 0.02, 1e-9);
  }
}

TEST(AxisDeterminationTest, SpacingStructureSamplesIntensePointsAndStopsAfterTwoHundred) {
  EXPECT_FALSE(SpectrumModel::extractXDataStructure({}, {}));
  std::vector<std::vector<double>> x, y;
  // Five spectra of 300 points, with every third one intense, hold 500 intense points in all, more
  // than the 200 at which sampling stops.
  for (int k = 0; k < 5; ++k) {
    x.emplace_back();
    y.emplace_back();
    for (int i = 0; i < 300; ++i) {
      // Neighbouring spectra start 1 apart and overlap, so their values joined one after the other
      // would not be in order; the check for sorting at the end depends on this.
      x.back().push_back(100.0 + k + 0.1 * i);
      y.back().push_back(i % 3 == 0 ? 1000.0 : 1.0);
    }
  }
  const std::optional<XSpacingStructure> s = SpectrumModel::extractXDataStructure(x, y);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->xMin, 100.0f);
  EXPECT_EQ(s->xValues.size(), 200u);  // two whole spectra of 100 intense points
  EXPECT_TRUE(std::is_sorted(s->xValues.begin(), s->xValues.end()));
}

}  // namespace
}  // namespace tessivane
