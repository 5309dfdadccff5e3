// ExtractedChromatogramBenchmark - the extracted ion chromatogram of a whole run of 10,000 and of
// 50,000 saved profile spectra (300 points each, one ion eluting mid-run), by the direct walk along
// the serial links and by the chunked path (chunks of 1000 in a private child context reset after
// each). The two paths are checked to give identical points before timing. Reports spectra/s and
// the peak resident memory the case added (the process's high-water mark is reset before each
// case, after freed memory is given back; where the kernel does not allow that, the growth of
// ru_maxrss).
//
// Each iteration starts from spectra that are faults, as after opening a run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <vector>

#include "foundations/DataLibrary.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/Chromatogram.h"
#include "stored/extraction/ChromatogramExtraction.h"
#include "support/BenchMemory.h"
#include "support/BenchProcessDelegate.h"
#include "support/stored/SyntheticRun.h"

namespace tessivane {
namespace {

constexpr double cycleTime = 0.01;  // minutes between MS1 spectra

using bench::BenchProcessDelegate;
using bench::failBenchSetup;

BenchProcessDelegate& delegate() { return bench::installBenchProcessDelegate("tessivane-xic-bench"); }

// A saved run of count spectra, built once per size.
Chromatogram& savedRun(std::size_t count) {
  static std::map<std::size_t, Chromatogram*> runs;
  if (auto found = runs.find(count); found != runs.end()) return *found->second;
  testing::SyntheticRunSpec spec;
  spec.startTimes = testing::evenStartTimes(count, 0.0, cycleTime);
  spec.grid = {400.0, 0.01, 300};
  const double middle = static_cast<double>(count) * cycleTime / 2;
  spec.ions = {{.mz = 401.0, .charge = 2, .isotopeIntensities = {1.0, 0.6}, .apexTime = middle, .timeSigma = 0.2}};
  BenchProcessDelegate& installed = delegate();
  Expected<testing::SyntheticRun> built =
      testing::buildSyntheticRun(installed.managedObjectContext(), *installed.dataLibrary(), spec);
  if (!built) failBenchSetup(built.error().message());
  installed.managedObjectContext().refreshAllObjects();
  runs[count] = built->run;
  return *built->run;
}

const std::vector<IsotopePeakExtension>& clusterRanges() {
  static const std::vector<IsotopePeakExtension> ranges{{Interval{400.98, 0.04}, 1.0}, {Interval{401.48, 0.05}, 0.6}};
  return ranges;
}

enum class Path { direct, chunked };

// Makes the run's next whole-run extraction take path, by its expected number of spectra.
void forcePath(Chromatogram& run, Path path) {
  run.setDeltaTimeMin(path == Path::direct ? 1.0e6 : 1.0e-6);
}

std::optional<ChromatographicDataPoints> wholeRun(Chromatogram& run, Path path) {
  forcePath(run, path);
  return chromatographicDataPointsFromXRangesFromTimeToTimeWithSamplingSteps(run, clusterRanges(), 0.0, 1.0e6, 1);
}

void checkPathsAgree(Chromatogram& run, std::size_t count) {
  static std::map<std::size_t, bool> checked;
  if (checked[count]) return;
  const std::optional<ChromatographicDataPoints> direct = wholeRun(run, Path::direct);
  delegate().managedObjectContext().refreshAllObjects();
  const std::optional<ChromatographicDataPoints> chunked = wholeRun(run, Path::chunked);
  delegate().managedObjectContext().refreshAllObjects();
  if (!direct || !chunked || direct->xValues.size() != count || direct->xValues != chunked->xValues ||
      direct->yValues != chunked->yValues || direct->firstIsotopeYValues().size() != count ||
      !std::equal(direct->firstIsotopeYValues().begin(), direct->firstIsotopeYValues().end(),
                  chunked->firstIsotopeYValues().begin()) ||
      direct->yMax != chunked->yMax || !(direct->yMax > 0.0))
    failBenchSetup("the direct and the chunked path disagree");
  checked[count] = true;
}

void BM_WholeRunExtractedChromatogram(benchmark::State& state) {
  const auto count = static_cast<std::size_t>(state.range(0));
  const Path path = state.range(1) == 0 ? Path::direct : Path::chunked;
  Chromatogram& run = savedRun(count);
  checkPathsAgree(run, count);
  ManagedObjectContext& context = delegate().managedObjectContext();

  const bench::PeakResidentProbe probe;
  double yMax = 0.0;
  for (auto _ : state) {
    state.PauseTiming();
    context.refreshAllObjects();  // every spectrum a fault again, its points dropped
    state.ResumeTiming();
    std::optional<ChromatographicDataPoints> points = wholeRun(run, path);
    yMax = points ? points->yMax : 0.0;
    benchmark::DoNotOptimize(yMax);
  }
  const double peakAdded = probe.peakAddedMegabytes();
  context.refreshAllObjects();
  state.counters["spectra/s"] = benchmark::Counter(static_cast<double>(state.iterations() * count),
                                                   benchmark::Counter::kIsRate);
  state.counters["peakAdded_MB"] = peakAdded;
  state.counters["peakRSS_MB"] = bench::maxResidentMegabytes();
  state.SetLabel(path == Path::direct ? "direct" : "chunked");
}
BENCHMARK(BM_WholeRunExtractedChromatogram)
    ->ArgNames({"spectra", "chunked"})
    ->Args({10'000, 1})
    ->Args({10'000, 0})
    ->Args({50'000, 1})
    ->Args({50'000, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()  // the chunks run on the private context's thread
    ->Iterations(3);

}  // namespace
}  // namespace tessivane
