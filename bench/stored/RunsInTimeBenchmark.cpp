// Runs in time: linking and indexing a freshly inserted run of 20,000 MS1 spectra, and lookups by
// time (ascending sweeps, random jumps, jumps back) on the index alone and through the run.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "platform/core/Fatal.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/PersistentContainer.h"
#include "stored/Chromatogram.h"
#include "stored/Spectrum.h"
#include "stored/TessivaneModel.h"
#include "stored/runs/ChromatogramSerialSpectra.h"
#include "stored/runs/ChromatogramTimeLookups.h"
#include "stored/runs/SpectrumTimeIndex.h"
#include "support/BenchFolder.h"

namespace tessivane {
namespace {

// Measures what it costs to prepare one synthetic run for lookups by time, and then to do the
// lookups. runStore writes the run once; the cases that need it fetch it into the shared view
// context and reset that context afterwards, so links and indexes held in memory do not carry
// over. startTimes uses a fixed seed, so the stored spectra, the bare index and the queries rest
// on the same times. queries turns an Order into the time points that both lookup cases replay.
constexpr int spectrumCount = 20'000;
constexpr double cycleTime = 0.0125;  // minutes between MS1 scans

// The jitter stays below 0.002 while the scans are 0.0125 apart, so the list ascends without
// sorting and neighbours are more than 0.0105 apart.
std::vector<double> startTimes() {
  std::vector<double> times;
  std::mt19937 random(5);
  std::uniform_real_distribution<double> jitter(0.0, 0.002);
  for (int i = 0; i < spectrumCount; ++i) times.push_back(2.0 + i * cycleTime + jitter(random));
  return times;
}

std::unique_ptr<PersistentContainer> openStore(const std::filesystem::path& path) {
  auto container = std::make_unique<PersistentContainer>("Bench", tessivaneModel());
  container->setPersistentStoreDescription({.url = path});
  if (Expected<void> loaded = container->loadPersistentStores(); !loaded) fatalError(loaded.error().message());
  return container;
}

// A store holding one run of spectrumCount unlinked spectra; made once per process in a temporary
// folder that is removed at exit.
PersistentContainer& runStore() {
  // Built by the first call. The cases call runStore ahead of their loops, so this work is not
  // timed.
  static std::unique_ptr<PersistentContainer> container = [] {
    const std::filesystem::path folder = bench::makeBenchFolder("tessivane-runs-bench");
    auto opened = openStore(folder / "TessivaneStore.tessivane");
    ManagedObjectContext& context = opened->viewContext();
    auto* run = context.insertNewObject<Chromatogram>("Chromatogram").value();
    std::mt19937 random(9);
    std::uniform_real_distribution<double> intensity(1e5, 1e8);
    for (double start : startTimes()) {
      auto* spectrum = context.insertNewObject<Spectrum>("Spectrum").value();
      spectrum->setStartX2(start);
      // Shorter than the smallest gap, so scans do not overlap: one starting as late as 2.002 ends
      // at 2.012, and the next starts at 2.0125 at the earliest.
      spectrum->setEndX2(start + 0.01);
      spectrum->setYSum(intensity(random));
      spectrum->setYMax(intensity(random) / 10);
      spectrum->setChromatogramNative(run);
    }
    if (Expected<void> saved = context.save(); !saved) fatalError(saved.error().message());
    // Drops the inserted instances, so the cases begin from what was saved.
    context.reset();
    return opened;
  }();
  return *container;
}

// Fetches without a predicate and takes the first object, which relies on the store holding a
// single run. The pointer is good only until the context is reset.
Chromatogram* fetchRun(ManagedObjectContext& context) {
  FetchRequest request;
  request.entityName = "Chromatogram";
  Expected<ObjectList> runs = context.executeFetchRequest(request);
  if (!runs || runs->empty()) fatalError("the benchmark run is missing");
  return static_cast<Chromatogram*>(runs->front());
}

// Times the fetch, the linking, the analysis and the index together. The case itself saves
// nothing.
void BM_LinkAndIndexRun(benchmark::State& state) {
  ManagedObjectContext& context = runStore().viewContext();
  for (auto _ : state) {
    Chromatogram* run = fetchRun(context);
    generateSerialSpectrumRelationshipWithImportManager(*run, nullptr);
    analyzeForDeltaTimeMin(*run);
    benchmark::DoNotOptimize(spectrumIndex(*run)->size());
    state.PauseTiming();
    context.reset();  // the next round links a fresh instance again
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * spectrumCount);
}
BENCHMARK(BM_LinkAndIndexRun)->Unit(benchmark::kMillisecond);

// The same fetch and index build without the linking and analysis, so the gap to
// BM_LinkAndIndexRun shows roughly what those two cost.
void BM_BuildIndex(benchmark::State& state) {
  ManagedObjectContext& context = runStore().viewContext();
  for (auto _ : state) {
    benchmark::DoNotOptimize(spectrumIndex(*fetchRun(context))->size());
    state.PauseTiming();
    context.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * spectrumCount);
}
BENCHMARK(BM_BuildIndex)->Unit(benchmark::kMillisecond);

// The values travel as benchmark arguments and are cast back, so the cases are named 0, 1 and 2. A
// new value also needs a branch in queries, or its list stays empty.
enum Order { ascendingSweep, randomJumps, jumpsBack };

std::vector<double> queries(Order order) {
  const std::vector<double> times = startTimes();
  std::vector<double> result;
  std::mt19937 random(11);
  std::uniform_real_distribution<double> anywhere(times.front(), times.back());
  for (int i = 0; i < spectrumCount; ++i) {
    switch (order) {
      case ascendingSweep:
        // Dividing by the count leaves the last query one step short of the last start time.
        result.push_back(times.front() + i * (times.back() - times.front()) / spectrumCount);
        break;
      case randomJumps:
        result.push_back(anywhere(random));
        break;
      case jumpsBack:
        // Even positions go about four scans before the end (0.05 / 0.0125); odd ones jump back to
        // within 0.30 minutes of the start: i = 3 adds 0.15, i = 7 adds nothing.
        result.push_back(i % 2 == 0 ? times.back() - 0.05 : times.front() + 0.05 * (i % 7));
        break;
    }
  }
  return result;
}

void BM_IndexLookup(benchmark::State& state) {
  SpectrumTimeIndex index;
  index.timeIndex = startTimes();
  const std::vector<double> ts = queries(static_cast<Order>(state.range(0)));
  // Declared outside both loops, so one hint serves all lookups in a row and is not set back to 0
  // between rounds.
  std::int64_t hint = 0;
  for (auto _ : state)
    for (double t : ts) benchmark::DoNotOptimize(index.positionAtTimePoint(t, hint));
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(ts.size()));
}
BENCHMARK(BM_IndexLookup)->Arg(ascendingSweep)->Arg(randomJumps)->Arg(jumpsBack);

void BM_RunSpectrumAtTimePoint(benchmark::State& state) {
  ManagedObjectContext& context = runStore().viewContext();
  Chromatogram* run = fetchRun(context);
  // Linked once before the loop, so only the lookups are timed.
  generateSerialSpectrumRelationshipWithImportManager(*run, nullptr);
  const std::vector<double> ts = queries(static_cast<Order>(state.range(0)));
  for (auto _ : state)
    for (double t : ts) benchmark::DoNotOptimize(spectrumAtTimePoint(*run, t));
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(ts.size()));
  // Discards the linked instance only after the last lookup, since run points into this context.
  context.reset();
}
BENCHMARK(BM_RunSpectrumAtTimePoint)->Arg(ascendingSweep)->Arg(randomJumps)->Arg(jumpsBack);

}  // namespace
}  // namespace tessivane
