// MzMLExportBenchmark - the indexed mzML export of a whole imported run, beside the peer that does
// the same kind of work: msconvert converting the run's mzML file, in the same run of the program.
//
// The run comes from TESSIVANE_BENCH_MZML (an mzML file made by ../shared/tools/gen_lcms.py; the
// 1.2 GB run of bench/rawforge/xml-import-bench.sh is the standard one), imported in 8 slices by a
// child process before the cases, as the import service imports for the application; this process
// then opens the store and exports, so that the figures hold what the export holds and not what the
// import left behind (TESSIVANE_BENCH_STORE keeps the store for later runs, see ImportedBenchStore.h).
// BM_MzMLExport reports wall time, spectra/s, the MB written and MB/s, the resident memory before
// the export, the peak resident memory during it (VmRSS) and what it added to the resident size
// before, the machine's load, and apart the import's time and peak memory when this run imported,
// with one worker building the spectrum elements and with eight.
// The exported file is removed unless TESSIVANE_BENCH_MZML_EXPORT names where to keep it
// (bench/peers/mzml-export-acceptance.sh checks it with the peers).
// BM_MsconvertPeer times `msconvert --mzML` on the input file when msconvert is installed.
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "platform/ops/MainQueue.h"
#include "platform/ops/OperationQueue.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/PersistentStoreCoordinator.h"
#include "stored/Chromatogram.h"
#include "support/BenchFolder.h"
#include "support/BenchLoad.h"
#include "support/BenchMemory.h"
#include "support/BenchProcessDelegate.h"
#include "support/BenchRunImport.h"
#include "support/ImportedBenchStore.h"
#include "support/MsconvertPeer.h"
#include "exchange/ChromatogramMzMLExport.h"
#include "operations/RunOperations.h"

namespace tessivane {
namespace {

using bench::BenchProcessDelegate;
using BenchClock = std::chrono::steady_clock;

void BM_MzMLExport(benchmark::State& state) {
  const std::optional<std::filesystem::path> input = bench::benchMzMLInput();
  if (!input) {
    state.SkipWithError(bench::missingBenchMzMLInput);
    return;
  }
  const bench::ImportedBenchStore& store = bench::importedBenchStoreOnce(*input);
  BenchProcessDelegate& delegate = bench::installBenchProcessDelegateIn(store.folder);
  registerRunOperations(delegate.services());
  const char* kept = std::getenv("TESSIVANE_BENCH_MZML_EXPORT");
  const std::filesystem::path output =
      kept != nullptr ? std::filesystem::path(kept) : bench::makeBenchFolder("tessivane-mzml-export") / "export.mzML";

  ManagedObjectContext& context = delegate.managedObjectContext();
  context.reset();
  const std::optional<ManagedObjectID> runID =
      delegate.persistentStoreCoordinator()->managedObjectIDForURIRepresentation(store.runURI);
  auto* run = runID ? dynamic_cast<Chromatogram*>(context.existingObjectWithID(*runID).value_or(nullptr)) : nullptr;
  if (run == nullptr) bench::failBenchSetup("the imported run is gone");
  const double residentBefore = bench::statusMegabytes("VmRSS").value_or(0.0);
  double seconds = 0;
  double peakResident = 0;
  double addedResident = 0;
  std::int64_t spectra = 0;
  const double load = bench::machineLoad();
  for (auto _ : state) {
    bench::PeakStatusSampler resident("VmRSS");
    bench::PeakResidentProbe added;
    bool done = false;
    std::optional<Error> failure;
    const auto start = BenchClock::now();
    saveAsMZMLToFileOnlyUnassignedFragmentSpectraWithProgressUpdaterAndCompletionBlock(
        delegate.services(), *run, output, false, {}, [&](bool, std::optional<Error> error, std::int64_t ms1, std::int64_t fragments) {
          failure = std::move(error);
          spectra = ms1 + fragments;
          done = true;
        },
        MzMLExportOptions{.workerCount = static_cast<std::size_t>(state.range(0))});
    if (!MainQueue::shared().runUntil([&] { return done; }, std::chrono::hours(1)) || failure)
      bench::failBenchSetup(failure ? failure->description() : "the export did not end");
    seconds = std::chrono::duration<double>(BenchClock::now() - start).count();
    peakResident = resident.peakMegabytes();
    addedResident = added.peakAddedMegabytes();
  }
  const double megabytes = static_cast<double>(std::filesystem::file_size(output)) / 1e6;
  state.counters["spectra"] = static_cast<double>(spectra);
  state.counters["spectra/s"] = static_cast<double>(spectra) / seconds;
  state.counters["MB written"] = megabytes;
  state.counters["MB/s"] = megabytes / seconds;
  state.counters["wall s"] = seconds;
  state.counters["VmRSS peak MiB"] = peakResident;
  state.counters["RSS added MiB"] = addedResident;
  state.counters["RSS before MiB"] = residentBefore;
  state.counters["load"] = load;
  if (store.importSeconds) state.counters["import s (apart)"] = *store.importSeconds;
  if (store.importPeakMegabytes) state.counters["import peak MiB (apart)"] = *store.importPeakMegabytes;
  if (kept == nullptr) std::filesystem::remove(output);
}

void BM_MsconvertPeer(benchmark::State& state) { bench::runMsconvertPeer(state, "tessivane-msconvert"); }

BENCHMARK(BM_MsconvertPeer)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_MzMLExport)->ArgName("workers")->Arg(1)->Arg(8)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
}  // namespace tessivane
