// Tests of the logistic fit and the start-of-elution estimate on synthetic total-ion traces.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <random>

#include "numerics/peaks/ChromatogramPeakModel.h"
#include "numerics/peaks/ElutionStartEstimate.h"
#include "numerics/MarquardtFit.h"
#include "numerics/peaks/LogisticFit.h"
#include "numerics/peaks/PeakTestSupport.h"
#include "platform/core/ApplicationPaths.h"

namespace tessivane {
namespace {

// Reaches half the amplitude at x = location; a positive growth rate makes it rise with x.
double logistic(double x, double amplitude, double growthRate, double location) {
  return amplitude / (1.0 + std::exp(-growthRate * (x - location)));
}

// Summed intensities every step minutes up to end: a flat baseline, then a logistic rise, with
// multiplicative noise.
std::vector<SpectrumTimeAndIntensitySum> totalIonTrace(double step, double end, double growthRate, double location,
                                                       double noise, unsigned seed = 11) {
  // The fixed default seed makes the noisy traces the same for each run with the same standard
  // library.
  std::mt19937 generator(seed);
  std::normal_distribution<double> scatter(1.0, noise);
  std::vector<SpectrumTimeAndIntensitySum> rows;
  // The baseline of 1e4 is a thousandth of the plateau of 1e7. The noise multiplies the sum of
  // both, so its scatter grows with the signal, and a noise of 0 leaves the values exact.
  for (double t = 0.0; t <= end; t += step)
    rows.push_back({t, (1e4 + logistic(t, 1e7, growthRate, location)) * (noise > 0 ? scatter(generator) : 1.0)});
  return rows;
}

TEST(LogisticFit, RecoversTheCoefficientsOfARise) {
  // The samples run from 0 to 19.9 around a rise at 8, so both the foot and the plateau are well
  // covered and all three coefficients are determined by the data.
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
  // Empty input has to come back as an error, not as a model with arbitrary coefficients.
  EXPECT_FALSE(modelViaLogisticFunction({}, {}).has_value());
}

TEST(LogisticFit, SavesDataAndModelForInspectionWhenAsked) {
  // The third argument asks for the two text files, which are looked for in the temp folder below
  // the application's data folder.
  const std::vector<double> x{0, 1, 2, 3, 4, 5, 6, 7}, y{1, 2, 5, 20, 80, 95, 99, 100};
  ASSERT_TRUE(modelViaLogisticFunction(x, y, true).has_value());
  const std::filesystem::path temp = applicationDataFolder() / "temp";
  EXPECT_TRUE(std::filesystem::exists(temp / "dataToModel.txt"));
  EXPECT_TRUE(std::filesystem::exists(temp / "modelledData.txt"));
}

// A stage iteration that records where each stage starts and which coefficients it varies, fails
// the stages listed, and moves the varied coefficients of the others to known values.
struct ScriptedStages {
  // A copy of the coefficients as they stood on entry to the stage, with the flags saying which of
  // them may move; a flag of 0 holds the coefficient.
  struct Stage {
    std::vector<double> start;
    std::vector<std::int64_t> varied;
  };
  std::vector<int> failing;  // 1-based stage numbers
  std::vector<Stage> stages;

