// Tests of the logistic fit and the start-of-elution estimate on synthetic total-ion traces.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "numerics/peaks/ChromatogramPeakModel.h"
#include "numerics/peaks/ElutionStartEstimate.h"
#include "numerics/peaks/LogisticFit.h"
#include "numerics/peaks/PeakTestSupport.h"
#include "platform/core/ApplicationPaths.h"

namespace tessivane {
namespace {

double logistic(double x, double amplitude, double growthRate, double location) {
  return amplitude / (1.0 + std::exp(-growthRate * (x - location)));
}

// Summed intensities every step minutes up to end: a flat baseline, then a logistic rise, with
// multiplicative noise.
std::vector<SpectrumTimeAndIntensitySum> totalIonTrace(double step, double end, double growthRate, double location,
                                                       double noise, unsigned seed = 11) {
  std::mt19937 generator(seed);
  std::normal_distribution<double> scatter(1.0, noise);
  std::vector<SpectrumTimeAndIntensitySum> rows;
  for (double t = 0.0; t <= end; t += step)
    rows.push_back({t, (1e4 + logistic(t, 1e7, growthRate, location)) * (noise > 0 ? scatter(generator) : 1.0)});
  return rows;
}

TEST(LogisticFit, RecoversTheCoefficientsOfARise) {
  std::vector<double> x, y;
  for (int i = 0; i < 200; ++i) {
    x.push_back(i * 0.1);
    y.push_back(logistic(x.back(), 5000.0, 1.5, 8.0));
  }
  Expected<LogisticModel> model = modelViaLogisticFunction(x, y);
  ASSERT_TRUE(model.has_value()) << model.error().description();
  EXPECT_NEAR(model->amplitude, 5000.0, 5.0);
  EXPECT_NEAR(model->growthRate, 1.5, 0.01);
  EXPECT_NEAR(model->location, 8.0, 0.01);
  EXPECT_FALSE(modelViaLogisticFunction({}, {}).has_value());
}

TEST(LogisticFit, SavesDataAndModelForInspectionWhenAsked) {
  const std::vector<double> x{0, 1, 2, 3, 4, 5, 6, 7}, y{1, 2, 5, 20, 80, 95, 99, 100};
  ASSERT_TRUE(modelViaLogisticFunction(x, y, true).has_value());
  const std::filesystem::path temp = applicationDataFolder() / "temp";
  EXPECT_TRUE(std::filesystem::exists(temp / "dataToModel.txt"));
  EXPECT_TRUE(std::filesystem::exists(temp / "modelledData.txt"));
}

TEST(ElutionStartEstimate, FewSpectra) {
  EXPECT_EQ(determineElutionStartTime({}), 0.0);
  const std::vector<SpectrumTimeAndIntensitySum> two{{0.5, 10.0}, {0.6, 20.0}};
  EXPECT_EQ(determineElutionStartTime(two), 0.5);
}

TEST(ElutionStartEstimate, FindsTheQuarterPointOfTheRise) {
  struct Case {
    const char* what;
    double step;
    double growthRate;
    double location;
    double noise;
  };
  const Case cases[] = {
      {"spectra a second apart", 1.0 / 60.0, 2.0, 12.0, 0.0},
      {"with noise", 1.0 / 60.0, 2.0, 12.0, 0.05},
      {"spectra a minute apart, late rise", 1.0, 1.0, 40.0, 0.02},
  };
  for (const Case& c : cases) {
    const double quarterPoint = c.location - std::log(3.0) / c.growthRate;
    Expected<double> start = determineElutionStartTime(totalIonTrace(c.step, 90.0, c.growthRate, c.location, c.noise));
    ASSERT_TRUE(start.has_value()) << c.what << ": " << start.error().description();
    EXPECT_NEAR(*start, quarterPoint, 1.0) << c.what;
  }
}

TEST(ElutionStartEstimate, NeverBeforeTheFirstSpectrumAndRowsWithoutValuesLeftOut) {
  std::vector<SpectrumTimeAndIntensitySum> rows = totalIonTrace(1.0 / 60.0, 30.0, 3.0, 0.5, 0.0);
  for (SpectrumTimeAndIntensitySum& row : rows) *row.startX2 += 2.0;
  rows.insert(rows.begin() + 5, SpectrumTimeAndIntensitySum{std::nullopt, 7.0});
  Expected<double> start = determineElutionStartTime(rows);
  ASSERT_TRUE(start.has_value());
  EXPECT_GE(*start, 2.0);
  EXPECT_LT(*start, 3.0);
}

TEST(ElutionStartEstimate, ModelAsksItsChromatogram) {
  auto context = std::make_shared<testing::FakeContext>();
  auto chromatogram = std::make_shared<testing::FakeChromatogram>();
  chromatogram->rows = {{0.5, 10.0}, {0.6, 20.0}};
  context->chromatograms["c"] = chromatogram;
  EXPECT_EQ(ChromatogramPeakModel(context, "c", {}).determineElutionStartTime(), 0.5);
  EXPECT_EQ(ChromatogramPeakModel(context, "deleted", {}).determineElutionStartTime(), 0.0);
}

}  // namespace
}  // namespace tessivane
