// TextImportOperation - the run shared by the three text imports: one new group per file.
#include "textimport/TextImportOperation.h"

#include <filesystem>

#include "foundations/ErrorDomains.h"
#include "foundations/ErrorSupport.h"
#include "foundations/ImportObjectContext.h"
#include "foundations/ProcessDelegateProtocol.h"
#include "platform/core/ReportSink.h"
#include "platform/core/ResultIntent.h"
#include "platform/progress/ProgressManager.h"
#include "platform/store/ManagedObject.h"
#include "platform/store/ManagedObjectContext.h"
#include "textimport/TextTableText.h"

namespace tessivane {
namespace {

// Turns file descriptions into stored groups, one file at a time, through virtual steps that a
// subclass supplies. main() filters the descriptions, checks the store and makes one working
// context; importFileStep() makes a group in it, lets the subclass fill it, and keeps or deletes
// it by the answer. Failures of a file are collected as errors of the operation, so the next file
// still gets its turn. The progress manager is optional and checked for null before use; it and
// the files must be set before the run.
constexpr std::string_view missingStoreInformativeText = "Failure in accessing the appropriate data store file.";

bool hasPersistentStore(const ProcessServices& services) {
  return services.delegate().persistentStore() != nullptr;
}

}  // namespace

TextImportOperation::TextImportOperation(ProcessServices services, RunTraits traits)
    : services_(std::move(services)), traits_(traits) {}

TextImportOperation::~TextImportOperation() = default;

void TextImportOperation::cancel() {
  if (progressManager_ != nullptr) progressManager_->closeWindow();
  Operation::cancel();
}

void TextImportOperation::giveCancellationHandler() {
  if (progressManager_ == nullptr) return;
  // The handler holds the operation weakly: the operation owns the manager, so a strong pointer
  // kept there would form a cycle and neither would be freed. Once the operation is gone, the
  // handler does nothing.
  progressManager_->setCancellationHandler([operation = weak_from_this()] {
    if (std::shared_ptr<Operation> running = operation.lock()) running->cancel();
  });
}

void TextImportOperation::main() {
  if (isCancelled()) return;
  // The pointers lead into importFiles_, so setImportFiles must not be called while the run goes
  // on.
  std::vector<const TextFileDescription*> importable;
  for (const TextFileDescription& description : importFiles_)
    if (description.isImportable()) importable.push_back(&description);
  if (importable.empty()) return;

  if (traits_.cancellationHandlerBeforeStoreCheck) giveCancellationHandler();
  if (!hasPersistentStore(services_)) {
    services_.reportSink().report({.style = ReportStyle::critical,
                                   .messageText = std::string(traits_.missingStoreMessage),
                                   .informativeText = std::string(missingStoreInformativeText),
                                   .error = std::nullopt});
    return;
  }
  if (!traits_.cancellationHandlerBeforeStoreCheck) giveCancellationHandler();
  if (progressManager_ != nullptr) progressManager_->showWindow();

  const std::unique_ptr<ManagedObjectContext> context = makeObjectContext(services_.mainContext());
  for (const TextFileDescription* description : importable) {
    ManagedObjectContext& working = *context;
    if (Expected<void> ran = working.performAndWait([&] { importFileStep(*description, working); }); !ran)
      addError(fileStepSaveError(ran.error()));
    if (isCancelled()) break;
  }
  if (progressManager_ != nullptr) progressManager_->closeWindow();
}

void TextImportOperation::importFileStep(const TextFileDescription& description, ManagedObjectContext& context) {
  // An absent URL becomes the empty path, which is no regular file, so no group is made for it.
  const std::filesystem::path url = description.fileURL.value_or(std::filesystem::path());
  if (isReachableRegularFile(url)) {
    Expected<ManagedObject*> group = makeGroup(context, url.stem().string());
    if (!group) {
      addError(fileStepSaveError(group.error()));
    } else if (importFileIntoGroup(description, **group)) {
      ++numberOfImportedFiles_;
      importedGroupIDs_.insert((*group)->objectID());
    } else {
      mustSucceed(context.deleteObject(*group));  // a group this context just made: deleting it cannot fail
    }
    if (progressManager_ != nullptr) progressManager_->incrementProgressbarBy(1.0);
  }
  // After a cancel, changes still pending here, such as the deletion of a refused group, are not
  // saved and vanish with the reset.
  if (!isCancelled() && context.hasChanges())
    if (Expected<void> saved = saveWorkingContext(context); !saved) addError(fileStepSaveError(saved.error()));
  // Nothing of one file stays in memory for the next.
  context.reset();
}

Expected<void> TextImportOperation::saveWorkingContext(ManagedObjectContext& context) {
  // Starting from an error keeps a block that never ran from passing for a successful save; the
  // block overwrites it with the real outcome.
  Expected<void> saved = unexpected(Error::internal("the context did not run the save"));
  if (Expected<void> ran = context.performAndWait([&] { saved = context.save(); }); !ran) return ran;
  return saved;
}

Error TextImportOperation::textImportError(std::int64_t code, std::string message, const Error* reason) {
  if (reason == nullptr)
    return customErrorWithDomainCodeErrorMessage(std::string(tessivaneErrorDomain), code, std::move(message));
  return customErrorWithDomainCodeErrorMessage(*reason, std::string(tessivaneErrorDomain), code, std::move(message));
}

}  // namespace tessivane
