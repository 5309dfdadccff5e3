// ChromatogramRuvXMLImportBenchmark - the import of a whole-run ruvXML file with 1, 2, 4 and 8
// threads, the byte search for spectrum tags that cuts the file into ranges, and the mzML import of
// the same run beside them, in the same run of the program.
//
// The run comes from TESSIVANE_BENCH_MZML (an mzML file made by ../shared/tools/gen_lcms.py; see
// bench/exchange/ruvxml-import-bench.sh), imported once and exported once to a ruvXML file
// before the cases (not measured). Each case reports wall time, MB/s of its input file, spectra/s
// (MS1 and fragment spectra, counted in the store after the import), the peak resident memory
// during the case (VmRSS, and what it added to the resident size before: it must not grow with the
// size of the file) and the machine's load. The ruvXML cases also report what the resident size had
// grown by when the parse returned, before the file's context was saved on. The runs a case imports are removed after it (not
// measured). The files are read through the page cache: they were written or read just before.
//   BM_RuvXMLRunImport/threads  the ordinary ruvXML import of files, the run's spectra read in ranges
//   BM_RuvXMLTagScan            the byte search through the whole file for the run's end tag, and
//                               the cut into ranges for 8 threads
//   BM_MzMLRunImport            the mzML import of the input file, in 8 slices, as the service does it
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include "platform/ops/MainQueue.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/Chromatogram.h"
#include "stored/FragmentSpectrum.h"
#include "stored/runs/ChromatogramDataFolderRemoval.h"
#include "support/BenchFolder.h"
#include "support/BenchLoad.h"
#include "support/BenchMemory.h"
#include "support/BenchProcessDelegate.h"
#include "support/BenchRunImport.h"
#include "exchange/ChromatogramImportOperation.h"
#include "exchange/ChromatogramRuvXMLExport.h"
#include "exchange/EntityExchangeFamily.h"
#include "exchange/XMLImporter.h"
#include "operations/RunOperations.h"

