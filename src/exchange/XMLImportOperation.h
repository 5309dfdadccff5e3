// XMLImportOperation - imports the ruvXML documents the user chose, one after another in list
// order, each by an XMLImporter into a private context of its own under the operation's context.
//
// Runs on an operation queue; reports to an optional progress manager (the window "Importing xml
// Documents", its maximum the number of files), whose cancel button cancels the operation. A cancel
// takes effect between files: the file being read is finished. Failures never stop the other files;
// each becomes one error of the domain "Tessivane_Error" in errors():
//   152 "The store could not be saved." (with the reason)
//   153 "The file "<name>" could not be read."
//   154 "The xml-file "<name>" was not properly read. Nothing of it was imported." (with the reason)
//   155 "While importing the xml-file "<name>" an error occurred."
// where <name> is the file's name without its extension. A file that fails is dropped whole: its
// context is not saved. Saves go file context, operation context, then (once, at the end) the main
// context, which writes the store; the main queue must keep running meanwhile.
//
// Read isCancelled(), errors() and importedObjectNames() once the operation has finished.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "exchange/ErrorCodes.h"
#include "foundations/ProcessServices.h"
#include "platform/ops/Operation.h"

namespace tessivane {

class ManagedObjectContext;
class ProgressManager;

class XMLImportOperation final : public Operation {
public:
  static constexpr std::int64_t storeNotSavedErrorCode = ExchangeErrorCodes::code("importStoreNotSaved");
  static constexpr std::int64_t fileNotReadableErrorCode = ExchangeErrorCodes::code("importFileNotReadable");
  static constexpr std::int64_t documentNotReadErrorCode = ExchangeErrorCodes::code("importDocumentNotRead");
  static constexpr std::int64_t importFailedErrorCode = ExchangeErrorCodes::code("importFailed");
  static constexpr std::int64_t runWithoutSpectraErrorCode = ExchangeErrorCodes::code("importedRunWithoutSpectra");

  // progressManager may be null. Works in a context under the services' main context.
  XMLImportOperation(ProcessServices services, std::vector<std::filesystem::path> importFileURLs,
                     std::shared_ptr<ProgressManager> progressManager);
  ~XMLImportOperation() override;

  // Closes the progress window, then cancels.
  void cancel() override;

  const std::shared_ptr<ProgressManager>& progressManager() const { return progressManager_; }
  // The display names of the objects of the files imported and saved, in import order (a file whose
  // object shows no name adds none).
  const std::vector<std::string>& importedObjectNames() const { return importedObjectNames_; }

protected:
  void main() override;

private:
  void importFile(const std::filesystem::path& url);
  // Saves context on its queue; a failure adds error 152 and is answered as false.
  bool saveContext(ManagedObjectContext& context);

  ProcessServices services_;
  std::vector<std::filesystem::path> importFileURLs_;
  std::unique_ptr<ManagedObjectContext> mainObjectContext_;
  std::shared_ptr<ProgressManager> progressManager_;
  std::vector<std::string> importedObjectNames_;
};

}  // namespace tessivane
