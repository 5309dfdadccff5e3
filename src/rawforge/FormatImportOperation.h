// FormatImportOperation - the operation that imports one file of an XML format (mzML, mzXML,
// mzData) as one chromatogram. The import dispatch makes one per file through
// FormatImportOperations, sets it up, runs it on the process's default queue and waits for it.
//
// Set everything before the operation is added to a queue. The operation works in contexts of its
// own under serviceContext() and saves its chromatogram itself; it reports progress to the import
// manager. A failure or a cancellation leaves no chromatogram (importedChroID() none) and its
// errors in errors(). The setters and getters are not synchronised: the dispatch sets before and
// reads after the run.
#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "numerics/spectrum/SpectrumModel.h"
#include "platform/ops/Operation.h"
#include "platform/store/ManagedObjectID.h"
#include "rawforge/ImportPhaseTimes.h"

namespace tessivane {

class ImportManager;
class ManagedObjectContext;
class PersistentStoreCoordinator;

class FormatImportOperation : public Operation {
public:
  const std::filesystem::path& fileURL() const { return fileURL_; }
  void setFileURL(std::filesystem::path url) { fileURL_ = std::move(url); }
  // The library-relative folder made for the chromatogram.
  const std::string& relativeDataFolderPath() const { return relativeDataFolderPath_; }
  void setRelativeDataFolderPath(std::string path) { relativeDataFolderPath_ = std::move(path); }
  // Whether the MS1 and the fragment spectra of the file are centroided, as the user chose.
  bool isMSCentroided() const { return isMSCentroided_; }
  void setIsMSCentroided(bool centroided) { isMSCentroided_ = centroided; }
  bool isMSMSCentroided() const { return isMSMSCentroided_; }
  void setIsMSMSCentroided(bool centroided) { isMSMSCentroided_ = centroided; }
  // Models from a spectrum model file, or none: the operation determines its own then.
  const std::shared_ptr<SpectrumModel>& spectrumModel() const { return spectrumModel_; }
  void setSpectrumModel(std::shared_ptr<SpectrumModel> model) { spectrumModel_ = std::move(model); }
  const std::shared_ptr<SpectrumModel>& fragmentSpectrumModel() const { return fragmentSpectrumModel_; }
  void setFragmentSpectrumModel(std::shared_ptr<SpectrumModel> model) { fragmentSpectrumModel_ = std::move(model); }
  // The store's coordinator, which receives the new objects.
  const std::shared_ptr<PersistentStoreCoordinator>& dataStore() const { return dataStore_; }
  void setDataStore(std::shared_ptr<PersistentStoreCoordinator> coordinator) { dataStore_ = std::move(coordinator); }
  // The import's own context on the store, the parent of the operation's context; it outlives the
  // operation's run.
  ManagedObjectContext* serviceContext() const { return serviceContext_; }
  void setServiceContext(ManagedObjectContext* context) { serviceContext_ = context; }
  // The application's progress window; it outlives the operation's run.
  ImportManager* importManager() const { return importManager_; }
  void setImportManager(ImportManager* manager) { importManager_ = manager; }

  // The chromatogram imported; none when the import was given up.
  const std::optional<ManagedObjectID>& importedChroID() const { return importedChroID_; }

  // Cancels the sub-operations that run, then the operation.
  void cancel() override;
  // Work the operation waits for (its slices, the first map): a cancellation reaches it. One
  // added after the cancellation is cancelled at once. Thread-safe.
  void addSubOperation(std::shared_ptr<Operation> operation);
  void removeFinishedSubOperations();

  // Where the import's time went; read once the operation has finished.
  ImportPhaseTimes& phaseTimes() { return phaseTimes_; }
  const ImportPhaseTimes& phaseTimes() const { return phaseTimes_; }

protected:
  FormatImportOperation() = default;
  void setImportedChroID(std::optional<ManagedObjectID> id) { importedChroID_ = std::move(id); }

private:
  std::filesystem::path fileURL_;
  std::string relativeDataFolderPath_;
  bool isMSCentroided_ = false;
  bool isMSMSCentroided_ = false;
  std::shared_ptr<SpectrumModel> spectrumModel_;
  std::shared_ptr<SpectrumModel> fragmentSpectrumModel_;
  std::shared_ptr<PersistentStoreCoordinator> dataStore_;
  ManagedObjectContext* serviceContext_ = nullptr;
  ImportManager* importManager_ = nullptr;
  std::optional<ManagedObjectID> importedChroID_;
  std::mutex subOperationsMutex_;
  std::vector<std::shared_ptr<Operation>> subOperations_;
  ImportPhaseTimes phaseTimes_;
};

}  // namespace tessivane
