// MascotImportOperation - imports Mascot search results files that the analysis found importable,
// one stored search result per file with its protein and peptide identifications and the fragment
// ions of every identified peptide.
//
// A file is read in two passes: its header (the result's URI) and its hits section, then its
// queries section in slices that run in parallel, at most maximumNumberOfThreads of them, each from
// the first query that begins in it to the first that begins after it, so that every query is read
// once. The operation opens the application's progress window, reports the peptides read, and
// closes it when it ends or is cancelled.
//
// A file that fails or is cancelled leaves nothing behind: its search result is deleted with its
// identifications and the deletion saved; the files imported before it stay. Unreachable files are
// errors of the reply. Errors of the import are in "XPC_rawforge_Error" (IdforgeErrors).
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "idforge/SearchResultImportFile.h"
#include "idforge/SearchResultImportOperation.h"
#include "service/ImportProgressWindow.h"
#include "service/ServiceStore.h"

namespace tessivane {

class SearchResultImportContexts;

class DatabaseSearchResult;
class ImportManager;
class ManagedObjectContext;
class OperationQueue;
class ResidueLibrarySnapshot;

class MascotImportOperation : public SearchResultImportOperation {
public:
  struct Settings {
    std::chrono::milliseconds storeWait{120'000};
    std::int64_t maximumNumberOfThreads = 1;
    // The queries are sliced by this many bytes (at most maximumNumberOfThreads slices), and a
    // slice looks for its bounds in windows of this size, advancing by it less 100 bytes.
    std::uint64_t sliceBytes = 50'000'000;
    std::size_t boundaryWindowBytes = 5'000'000;
    // How often the import context is saved while the slices run.
    std::chrono::milliseconds saveInterval{2000};
    // Writes modification codes into sequences with this library; none leaves them as read.
    std::shared_ptr<const ResidueLibrarySnapshot> modificationCodes{};
  };

  // The queue runs the slices; the import manager outlives the operation.
  MascotImportOperation(std::vector<SearchResultImportFile> importFiles, std::shared_ptr<const ServiceStore> store,
                        std::shared_ptr<ImportManager> importManager, OperationQueue& queue, Settings settings);
  ~MascotImportOperation() override;

  // Closes the progress window, then cancels.
  void cancel() override;

  struct Slice {
    std::uint64_t byteStartPosition = 0;
    std::uint64_t lengthOfData = 0;
  };
  // The slices of the queries after the hits: n = min(rest / sliceBytes + 1, threads) slices of
  // rest / n + 1 bytes, the last cut at the end of the file.
  static std::vector<Slice> slicesOfQueries(std::uint64_t endOfHits, std::uint64_t fileSize, std::uint64_t sliceBytes,
                                            std::int64_t threads);

protected:
  void main() override;

private:
  enum class FileOutcome { imported, skipped, stopped };

  FileOutcome importFile(const SearchResultImportFile& file);
  bool readFirstPass(DatabaseSearchResult& result, const SearchResultImportFile& file, std::uint64_t fileSize);
  bool scanSlices(const ManagedObjectID& resultID, const std::filesystem::path& path, std::uint64_t endOfHits,
                  std::uint64_t fileSize);
  void scanFragmentMasses(const ManagedObjectID& resultID, const std::filesystem::path& path, Slice slice,
                          std::uint64_t fileSize);
  // Saves the import context and then the service context; the error of the first that failed.
  [[nodiscard]] Expected<void> saveContexts();
  void saveContextsConditionally();
  // Deletes a result that will not be imported, with what the store already holds of it.
  void witnessCompletion(const ManagedObjectID& resultID);
  void removeResult(const ManagedObjectID& resultID);

  std::vector<SearchResultImportFile> importFiles_;
  std::shared_ptr<const ServiceStore> store_;
  std::shared_ptr<ImportManager> importManager_;
  OperationQueue& queue_;
  Settings settings_;
  std::unique_ptr<SearchResultImportContexts> contexts_;  // each slice works in a child of "import"
  ImportProgressWindow window_;
};

}  // namespace tessivane
