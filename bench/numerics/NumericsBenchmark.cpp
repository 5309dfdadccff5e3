// NumericsBenchmark - speed of the hot numerical routines: Levenberg-Marquardt peak fits per
// thread, the Fourier transform, Savitzky-Golay smoothing and splines.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <thread>

#include "numerics/NumericalRecipes.h"

namespace tessivane {
namespace {

// Times four numerical routines on synthetic data that is the same in each run, since the
// generators have fixed seeds. The peak fit prepares one noisy peak per thread and fits it again
// and again from the same start values, each fit being a loop of single Marquardt steps steered
// through lambda. The transform, the smoothing and the spline share randomValues for their y, and
// the last two take x from unevenX.
constexpr int peakPoints = 50;

// A noisy Gaussian peak of 50 points with unit standard deviations.
void fillPeak(MarquardtFit& fit, std::mt19937& generator) {
  std::normal_distribution<double> noise(0.0, 1.0);
  fit.xValues.resize(peakPoints);
  fit.yValues.resize(peakPoints);
  fit.yStandardDeviation.assign(peakPoints, 1.0);
  for (int i = 0; i < peakPoints; ++i) {
    // x runs from 0 to 4.9; the centre 2.5 falls on i = 25, where y is 1000 plus noise.
    const double x = 0.1 * i;
    fit.xValues[i] = x;
    fit.yValues[i] = 1000.0 * std::exp(-std::pow((x - 2.5) / 0.6, 2)) + noise(generator);
  }
}

// One fit as the peak models run it: steps until chi-square changes little twice, then the final
// step for the covariance; at most 100 steps.
bool fitPeak(MarquardtFit& fit) {
  // The start values are set anew for each call, as the fit would otherwise begin at the result of
  // the last one. They are off the true height 1000, centre 2.5 and width 0.6.
  fit.fitCoefficients = {800.0, 2.3, 0.8};
  fit.coefficientVariability = {1, 1, 1};
  // As in Numerical Recipes, a negative lambda makes the first step initialise the fit.
  fit.lambda = -1.0;
  double previousLambda = 3.4e38, previousChiSquare = 3.4e38;
  int smallChanges = 0;
  for (int step = 0; step < 100; ++step) {
    if (!fitDataToFunction(fit, sumOfGaussians)) return false;
    if (fit.lambda == 0.0) return true;
    // Only a step that lowered lambda is judged; one that raised it neither counts as a small
    // change nor resets the count.
    if (fit.lambda < previousLambda) {
      const double change = std::fabs(fit.chiSquare - previousChiSquare);
      if (change < 0.01 || change / fit.chiSquare < 0.001) {
        // The first small change only sets the count to 1, the second asks for the final step.
        // previousChiSquare stays put meanwhile, so both are measured from the same value: 47.00,
        // 46.98, 46.97 gives changes of 0.02 and 0.03, both below 0.1 %, and ends the fit.
        if (smallChanges++ > 0) fit.lambda = 0.0;
      } else {
        smallChanges = 0;
        previousChiSquare = fit.chiSquare;
      }
    }
    previousLambda = fit.lambda;
  }
  return true;
}

void BM_MarquardtPeakFits(benchmark::State& state) {
  auto fit = MarquardtFit::allocate(3);  // one set of work storage per thread
  if (!fit) {
    state.SkipWithError("allocation failed");
    return;
  }
  // The thread index as seed gives each thread its own noise.
  std::mt19937 generator(static_cast<unsigned>(state.thread_index()));
  fillPeak(*fit, generator);
  for (auto _ : state) benchmark::DoNotOptimize(fitPeak(*fit));
  state.SetItemsProcessed(state.iterations());
}
// hardware_concurrency may answer 0, which is no valid thread count, hence the lower bound of 1.
BENCHMARK(BM_MarquardtPeakFits)->Threads(1)->Threads(static_cast<int>(std::max(1u, std::thread::hardware_concurrency())))->UseRealTime();

std::vector<double> randomValues(std::size_t count) {
  std::mt19937 generator(1);
  std::uniform_real_distribution<double> distribution(0.0, 1000.0);
  std::vector<double> values(count);
  for (double& v : values) v = distribution(generator);
  return values;
}

void BM_FourierTransform(benchmark::State& state) {
  const std::vector<double> samples = randomValues(std::size_t{1} << 20);
  std::vector<double> values;
  for (auto _ : state) {
    // The transform overwrites its input, so each round starts from a new copy; the copying is
    // part of the measured time.
    values = samples;
    fourierTranformWithEquidistantXAndCGFloatYValues(values);
    benchmark::DoNotOptimize(values.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(samples.size()));
}
BENCHMARK(BM_FourierTransform)->Unit(benchmark::kMillisecond);

// x with a slightly uneven spacing, as in a profile spectrum.
std::vector<double> unevenX(std::size_t count) {
  std::vector<double> x(count);
  // The spacing grows from 0.001 to about 0.0012 over a million points, and the last x is about
  // 1500.
  for (std::size_t i = 0; i < count; ++i) x[i] = 400.0 + 0.001 * static_cast<double>(i) * (1.0 + 1e-7 * static_cast<double>(i));
  return x;
}

void BM_SavitzkyGolay(benchmark::State& state) {
  const std::size_t count = 1'000'000;
  const std::vector<double> x = unevenX(count);
  const std::vector<double> y = randomValues(count);
  for (auto _ : state) {
    auto smoothed = savitzkyGolaySmoothingOfFloatX(x, y, 5, 2);
    if (!smoothed) state.SkipWithError("smoothing failed");
    benchmark::DoNotOptimize(smoothed);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(count));
}
BENCHMARK(BM_SavitzkyGolay)->Unit(benchmark::kMillisecond);

void BM_Spline(benchmark::State& state) {
  const std::size_t count = 1'000'000;
  const std::vector<double> x = unevenX(count);
  const std::vector<double> y = randomValues(count);
  for (auto _ : state) {
    // End slopes of 1e30 ask for a natural spline in the Numerical Recipes convention: the second
    // derivative is zero at both ends.
    auto secondDerivatives = splineWithFloatXValues(x, y, 1e30, 1e30);
    if (!secondDerivatives) state.SkipWithError("spline failed");
    benchmark::DoNotOptimize(secondDerivatives);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(count));
}
BENCHMARK(BM_Spline)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tessivane
