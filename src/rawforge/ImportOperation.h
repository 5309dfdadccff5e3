// ImportOperation - the one operation an import request starts: it imports the text spectra
// itself, then hands each mzXML, mzData and mzML file to the import operation of its format, one
// after another, saving between the files, and collects the imported objects and the errors.
//
// Text spectra come first, then the mzXML, mzData and mzML files, each group in the order of the
// request. A failure within a text spectrum is reported and the others go on; a format operation
// that fails or is cancelled cancels the whole import, so that the files after it are not imported.
// Every file passed over is an error of the reply.
//
// The operation waits for the service's store to settle before it starts, works in contexts of its
// own (so imports of different requests never share one) and reports progress to the import
// manager, whose window it opens when it starts and closes when it ends. cancel() may come from
// any thread at any time; the work stops at its next check, and what the cancelled file left is
// removed before the operation ends, while the window says so. Read the results once it has
// finished.
#pragma once

#include <chrono>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

#include "platform/ops/Operation.h"
#include "platform/store/ManagedObjectID.h"
#include "rawforge/MassDataImportRequest.h"
#include "service/ImportProgressWindow.h"
#include "service/ServiceStore.h"

namespace tessivane {

class FormatImportOperation;
class FormatImportOperations;
class ImportManager;
class ImportProgressGate;
class ManagedObjectContext;
class OperationQueue;
struct SpectrumModelFileContents;

class ImportOperation final : public Operation {
public:
  static constexpr std::chrono::milliseconds defaultStoreWait{120'000};

  // The queue runs the format operations; the import manager and the format table outlive the
  // operation.
  ImportOperation(std::vector<MassDataImportRequest> importFiles, std::shared_ptr<const ServiceStore> store,
                  std::shared_ptr<ImportManager> importManager, const FormatImportOperations& formats,
                  OperationQueue& queue);
  ~ImportOperation() override;

  // How long the operation waits for the store to settle before it gives up with error 2.
  void setStoreWait(std::chrono::milliseconds wait) { storeWait_ = wait; }

  // Has the progress window say that the import is being cancelled until it ends, cancels the
  // running format operation, then the import.
  void cancel() override;

  // In the order imported.
  const std::vector<ManagedObjectID>& importedSpectrumIDs() const { return importedSpectrumIDs_; }
  const std::vector<ManagedObjectID>& importedChromatogramIDs() const { return importedChromatogramIDs_; }

protected:
  void main() override;

private:
  class Contexts;

  void reportPassedOver(const MassDataImportRequest& request, const Error& reason);
  void reportUnknownTypes();
  void importTextSpectra(const ServiceStore::Open& store);
  void importTextSpectrum(const MassDataImportRequest& request, const ServiceStore::Open& store);
  // False when the import was cancelled.
  bool importFormatGroup(std::string_view typeOfData, const ServiceStore::Open& store);
  bool importFormatFile(const MassDataImportRequest& request, const ServiceStore::Open& store);
  void runFormatOperation(const std::shared_ptr<FormatImportOperation>& operation);
  std::optional<SpectrumModelFileContents> spectrumModels(const MassDataImportRequest& request);
  void saveSequence();
  void removeFolder(const ServiceStore::Open& store, const std::string& relativePath);

  std::vector<MassDataImportRequest> importFiles_;
  std::shared_ptr<const ServiceStore> store_;
  std::shared_ptr<ImportManager> importManager_;
  const FormatImportOperations& formats_;
  OperationQueue& queue_;
  std::chrono::milliseconds storeWait_ = defaultStoreWait;
  std::unique_ptr<Contexts> contexts_;
  std::vector<ManagedObjectID> importedSpectrumIDs_;
  std::vector<ManagedObjectID> importedChromatogramIDs_;

  std::shared_ptr<ImportProgressGate> progressGate_;  // the format operations' way to the window
  ImportProgressWindow window_;
  // The running format operations, which cancel() reaches from other threads.
  std::mutex mutex_;
  bool cancelRequested_ = false;
  std::vector<std::shared_ptr<FormatImportOperation>> subOperations_;
};

}  // namespace tessivane
