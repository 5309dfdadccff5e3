// XMLExportOperation - writes stored objects into one folder as ruvXML documents, one file per
// object, named after the object's kind and name ("Protein Group-Liver.ruvXML", then "_0", "_1"
// and so on when a name is taken: no file is ever overwritten).
//
// Runs on an operation queue; reports to an optional progress manager (the window "Exporting
// Objects to xml"), whose cancel button cancels the operation: the file being written is finished
// and no further file is written. The objects are exported one after another, each in a fresh
// private context under the operation's context, so only one object's graph is loaded at a time;
// nothing is saved. An object that no longer exists or cannot be exported as a document is skipped
// without an error (the progress still advances). Each file that cannot be written gives one error
// 155 of the domain "Tessivane_Error" (with the reason) and leaves no file behind.
//
// Read isCancelled(), errors() and numberOfExportedFiles() once the operation has finished.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

#include "exchange/ErrorCodes.h"
#include "foundations/ProcessServices.h"
#include "platform/ops/Operation.h"
#include "platform/store/ManagedObjectID.h"

namespace tessivane {

class ManagedObjectContext;
class ProgressManager;

class XMLExportOperation final : public Operation {
public:
  static constexpr std::int64_t exportFailedErrorCode = ExchangeErrorCodes::code("xmlExportFailed");

  // progressManager may be null. Reads the objects in contexts under the services' main context.
  XMLExportOperation(ProcessServices services, std::vector<ManagedObjectID> exportObjectIDs,
                     std::filesystem::path exportFolder, std::shared_ptr<ProgressManager> progressManager);
  ~XMLExportOperation() override;

  // Closes the progress window, then cancels.
  void cancel() override;

  const std::shared_ptr<ProgressManager>& progressManager() const { return progressManager_; }
  std::int64_t numberOfExportedFiles() const { return numberOfExportedFiles_.load(); }

protected:
  void main() override;

private:
  // Runs on the object's context's queue.
  void exportFile(ManagedObjectContext& context, const ManagedObjectID& objectID);

  std::vector<ManagedObjectID> exportObjectIDs_;
  std::filesystem::path exportFolder_;
  std::unique_ptr<ManagedObjectContext> mainObjectContext_;
  std::shared_ptr<ProgressManager> progressManager_;
  std::atomic<std::int64_t> numberOfExportedFiles_{0};
};

}  // namespace tessivane
