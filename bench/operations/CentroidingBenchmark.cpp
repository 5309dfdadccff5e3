// CentroidingBenchmark - the centroided copy of a large run (the 60-minute synthetic run of
// ../shared/tools/gen_lcms.py: 5,520 profile MS1 spectra and 38,885 centroided fragment spectra),
// files and first map included, on 1 and 8 threads; beside OpenMS PeakPickerHiRes
// (single-threaded), the tool a user would otherwise run on the same mzML, in the same run of the
// program.
//
// The run comes from TESSIVANE_BENCH_CENTROIDING_MZML (centroiding-bench.sh makes it) and is
// imported once per process; each iteration copies it and deletes the copy afterwards, untimed.
// Goal: at least 5x faster than the peer, peak memory under 500 MiB.
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "platform/ops/MainQueue.h"
#include "platform/ops/OperationQueue.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/Predicate.h"
#include "stored/Chromatogram.h"
#include "support/BenchFolder.h"
#include "support/BenchLoad.h"
#include "support/BenchMemory.h"
#include "support/BenchProcessDelegate.h"
#include "support/BenchRunImport.h"
#include "operations/CentroidingOperation.h"
#include "operations/RunOperations.h"

namespace tessivane {
namespace {

using bench::BenchProcessDelegate;
using bench::failBenchSetup;
using BenchClock = std::chrono::steady_clock;

// Gives nullopt when the variable is unset or names no regular file, so both benchmarks skip with
// a message instead of failing.
std::optional<std::filesystem::path> centroidingInput() {
  const char* path = std::getenv("TESSIVANE_BENCH_CENTROIDING_MZML");
  if (path == nullptr || !std::filesystem::is_regular_file(path)) return std::nullopt;
  return std::filesystem::path(path);
}

BenchProcessDelegate& delegate() {
  // The static's initialiser runs on the first call only, so the run operations are registered
  // once, before any caller can import or queue work; later calls return the same delegate.
  static BenchProcessDelegate& installed = [] -> BenchProcessDelegate& {
    BenchProcessDelegate& made = bench::installBenchProcessDelegate("tessivane-centroiding-bench");
    registerRunOperations(made.services());
    return made;
  }();
  return installed;
}

// Imports on the first call and keeps the ID for the process. The file argument counts only then:
// a later call with another path would still get the first run.
const ManagedObjectID& sourceRun(const std::filesystem::path& file) {
  static const ManagedObjectID run = bench::importBenchRun(delegate(), file);
  return run;
}

// The spectra and fragment spectra of the run in the store.
std::size_t storedSpectraOf(const ManagedObjectID& id) {
  ManagedObjectContext& context = delegate().managedObjectContext();
  auto* run = dynamic_cast<Chromatogram*>(context.existingObjectWithID(id).value_or(nullptr));
  if (run == nullptr) return 0;
  std::size_t count = 0;
  // One count per relation, summed. A copy that keeps every spectrum of the run described above
  // gives 5,520 + 38,885 = 44,405.
  for (const char* format : {"chromatogramNative == %@", "precursorChromatogram == %@"}) {
    FetchRequest request;
    request.entityName = "Spectrum";
    request.predicate = *Predicate::withFormat(format, {run});
    // A failed count adds 0, so it shows as a low spectra counter and not as an error.
    count += context.countForFetchRequest(request).value_or(0);
  }
  return count;
}

// Calls willBeDeleted while the copy is still in the context, then deletes and saves, so that the
// next case starts without this copy in the store. An ID that no longer resolves to a chromatogram
// is ignored.
void deleteCopy(const ManagedObjectID& id) {
  ManagedObjectContext& context = delegate().managedObjectContext();
  auto* copy = dynamic_cast<Chromatogram*>(context.existingObjectWithID(id).value_or(nullptr));
  if (copy == nullptr) return;
  (void)copy->willBeDeleted(nullptr);
  (void)context.deleteObject(copy);
  if (Expected<void> saved = context.save(); !saved) failBenchSetup(saved.error().message());
  context.refreshAllObjects();
}

void BM_CentroidRun(benchmark::State& state) {
  const std::optional<std::filesystem::path> input = centroidingInput();
  if (!input) {
    state.SkipWithError("set TESSIVANE_BENCH_CENTROIDING_MZML (see bench/operations/centroiding-bench.sh)");
    return;
  }
  BenchProcessDelegate& installed = delegate();
  // The import happens here, ahead of the timed loop, and only in the first case to run; the other
  // thread count reuses the stored run.
  const ManagedObjectID& source = sourceRun(*input);
  installed.setMaximumNumberOfThreads(state.range(0));
  const double load = bench::machineLoad();
  double peakAdded = 0.0;
  double peakAnon = 0.0;
  double baseAnon = 0.0;
  std::size_t spectra = 0;
  std::size_t errors = 0;
  for (auto _ : state) {
    const bench::PeakResidentProbe probe;
    // Read before the operation exists, so that peakRssAnon_MB less baseRssAnon_MB gives the
    // growth during centroiding: a base of 300 and a peak of 700 mean 400 MB.
    baseAnon = bench::statusMegabytes("RssAnon").value_or(0.0);
    bench::PeakStatusSampler anon("RssAnon");
    auto operation = std::make_shared<CentroidingOperation>(installed.services());
    operation->setChromatogramID(source);
    if (!installed.defaultOperationQueue().addOperation(operation)) failBenchSetup("the centroiding did not start");
    // Keeps serving the main queue on this thread while the operation works on the default queue,
    // and gives up after two hours.
    if (!MainQueue::shared().runUntil([&] { return operation->isFinished(); }, std::chrono::hours(2)))
      failBenchSetup("the centroiding did not end");
    // Both peaks are read before the copy is counted and deleted, so that this work enters neither
    // the time nor the memory figures.
    state.PauseTiming();
    peakAdded = std::max(peakAdded, probe.peakAddedMegabytes());
    peakAnon = std::max(peakAnon, anon.peakMegabytes());
    // Errors are only reported as a counter; a missing copy, in contrast, ends in failBenchSetup.
    errors = operation->errors().size();
    if (!operation->centroidedChromatogramID()) failBenchSetup("no copy was made");
    spectra = storedSpectraOf(*operation->centroidedChromatogramID());
    deleteCopy(*operation->centroidedChromatogramID());
    state.ResumeTiming();
  }
  state.counters["spectra"] = static_cast<double>(spectra);
  // kIsRate divides the total by the elapsed time, which is wall time because of UseRealTime:
  // 44,405 spectra in 20 s give about 2,220 per second.
  state.counters["spectra/s"] = benchmark::Counter(static_cast<double>(spectra) * static_cast<double>(state.iterations()),
                                                   benchmark::Counter::kIsRate);
  state.counters["errors"] = static_cast<double>(errors);
  state.counters["peakAdded_MB"] = peakAdded;
  state.counters["peakRssAnon_MB"] = peakAnon;
  state.counters["baseRssAnon_MB"] = baseAnon;
  state.counters["load"] = load;
  // The delegate outlives this case, so its thread limit would otherwise carry over to whatever
  // runs next.
  installed.setMaximumNumberOfThreads(0);
}
// Real time is needed because the work runs on queue threads, which the CPU time of the calling
// thread would miss.
BENCHMARK(BM_CentroidRun)->ArgNames({"threads"})->Arg(8)->Arg(1)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// OpenMS PeakPickerHiRes on the same file, single-threaded, writing the centroided mzML.
void BM_OpenMSPeakPickerHiRes(benchmark::State& state) {
  const std::optional<std::filesystem::path> input = centroidingInput();
  // The shell looks for the tool only when there is an input; a non-zero status means that it is
  // not on the PATH.
  if (!input || std::system("command -v PeakPickerHiRes >/dev/null 2>&1") != 0) {
    state.SkipWithError("needs TESSIVANE_BENCH_CENTROIDING_MZML and OpenMS (Debian package openms)");
    return;
  }
  const std::filesystem::path folder = bench::makeBenchFolder("tessivane-openms-centroiding");
  const std::string log = (folder / "openms.log").string();
  const double load = bench::machineLoad();
  double seconds = 0;
  for (auto _ : state) {
    const auto start = BenchClock::now();
    // The time covers process start, reading the mzML and writing the result, whereas
    // BM_CentroidRun starts from a run already imported. Output is appended to the log, which the
    // failure message points to.
    const std::string command = fmt::format("PeakPickerHiRes -threads 1 -in '{}' -out '{}' >>'{}' 2>&1",
                                            input->string(), (folder / "picked.mzML").string(), log);
    if (std::system(command.c_str()) != 0) failBenchSetup("PeakPickerHiRes failed: see " + log);
    seconds = std::chrono::duration<double>(BenchClock::now() - start).count();
  }
  state.counters["wall s"] = seconds;
  state.counters["load"] = load;
}
BENCHMARK(BM_OpenMSPeakPickerHiRes)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
}  // namespace tessivane
