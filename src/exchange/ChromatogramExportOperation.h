// ChromatogramExportOperation - writes the body of a whole-run ruvXML file: the elements of all MS1
// spectra and fragment spectra of one run, into the file whose head the exporter has written
// (ChromatogramRuvXMLExport.h), which also ends the file once the operation has finished.
//
// The IDs are collected in an order that gives every slice both kinds (exportOrder). They are cut
// into at most as many slices as the machine has threads, none under 500 IDs unless there are
// fewer (WorkSlicing.h). The operation and each slice read the store in contexts of their own (the
// run must be saved: what the main context holds unsaved is not exported), so that no read waits
// for the main thread. Each slice runs on the default queue, building
// batches of 300 spectra, each batch's text written in pieces of whole elements (one piece unless
// it grows beyond batchBytesPerWrite); each spectrum's decoded points are dropped once its element
// is written and the context is reset after each batch, so that memory stays flat however large
// the run and however many slices run at once. A batch's spectra are loaded with their
// values and precursor selections in a few statements (SpectrumBatchFetch.h), and its points are
// decoded on the run's spectrum models, decoded once by the operation: a slice never loads the
// run's row, whose map is large. Every 200 spectra of a batch the progress window's bar and info
// text ("1200 spectra and 300 fragment spectra exported") advance.
//
// Cancelling (the window's cancel button) closes the window and stops every slice after its batch.
// Errors go to errors(): 151 when the IDs or a batch cannot be fetched or a spectrum's points cannot
// be read (that spectrum is left out and not counted); 150 when a write fails, which also cancels
// the operation. With no IDs nothing is written and no window is shown.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "exchange/ErrorCodes.h"
#include "foundations/ProcessServices.h"
#include "operations/SubOperationGroup.h"
#include "platform/ops/Operation.h"
#include "platform/store/ManagedObjectID.h"

namespace tessivane {

class ManagedObjectContext;
class ProgressManager;
class RuvXMLExportStream;
class SpectrumModel;

class ChromatogramExportOperation final : public Operation {
public:
  static constexpr std::size_t minimumIDsPerSlice = 500;
  static constexpr std::size_t idsPerBatch = 300;
  // A batch's text goes to the file once it holds this much, so that a batch of large MS1 spectra
  // does not hold its whole text (tens of megabytes) in every slice at once.
  static constexpr std::size_t batchBytesPerWrite = 8 * 1024 * 1024;
  static constexpr std::int64_t spectraPerProgressReport = 200;
  static constexpr std::int64_t fileNotWrittenErrorCode = ExchangeErrorCodes::code("ruvXMLFileNotWritten");
  static constexpr std::int64_t spectraNotRetrievedErrorCode = ExchangeErrorCodes::code("ruvXMLSpectraNotRetrieved");

  // The progress window is made here, on the main thread (ProgressWindowOnMainThread.h). The spectra
  // are read from the store of services, on its default queue.
  ChromatogramExportOperation(const ProcessServices& services, ManagedObjectID chromatogramID,
                              std::shared_ptr<RuvXMLExportStream> streamToDisk);
  ~ChromatogramExportOperation() override;

  // The fragment spectra F and MS1 spectra S in export order: a share of ceil(|F| / threads)
  // fragment spectra, then a share of ceil(|S| / threads) MS1 spectra, pass after pass until the
  // MS1 spectra are taken, then the fragment spectra left. Without MS1 spectra: F.
  static std::vector<ManagedObjectID> exportOrder(std::span<const ManagedObjectID> spectra,
                                                  std::span<const ManagedObjectID> fragmentSpectra, std::int64_t threads);

  // The number of slices at most; unset: the services' thread count.
  void setNumberOfThreads(std::optional<std::int64_t> threads) { threads_ = threads; }

  // Closes the progress window, then cancels the operation and its slices.
  void cancel() override;

  const std::shared_ptr<ProgressManager>& progressManager() const { return progressManager_; }
  // The run's display name, known once main() has collected the IDs.
  std::string chromatogramName() const;
  std::int64_t numberOfExportedSpectra() const { return numberOfExportedSpectra_.load(); }
  std::int64_t numberOfExportedFragmentSpectra() const { return numberOfExportedFragmentSpectra_.load(); }

protected:
  void main() override;

private:
  struct BatchCounts {
    std::int64_t spectra = 0;
    std::int64_t fragmentSpectra = 0;
  };

  std::int64_t numberOfThreads() const;
  // In the operation's context: the IDs in export order (none when they cannot be fetched: error 151).
  // Takes the run's name and spectrum models on the way.
  std::vector<ManagedObjectID> collectExportIDs(ManagedObjectContext& context);
  // In sliceContext: the run's fault there holds the models collectExportIDs took.
  void holdRunModels(ManagedObjectContext& sliceContext) const;
  void exportSlice(std::span<const ManagedObjectID> ids);
  // In sliceContext: the elements of batch appended to text (the slice's buffer, whose capacity
  // serves batch after batch), counting the spectra.
  void appendBatchText(std::span<const ManagedObjectID> batch, ManagedObjectContext& sliceContext, std::string& text);
  void reportExportProgress(BatchCounts counts);
  void addToTotals(BatchCounts counts);
  void writeBatch(const std::string& bytes);
  Error exportError(std::int64_t code, std::string message, const std::optional<Error>& reason) const;

  ProcessServices services_;
  ManagedObjectID chromatogramID_;
  std::shared_ptr<RuvXMLExportStream> streamToDisk_;
  std::shared_ptr<ProgressManager> progressManager_;
  std::unique_ptr<ManagedObjectContext> mainObjectContext_;  // null when none can be made
  SubOperationGroup slices_;
  std::optional<std::int64_t> threads_;
  mutable std::mutex progressMutex_;  // one progress report at a time; guards chromatogramName_
  std::string chromatogramName_;
  // Set by collectExportIDs before the slices start, then only read.
  struct RunModels {
    std::shared_ptr<const SpectrumModel> spectra;
    std::shared_ptr<const SpectrumModel> fragmentSpectra;
  };
  std::optional<RunModels> runModels_;
  std::atomic<std::int64_t> numberOfExportedSpectra_{0};
  std::atomic<std::int64_t> numberOfExportedFragmentSpectra_{0};
  std::atomic<bool> writeFailed_{false};
};

}  // namespace tessivane
