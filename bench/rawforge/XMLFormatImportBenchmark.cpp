// XMLFormatImportBenchmark - the whole import of a run into a store (slices, completion,
// characterisation of the separation and first map), from mzML for 1, 2, 4 and 8 slices and from
// mzXML and mzData for 1 and 8 threads, each beside its floor: the same file's arrays decoded
// plainly on as many threads (every array element's text found in the file, decoded from base64 into
// values, nothing stored: the least any reader of the file does). Reports the wall time, spectra/s,
// MB/s, the time to the reply ("reply_s", the end of save phase C: the run linked, consolidated and
// saved, when the service answers the application; goal for the 60-minute run on 8 threads: within
// 5x the floor), the floor and the reply's multiple of it, the processors the process kept busy,
// the processors the machine gave (BenchStageReport), each part's time, busy processors and serial
// seconds ("slices"; "completion" up to the reply; "afterReply": characterisation and map) with the
// label naming the serial part, the time of each phase, the peak anonymous resident memory (RssAnon,
// goal: within 500 MiB) and "points", a checksum of every stored spectrum's data points file, the
// same whatever the threads and from build to build. The runs are files made by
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

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string_view>
#include <thread>
#include <type_traits>
#include <vector>

#include "foundations/DataLibrary.h"
#include "platform/core/Base64.h"
#include "platform/io/MappedFile.h"
#include "platform/ops/OperationQueue.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ManagedObjectContext.h"
#include "rawforge/CentroidCharacteristics.h"
#include "rawforge/ImportPhaseTimes.h"
#include "rawforge/MZDataImportOperation.h"
#include "rawforge/MZMLImportOperation.h"
#include "rawforge/MZXMLImportOperation.h"
#include "stored/Chromatogram.h"
#include "stored/Spectrum.h"
#include "stored/SpectrumSingle.h"
#include "stored/extraction/ExistingObject.h"
#include "support/BenchBusyTimeline.h"
#include "support/BenchLoad.h"
#include "support/BenchMemory.h"
#include "support/BenchProcessDelegate.h"
#include "support/BenchStageReport.h"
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

// The element of each format whose text is an encoded array.
template <typename ImportOperation>
constexpr std::string_view arrayElement() {
  if constexpr (std::is_same_v<ImportOperation, MZXMLImportOperation>) return "peaks";
  if constexpr (std::is_same_v<ImportOperation, MZDataImportOperation>) return "data";
  return "binary";
}

// The floor of an import on threads: the file cut into as many byte ranges, and on a thread for
// each, the text of every array element that starts in the range decoded from base64 into 64-bit
// values. Answers the wall time.
double plainDecodeSeconds(const std::filesystem::path& file, std::int64_t threads, std::string_view element) {
  Expected<MappedFile> mapped = MappedFile::open(file);
  if (!mapped) bench::failBenchSetup(mapped.error().message());
  const std::string_view bytes = mapped->all();
  const std::string open = fmt::format("<{}", element);
  const std::string close = fmt::format("</{}>", element);
  std::vector<std::uint64_t> values(static_cast<std::size_t>(threads), 0);
  const auto start = bench::BusyTimeline::Clock::now();
  std::vector<std::thread> decoders;
  for (std::int64_t t = 0; t < threads; ++t)
    decoders.emplace_back([&, t] {
      const std::size_t first = bytes.size() * static_cast<std::size_t>(t) / static_cast<std::size_t>(threads);
      const std::size_t end = bytes.size() * static_cast<std::size_t>(t + 1) / static_cast<std::size_t>(threads);
      std::vector<double> array;
      for (std::size_t at = bytes.find(open, first); at < end; at = bytes.find(open, at + 1)) {
        const std::size_t textStart = bytes.find('>', at);
        const std::size_t textEnd = bytes.find(close, textStart);
        if (textStart == std::string_view::npos || textEnd == std::string_view::npos) break;
        const char next = bytes[at + open.size()];
        if ((next != '>' && next != ' ') || bytes[textStart - 1] == '/') continue;  // another element, or empty
        Expected<Data> decoded = decodeBase64(bytes.substr(textStart + 1, textEnd - textStart - 1));
        if (!decoded) continue;
        array.resize(decoded->size() / sizeof(double));
        std::copy_n(decoded->data(), array.size() * sizeof(double), reinterpret_cast<std::uint8_t*>(array.data()));
        values[static_cast<std::size_t>(t)] += array.size();
      }
    });
  for (std::thread& decoder : decoders) decoder.join();
  benchmark::DoNotOptimize(values.data());
  return std::chrono::duration<double>(bench::BusyTimeline::Clock::now() - start).count();
}

