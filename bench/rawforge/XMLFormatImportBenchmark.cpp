// XMLFormatImportBenchmark - the whole import of a run into a store (slices, completion,
// characterisation of the separation and first map), from mzML for 1, 2, 4 and 8 slices and from
// mzXML and mzData for 1 and 8 threads: wall time, spectra/s, MB/s, the time to the end of save
// phase C (the run linked, consolidated and saved), the time of each phase and the peak anonymous
// resident memory (RssAnon) during the import. The runs are files made by
// ../shared/tools/gen_lcms.py, one run in the three formats (xml-import-bench.sh makes them and
// runs this); their paths come from TESSIVANE_BENCH_MZML, TESSIVANE_BENCH_MZXML and
// TESSIVANE_BENCH_MZDATA, and a format without one is skipped. Each case imports the whole file
// once into the same store, as a new chromatogram. An mzXML file of fewer than 10,000,000 bytes
// per thread takes fewer slices than threads.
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
#include <optional>
#include <type_traits>

#include "foundations/DataLibrary.h"
#include "platform/ops/OperationQueue.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ManagedObjectContext.h"
#include "rawforge/CentroidCharacteristics.h"
#include "rawforge/ImportPhaseTimes.h"
#include "rawforge/MZDataImportOperation.h"
#include "rawforge/MZMLImportOperation.h"
#include "rawforge/MZXMLImportOperation.h"
#include "stored/Spectrum.h"
#include "support/BenchMemory.h"
#include "support/BenchProcessDelegate.h"
#include "operations/RunOperations.h"

namespace tessivane {
namespace {

using bench::BenchProcessDelegate;
using Phase = ImportPhaseTimes::Phase;

BenchProcessDelegate& store() {
  static BenchProcessDelegate& delegate = [] -> BenchProcessDelegate& {
    BenchProcessDelegate& installed = bench::installBenchProcessDelegate("tessivane-xml-import-bench");
    registerRunOperations(installed.services());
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

// The centroided flags the file analysis proposes for file of the import's format, as the import
// service sets them from the user's choice; none proposed: profile data.
template <typename ImportOperation>
CentroidFlags proposedCentroidFlags(const std::filesystem::path& file) {
  std::optional<CentroidFlags> flags;
  if constexpr (std::is_same_v<ImportOperation, MZMLImportOperation>) flags = CentroidCharacteristics::ofMZMLFile(file);
  if constexpr (std::is_same_v<ImportOperation, MZXMLImportOperation>) flags = CentroidCharacteristics::ofMZXMLFile(file);
  if constexpr (std::is_same_v<ImportOperation, MZDataImportOperation>) flags = CentroidCharacteristics::ofMZDataFile(file);
  return flags.value_or(CentroidFlags{});
}

template <typename ImportOperation>
void BM_FormatImport(benchmark::State& state, const char* variable) {
  const char* path = std::getenv(variable);
  if (path == nullptr || !std::filesystem::is_regular_file(path)) {
    state.SkipWithError(fmt::format("set {} to a file of the format (see xml-import-bench.sh)", variable).c_str());
    return;
  }
  const std::filesystem::path file(path);
  const auto bytes = static_cast<double>(std::filesystem::file_size(file));
  const CentroidFlags centroided = proposedCentroidFlags<ImportOperation>(file);
  BenchProcessDelegate& delegate = store();
  OperationQueue queue;
  ManagedObjectContext service(ManagedObjectContext::ConcurrencyType::privateQueue);
  service.setPersistentStoreCoordinator(delegate.persistentStoreCoordinator());
  service.setMergePolicy(MergePolicy::mergeByPropertyObjectTrump);
  std::size_t spectra = 0;
  double seconds = 0;
  double toPhaseC = 0;
  double peakAnonymous = 0;
  std::shared_ptr<ImportOperation> operation;
  for (auto _ : state) {
    const std::size_t before = storedSpectra(delegate);
    Expected<std::string> folder = delegate.dataLibrary()->createDataFolderForChromatogramWithBaseName(file.stem().string());
    if (!folder) bench::failBenchSetup(folder.error().message());
    operation = std::make_shared<ImportOperation>();
    SlicedFormatImportOperation::Sizes sizes;
    sizes.numberOfSlices = SlicedFormatImportOperation::numberOfSlices(
        static_cast<std::uint64_t>(bytes), state.range(0), std::is_same_v<ImportOperation, MZXMLImportOperation> ? 10'000'000 : 0);
    operation->setSizes(sizes);
    operation->setFileURL(file);
    operation->setIsMSCentroided(centroided.msCentroided);
    operation->setIsMSMSCentroided(centroided.msmsCentroided);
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

void BM_MzMLImport(benchmark::State& state) { BM_FormatImport<MZMLImportOperation>(state, "TESSIVANE_BENCH_MZML"); }
void BM_MzXMLImport(benchmark::State& state) { BM_FormatImport<MZXMLImportOperation>(state, "TESSIVANE_BENCH_MZXML"); }
void BM_MzDataImport(benchmark::State& state) { BM_FormatImport<MZDataImportOperation>(state, "TESSIVANE_BENCH_MZDATA"); }

BENCHMARK(BM_MzMLImport)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_MzXMLImport)->Arg(1)->Arg(8)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_MzDataImport)->Arg(1)->Arg(8)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
}  // namespace tessivane
