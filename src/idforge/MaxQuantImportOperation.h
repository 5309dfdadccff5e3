// MaxQuantImportOperation - imports the MaxQuant result folders that the folder check found
// importable: one stored search result per raw file of a folder, with the protein identifications
// of its protein groups, its peptide identifications, their MS/MS data and fragment ions.
//
// The tables of a folder are read in order: "peptides.txt" and "proteinGroups.txt" (the proteins),
// "modificationSpecificPeptides.txt" (the peptides, by raw file) and "msms.txt" (MS/MS data). Each
// folder stands alone: a folder that fails leaves nothing behind (its search results are deleted
// with their identifications, and the deletion saved), and the next one follows. A folder whose
// tables have gone since the check is an error. A folder none of whose identifications has its
// spectrum in "msms.txt" would leave every search result empty: it fails, naming the raw files of
// the two tables; a folder that leaves some results empty is imported with a remark naming them. A
// cancellation stops the import before the next folder; the folders imported before stay, and an
// error of the reply names them.
//
// The operation opens the application's progress window and closes it when it ends or is
// cancelled. Errors of the import are in "XPC_rawforge_Error" (MaxQuantErrors, IdforgeErrors).
#pragma once

#include <chrono>
#include <memory>
#include <vector>

#include "idforge/SearchResultImportOperation.h"
#include "platform/core/Value.h"
#include "service/ImportProgressWindow.h"
#include "service/ServiceStore.h"

namespace tessivane {

class DatabaseSearchResult;
class ImportManager;
class ManagedObjectContext;
class ResidueLibrarySnapshot;
class SearchResultImportMarks;

class MaxQuantImportOperation : public SearchResultImportOperation {
public:
  struct Settings {
    std::chrono::milliseconds storeWait{120'000};
    // Writes modification codes into sequences with this library; none leaves them as read.
    std::shared_ptr<const ResidueLibrarySnapshot> modificationCodes{};
  };

  // importFiles are the folder dictionaries of the check (SearchResultFileDictionary), as the
  // application sends them back; the import manager outlives the operation.
  MaxQuantImportOperation(std::vector<Value::Dictionary> importFiles, std::shared_ptr<const ServiceStore> store,
                          std::shared_ptr<ImportManager> importManager, Settings settings);
  ~MaxQuantImportOperation() override;

  // Closes the progress window, then cancels.
  void cancel() override;

protected:
  void main() override;

private:
  struct Folder;

  // Imports one folder on the context's queue; true when its results were saved.
  bool importFolder(ManagedObjectContext& context, const Folder& folder);
  // Deletes what the store holds of a failed folder's results, and saves; their marks go with
  // what could be deleted.
  void removeResults(ManagedObjectContext& context, const std::vector<DatabaseSearchResult*>& results);

  std::vector<Value::Dictionary> importFiles_;
  std::shared_ptr<const ServiceStore> store_;
  std::shared_ptr<ImportManager> importManager_;
  Settings settings_;
  ImportProgressWindow window_;
  std::unique_ptr<SearchResultImportMarks> marks_;  // made once the store has settled
};

}  // namespace tessivane
