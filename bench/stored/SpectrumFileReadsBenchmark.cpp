// SpectrumFileReadsBenchmark - reading the data points files of a run's spectra (2,000 files of
// 16 KB in four folders, warm in the page cache), each file read four times as the stages of an
// operation read their windows again: one spectrum alone (its whole path confined, then opened,
// checked, read and closed), through one RunSpectrumFiles for all reads, through a fresh
// RunSpectrumFiles for every 50 or 8 reads (one per chunk of work), and through the process's
// shared reader fetched as often. Reports files read per second and the machine's load ("load1").
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "foundations/DataLibrary.h"
#include "stored/datafiles/DataPointsFile.h"
#include "stored/datafiles/RunSpectrumFiles.h"
#include "support/BenchLoad.h"
#include "support/BenchProcessDelegate.h"

namespace tessivane {
namespace {

namespace fs = std::filesystem;

// One pass over the list is 4 x 500 = 2,000 files times 4 rounds, so 8,000 reads of 16 KiB, or 125
// MiB, in each benchmark iteration.
constexpr int folderCount = 4;
constexpr int filesPerFolder = 500;
constexpr int readsPerFile = 4;
constexpr std::size_t fileBytes = 16 * 1024;

// The library is borrowed from the bench delegate, not owned, and the paths are relative to its
// folder, so each case has to resolve them itself or let a reader do it.
struct SpectrumFiles {
  const DataLibrary* library = nullptr;
  std::vector<std::string> relativePaths;  // in reading order: every file, readsPerFile times
};

// Built on the first call and then shared by all cases through the function's static. The
// benchmarks call it ahead of their timed loops, so creating the files is not measured.
const SpectrumFiles& spectrumFiles() {
  static const SpectrumFiles files = [] {
    SpectrumFiles made;
    made.library = bench::installBenchProcessDelegate("spectrum-file-reads").dataLibrary();
    if (made.library == nullptr) bench::failBenchSetup("no data library");
    std::vector<std::string> once;
    const std::string content(fileBytes, 'p');
    for (int folder = 0; folder < folderCount; ++folder) {
      const std::string relativeFolder =
          fmt::format("MassSpectrometry Data/Chromatograms/Run-{}.chromData/acquired", folder);
      const fs::path location = made.library->URLforLibraryFolder() / relativeFolder;
      fs::create_directories(location);
      for (int file = 0; file < filesPerFolder; ++file) {
        const std::string name = fmt::format("spectrum-{}.specData", file);
        // The temporary stream is flushed and closed at the end of the statement, so the file is
        // completely written before the next one is started.
        std::ofstream(location / name, std::ios::binary) << content;
        once.push_back(relativeFolder + "/" + name);
      }
    }
    // Whole rounds are appended rather than each file four times in a row, so 1,999 other files
    // are read before a path comes back: index 0 returns at 2,000, 4,000 and 6,000. Within a
    // round, 500 consecutive paths share a folder.
    for (int round = 0; round < readsPerFile; ++round)
      made.relativePaths.insert(made.relativePaths.end(), once.begin(), once.end());
    return made;
  }();
  return files;
}

// An error and an empty optional both count as failure here, because the size can only be taken
// from a value. The running sum gives the caller a result that depends on every read.
void countBytes(const Expected<std::optional<Data>>& read, std::size_t& bytes) {
  if (!read || !*read) bench::failBenchSetup("a file could not be read");
  bytes += (*read)->size();
}

// Takes the reads of one iteration and multiplies them by the iteration count, so it belongs after
// the timed loop. Three iterations of 8,000 reads give 24,000 items.
void reportReads(benchmark::State& state, std::size_t reads) {
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * reads));
  state.counters["load1"] = bench::machineLoad();
}

