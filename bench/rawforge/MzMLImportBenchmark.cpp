// MzMLImportBenchmark - the whole import of an mzML run into a store (slices, completion,
// characterisation of the separation and first map), for 1, 2, 4 and 8 slices: wall time,
// spectra/s, MB/s, the time to the end of save phase C (the run linked, consolidated and saved),
// the time of each phase and the peak anonymous resident memory (RssAnon) during the import. The
// run is a file made by ../shared/tools/gen_lcms.py (mzml-import-bench.sh makes the two standard
// runs and runs this); its path comes from TESSIVANE_BENCH_MZML. Each case imports the whole file
// once into the same store, as a new chromatogram.
//
// The phases of the slices (XML parsing, decoding, files, store) are summed over the slices'
// threads; those of the completion (serialising, consolidation, characterisation, map) are wall
// time.
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "foundations/DataLibrary.h"
#include "platform/ops/OperationQueue.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ManagedObjectContext.h"
#include "rawforge/ImportPhaseTimes.h"
#include "rawforge/MZMLImportOperation.h"
#include "stored/Spectrum.h"
#include "support/BenchMemory.h"
#include "support/BenchProcessDelegate.h"
#include "tessivane/operations/RunOperations.h"

namespace tessivane {
namespace {

using bench::BenchProcessDelegate;
using Phase = ImportPhaseTimes::Phase;

BenchProcessDelegate& store() {
  static BenchProcessDelegate& delegate = [] -> BenchProcessDelegate& {
    BenchProcessDelegate& installed = bench::installBenchProcessDelegate("tessivane-mzml-import-bench");
    registerRunOperations();
    return installed;
  }();
  return delegate;
}

std::size_t storedSpectra(BenchProcessDelegate& delegate) {
  ManagedObjectContext& context = delegate.managedObjectContext();
  std::size_t count = 0;
  (void)context.performAndWait([&] {
    FetchRequest request{.entityName = std::string(Spectrum::entityName)};
    request.resultType = FetchRequest::ResultType::count;
    count = context.countForFetchRequest(request).value_or(0);
  });
  return count;
}

void BM_MzMLImport(benchmark::State& state) {
  const char* path = std::getenv("TESSIVANE_BENCH_MZML");
  if (path == nullptr || !std::filesystem::is_regular_file(path)) {
    state.SkipWithError("set TESSIVANE_BENCH_MZML to an mzML file (see mzml-import-bench.sh)");
    return;
  }
  const std::filesystem::path file(path);
  const auto bytes = static_cast<double>(std::filesystem::file_size(file));
  BenchProcessDelegate& delegate = store();
  OperationQueue queue;
  ManagedObjectContext service(ManagedObjectContext::ConcurrencyType::privateQueue);
  service.setPersistentStoreCoordinator(delegate.persistentStoreCoordinator());
  service.setMergePolicy(MergePolicy::mergeByPropertyObjectTrump);
  std::size_t spectra = 0;
  double seconds = 0;
  double toPhaseC = 0;
  double peakAnonymous = 0;
  std::shared_ptr<MZMLImportOperation> operation;
  for (auto _ : state) {
    const std::size_t before = storedSpectra(delegate);
    Expected<std::string> folder = delegate.dataLibrary()->createDataFolderForChromatogramWithBaseName(file.stem().string());
    if (!folder) bench::failBenchSetup(folder.error().message());
    operation = std::make_shared<MZMLImportOperation>();
    MZMLImportOperation::Sizes sizes;
    sizes.numberOfSlices = state.range(0);
    operation->setSizes(sizes);
    operation->setFileURL(file);
    operation->setRelativeDataFolderPath(*folder);
    operation->setDataStore(delegate.persistentStoreCoordinator());
    operation->setServiceContext(&service);
    bench::PeakStatusSampler anonymous("RssAnon");
    const auto start = ImportPhaseTimes::Clock::now();
    if (!queue.addOperation(operation) || !operation->waitUntilFinished()) bench::failBenchSetup("the import did not run");
    seconds = std::chrono::duration<double>(ImportPhaseTimes::Clock::now() - start).count();
    peakAnonymous = anonymous.peakMegabytes();
    if (!operation->importedChroID()) {
      const std::vector<Error> errors = operation->errors();
      bench::failBenchSetup(errors.empty() ? "nothing was imported" : errors.front().description());
    }
    for (const Error& error : operation->errors()) fmt::print(stderr, "import: {}\n", error.description());
    if (std::optional<ImportPhaseTimes::Clock::time_point> saved = operation->phaseTimes().consolidatedRunSaved())
      toPhaseC = std::chrono::duration<double>(*saved - start).count();
    spectra = storedSpectra(delegate) - before;
  }
  state.counters["spectra"] = static_cast<double>(spectra);
  state.counters["spectra/s"] = static_cast<double>(spectra) / seconds;
  state.counters["MB/s"] = bytes / 1e6 / seconds;
  state.counters["to phase C s"] = toPhaseC;
  state.counters["RssAnon peak MiB"] = peakAnonymous;
  for (std::size_t i = 0; i < ImportPhaseTimes::numberOfPhases; ++i) {
    const auto phase = static_cast<Phase>(i);
    state.counters[fmt::format("{} s", ImportPhaseTimes::name(phase))] = operation->phaseTimes().total(phase).count();
  }
}

BENCHMARK(BM_MzMLImport)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
}  // namespace tessivane