  // The returned callable keeps a pointer to this object, so the object has to stay alive and in
  // place for as long as the fit may call it.
  LogisticFitStage stage() {
    return [this](MarquardtFit& fit) -> Expected<void> {
      // Recorded before the failure check, so a failing stage is counted too and the size of the
      // list is the 1-based number of the current stage.
      stages.push_back({fit.fitCoefficients, fit.coefficientVariability});
      if (std::ranges::find(failing, static_cast<int>(stages.size())) != failing.end())
        return unexpected(Error::internal("singular"));
      // These values differ from the estimates in the test below, so a coefficient that a stage
      // moved can be told from one it held.
      const double moved[] = {500.0, 2.5, 3.5};
      for (std::size_t i = 0; i < 3; ++i)
        if (fit.coefficientVariability[i] != 0) fit.fitCoefficients[i] = moved[i];
      return {};
    };
  }
};

TEST(LogisticFit, FallsBackToFittingTheAmplitudeLastWhenTheFreeFitFails) {
  // Amplitude estimate: the mean of y[4...7] = 93.5; location estimate: the first x above 46.75.
  const std::vector<double> x{0, 1, 2, 3, 4, 5, 6, 7}, y{1, 2, 5, 20, 80, 95, 99, 100};
  // In the order amplitude, growth rate, location, the same order as in the recorded coefficients.
  const std::vector<double> estimates{93.5, 4.0, 4.0};

  ScriptedStages free;
  Expected<LogisticModel> model = modelViaLogisticFunction(x, y, false, free.stage());
  ASSERT_TRUE(model.has_value());
  // A successful free fit ends the work: one stage, with all three coefficients varied.
  ASSERT_EQ(free.stages.size(), 1u);
  EXPECT_EQ(free.stages[0].start, estimates);
  EXPECT_EQ(free.stages[0].varied, (std::vector<std::int64_t>{1, 1, 1}));
  EXPECT_EQ(model->amplitude, 500.0);

  // The first stage fails, which leads to two more: one that holds the amplitude at its estimate
  // and varies the other two, then one that varies the amplitude alone.
  ScriptedStages fallback{.failing = {1}, .stages = {}};
  model = modelViaLogisticFunction(x, y, false, fallback.stage());
  ASSERT_TRUE(model.has_value());
  ASSERT_EQ(fallback.stages.size(), 3u);
  EXPECT_EQ(fallback.stages[1].start, estimates) << "the second stage starts again from the estimates";
  EXPECT_EQ(fallback.stages[1].varied, (std::vector<std::int64_t>{0, 1, 1}));
  // The third stage carries on from the second: growth rate and location have their new values 2.5
  // and 3.5, while the amplitude is still the estimate 93.5.
  EXPECT_EQ(fallback.stages[2].start, (std::vector<double>{93.5, 2.5, 3.5}));
  EXPECT_EQ(fallback.stages[2].varied, (std::vector<std::int64_t>{1, 0, 0}));
  EXPECT_EQ(model->amplitude, 500.0);
  EXPECT_EQ(model->growthRate, 2.5);
  EXPECT_EQ(model->location, 3.5);

  // In the fallback there is no further rescue. The second number is the stage whose failure ends
  // the fit, so it is also the number of stages recorded.
  for (std::vector<int> failing : {std::vector<int>{1, 2}, std::vector<int>{1, 3}}) {
    ScriptedStages failed{.failing = failing, .stages = {}};
    EXPECT_FALSE(modelViaLogisticFunction(x, y, false, failed.stage()).has_value()) << "stage " << failing[1];
    EXPECT_EQ(failed.stages.size(), static_cast<std::size_t>(failing[1]));
  }
}

// The fit is replaced by canned answers here, so the test covers what the estimate makes of them
// and not the quality of the fit.
TEST(ElutionStartEstimate, ReadsTheFitsAnswers) {
  std::vector<SpectrumTimeAndIntensitySum> rows = totalIonTrace(1.0 / 60.0, 30.0, 2.0, 12.0, 0.0);
  // The shift puts the first spectrum at 2 minutes, which tells an answer of the first spectrum's
  // time apart from a plain 0.
  for (SpectrumTimeAndIntensitySum& row : rows) *row.startX2 += 2.0;
  const double firstTime = *rows.front().startX2;
  // Row 900 at 60 rows per minute is 15 minutes into the trace, so this is about 17 after the
  // shift.
  const double middleTime = *rows[rows.size() / 2].startX2;
  struct Case {
    const char* what;
    std::optional<LogisticModel> first, second;  // nullopt: the fit fails
    std::optional<double> expected;              // nullopt: the estimate fails
  };
  const LogisticModel flat{1e7, 0.0, 12.0}, rise{1e7, 2.0, 12.0};
  // The estimate is location - ln(3) / growthRate of the second model. For location 12 and rate 2
  // that is about 11.45. Location 2.1 gives about 1.55, before the first spectrum at 2, and
  // location 40 gives about 39.45, after the trace has ended at about 32; both fall back to the
  // first time. A growth rate of 0 would divide by zero and falls back as well. A failing second
  // fit is tolerated, a failing first one is not.
  const Case cases[] = {
      {"second fit with growth rate 0", rise, flat, firstTime},
      {"second fit failing", rise, std::nullopt, firstTime},
      {"first fit failing", std::nullopt, rise, std::nullopt},
      {"start before the first spectrum", rise, LogisticModel{1e7, 2.0, 2.1}, firstTime},
      {"start after the last spectrum", rise, LogisticModel{1e7, 2.0, 40.0}, firstTime},
      {"the quarter point", rise, rise, 12.0 - std::log(3.0) / 2.0},
  };
  for (const Case& c : cases) {
    int calls = 0;
    Expected<double> start = determineElutionStartTime(rows, [&](std::span<const double>, std::span<const double>) {
      // The first call gets the first answer and any later call the second.
      const std::optional<LogisticModel>& answer = ++calls == 1 ? c.first : c.second;
      return answer ? Expected<LogisticModel>(*answer) : unexpected(Error::internal("singular"));
    });
    // Has to stop the test on a mismatch, because the next lines read the value whenever one is
    // expected.
    ASSERT_EQ(start.has_value(), c.expected.has_value()) << c.what;
    if (c.expected) {
      EXPECT_NEAR(*start, *c.expected, 1e-9) << c.what;
    }
  }

  // A first fit with growth rate 0 ends the rise at the middle row's time.
  double lastSecondFitTime = 0.0;
  int calls = 0;
  // The last time handed to the second fit shows where the estimate cut the rise. The flat model's
  // location is 12, so a cut taken from it would lie well below the 15 to 17 minutes accepted
  // here.
  ASSERT_TRUE(determineElutionStartTime(rows, [&](std::span<const double> x, std::span<const double>) {
                if (++calls == 2 && !x.empty()) lastSecondFitTime = x.back();
                return Expected<LogisticModel>(calls == 1 ? flat : rise);
              }).has_value());
  EXPECT_LT(lastSecondFitTime, middleTime);
  EXPECT_GT(lastSecondFitTime, middleTime - 2.0);
}

TEST(ElutionStartEstimate, FewSpectra) {
  // With no rows there is no first time to fall back on, and the answer is 0.
  EXPECT_EQ(determineElutionStartTime({}), 0.0);
  const std::vector<SpectrumTimeAndIntensitySum> two{{0.5, 10.0}, {0.6, 20.0}};
  // Two rows are answered with the first time and not with an error.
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
    // The logistic is at a quarter of its amplitude where exp(-growthRate * (x - location)) = 3,
    // hence the ln(3). For the late rise that is 40 - 1.0986, about 38.90.
    const double quarterPoint = c.location - std::log(3.0) / c.growthRate;
    Expected<double> start = determineElutionStartTime(totalIonTrace(c.step, 90.0, c.growthRate, c.location, c.noise));
    ASSERT_TRUE(start.has_value()) << c.what << ": " << start.error().description();
    // One minute of tolerance is a whole sample spacing in the last case and 60 of them in the
    // others.
    EXPECT_NEAR(*start, quarterPoint, 1.0) << c.what;
  }
}

TEST(ElutionStartEstimate, NeverBeforeTheFirstSpectrumAndRowsWithoutValuesLeftOut) {
  // The quarter point of this rise is 0.5 - ln(3) / 3, about 0.13, so after the shift by 2 it
  // falls just behind the first spectrum.
  std::vector<SpectrumTimeAndIntensitySum> rows = totalIonTrace(1.0 / 60.0, 30.0, 3.0, 0.5, 0.0);
  for (SpectrumTimeAndIntensitySum& row : rows) *row.startX2 += 2.0;
  // A row without a time in the middle of the early rows; it has to be skipped, since its empty
  // optional has no value to fit.
  rows.insert(rows.begin() + 5, SpectrumTimeAndIntensitySum{std::nullopt, 7.0});
  Expected<double> start = determineElutionStartTime(rows);
  ASSERT_TRUE(start.has_value());
  EXPECT_GE(*start, 2.0);
  EXPECT_LT(*start, 3.0);
}

TEST(ElutionStartEstimate, ModelAsksItsChromatogram) {
  auto context = std::make_shared<testing::FakeContext>();
  auto chromatogram = std::make_shared<testing::FakeChromatogram>();
  // Two rows take the short way of the FewSpectra test, so the expected 0.5 is the first time and
  // does not depend on a fit.
  chromatogram->rows = {{0.5, 10.0}, {0.6, 20.0}};
  context->chromatograms["c"] = chromatogram;
  EXPECT_EQ(ChromatogramPeakModel(context, "c", {}).determineElutionStartTime(), 0.5);
  // An identifier the context does not know gives 0, the same answer as a trace without rows.
  EXPECT_EQ(ChromatogramPeakModel(context, "deleted", {}).determineElutionStartTime(), 0.0);
}

}  // namespace
}  // namespace tessivane
