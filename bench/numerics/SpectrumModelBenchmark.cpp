// SpectrumModelBenchmark - model peak fits per second per thread with one shared model and
// per-thread work objects, and the peak-shape characterisation of a 100,000-point spectrum.
#include <benchmark/benchmark.h>

#include "numerics/spectrum/SpectrumModel.h"
#include "numerics/spectrum/SpectrumTestSupport.h"

namespace tessivane {
namespace {

// Times single peak fits against one constant model that all benchmark threads share, and the
// characterisation of a whole spectrum, which works on a model of its own in each iteration. For
// the fits, peaksToFit samples 64 peaks from the model's own eigen peak, so the data has the shape
// the model expects, and each thread cycles through them with its own work objects.
const SpectrumModel& sharedModel() {
  // The initialisation of a local static is thread-safe, so several threads may ask for the model
  // first.
  static const SpectrumModel model = [] {
    SpectrumModel m = SpectrumModel::standardSpectrumModel();
    m.setXAxisModelCoefficients({300.0, 0.005});
    return m;
  }();
  return model;
}

std::vector<std::vector<XYPoint>> peaksToFit(const SpectrumModel& model) {
  std::vector<std::vector<XYPoint>> peaks;
  const EigenPeakSamples eigenPeak = model.eigenPeakSamples();
  for (int k = 0; k < 64; ++k) {
    // Maxima run from 400 to 1111.906; the small term in k % 5 varies where a maximum lies between
    // grid points.
    const double maximumX = 400.0 + 11.3 * k + 0.002 * (k % 5);
    const double width = model.peakWidthAtX(maximumX);
    std::vector<XYPoint> points;
    const std::uint64_t center = model.indexForX(maximumX);
    // Gives 51 points around the maximum. The indices are unsigned, so center must be at least 25.
    for (std::uint64_t i = center - 25; i <= center + 25; ++i) {
      const double x = model.xForIndex(static_cast<std::int64_t>(i));
      // A constant background of 10 lies under a peak scaled by 500 for k = 0 up to 3020 for k =
      // 63.
      points.push_back({x, 10.0 + (500.0 + 40.0 * k) * modelPeakIntensity(eigenPeak, maximumX, width, x)});
    }
    peaks.push_back(std::move(points));
  }
  return peaks;
}

void BM_PeakShapeFit(benchmark::State& state) {
  const SpectrumModel& model = sharedModel();
  const std::vector<std::vector<XYPoint>> peaks = peaksToFit(model);
  Expected<FitWorkObjects> workObjects =
      FitWorkObjects::allocateForFittingFunction(FittingFunction::peakShapeFitFunction);
  if (!workObjects) {
    state.SkipWithError("work objects");
    return;
  }
  std::size_t next = 0;
  for (auto _ : state) {
    const std::vector<XYPoint>& points = peaks[next++ % peaks.size()];
    // Declared inside the loop so that each fit starts without a background value.
    std::optional<double> background;
    Expected<PeakShapeFit> fit =
        model.peakShapeFittedToData(points, points, IndexRange{0, points.size()}, background, &*workObjects);
    benchmark::DoNotOptimize(fit);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PeakShapeFit)->Threads(1)->Threads(2)->Threads(4)->UseRealTime();

void BM_CharacterizePeakShape100kPoints(benchmark::State& state) {
  // 100,000 profile points from 400 to 900 m/z with isolated peaks every 2.5 m/z.
  const std::vector<synthetic::GaussPeak> peaks =
      synthetic::peakSeries(402.5, 897.5, 2.5, [](double mz) { return 0.05 + 1e-4 * mz; });
  // The end lies half a step below 900, so rounding cannot add a point at 900 itself: 500 / 0.005
  // gives 100,000 points.
  const std::vector<XYPoint> points = synthetic::linearGridSpectrum(peaks, 400.0, 900.0 - 0.0025, 0.005, 20.0);
  for (auto _ : state) {
    // A new model each time keeps a characterisation from starting at the result of the last one;
    // making it and the spectrum counts towards the time.
    auto model = std::make_shared<SpectrumModel>(SpectrumModel::standardSpectrumModel());
    const synthetic::InMemorySpectrum spectrum(points, model);
    const SpectrumAccess* spectra[] = {&spectrum};
    Expected<void> outcome = model->characterizePeakShapeOfSpectra(spectra);
    if (!outcome) state.SkipWithError("characterisation failed");
  }
  state.counters["points"] = static_cast<double>(points.size());
}
BENCHMARK(BM_CharacterizePeakShape100kPoints)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tessivane
