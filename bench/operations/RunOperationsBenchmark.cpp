// RunOperationsBenchmark - the run operations on a saved run of 5,000 MS1 profile spectra (300
// points each, an ion eluting every minute): the two that end an import (the characterisation of
// the chromatographic separation, and the first map at 1920 x 540 cells filled with 1, 2 and 8
// threads), the reconstruction of an extracted chromatogram over the whole run (time to the first
// displayed pass and to the complete trace; goal under 100 ms for the complete trace on 8 cores)
// and a spectrum summed over 1,000 MS1 spectra (goal under 100 ms). Reports the time of one run
// and, for the first two, the peak resident memory the case added. A small run (20 spectra of 30
// points) whose m/z values lie a million apart, and the same run on an ordinary grid, time the two
// steps that end an import, the peak shape analysis and the first map: their cost should follow
// the few points, not the m/z span.
//
// Each iteration starts from spectra that are faults, as after an import.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ops/BlockOperation.h"
#include "platform/ops/MainQueue.h"
#include "platform/ops/Operation.h"
#include "platform/ops/OperationQueue.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/Chromatogram.h"
#include "stored/runs/ChromatogramFirstMap.h"
#include "stored/runs/ChromatogramSerialSpectra.h"
#include "support/BenchMemory.h"
#include "support/BenchProcessDelegate.h"
#include "support/stored/SyntheticRun.h"
#include "operations/ChromatogramReconstructionOperation.h"
#include "operations/ChromatographicSeparationCharacterization.h"
#include "operations/RunOperations.h"
#include "operations/SpectrumAddingOperation.h"

