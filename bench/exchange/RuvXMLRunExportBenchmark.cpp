// RuvXMLRunExportBenchmark - the streamed ruvXML export of a whole imported run with 1, 2, 4 and 8
// slices, beside the peer that does the same kind of work: msconvert converting the run's mzML file,
// in the same run of the program.
//
// The run comes from TESSIVANE_BENCH_MZML (an mzML file made by ../shared/tools/gen_lcms.py; the
// 1.2 GB run of bench/rawforge/xml-import-bench.sh, 44,405 spectra, is the standard one), imported
// once before the cases (not measured). BM_RuvXMLRunExport/threads reports wall time, spectra/s, the
// MB written and MB/s, the peak resident memory during the export (VmRSS, and what it added to the
// resident size before: it must not grow with the size of the run) and the machine's load.
// BM_MsconvertPeer times `msconvert --mzML` on the input file when msconvert is installed.
#include <benchmark/benchmark.h>
#include <fmt/format.h>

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
#include "support/MsconvertPeer.h"
#include "exchange/ChromatogramRuvXMLExport.h"
#include "exchange/EntityExchangeFamily.h"
#include "operations/RunOperations.h"

namespace tessivane {
namespace {

using bench::BenchProcessDelegate;
using RunExportClock = std::chrono::steady_clock;

void BM_RuvXMLRunExport(benchmark::State& state) {
  const std::optional<std::filesystem::path> input = bench::benchMzMLInput();
  if (!input) {
    state.SkipWithError(bench::missingBenchMzMLInput);
    return;
  }
  BenchProcessDelegate& delegate = bench::installBenchProcessDelegate("tessivane-ruvxml-export-bench");
  registerRunOperations(delegate.services());
  registerEntityExchangeFamily(delegate.services());
  const ManagedObjectID runID = bench::importedBenchRunOnce(delegate, *input);
  const std::filesystem::path output = bench::makeBenchFolder("tessivane-ruvxml-export") / "export.ruvXML";

  ManagedObjectContext& context = delegate.managedObjectContext();
  context.reset();
  auto* run = dynamic_cast<Chromatogram*>(context.existingObjectWithID(runID).value_or(nullptr));
  if (run == nullptr) bench::failBenchSetup("the imported run is gone");
  double seconds = 0;
  double peakResident = 0;
  double addedResident = 0;
  std::int64_t spectra = 0;
  const double load = bench::machineLoad();
  for (auto _ : state) {
    bench::PeakStatusSampler resident("VmRSS");
    bench::PeakResidentProbe added;
    bool done = false;
    ChromatogramRuvXMLExportOutcome outcome;
    const auto start = RunExportClock::now();
    Expected<void> started = exportAsRuvXML(*run, output,
                                            {.threads = state.range(0), .finished = [&](const ChromatogramRuvXMLExportOutcome& o) {
                                               outcome = o;
                                               done = true;
                                             }});
    if (!started) bench::failBenchSetup(started.error().description());
    if (!MainQueue::shared().runUntil([&] { return done; }, std::chrono::hours(1)) || !outcome.written)
      bench::failBenchSetup(outcome.errors.empty() ? "the export did not end" : outcome.errors.front().description());
    seconds = std::chrono::duration<double>(RunExportClock::now() - start).count();
    peakResident = resident.peakMegabytes();
    addedResident = added.peakAddedMegabytes();
    spectra = outcome.spectra + outcome.fragmentSpectra;
  }
  const double megabytes = static_cast<double>(std::filesystem::file_size(output)) / 1e6;
  state.counters["spectra"] = static_cast<double>(spectra);
  state.counters["spectra/s"] = static_cast<double>(spectra) / seconds;
  state.counters["MB written"] = megabytes;
  state.counters["MB/s"] = megabytes / seconds;
  state.counters["wall s"] = seconds;
  state.counters["VmRSS peak MiB"] = peakResident;
  state.counters["RSS added MiB"] = addedResident;
  state.counters["load"] = load;
  std::filesystem::remove(output);
}

void BM_MsconvertPeer(benchmark::State& state) { bench::runMsconvertPeer(state, "tessivane-ruvxml-msconvert"); }

BENCHMARK(BM_MsconvertPeer)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_RuvXMLRunExport)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
}  // namespace tessivane
