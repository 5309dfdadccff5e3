// WholeRunQueriesBenchmark - the queries over a whole imported run (TESSIVANE_BENCH_MZML, a run of
// ../shared/tools/gen_lcms.py; see whole-run-queries-bench.sh): the extracted chromatogram of one
// m/z window over all MS1 spectra by the direct and by the chunked path, and a spectrum summed over
// 1,000 MS1 spectra, on 1, 2, 4 and 8 threads. Beside each stands its floor: the same files read,
// decoded and searched (or summed) with their paths known, on as many threads, with no store. The
// first map of the run (1920 x 540 cells, as the import fills it) and the same spectra added by the
// spectrum adding operation, on 1, 2 and 8 threads.
//
// The run is imported by a child process, as the import service imports it for the application
// (TESSIVANE_BENCH_STORE keeps the store for later runs), so that this process starts from what
// the application holds after opening a run.
//
// The first queries come first (BM_FirstQuery): what a user meets after opening the run. Each
// starts without any kept data points file (the process's byte cache emptied; the script also runs
// each in a fresh process), with the run's files in the page cache ("warm") or dropped from it
// with posix_fadvise DONTNEED ("cold"); the memory it adds is counted from before it, kept files
// included, and the second query is timed after it. The later cases time a query again and again
// from spectra that are faults, files in the page cache; the first query after the run's files
// were dropped from the page cache is reported apart, with its floor timed in the same case
// (BM_ColdWholeRunQuery). Every case reports the wall time per query and the peak resident memory
// it added.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <thread>
#include <vector>

#include "numerics/spectrum/SpectrumModel.h"
#include "platform/ops/BlockOperation.h"
#include "platform/ops/MainQueue.h"
#include "platform/ops/OperationQueue.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/Chromatogram.h"
#include "stored/Spectrum.h"
#include "stored/datafiles/DataPointsCodec.h"
#include "stored/datafiles/DataPointsFile.h"
#include "stored/datafiles/StoredPointsCache.h"
#include "stored/extraction/ChromatogramExtraction.h"
#include "stored/extraction/ChromatogramWindowQueries.h"
#include "stored/extraction/RunSpectraReader.h"
#include "stored/extraction/SpectrumAdding.h"
#include "stored/runs/ChromatogramFirstMap.h"
#include "stored/runs/ChromatogramTimeLookups.h"
#include "stored/runs/RunOperationRegistry.h"
#include "stored/runs/SpectrumTimeIndex.h"
#include "support/BenchLoad.h"
#include "support/BenchMemory.h"
#include "support/BenchProcessDelegate.h"
#include "support/BenchRunImport.h"
#include "support/ImportedBenchStore.h"
#include "operations/RunOperations.h"

