// RuvTxtImportOperation - imports the ruvTxt documents the user chose, one after another, each by a
// RuvTxtImporter in a private context of its own under the operation's context, and collects the
// names and object IDs of the imported root objects.
//
// main() shows the progress window ("Importing ruvTxt Documents", one step per file, also for a file
// that failed or was skipped) and queues one block operation per file on the process's default queue,
// each depending on the one before, then waits for them. A file whose read fails gets one error and
// contributes nothing: its context is dropped unsaved, with its root deleted. A file that was read is
// saved into the operation's context and from there into the process's main context (not into the
// store: the caller saves the main context). Should either save fail, the error is 152, the file's
// objects are dropped again and it contributes no name and no ID.
//
// Errors of a file (the file named without its extension):
//   152 "The store could not be saved."                                    a save failed (reason: why)
//   153 "The file "X" could not be read."                                  missing, unreachable, no file
//   154 "The ruvTxt-file "X" was not properly read. Consider deleting the imported objects."
//                                                     a reader refused the text (reason: why, where)
//   155 "While importing the ruvTxt-file "X" an error occurred."           anything else (reason: why)
// and, for a file that was imported all the same, once its objects are saved:
//   156 "In the ruvTxt-file "X" n correlated precursor candidates could not be linked to a precursor
//        selection of this library and were left out."              candidates of another library
//
// Cancelling (the window's button or cancel()) closes the window; the file being read is finished,
// the later ones are skipped without error. Read isCancelled(), errors(), importedObjectNames() and
// importedObjectIDs() once the operation has finished: one entry in each per imported root, so that
// they pair by position (a root without a name has the empty name).
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "exchange/ErrorCodes.h"
#include "exchange/RuvTxtLineStream.h"
#include "foundations/ProcessServices.h"
#include "platform/ops/Operation.h"
#include "platform/store/ManagedObjectID.h"

namespace tessivane {

class ManagedObjectContext;
class ProgressManager;

class RuvTxtImportOperation final : public Operation {
public:
  static constexpr std::int64_t storeNotSavedCode = ExchangeErrorCodes::code("importStoreNotSaved");
  static constexpr std::int64_t fileNotReadableCode = ExchangeErrorCodes::code("importFileNotReadable");
  static constexpr std::int64_t notProperlyReadCode = ExchangeErrorCodes::code("importDocumentNotRead");
  static constexpr std::int64_t otherFailureCode = ExchangeErrorCodes::code("importFailed");
  static constexpr std::int64_t candidatesNotLinkedCode = ExchangeErrorCodes::code("ruvTxtCandidatesNotLinked");

  // progressManager may be null. Makes the operation's context under the services' main context;
  // the files are read one after another on the services' default queue.
  RuvTxtImportOperation(ProcessServices services, std::vector<std::filesystem::path> importFileURLs,
                        std::shared_ptr<ProgressManager> progressManager);
  ~RuvTxtImportOperation() override;

  // Closes the progress window, then cancels.
  void cancel() override;

  const std::shared_ptr<ProgressManager>& progressManager() const { return progressManager_; }
  const std::vector<std::filesystem::path>& importFileURLs() const { return importFileURLs_; }
  std::vector<std::string> importedObjectNames() const;
  std::vector<ManagedObjectID> importedObjectIDs() const;

  // The bounds of a document's lines (RuvTxtImporter); for tests.
  void setLineLimits(RuvTxtLineStream::Limits limits) { lineLimits_ = limits; }

protected:
  void main() override;

private:
  // Runs on a thread of the default queue, one file at a time.
  void importFile(const std::filesystem::path& url);
  // Saves context on its queue; false (and error 152 added) when that fails.
  bool saveContext(ManagedObjectContext& context);
  void addReadError(const Error& error, const std::string& fileName);

  ProcessServices services_;
  const std::vector<std::filesystem::path> importFileURLs_;
  std::unique_ptr<ManagedObjectContext> mainObjectContext_;
  std::shared_ptr<ProgressManager> progressManager_;
  RuvTxtLineStream::Limits lineLimits_;
  mutable std::mutex resultsMutex_;
  std::vector<std::string> importedObjectNames_;
  std::vector<ManagedObjectID> importedObjectIDs_;
};

}  // namespace tessivane