namespace tessivane {
namespace {

using bench::BenchProcessDelegate;
using RunImportClock = std::chrono::steady_clock;

BenchProcessDelegate& runImportBenchDelegate() {
  BenchProcessDelegate& delegate = bench::installBenchProcessDelegate("tessivane-ruvxml-import-bench");
  registerRunOperations(delegate.services());
  registerEntityExchangeFamily(delegate.services());
  return delegate;
}

std::vector<ManagedObjectID> storedRunIDs(ManagedObjectContext& context) {
  Expected<std::vector<ManagedObjectID>> ids = context.executeFetchRequestForObjectIDs({.entityName = "Chromatogram"});
  if (!ids) bench::failBenchSetup(ids.error().description());
  return *ids;
}

// The MS1 and fragment spectra the store holds for the run.
std::int64_t storedSpectraOfRun(ManagedObjectContext& context, const ManagedObjectID& run) {
  std::int64_t spectra = 0;
  for (const auto& [entity, key] : {std::pair{Spectrum::entityName, "chromatogramNative"},
                                    std::pair{FragmentSpectrum::entityName, "precursorChromatogram"}}) {
    FetchRequest request{.entityName = std::string(entity), .includesSubentities = false};
    request.predicate = Predicate::withFormat(std::string(key) + " == %@", {run}).value();
    Expected<std::size_t> count = context.countForFetchRequest(request);
    if (!count) bench::failBenchSetup(count.error().description());
    spectra += static_cast<std::int64_t>(*count);
  }
  return spectra;
}

// Removes a run a case imported, with its data folder, so that the cases do not fill the disk.
void removeImportedBenchRun(BenchProcessDelegate& delegate, const ManagedObjectID& runID) {
  ManagedObjectContext& context = delegate.managedObjectContext();
  auto* run = dynamic_cast<Chromatogram*>(context.existingObjectWithID(runID).value_or(nullptr));
  if (run == nullptr) return;
  const std::optional<std::string> folder = run->dataFolderRelativePath();
  (void)context.deleteObject(run);
  if (Expected<void> saved = context.save(); !saved) bench::failBenchSetup(saved.error().description());
  context.reset();
  if (folder) (void)removeChromatogramDataFolder(*delegate.dataLibrary(), *folder);
}

// The input run exported once to a ruvXML file, in the benchmark's folder.
const std::filesystem::path& exportedBenchRunOnce(BenchProcessDelegate& delegate, const std::filesystem::path& input) {
  static const std::filesystem::path file = [&] {
    const ManagedObjectID runID = bench::importedBenchRunOnce(delegate, input);
    const std::filesystem::path output = bench::makeBenchFolder("tessivane-ruvxml-import") / "run.ruvXML";
    ManagedObjectContext& context = delegate.managedObjectContext();
    context.reset();
    auto* run = dynamic_cast<Chromatogram*>(context.existingObjectWithID(runID).value_or(nullptr));
    if (run == nullptr) bench::failBenchSetup("the imported run is gone");
    bool done = false;
    ChromatogramRuvXMLExportOutcome outcome;
    Expected<void> started = exportAsRuvXML(*run, output, {.threads = 8, .finished = [&](const ChromatogramRuvXMLExportOutcome& o) {
                                                             outcome = o;
                                                             done = true;
                                                           }});
    if (!started) bench::failBenchSetup(started.error().description());
    if (!MainQueue::shared().runUntil([&] { return done; }, std::chrono::hours(1)) || !outcome.written)
      bench::failBenchSetup(outcome.errors.empty() ? "the export did not end" : outcome.errors.front().description());
    context.reset();
    return output;
  }();
  return file;
}

// Imports file as the ruvXML import of files does: a context of its own under the view context,
// saved on when the parse has returned. Answers the new run; residentAfterParse gets the resident
// size when the parse has returned (before the saves), in megabytes.
ManagedObjectID importedRuvXMLRun(BenchProcessDelegate& delegate, const std::filesystem::path& file,
                                  double& residentAfterParse) {
  ManagedObjectContext& viewContext = delegate.managedObjectContext();
  const std::vector<ManagedObjectID> before = storedRunIDs(viewContext);
  {
    ManagedObjectContext fileContext(ManagedObjectContext::ConcurrencyType::privateQueue);
    fileContext.setParentContext(&viewContext);
    XMLImporter importer(file, fileContext);
    if (Expected<void> parsed = importer.parse(); !parsed) bench::failBenchSetup(parsed.error().description());
    residentAfterParse = bench::statusMegabytes("VmRSS").value_or(0.0);
    Expected<void> saved;
    if (!fileContext.performAndWait([&] { saved = fileContext.save(); }).has_value() || !saved)
      bench::failBenchSetup(saved ? "the import's context did not run" : saved.error().description());
  }
  if (Expected<void> saved = viewContext.save(); !saved) bench::failBenchSetup(saved.error().description());
  for (const ManagedObjectID& id : storedRunIDs(viewContext))
    if (std::find(before.begin(), before.end(), id) == before.end()) return id;
  bench::failBenchSetup("the ruvXML import made no run");
}

struct RunImportFigures {
  double seconds = 0;
  double peakResident = 0;
  double addedResident = 0;
  double residentBefore = 0;
  std::optional<double> residentAfterParse;
  std::int64_t spectra = 0;
};

void reportRunImport(benchmark::State& state, const RunImportFigures& figures, const std::filesystem::path& input, double load) {
  const double megabytes = static_cast<double>(std::filesystem::file_size(input)) / 1e6;
  state.counters["spectra"] = static_cast<double>(figures.spectra);
  state.counters["spectra/s"] = static_cast<double>(figures.spectra) / figures.seconds;
  state.counters["MB read"] = megabytes;
  state.counters["MB/s"] = megabytes / figures.seconds;
  state.counters["wall s"] = figures.seconds;
  state.counters["VmRSS peak MiB"] = figures.peakResident;
  state.counters["RSS added MiB"] = figures.addedResident;
  if (figures.residentAfterParse) state.counters["RSS added at parse end MiB"] = *figures.residentAfterParse - figures.residentBefore;
  state.counters["load"] = load;
}

void BM_RuvXMLRunImport(benchmark::State& state) {
  const std::optional<std::filesystem::path> input = bench::benchMzMLInput();
  if (!input) {
    state.SkipWithError(bench::missingBenchMzMLInput);
    return;
  }
  BenchProcessDelegate& delegate = runImportBenchDelegate();
  const std::filesystem::path& file = exportedBenchRunOnce(delegate, *input);
  delegate.setMaximumNumberOfThreads(state.range(0));
  RunImportFigures figures;
  const double load = bench::machineLoad();
  for (auto _ : state) {
    std::optional<ManagedObjectID> imported;
    {
      bench::PeakStatusSampler resident("VmRSS");
      bench::PeakResidentProbe added;
      figures.residentBefore = bench::statusMegabytes("VmRSS").value_or(0.0);
      figures.residentAfterParse = 0.0;
      const auto start = RunImportClock::now();
      imported = importedRuvXMLRun(delegate, file, *figures.residentAfterParse);
      figures.seconds = std::chrono::duration<double>(RunImportClock::now() - start).count();
      figures.peakResident = resident.peakMegabytes();
      figures.addedResident = added.peakAddedMegabytes();
    }
    state.PauseTiming();
    figures.spectra = storedSpectraOfRun(delegate.managedObjectContext(), *imported);
    removeImportedBenchRun(delegate, *imported);
    state.ResumeTiming();
  }
  delegate.setMaximumNumberOfThreads(0);
  reportRunImport(state, figures, file, load);
}

void BM_RuvXMLTagScan(benchmark::State& state) {
  const std::optional<std::filesystem::path> input = bench::benchMzMLInput();
  if (!input) {
    state.SkipWithError(bench::missingBenchMzMLInput);
    return;
  }
  BenchProcessDelegate& delegate = runImportBenchDelegate();
  const std::filesystem::path& file = exportedBenchRunOnce(delegate, *input);
  const std::uint64_t size = std::filesystem::file_size(file);
  ManagedObjectContext scanContext(ManagedObjectContext::ConcurrencyType::privateQueue);
  scanContext.setParentContext(&delegate.managedObjectContext());
  const XMLImporter scanner(file, scanContext);
  double scanSeconds = 0;
  double cutSeconds = 0;
  std::size_t ranges = 0;
  const double load = bench::machineLoad();
  for (auto _ : state) {
    const auto start = RunImportClock::now();
    // The run's end tag stands at the end of the file: the search reads every byte before it.
    const std::optional<TagOffsets> runEnd = scanner.firstTagOffsets("</Chromatogram>", {}, 0, size);
    const auto scanned = RunImportClock::now();
    const std::vector<ChromatogramImportOperation::ByteRange> cut =
        ChromatogramImportOperation::spectrumRanges(scanner, size, ChromatogramImportOperation::rangeWindowSize(size, 8));
    const auto cutEnd = RunImportClock::now();
    if (!runEnd || cut.empty()) bench::failBenchSetup("the exported file holds no run element or no spectra");
    scanSeconds = std::chrono::duration<double>(scanned - start).count();
    cutSeconds = std::chrono::duration<double>(cutEnd - scanned).count();
    ranges = cut.size();
  }
  const double megabytes = static_cast<double>(size) / 1e6;
  state.counters["MB scanned"] = megabytes;
  state.counters["scan MB/s"] = megabytes / scanSeconds;
  state.counters["cut ms (8 threads)"] = cutSeconds * 1e3;
  state.counters["ranges"] = static_cast<double>(ranges);
  state.counters["load"] = load;
}

void BM_MzMLRunImport(benchmark::State& state) {
  const std::optional<std::filesystem::path> input = bench::benchMzMLInput();
  if (!input) {
    state.SkipWithError(bench::missingBenchMzMLInput);
    return;
  }
  BenchProcessDelegate& delegate = runImportBenchDelegate();
  (void)bench::importedBenchRunOnce(delegate, *input);  // the first import of the file is not measured
  delegate.managedObjectContext().reset();
  RunImportFigures figures;
  const double load = bench::machineLoad();
  for (auto _ : state) {
    std::optional<ManagedObjectID> imported;
    {
      bench::PeakStatusSampler resident("VmRSS");
      bench::PeakResidentProbe added;
      const auto start = RunImportClock::now();
      imported = bench::importBenchRun(delegate, *input);
      figures.seconds = std::chrono::duration<double>(RunImportClock::now() - start).count();
      figures.peakResident = resident.peakMegabytes();
      figures.addedResident = added.peakAddedMegabytes();
    }
    state.PauseTiming();
    figures.spectra = storedSpectraOfRun(delegate.managedObjectContext(), *imported);
    removeImportedBenchRun(delegate, *imported);
    state.ResumeTiming();
  }
  reportRunImport(state, figures, *input, load);
}

BENCHMARK(BM_RuvXMLTagScan)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RuvXMLRunImport)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_MzMLRunImport)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
}  // namespace tessivane
