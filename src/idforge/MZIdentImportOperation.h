// MZIdentImportOperation - imports mzIdentML files that the analysis found importable, one stored
// search result per file (named after the file) with its protein and peptide identifications, the
// fragment peaks of the first top-ranked identification of each peptide, scores, charge and masses.
//
// Files are imported one after another; each file's parse runs inside the import context's queue
// and streams the file (MZIdentSearchResultReader), and the file's result is saved into the store
// when its document has ended. A file that cannot be read, is not well-formed (a truncated file
// included), fails to save or is cancelled leaves nothing behind: its result is deleted with its
// identifications and the deletion saved; the files imported before it stay. Cancellation stops
// the import after the file being read. Files that cannot be reached are errors of the reply. The
// operation opens the application's progress window and closes it when it ends or is cancelled.
// Errors are in "XPC_idforge_Error" (IdforgeErrors).
#pragma once

#include <chrono>
#include <memory>
#include <vector>

#include "idforge/SearchResultImportFile.h"
#include "idforge/SearchResultImportOperation.h"
#include "service/ImportProgressWindow.h"
#include "service/ServiceStore.h"

namespace tessivane {

class SearchResultImportContexts;

class ImportManager;
class ResidueLibrarySnapshot;

class MZIdentImportOperation : public SearchResultImportOperation {
public:
  struct Settings {
    std::chrono::milliseconds storeWait{120'000};
    // The residue library for protein masses and, with modifiedAAInSequences (the user default
    // "modifiedAAInSequencesWhileImporting"), the codes of modified residues in the sequences.
    std::shared_ptr<const ResidueLibrarySnapshot> residueLibrary{};
    bool modifiedAAInSequences = false;
  };

  // The import manager outlives the operation.
  MZIdentImportOperation(std::vector<SearchResultImportFile> importFiles, std::shared_ptr<const ServiceStore> store,
                         std::shared_ptr<ImportManager> importManager, Settings settings);
  ~MZIdentImportOperation() override;

  // Closes the progress window, then cancels.
  void cancel() override;

protected:
  void main() override;

private:

  void importFile(const SearchResultImportFile& file);
  // Reads the file into a new search result of the import context; its ID, or none when the file
  // was passed over (with the error added).
  std::optional<ManagedObjectID> readFile(const std::filesystem::path& path, const std::string& name);
  // Deletes a result that will not be imported, with what the store already holds of it.
  void removeResult(const ManagedObjectID& resultID);

  std::vector<SearchResultImportFile> importFiles_;
  std::shared_ptr<const ServiceStore> store_;
  std::shared_ptr<ImportManager> importManager_;
  Settings settings_;
  std::unique_ptr<SearchResultImportContexts> contexts_;
  ImportProgressWindow window_;
};

}  // namespace tessivane
