// MGFExportBenchmark - the MGF export of the fragment spectra of a whole imported run, profile
// spectra centroided on the way, with 1, 2, 4 and 8 threads (the slices follow the process
// delegate's thread count).
//
// The run comes from TESSIVANE_BENCH_MZML (an mzML file made by ../shared/tools/gen_lcms.py; the
// 1.2 GB run of bench/rawforge/xml-import-bench.sh, with 38,885 fragment spectra, is the standard
// one), imported once before the cases (not measured). Each case reports wall time, fragment
// spectra/s, ion blocks written, MB written, the peak resident memory during the export and the
// machine's load. The file is removed unless TESSIVANE_BENCH_MGF_EXPORT names where to keep it
// (bench/peers/mgf-export-acceptance.sh searches it with Comet).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "platform/ops/MainQueue.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/Chromatogram.h"
#include "support/BenchFolder.h"
#include "support/BenchLoad.h"
#include "support/BenchMemory.h"
#include "support/BenchProcessDelegate.h"
#include "support/BenchRunImport.h"
#include "exchange/ChromatogramMGFExport.h"
#include "operations/RunOperations.h"

namespace tessivane {
namespace {

using bench::BenchProcessDelegate;
using MGFBenchClock = std::chrono::steady_clock;

void BM_MGFExport(benchmark::State& state) {
  const std::optional<std::filesystem::path> input = bench::benchMzMLInput();
  if (!input) {
    state.SkipWithError(bench::missingBenchMzMLInput);
    return;
  }
  BenchProcessDelegate& delegate = bench::installBenchProcessDelegate("tessivane-mgf-export-bench");
  registerRunOperations(delegate.services());
  const ManagedObjectID runID = bench::importedBenchRunOnce(delegate, *input);
  const char* kept = std::getenv("TESSIVANE_BENCH_MGF_EXPORT");
  const std::filesystem::path output =
      kept != nullptr ? std::filesystem::path(kept) : bench::makeBenchFolder("tessivane-mgf-export") / "export.mgf";

  delegate.setMaximumNumberOfThreads(state.range(0));
  ManagedObjectContext& context = delegate.managedObjectContext();
  context.reset();
  auto* run = dynamic_cast<Chromatogram*>(context.existingObjectWithID(runID).value_or(nullptr));
  if (run == nullptr) bench::failBenchSetup("the imported run is gone");
  double seconds = 0;
  double peakResident = 0;
  MGFExportResult result;
  const double load = bench::machineLoad();
  for (auto _ : state) {
    bench::PeakStatusSampler resident("VmRSS");
    bool done = false;
    const auto start = MGFBenchClock::now();
    Expected<void> started = exportFragmentListForMascotSearchToURLWithProgressUpdater(
        delegate.services(), *run, output, {}, [&](const MGFExportResult& finished) {
          result = finished;
          done = true;
        });
    if (!started) bench::failBenchSetup(started.error().description());
    if (!MainQueue::shared().runUntil([&] { return done; }, std::chrono::hours(1)) || !result.success)
      bench::failBenchSetup(result.error ? result.error->description() : "the export did not end");
    seconds = std::chrono::duration<double>(MGFBenchClock::now() - start).count();
    peakResident = resident.peakMegabytes();
  }
  state.counters["fragment spectra"] = static_cast<double>(result.spectrumCount);
  state.counters["spectra/s"] = static_cast<double>(result.spectrumCount) / seconds;
  state.counters["ion blocks"] = static_cast<double>(result.ionBlocksWritten);
  state.counters["errors"] = static_cast<double>(result.errors.size());
  state.counters["MB written"] = static_cast<double>(std::filesystem::file_size(output)) / 1e6;
  state.counters["wall s"] = seconds;
  state.counters["VmRSS peak MiB"] = peakResident;
  state.counters["load"] = load;
  if (kept == nullptr) std::filesystem::remove(output);
}

BENCHMARK(BM_MGFExport)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
}  // namespace tessivane
