// Benchmarks of the chromatographic peak model: peak-function evaluations with derivatives, and
// peak-shape modellings per thread with per-thread work objects.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "numerics/MarquardtFit.h"
#include "numerics/peaks/ChromatographicPeakFunction.h"
#include "numerics/peaks/PeakShapeModelling.h"

namespace tessivane {
namespace {

void peakFunctionEvaluations(benchmark::State& state) {
  const double coefficients[5] = {0.0, 0.05, 0.08, 10.0, 1000.0};  // tau, sigma, center, amplitude
  double derivatives[5] = {};
  double value = 0.0;
  double x = 9.5;
  for (auto _ : state) {
    chromatographicPeakFitFunction(x, coefficients, &value, derivatives, 4);
    benchmark::DoNotOptimize(value);
    benchmark::DoNotOptimize(derivatives);
    x = x < 10.8 ? x + 0.001 : 9.5;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(peakFunctionEvaluations);

// A tailed peak sampled every second with noise, as an extracted ion chromatogram shows it.
void samplePeak(std::vector<double>& x, std::vector<double>& y, unsigned seed) {
  const ChromPeakModelParameters peak{20, 0.08, 5000, 0.1, true};
  std::mt19937 generator(seed);
  std::normal_distribution<double> noise(0.0, 2.0);
  for (double t = 19.0; t <= 21.5; t += 1.0 / 60.0) {
    x.push_back(t);
    y.push_back(peakShapeValue(t, peak) + noise(generator));
  }
}

void peakShapeModellings(benchmark::State& state) {
  std::vector<double> x, y;
  samplePeak(x, y, 5 + static_cast<unsigned>(state.thread_index()));
  Expected<MarquardtFit> work = MarquardtFit::allocate(4);
  if (!work) {
    state.SkipWithError("no work objects");
    return;
  }
  const PeakShapeModellingSetting setting{1.0 / 60.0, [](double) { return 0.3; }};
  for (auto _ : state) {
    Expected<ChromPeakModelParameters> modelled = executePeakShapeModelling(x, y, setting, &*work);
    benchmark::DoNotOptimize(modelled);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(peakShapeModellings)->ThreadRange(1, 4)->UseRealTime();

}  // namespace
}  // namespace tessivane