namespace tessivane {
namespace {

using bench::BenchProcessDelegate;
using Clock = std::chrono::steady_clock;

// The extracted window: one ion's first isotope.
constexpr double windowLow = 600.30;
constexpr double windowHigh = 600.33;
constexpr std::size_t summedSpectra = 1000;

// The imported run and what the floors read of it: its MS1 files with their absolute paths.
struct BenchRun {
  Chromatogram* run = nullptr;
  std::vector<std::filesystem::path> files;
  std::vector<StoredSpectrumFile> spectra;
  double firstTime = 0.0;
  double lastTime = 0.0;
  double sumFrom = 0.0;  // the window of summedSpectra spectra in the run's middle
  double sumTo = 0.0;
  double mzLow = 0.0;  // the m/z range of the run's first spectrum
  double mzHigh = 0.0;
};

std::filesystem::path benchInput() {
  const std::optional<std::filesystem::path> input = bench::benchMzMLInput();
  if (!input) bench::failBenchSetup(bench::missingBenchMzMLInput);
  return *input;
}

// The delegate of the store the child process imported the run into; the first call imports (or
// finds the kept store) before this process starts any thread.
BenchProcessDelegate& delegate() {
  static BenchProcessDelegate& installed = []() -> BenchProcessDelegate& {
    const bench::ImportedBenchStore& store = bench::importedBenchStoreOnce(benchInput());
    BenchProcessDelegate& made = bench::installBenchProcessDelegateIn(store.folder);
    registerRunOperations(made.services());
    return made;
  }();
  return installed;
}

BenchRun& benchRun() {
  static std::optional<BenchRun> made;
  if (made) return *made;
  const bench::ImportedBenchStore& store = bench::importedBenchStoreOnce(benchInput());
  const std::optional<ManagedObjectID> runID =
      delegate().persistentStoreCoordinator()->managedObjectIDForURIRepresentation(store.runURI);
  if (!runID) bench::failBenchSetup("the imported run has no object ID");
  ManagedObjectContext& context = delegate().managedObjectContext();
  BenchRun bench;
  bench.run = dynamic_cast<Chromatogram*>(context.existingObjectWithID(*runID).value_or(nullptr));
  if (bench.run == nullptr) bench::failBenchSetup("the imported run is gone");
  const std::shared_ptr<const SpectrumTimeIndex> index = spectrumIndex(*bench.run);
  if (index == nullptr || index->size() < summedSpectra) bench::failBenchSetup("the run has too few MS1 spectra");
  for (const ManagedObjectID& id : index->spectrumIDs) {
    auto* spectrum = dynamic_cast<Spectrum*>(context.existingObjectWithID(id).value_or(nullptr));
    std::optional<std::filesystem::path> file = spectrum != nullptr ? spectrum->dataFileURL() : std::nullopt;
    if (!file) bench::failBenchSetup("a spectrum of the run has no data file");
    bench.files.push_back(*file);
    bench.spectra.push_back(StoredSpectrumFile::of(*spectrum));
  }
  bench.firstTime = index->timeIndex.front();
  bench.lastTime = index->timeIndex.back();
  const std::size_t middle = index->size() / 2 - summedSpectra / 2;
  bench.sumFrom = index->timeIndex[middle];
  bench.sumTo = index->timeIndex[middle + summedSpectra - 1];
  bench.mzLow = bench.spectra.front().startX.value_or(0.0);
  bench.mzHigh = bench.spectra.front().endX.value_or(0.0);
  context.refreshAllObjects();
  made = std::move(bench);
  return *made;
}

// Drops the run's files from the page cache, so that the next query reads them from the disk.
void dropFromPageCache(const std::vector<std::filesystem::path>& files) {
  for (const std::filesystem::path& file : files) {
    const int descriptor = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) continue;
    (void)::posix_fadvise(descriptor, 0, 0, POSIX_FADV_DONTNEED);
    ::close(descriptor);
  }
}

enum class Query { direct, chunked, summed, firstMap };

// The run's first map as the import fills it, the main queue served until it is made.
void makeFirstMap(BenchRun& bench) {
  std::shared_ptr<BlockOperation> operation = generateFirstMapWithImportManager(*bench.run, nullptr, {1920, 540});
  if (!operation) bench::failBenchSetup("the first map could not be queued");
  if (!MainQueue::shared().runUntil([&] { return operation->isFinished(); }, std::chrono::hours(1)))
    bench::failBenchSetup("the first map did not end");
}

// One query as the run answers it; the path is chosen through the run's expected number of spectra.
double runQuery(BenchRun& bench, Query query) {
  if (query == Query::firstMap) {
    makeFirstMap(bench);
    return 0.0;
  }
  if (query == Query::summed) {
    Expected<SummedSpectrumData> summed =
        dataPointsFromTimeFromTimeToTimeBetweenXAndX(*bench.run, bench.sumFrom, bench.sumTo, bench.mzLow, bench.mzHigh);
    if (!summed || summed->yValues.empty()) bench::failBenchSetup("no summed spectrum");
    return summed->yValues.front();
  }
  const std::optional<double> stored = bench.run->deltaTimeMin();
  bench.run->setDeltaTimeMin(query == Query::direct ? 1.0e6 : 1.0e-6);
  const std::vector<IsotopePeakExtension> ranges{{Interval{windowLow, windowHigh - windowLow}, 1.0}};
  const std::optional<ChromatographicDataPoints> points = chromatographicDataPointsFromXRangesFromTimeToTimeWithSamplingSteps(
      *bench.run, ranges, bench.firstTime, bench.lastTime, 1);
  bench.run->setDeltaTimeMin(stored);
  if (!points || points->xValues.size() != bench.files.size()) bench::failBenchSetup("the extraction failed");
  return points->yMax;
}

// The floor: files read, decoded and searched (or summed) with their paths known, on threads threads;
// for the first map (which has no floor of its own) the run's MS1 files only read.
double floorQuery(const BenchRun& bench, Query query, std::size_t threads) {
  const std::shared_ptr<const SpectrumModel> model = bench.run->spectrumModel();
  std::size_t first = 0;
  std::size_t count = bench.files.size();
  if (query == Query::summed) {
    first = count / 2 - summedSpectra / 2;
    count = summedSpectra;
  }
  std::vector<double> values(count, 0.0);
  std::atomic<std::size_t> next{0};
  auto work = [&] {
    for (std::size_t i = next++; i < count; i = next++) {
      Expected<Data> bytes = DataPointsFile::read(bench.files[first + i]);
      if (!bytes) continue;
      if (query == Query::firstMap) {
        values[i] = static_cast<double>(bytes->size());
        continue;
      }
      Expected<std::vector<XYPoint>> points =
          DataPointsCodec::decode(*bytes, bench.spectra[first + i].threshold.value_or(1.0f), *model);
      if (!points) continue;
      const double low = query == Query::summed ? bench.mzLow : windowLow;
      const double high = query == Query::summed ? bench.mzHigh : windowHigh;
      auto from = std::lower_bound(points->begin(), points->end(), low,
                                   [](const XYPoint& point, double x) { return point.x < x; });
      double sum = 0.0;
      for (; from != points->end() && from->x <= high; ++from) sum += from->y;
      values[i] = sum;
    }
  };
  std::vector<std::thread> helpers;
  for (std::size_t t = 1; t < threads; ++t) helpers.emplace_back(work);
  work();
  for (std::thread& helper : helpers) helper.join();
  return *std::max_element(values.begin(), values.end());
}

// The seconds one query takes, the run's own or its floor.
double timedQuery(BenchRun& bench, Query query, std::size_t threads, bool floor) {
  const auto start = Clock::now();
  benchmark::DoNotOptimize(floor ? floorQuery(bench, query, threads) : runQuery(bench, query));
  return std::chrono::duration<double>(Clock::now() - start).count();
}

void report(benchmark::State& state, double seconds, std::size_t iterations, double peakAdded, double load) {
  state.counters["ms/query"] = 1000.0 * seconds / static_cast<double>(iterations);
  state.counters["peakAdded_MB"] = peakAdded;
  state.counters["load"] = load;
}

// The first query after opening the run: no data points file kept (the byte cache emptied), the
// run's files in the page cache or dropped from it, then the second query. Args: query (1 chunked
// extraction, 2 summed, 3 first map), page cache (0 warm, 1 dropped); on 8 threads.
void BM_FirstQuery(benchmark::State& state) {
  BenchRun& bench = benchRun();
  const auto query = static_cast<Query>(state.range(0));
  const bool cold = state.range(1) != 0;
  delegate().setMaximumNumberOfThreads(8);
  ManagedObjectContext& context = delegate().managedObjectContext();
  const double load = bench::machineLoad();
  double seconds = 0.0;
  double secondSeconds = 0.0;
  double peakAdded = 0.0;
  double keptAdded = 0.0;
  double processorSeconds = 0.0;  // of all threads: what the query costs whatever the load
  std::optional<double> firstSeconds;  // in a fresh process, the very first query
  for (auto _ : state) {
    context.refreshAllObjects();
    StoredPointsCache::shared().dropKeptFiles();
    if (cold) dropFromPageCache(bench.files);
    const bench::PeakResidentProbe probe;
    const double residentBefore = bench::statusMegabytes("VmRSS").value_or(0.0);
    const double processorBefore = bench::processorSeconds();
    const double elapsed = timedQuery(bench, query, 8, false);
    processorSeconds += bench::processorSeconds() - processorBefore;
    keptAdded = std::max(keptAdded, bench::statusMegabytes("VmRSS").value_or(0.0) - residentBefore);
    peakAdded = std::max(peakAdded, probe.peakAddedMegabytes());
    seconds += elapsed;
    if (!firstSeconds) firstSeconds = elapsed;
    state.SetIterationTime(elapsed);
    context.refreshAllObjects();
    secondSeconds += timedQuery(bench, query, 8, false);
  }
  const auto iterations = static_cast<double>(state.iterations());
  report(state, seconds, static_cast<std::size_t>(state.iterations()), peakAdded, load);
  state.counters["residentAfter_MB"] = keptAdded;
  state.counters["second_ms/query"] = 1000.0 * secondSeconds / iterations;
  state.counters["first_ms"] = 1000.0 * firstSeconds.value_or(0.0);
  state.counters["processor ms/query"] = 1000.0 * processorSeconds / iterations;
}
BENCHMARK(BM_FirstQuery)
    ->ArgNames({"query", "cold"})
    ->ArgsProduct({{1, 2, 3}, {0, 1}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// Args: query (0 direct, 1 chunked, 2 summed), threads, floor (1) or the run's own query (0).
void BM_WholeRunQuery(benchmark::State& state) {
  BenchRun& bench = benchRun();
  const auto query = static_cast<Query>(state.range(0));
  const auto threads = static_cast<std::size_t>(state.range(1));
  const bool floor = state.range(2) != 0;
  delegate().setMaximumNumberOfThreads(static_cast<std::int64_t>(threads));
  ManagedObjectContext& context = delegate().managedObjectContext();
  const double load = bench::machineLoad();
  double seconds = 0.0;
  double peakAdded = 0.0;
  double processorSeconds = 0.0;
  for (auto _ : state) {
    context.refreshAllObjects();  // every spectrum a fault, as after opening the run
    const bench::PeakResidentProbe probe;
    const double processorBefore = bench::processorSeconds();
    const double elapsed = timedQuery(bench, query, threads, floor);
    processorSeconds += bench::processorSeconds() - processorBefore;
    seconds += elapsed;
    state.SetIterationTime(elapsed);
    peakAdded = std::max(peakAdded, probe.peakAddedMegabytes());
  }
  state.counters["spectra"] = static_cast<double>(query == Query::summed ? summedSpectra : bench.files.size());
  report(state, seconds, static_cast<std::size_t>(state.iterations()), peakAdded, load);
  state.counters["processor ms/query"] = 1000.0 * processorSeconds / static_cast<double>(state.iterations());
}
BENCHMARK(BM_WholeRunQuery)
    ->ArgNames({"query", "threads", "floor"})
    ->ArgsProduct({{0, 1, 2}, {1, 2, 4, 8}, {0, 1}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

// The first query after the run's files left the page cache, the byte cache holding what the
// earlier cases kept, beside its floors in the same case: each round drops the files and times
// them read alone ("read floor_ms", the floor of a cold query: the query reads no more than the
// files), drops them again and times the query's own floor (read, decoded and searched with their
// paths known: "floor_ms/query"), then drops them once more and times the run's own query. "x_floor"
// is the query's multiple of the read floor (goal for the chunked extraction on 8 threads: within
// 1.2x). Args: query, threads.
void BM_ColdWholeRunQuery(benchmark::State& state) {
  BenchRun& bench = benchRun();
  const auto query = static_cast<Query>(state.range(0));
  const auto threads = static_cast<std::size_t>(state.range(1));
  delegate().setMaximumNumberOfThreads(static_cast<std::int64_t>(threads));
  const double load = bench::machineLoad();
  double seconds = 0.0;
  double floorSeconds = 0.0;
  double readSeconds = 0.0;
  for (auto _ : state) {
    delegate().managedObjectContext().refreshAllObjects();
    dropFromPageCache(bench.files);
    readSeconds += timedQuery(bench, Query::firstMap, threads, true);  // its floor: the files read alone
    dropFromPageCache(bench.files);
    floorSeconds += timedQuery(bench, query, threads, true);
    dropFromPageCache(bench.files);
    const double elapsed = timedQuery(bench, query, threads, false);
    seconds += elapsed;
    state.SetIterationTime(elapsed);
  }
  report(state, seconds, static_cast<std::size_t>(state.iterations()), 0.0, load);
  const auto iterations = static_cast<double>(state.iterations());
  state.counters["floor_ms/query"] = 1000.0 * floorSeconds / iterations;
  state.counters["read floor_ms"] = 1000.0 * readSeconds / iterations;
  if (readSeconds > 0) state.counters["x_floor"] = seconds / readSeconds;
}
BENCHMARK(BM_ColdWholeRunQuery)
    ->ArgNames({"query", "threads"})
    ->ArgsProduct({{1}, {1, 2, 4, 8}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// Times an operation of the run on state.range(0) threads: run() starts it and serves the main
// queue until it ends, from spectra that are faults; reports the time and the peak memory added.
void timeRunOperation(benchmark::State& state, const std::function<void(BenchRun&)>& run) {
  BenchRun& bench = benchRun();
  delegate().setMaximumNumberOfThreads(state.range(0));
  ManagedObjectContext& context = delegate().managedObjectContext();
  const double load = bench::machineLoad();
  double seconds = 0.0;
  double processorSeconds = 0.0;
  double peakAdded = 0.0;
  for (auto _ : state) {
    context.refreshAllObjects();
    const bench::PeakResidentProbe probe;
    const double processorBefore = bench::processorSeconds();
    const auto start = Clock::now();
    run(bench);
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    processorSeconds += bench::processorSeconds() - processorBefore;
    seconds += elapsed;
    state.SetIterationTime(elapsed);
    peakAdded = std::max(peakAdded, probe.peakAddedMegabytes());
  }
  report(state, seconds, static_cast<std::size_t>(state.iterations()), peakAdded, load);
  // All threads' processor time: what the operation costs whatever the load.
  state.counters["processor ms/query"] = 1000.0 * processorSeconds / static_cast<double>(state.iterations());
}

// An operation's benchmark on 1, 2 and 8 threads, timed three times each.
void onThreadCounts(benchmark::internal::Benchmark* timed) {
  timed->ArgNames({"threads"})->Arg(1)->Arg(2)->Arg(8)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
}

// The run's first map as the import fills it; arg: threads.
void BM_FirstMap(benchmark::State& state) { timeRunOperation(state, makeFirstMap); }
BENCHMARK(BM_FirstMap)->Apply(onThreadCounts);

// The spectra of the summed window added by the spectrum adding operation (the whole m/z range
// on the run's grid, shown on the main queue); arg: threads.
void BM_SpectrumAdding(benchmark::State& state) {
  timeRunOperation(state, [](BenchRun& bench) {
    std::size_t shownPoints = 0;
    bool shown = false;
    Expected<std::shared_ptr<SpectrumAdding>> made =
        delegate().services().registry<RunOperationRegistry>().newSpectrumAdding(
            {.chromatogramID = bench.run->objectID(),
             .timeRange = Interval{bench.sumFrom, bench.sumTo - bench.sumFrom},
             .displayBlock = [&](const std::string&, const std::vector<double>& mzValues, const std::vector<double>&) {
               shownPoints = mzValues.size();
               shown = true;
             }});
    if (!made) bench::failBenchSetup(made.error().message());
    std::shared_ptr<SpectrumAdding> adding = std::move(*made);
    if (!delegate().defaultOperationQueue().addOperation(adding)) bench::failBenchSetup("the adding was not queued");
    if (!MainQueue::shared().runUntil([&] { return shown || (adding->isFinished() && !adding->errors().empty()); },
                                      std::chrono::hours(1)) ||
        shownPoints == 0)
      bench::failBenchSetup("the spectra were not added");
  });
  state.counters["spectra"] = static_cast<double>(summedSpectra);
}
BENCHMARK(BM_SpectrumAdding)->Apply(onThreadCounts);

}  // namespace
}  // namespace tessivane