void BM_SpectrumFilesReadAlone(benchmark::State& state) {
  const SpectrumFiles& files = spectrumFiles();
  std::size_t bytes = 0;
  for (auto _ : state)
    for (const std::string& path : files.relativePaths) {
      // Resolving the path is inside the timed loop on purpose: its cost is part of what a lone
      // read pays each time.
      Expected<fs::path> location = files.library->URLForRelativePath(path);
      if (!location) bench::failBenchSetup(location.error().message());
      Expected<Data> read = DataPointsFile::read(*location);
      if (!read) bench::failBenchSetup(read.error().message());
      bytes += read->size();
    }
  benchmark::DoNotOptimize(bytes);
  reportReads(state, files.relativePaths.size());
}
BENCHMARK(BM_SpectrumFilesReadAlone)->Unit(benchmark::kMillisecond);

void BM_SpectrumFilesThroughOneReader(benchmark::State& state) {
  const SpectrumFiles& files = spectrumFiles();
  std::size_t bytes = 0;
  for (auto _ : state) {
    // Made inside the iteration, so its construction and destruction are timed and nothing it
    // holds carries over to the next iteration.
    const RunSpectrumFiles reader(*files.library);
    for (const std::string& path : files.relativePaths) countBytes(reader.read(path), bytes);
  }
  benchmark::DoNotOptimize(bytes);
  reportReads(state, files.relativePaths.size());
}
BENCHMARK(BM_SpectrumFilesThroughOneReader)->Unit(benchmark::kMillisecond);

void BM_SpectrumFilesThroughReaderPerUse(benchmark::State& state) {
  const SpectrumFiles& files = spectrumFiles();
  // Must be above zero, since it is the step of the chunk loop.
  const auto readsPerUse = static_cast<std::size_t>(state.range(0));
  const ProcessServices& services = bench::installBenchProcessDelegate("spectrum-file-reads").services();
  std::size_t bytes = 0;
  for (auto _ : state)
    for (std::size_t start = 0; start < files.relativePaths.size(); start += readsPerUse) {
      Expected<std::unique_ptr<RunSpectrumFiles>> reader = RunSpectrumFiles::of(services);
      if (!reader) bench::failBenchSetup(reader.error().message());
      // The bound cuts the last chunk at the end of the list. Chunks of 50 and 8 divide 8,000
      // evenly; with 300, the last would start at 7,800 and hold 200 reads.
      for (std::size_t i = start; i < std::min(start + readsPerUse, files.relativePaths.size()); ++i)
        countBytes((*reader)->read(files.relativePaths[i]), bytes);
    }
  benchmark::DoNotOptimize(bytes);
  reportReads(state, files.relativePaths.size());
}
// 50 reads per reader make 160 readers per iteration and stay within one folder; 8 make 1,000, and
// some chunks, such as reads 496 to 503, cross into the next folder.
BENCHMARK(BM_SpectrumFilesThroughReaderPerUse)->ArgName("reads")->Arg(50)->Arg(8)->Unit(benchmark::kMillisecond);

void BM_SpectrumFilesThroughSharedReaderPerUse(benchmark::State& state) {
  const SpectrumFiles& files = spectrumFiles();
  const auto readsPerUse = static_cast<std::size_t>(state.range(0));
  const ManagedObjectContext& context = bench::installBenchProcessDelegate("spectrum-file-reads").managedObjectContext();
  std::size_t bytes = 0;
  for (auto _ : state)
    for (std::size_t start = 0; start < files.relativePaths.size(); start += readsPerUse) {
      // The pointer is fetched anew for each chunk and released at its end, so the timing includes
      // the lookup as often as the case above makes a reader.
      const std::shared_ptr<const RunSpectrumFiles> reader = RunSpectrumFiles::sharedOf(&context);
      if (reader == nullptr) bench::failBenchSetup("no shared reader");
      for (std::size_t i = start; i < std::min(start + readsPerUse, files.relativePaths.size()); ++i)
        countBytes(reader->read(files.relativePaths[i]), bytes);
    }
  benchmark::DoNotOptimize(bytes);
  reportReads(state, files.relativePaths.size());
}
BENCHMARK(BM_SpectrumFilesThroughSharedReaderPerUse)->ArgName("reads")->Arg(50)->Arg(8)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tessivane
