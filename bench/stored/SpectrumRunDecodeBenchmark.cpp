// SpectrumRunDecodeBenchmark - reading the points of a whole run of stored spectra: 10,000 spectra
// with their data points files in a library, each decoded on first use and the caches dropped by
// refreshing the objects every 1,000 spectra (as long reads over a run do). Reports spectra/s,
// points/s and the process's peak resident memory.
#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <sys/resource.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <vector>

#include "foundations/DataLibrary.h"
#include "numerics/spectrum/SpectrumModel.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/SpectrumSingle.h"
#include "stored/spectra/SpectrumSingleDataFile.h"
#include "support/BenchProcessDelegate.h"

namespace tessivane {
namespace {

constexpr int spectraInRun = 10000;
constexpr int pointsPerSpectrum = 4000;
constexpr int spectraBetweenRefreshes = 1000;

using bench::BenchProcessDelegate;
using bench::failBenchSetup;

// A store in a fresh folder holding a run of saved spectra with their files.
BenchProcessDelegate& run() {
  static BenchProcessDelegate* delegate = [] {
    BenchProcessDelegate* made = &bench::installBenchProcessDelegate("tessivane-spectrum-run-bench");
    ManagedObjectContext& context = made->managedObjectContext();
    std::mt19937_64 random(17);
    std::vector<double> x(pointsPerSpectrum), y(pointsPerSpectrum);
    for (int s = 0; s < spectraInRun; ++s) {
      Expected<SpectrumSingle*> spectrum = context.insertNewObject<SpectrumSingle>(SpectrumSingle::entityName);
      if (!spectrum) failBenchSetup(spectrum.error().message());
      auto model = std::make_shared<SpectrumModel>();
      model->setXAxisModelCoefficients({300.0, 0.005});
      (*spectrum)->setMySpectrumModel(model);
      double index = 0;
      for (int i = 0; i < pointsPerSpectrum; ++i) {
        index += 1 + static_cast<double>(random() % 4);
        x[i] = 300.0 + 0.005 * index;
        y[i] = 1.0 + static_cast<double>(random() % 100000);
      }
      Expected<void> written = (*spectrum)->importPointsWithXValuesYValuesToRelativeFilePath(
          x, y, fmt::format("MassSpectrometry Data/Spectra/run.specData/scan{}", s));
      if (!written) failBenchSetup(written.error().message());
      if ((s + 1) % spectraBetweenRefreshes == 0) {
        if (!context.save()) failBenchSetup("save");
        context.reset();
      }
    }
    return made;
  }();
  return *delegate;
}

double peakResidentMegabytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void BM_DecodeWholeRun(benchmark::State& state) {
  ManagedObjectContext& context = run().managedObjectContext();
  Expected<ObjectList> spectra = context.executeFetchRequest(SpectrumSingle::fetchRequest());
  if (!spectra || spectra->size() != spectraInRun) failBenchSetup("fetch");
  const double peakBeforeDecoding = peakResidentMegabytes();
  std::uint64_t points = 0;
  for (auto _ : state) {
    context.refreshAllObjects();
    for (std::size_t i = 0; i < spectra->size(); ++i) {
      points += numberOfPoints(*static_cast<SpectrumSingle*>((*spectra)[i]));
      if ((i + 1) % spectraBetweenRefreshes == 0) context.refreshAllObjects();
    }
  }
  state.counters["spectra/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * spectraInRun, benchmark::Counter::kIsRate);
  state.counters["points/s"] = benchmark::Counter(static_cast<double>(points), benchmark::Counter::kIsRate);
  state.counters["peakRSS_MB"] = peakResidentMegabytes();
  state.counters["peakRSS_before_MB"] = peakBeforeDecoding;  // setting up the run
}
BENCHMARK(BM_DecodeWholeRun)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
}  // namespace tessivane
