// TextImportOperation - the run that the protein, molecular marker and ion group text imports
// share: each importable file of importFiles() becomes one new group, made and filled in one
// working context that is saved into the program's main context and emptied after every file.
//
// The run, on a thread of the queue it was added to:
//   1. nothing when cancelled already, or when no description is importable ("Yes");
//   2. without a persistent store, a critical alert (through the process's report sink) and an
//      end; the cancellation handler is given to the progress window before or after this check,
//      as the subclass says;
//   3. the progress window is shown; a private-queue working context is made under the main
//      context, the in-memory value winning on merges;
//   4. per file, on the working context's queue: when the file is still a reachable regular file,
//      the group (named after the file) is made and handed to the subclass's file import, which
//      fills and saves it; the group stays when that answers true and is deleted otherwise, and
//      the progress advances by one. Then, unless cancelled, the context's changes are saved (a
//      failure is the subclass's error), and the context is reset. A cancel lets the file being
//      imported finish and stops the run after it;
//   5. the progress window is closed.
// cancel() closes the progress window and cancels. The counters, IDs and errors are written by the
// run's thread only: read them once the operation has finished.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "foundations/ProcessServices.h"
#include "platform/core/Error.h"
#include "platform/ops/Operation.h"
#include "platform/store/ManagedObjectID.h"
#include "textimport/TextFileDescription.h"

namespace tessivane {

class ManagedObject;
class ManagedObjectContext;
class ProgressManager;

class TextImportOperation : public Operation {
public:
  ~TextImportOperation() override;

  // Closes the progress window, then cancels.
  void cancel() override;

  const std::shared_ptr<ProgressManager>& progressManager() const { return progressManager_; }
  void setProgressManager(std::shared_ptr<ProgressManager> manager) { progressManager_ = std::move(manager); }
  const std::vector<TextFileDescription>& importFiles() const { return importFiles_; }
  void setImportFiles(std::vector<TextFileDescription> files) { importFiles_ = std::move(files); }

  // Files whose group was kept.
  std::int64_t numberOfImportedFiles() const { return numberOfImportedFiles_; }

protected:
  // What the subclasses' runs differ in.
  struct RunTraits {
    // The message of the critical alert without a persistent store.
    std::string_view missingStoreMessage;
    // Whether the progress window gets its cancellation handler before the store check.
    bool cancellationHandlerBeforeStoreCheck = false;
  };

  // The groups go into the store of services, through a context under its main context.
  TextImportOperation(ProcessServices services, RunTraits traits);

  void main() override;

  // A new, empty group named name in context.
  [[nodiscard]] virtual Expected<ManagedObject*> makeGroup(ManagedObjectContext& context, const std::string& name) = 0;
  // Reads the file into group, on the context's queue; true when the group is to stay.
  virtual bool importFileIntoGroup(const TextFileDescription& description, ManagedObject& group) = 0;
  // The error of a failed save after a file.
  virtual Error fileStepSaveError(const Error& reason) const = 0;

  // Saves the working context on its queue (the caller's, when it runs there already). Every save
  // of the run goes through here.
  [[nodiscard]] virtual Expected<void> saveWorkingContext(ManagedObjectContext& context);
  // An error of the system's domain: message, and the reason's text when there is one.
  static Error textImportError(std::int64_t code, std::string message, const Error* reason = nullptr);

  // The object IDs of the kept groups.
  const std::set<ManagedObjectID>& importedGroupIDs() const { return importedGroupIDs_; }

private:
  void importFileStep(const TextFileDescription& description, ManagedObjectContext& context);
  void giveCancellationHandler();

  const ProcessServices services_;
  const RunTraits traits_;
  std::shared_ptr<ProgressManager> progressManager_;
  std::vector<TextFileDescription> importFiles_;
  std::int64_t numberOfImportedFiles_ = 0;
  std::set<ManagedObjectID> importedGroupIDs_;
};

}  // namespace tessivane