namespace tessivane {
namespace {

using namespace std::chrono_literals;
using bench::BenchProcessDelegate;
using bench::failBenchSetup;

constexpr std::size_t runSpectra = 5'000;
constexpr double cycleTime = 0.01;  // minutes between MS1 spectra: a run of 50 minutes

BenchProcessDelegate& delegate() {
  static BenchProcessDelegate& installed = [] -> BenchProcessDelegate& {
    BenchProcessDelegate& made = bench::installBenchProcessDelegate("tessivane-run-operations-bench");
    registerRunOperations(made.services());
    return made;
  }();
  return installed;
}

Chromatogram& savedRun() {
  static Chromatogram* run = [] {
    testing::SyntheticRunSpec spec;
    spec.startTimes = testing::evenStartTimes(runSpectra, 0.0, cycleTime);
    spec.grid = {400.0, 0.01, 300};
    for (int minute = 1; minute < 50; ++minute)
      spec.ions.push_back({.mz = 400.2 + 0.5 * (minute % 5),
                           .apexTime = static_cast<double>(minute),
                           .timeSigma = 0.1,
                           .height = 1000.0 + 10.0 * minute});
    BenchProcessDelegate& installed = delegate();
    Expected<testing::SyntheticRun> built =
        testing::buildSyntheticRun(installed.managedObjectContext(), *installed.dataLibrary(), spec);
    if (!built) failBenchSetup(built.error().message());
    installed.managedObjectContext().refreshAllObjects();
    return built->run;
  }();
  return *run;
}

// Serves the main queue, whose context is the parent of the operations' contexts, until done.
void serveMainQueueUntil(const std::function<bool()>& done) {
  if (!MainQueue::shared().runUntil(done, 1h)) failBenchSetup("the operation did not finish within an hour");
}

void BM_CharacterizeSeparation(benchmark::State& state) {
  Chromatogram& run = savedRun();
  ManagedObjectContext& context = delegate().managedObjectContext();
  const bench::PeakResidentProbe probe;
  std::size_t binCount = 0;
  for (auto _ : state) {
    state.PauseTiming();
    context.refreshAllObjects();
    state.ResumeTiming();
    auto answered = std::make_shared<std::optional<std::size_t>>();
    std::shared_ptr<Operation> operation = characterizeChromatographicSeparationWithProgressUpdaterAndReply(
        delegate().services(), run, {},
        [answered](const Expected<std::optional<SeparationCharacterization>>& result) {
          *answered = result && *result ? (*result)->table.xValues.size() : 0;
        },
        SeparationReplyThread::operationThread);
    if (!operation) failBenchSetup("the characterisation could not be queued");
    serveMainQueueUntil([&] { return operation->isFinished(); });
    binCount = answered->value_or(0);
  }
  if (binCount == 0) failBenchSetup("the characterisation measured nothing");
  state.counters["bins"] = static_cast<double>(binCount);
  state.counters["peakAdded_MB"] = probe.peakAddedMegabytes();
}
BENCHMARK(BM_CharacterizeSeparation)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// Makes run's first map once per iteration, from a fresh read of the run, as an import does.
void makeFirstMaps(benchmark::State& state, Chromatogram& run, BenchProcessDelegate& installed) {
  ManagedObjectContext& context = installed.managedObjectContext();
  for (auto _ : state) {
    state.PauseTiming();
    context.refreshAllObjects();
    state.ResumeTiming();
    std::shared_ptr<BlockOperation> operation = generateFirstMapWithImportManager(run, nullptr, {1920, 540});
    if (!operation) failBenchSetup("the first map could not be queued");
    serveMainQueueUntil([&] { return operation->isFinished() && installed.terminationActivityCounter().isIdle(); });
  }
  context.refreshAllObjects();
  if (!run.mapData()) failBenchSetup("no first map was stored");
}

void BM_FirstMap(benchmark::State& state) {
  Chromatogram& run = savedRun();
  BenchProcessDelegate& installed = delegate();
  installed.setMaximumNumberOfThreads(state.range(0));
  const bench::PeakResidentProbe probe;
  makeFirstMaps(state, run, installed);
  installed.setMaximumNumberOfThreads(0);
  state.counters["peakAdded_MB"] = probe.peakAddedMegabytes();
}
BENCHMARK(BM_FirstMap)
    ->ArgNames({"threads"})
    ->Arg(1)
    ->Arg(2)
    ->Arg(8)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

// The extracted chromatogram of one m/z window over every MS1 spectrum of the run, reconstructed
// in interleaved passes: the time to the first displayed pass and to the complete trace.
void BM_ReconstructedChromatogram(benchmark::State& state) {
  Chromatogram& run = savedRun();
  BenchProcessDelegate& installed = delegate();
  installed.setMaximumNumberOfThreads(state.range(0));
  ManagedObjectContext& context = installed.managedObjectContext();
  double firstPassSeconds = 0.0;
  std::size_t points = 0;
  for (auto _ : state) {
    state.PauseTiming();
    context.refreshAllObjects();
    const auto started = std::make_shared<std::chrono::steady_clock::time_point>();
    auto firstPass = std::make_shared<std::optional<double>>();
    auto shown = std::make_shared<std::size_t>(0);
    auto operation = std::make_shared<ChromatogramReconstructionOperation>(
        installed.services(),
        ChromatogramReconstructionRequest{
            .chromatogramID = run.objectID(),
            .xRanges = {{{400.65, 0.1}, 1.0}},
            .displayBlock = [started, firstPass, shown](const std::string&, const std::vector<double>& times,
                                                        const std::vector<double>&, double) {
              if (!*firstPass)
                *firstPass = std::chrono::duration<double>(std::chrono::steady_clock::now() - *started).count();
              *shown = times.size();
            },
            .timeRangeValue = Interval{0.0, runSpectra * cycleTime + 1.0}});
    state.ResumeTiming();
    *started = std::chrono::steady_clock::now();
    if (!installed.defaultOperationQueue().addOperation(operation))
      failBenchSetup("the reconstruction could not be queued");
    serveMainQueueUntil([&] { return operation->isFinished(); });
    firstPassSeconds += firstPass->value_or(0.0);
    points = *shown;
  }
  if (points != runSpectra) failBenchSetup("the trace does not hold every spectrum");
  installed.setMaximumNumberOfThreads(0);
  state.counters["firstPass_ms"] = benchmark::Counter(1000.0 * firstPassSeconds, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_ReconstructedChromatogram)
    ->ArgNames({"threads"})
    ->Arg(1)
    ->Arg(8)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);

// 1,000 MS1 spectra summed on the run's m/z grid in batches of 25.
void BM_SummedSpectrum(benchmark::State& state) {
  Chromatogram& run = savedRun();
  BenchProcessDelegate& installed = delegate();
  ManagedObjectContext& context = installed.managedObjectContext();
  constexpr double firstTime = 10.0;
  std::size_t points = 0;
  for (auto _ : state) {
    state.PauseTiming();
    context.refreshAllObjects();
    auto shown = std::make_shared<std::size_t>(0);
    auto operation = std::make_shared<SpectrumAddingOperation>(
        installed.services(),
        SpectrumAddingRequest{.chromatogramID = run.objectID(),
                              .timeRange = Interval{firstTime, 999 * cycleTime},
                              .displayBlock = [shown](const std::string&, const std::vector<double>& mz,
                                                      const std::vector<double>&) { *shown = mz.size(); }});
    state.ResumeTiming();
    if (!installed.defaultOperationQueue().addOperation(operation)) failBenchSetup("the sum could not be queued");
    serveMainQueueUntil([&] { return operation->isFinished(); });
    MainQueue::shared().runPendingTasks();  // the display
    points = *shown;
  }
  if (points == 0) failBenchSetup("nothing was summed");
  state.counters["points"] = static_cast<double>(points);
}
BENCHMARK(BM_SummedSpectrum)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// 20 spectra of 30 points each and an ion on every point: spaced a million m/z apart (from m/z 100
// to 29,000,100), or, for comparison, 0.01 apart as on an ordinary grid.
Chromatogram& smallRun(bool wide) {
  const auto build = [](double spacing) {
    testing::SyntheticRunSpec spec;
    spec.startTimes = testing::evenStartTimes(20, 1.0, 0.1);
    spec.grid = {100.0, spacing, 30};
    for (std::size_t i = 0; i < spec.grid.points; ++i)
      spec.ions.push_back(
          {.mz = spec.grid.mzAt(i), .apexTime = 2.0, .timeSigma = 1.0, .height = 1000.0 + static_cast<double>(i)});
    BenchProcessDelegate& installed = delegate();
    Expected<testing::SyntheticRun> built =
        testing::buildSyntheticRun(installed.managedObjectContext(), *installed.dataLibrary(), spec);
    if (!built) failBenchSetup(built.error().message());
    installed.managedObjectContext().refreshAllObjects();
    return built->run;
  };
  static Chromatogram* wideRun = build(1e6);
  static Chromatogram* ordinaryRun = build(0.01);
  return wide ? *wideRun : *ordinaryRun;
}

void BM_SmallRunPeakShape(benchmark::State& state) {
  Chromatogram& run = smallRun(state.range(0) != 0);
  ManagedObjectContext& context = delegate().managedObjectContext();
  for (auto _ : state) {
    state.PauseTiming();
    context.refreshAllObjects();
    state.ResumeTiming();
    analyzeSpectrumPeaks(run);
  }
}
BENCHMARK(BM_SmallRunPeakShape)
    ->ArgNames({"wide"})
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

void BM_SmallRunFirstMap(benchmark::State& state) {
  Chromatogram& run = smallRun(state.range(0) != 0);
  makeFirstMaps(state, run, delegate());
}
BENCHMARK(BM_SmallRunFirstMap)
    ->ArgNames({"wide"})
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

}  // namespace
}  // namespace tessivane