// A checksum of the data points files of the run's spectra: a hash of each file's bytes, summed
// over the files in whatever order, so that neither the file names (which carry the slice) nor
// the order of the spectra count. Below 2^32, so that a counter holds it exactly.
double pointsChecksum(ManagedObjectContext& context, const ManagedObjectID& runID) {
  std::uint64_t sum = 0;
  (void)context.performAndWait([&] {
    auto* run = existingObject<Chromatogram>(context, runID);
    if (run == nullptr) return;
    FetchRequest request{.entityName = std::string(SpectrumSingle::entityName)};
    request.predicate = Predicate::withFormat("chromatogramNative == %@ OR precursorChromatogram == %@", {run, run})
                            .value_or(Predicate::falsePredicate());
    Expected<ObjectList> spectra = context.executeFetchRequest(request);
    if (!spectra) return;
    for (ManagedObject* object : *spectra) {
      auto* spectrum = dynamic_cast<SpectrumSingle*>(object);
      const std::optional<std::filesystem::path> file = spectrum != nullptr ? spectrum->dataFileURL() : std::nullopt;
      if (!file) continue;
      std::ifstream in(*file, std::ios::binary);
      std::uint64_t hash = 1469598103934665603ull;
      for (std::istreambuf_iterator<char> c(in), end; c != end; ++c)
        hash = (hash ^ static_cast<unsigned char>(*c)) * 1099511628211ull;
      sum += hash;
    }
    context.refreshAllObjects();
  });
  return static_cast<double>(sum % (std::uint64_t{1} << 32));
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
  const std::int64_t threads = state.range(0);
  BenchProcessDelegate& delegate = store();
  OperationQueue queue;
  ManagedObjectContext service(ManagedObjectContext::ConcurrencyType::privateQueue);
  service.setPersistentStoreCoordinator(delegate.persistentStoreCoordinator());
  service.setMergePolicy(MergePolicy::mergeByPropertyObjectTrump);
  const double floor = plainDecodeSeconds(file, threads, arrayElement<ImportOperation>());
  const bench::MachineShare machine = bench::measureMachineShare(threads);
  std::size_t spectra = 0;
  double peakAnonymous = 0;
  std::shared_ptr<ImportOperation> operation;
  std::optional<bench::BusyTimeline> timeline;
  ImportPhaseTimes::Clock::time_point start, end;
  for (auto _ : state) {
    const std::size_t before = storedSpectra(delegate);
    Expected<std::string> folder = delegate.dataLibrary()->createDataFolderForChromatogramWithBaseName(file.stem().string());
    if (!folder) bench::failBenchSetup(folder.error().message());
    operation = std::make_shared<ImportOperation>();
    SlicedFormatImportOperation::Sizes sizes;
    sizes.numberOfSlices = SlicedFormatImportOperation::numberOfSlices(
        static_cast<std::uint64_t>(bytes), threads, std::is_same_v<ImportOperation, MZXMLImportOperation> ? 10'000'000 : 0);
    operation->setSizes(sizes);
    operation->setFileURL(file);
    operation->setIsMSCentroided(centroided.msCentroided);
    operation->setIsMSMSCentroided(centroided.msmsCentroided);
    operation->setRelativeDataFolderPath(*folder);
    operation->setDataStore(delegate.persistentStoreCoordinator());
    operation->setServiceContext(&service);
    bench::PeakStatusSampler anonymous("RssAnon");
    timeline.emplace();
    start = ImportPhaseTimes::Clock::now();
    if (!queue.addOperation(operation) || !operation->waitUntilFinished()) bench::failBenchSetup("the import did not run");
    end = ImportPhaseTimes::Clock::now();
    timeline->stop();
    peakAnonymous = anonymous.peakMegabytes();
    if (!operation->importedChroID()) {
      const std::vector<Error> errors = operation->errors();
      bench::failBenchSetup(errors.empty() ? "nothing was imported" : errors.front().description());
    }
    for (const Error& error : operation->errors()) fmt::print(stderr, "import: {}\n", error.description());
    spectra = storedSpectra(delegate) - before;
  }
  const ImportPhaseTimes& times = operation->phaseTimes();
  const ImportPhaseTimes::Clock::time_point slicesEnded = times.slicesEnded().value_or(start);
  const ImportPhaseTimes::Clock::time_point replied = times.consolidatedRunSaved().value_or(end);
  bench::reportStages(state, file.string(), threads, machine, *timeline, start, end,
                      {{"slices", start, slicesEnded}, {"completion", slicesEnded, replied}, {"afterReply", replied, end}});
  const double seconds = std::chrono::duration<double>(end - start).count();
  const double reply = std::chrono::duration<double>(replied - start).count();
  state.counters["spectra"] = static_cast<double>(spectra);
  state.counters["spectra/s"] = static_cast<double>(spectra) / seconds;
  state.counters["MB/s"] = bytes / 1e6 / seconds;
  state.counters["reply_s"] = reply;
  state.counters["decode floor_s"] = floor;
  state.counters["reply/floor"] = floor > 0 ? reply / floor : 0;
  state.counters["RssAnon peak MiB"] = peakAnonymous;
  state.counters["points"] = pointsChecksum(service, *operation->importedChroID());
  for (std::size_t i = 0; i < ImportPhaseTimes::numberOfPhases; ++i) {
    const auto phase = static_cast<Phase>(i);
    state.counters[fmt::format("{} s", ImportPhaseTimes::name(phase))] = times.total(phase).count();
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
