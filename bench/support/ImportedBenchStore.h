// ImportedBenchStore - a store with the bench mzML run imported by another process, as the import
// service imports for the application: a benchmark of work on the stored run then measures what
// that work holds, not what the import left resident in its own process.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace tessivane::bench {

struct ImportedBenchStore {
  std::filesystem::path folder;  // the store's home, for installBenchProcessDelegateIn
  std::string runURI;            // the imported chromatogram's URI representation
  // The import's wall time and the child process's peak resident memory; absent when an earlier
  // run of the benchmark made the store.
  std::optional<double> importSeconds;
  std::optional<double> importPeakMegabytes;
};

// Imports file (importBenchRun) in a child process forked from this one, which must not have
// started any thread yet, into a fresh folder removed at exit. When TESSIVANE_BENCH_STORE names a
// folder, the store is kept there and a later run importing the same file (path and size) reuses it.
// Once per process: later calls answer the first one's store. Ends the benchmark when the import
// fails.
const ImportedBenchStore& importedBenchStoreOnce(const std::filesystem::path& file);

}  // namespace tessivane::bench
