// RuvTxtImportOperation - imports ruvTxt documents one after another, each in a context of its own.
#include "exchange/RuvTxtImportOperation.h"

#include <fmt/format.h>

#include "foundations/ErrorDomains.h"
#include "foundations/ErrorSupport.h"
#include "foundations/ImportObjectContext.h"
#include "platform/core/ResultIntent.h"
#include "platform/ops/BlockOperation.h"
#include "platform/ops/OperationQueue.h"
#include "platform/progress/ProgressManager.h"
#include "platform/store/ManagedObject.h"
#include "platform/store/ManagedObjectContext.h"
#include "exchange/RuvTxtImporter.h"
#include "exchange/RuvTxtImporterError.h"

namespace tessivane {
namespace {

// Imports a list of ruvTxt files in sequence and gathers errors, names and object IDs on the way.
// main() chains one block per file on a queue and waits for them; each block runs importFile,
// which reads into a child context and then saves upwards in two steps. A failure at either stage
// is turned into an error of the operation and ends that file only, so the next one still runs.
// The result lists are filled on queue threads and may be read from others, hence the mutex around
// them.
constexpr std::string_view storeNotSavedMessage = "The store could not be saved.";

Error importError(std::int64_t code, std::string message) {
  return customErrorWithDomainCodeErrorMessage(std::string(tessivaneErrorDomain), code, std::move(message));
}

Error importErrorWithReason(const Error& reason, std::int64_t code, std::string message) {
  return customErrorWithDomainCodeErrorMessage(reason, std::string(tessivaneErrorDomain), code, std::move(message));
}

// The reader's error with the place it names, "... (line 5, column 4)".
Error locatedReason(const Error& reason, std::string_view location) {
  if (location.empty()) return reason;
  return Error(reason.domain(), reason.code(), reason.message() + " (" + std::string(location) + ")");
}

}  // namespace

// Members are initialised in the order the class declares them, so services_ is ready when the
// context is made. That initialiser has to use services_, because the parameter has been moved
// from by then.
RuvTxtImportOperation::RuvTxtImportOperation(ProcessServices services,
                                             std::vector<std::filesystem::path> importFileURLs,
                                             std::shared_ptr<ProgressManager> progressManager)
    : services_(std::move(services)),
      importFileURLs_(std::move(importFileURLs)),
      mainObjectContext_(makeObjectContext(services_.mainContext())),
      progressManager_(std::move(progressManager)),
      lineLimits_(RuvTxtImporter::defaultLineLimits) {}

// Defined here because the unique_ptr member needs the complete ManagedObjectContext, which the
// header only declares.
RuvTxtImportOperation::~RuvTxtImportOperation() = default;

void RuvTxtImportOperation::cancel() {
  if (progressManager_ != nullptr) progressManager_->closeWindow();
  Operation::cancel();
}

// Returns a copy made under the lock, so the caller's list stays as it is while later files add to
// the original.
std::vector<std::string> RuvTxtImportOperation::importedObjectNames() const {
  std::lock_guard lock(resultsMutex_);
  return importedObjectNames_;
}

std::vector<ManagedObjectID> RuvTxtImportOperation::importedObjectIDs() const {
  std::lock_guard lock(resultsMutex_);
  return importedObjectIDs_;
}

void RuvTxtImportOperation::main() {
  if (progressManager_ != nullptr) {
    // The handler holds the operation weakly. The operation owns the progress manager, so a strong
    // pointer stored there would keep both alive in a cycle.
    progressManager_->setCancellationHandler([operation = weak_from_this()] {
      if (std::shared_ptr<Operation> running = operation.lock()) running->cancel();
    });
    // The maximum is the number of files because each finished step adds 1.0: three files fill the
    // bar at 3.
    progressManager_->setMaximumIndicatorValue(static_cast<double>(importFileURLs_.size()));
    progressManager_->setMessageText("Importing ruvTxt Documents");
    progressManager_->setInfoText("");
    progressManager_->showWindow();
  }
  {
    OperationQueue& queue = services_.defaultQueue();
    // Each block shares ownership of the operation, so it outlives the blocks that call into it.
    // This requires the operation itself to be held by a shared_ptr.
    auto self = std::static_pointer_cast<RuvTxtImportOperation>(shared_from_this());
    std::vector<std::shared_ptr<BlockOperation>> steps;
    for (const std::filesystem::path& url : importFileURLs_) {
      auto step = std::make_shared<BlockOperation>([self, url] { self->importFile(url); });
      step->setCompletionBlock([progress = progressManager_] {
        if (progress != nullptr) progress->incrementProgressbarBy(1.0);
      });
      // Files are read strictly one after another, in list order.
      if (!steps.empty()) mustSucceed(step->addDependency(steps.back()));  // a new, acyclic dependency cannot fail
      // The dependency is set before the step is queued; a step queued first could start while the
      // file before it is still being read.
      if (Expected<void> added = queue.addOperation(step); !added) {
        addError(importErrorWithReason(added.error(), otherFailureCode,
                                       "While importing the ruvTxt-file \"" + url.stem().string() + "\" an error occurred."));
        // A refused step stays out of the list, so nothing waits for it or depends on it. If B of
        // the files A, B and C is refused, C depends on A.
        continue;
      }
      steps.push_back(std::move(step));
    }
    // Each was added to a queue, so the wait ends when the file is done.
    for (const std::shared_ptr<BlockOperation>& step : steps) mustSucceed(step->waitUntilFinished());
  }
  if (progressManager_ != nullptr) progressManager_->closeWindow();
}

void RuvTxtImportOperation::importFile(const std::filesystem::path& url) {
  // Cancellation is looked at here only, before any work on the file.
  if (isCancelled()) return;
  auto fileContext = std::make_unique<ManagedObjectContext>(ManagedObjectContext::ConcurrencyType::privateQueue);
  fileContext->setMergePolicy(MergePolicy::mergeByPropertyObjectTrump);
  // As a child of the operation's context, the file's context hands its objects up only when it is
  // saved.
  fileContext->setParentContext(mainObjectContext_.get());
  RuvTxtImporter importer(url, *fileContext);
  importer.setImportOperation(weak_from_this());
  importer.setLineLimits(lineLimits_);
  const std::string fileName = url.stem().string();

  // The result starts as a failure, so a block that never ran cannot pass for a successful read.
  Expected<void> read = unexpected(Error::internal("the file's context did not run the read"));
  if (Expected<void> ran = fileContext->performAndWait([&] { read = importer.readDocument(); }); !ran) read = unexpected(ran.error());
  if (!read) {
    addReadError(read.error(), fileName);
    // The file's context is dropped unsaved, so none of its objects goes further; its root goes first.
    // (A private context's block always runs; a root this context made can always be deleted.)
    mustSucceed(fileContext->performAndWait([&] {
      // There may be no root, since a read can fail before one is made.
      if (ManagedObject* root = importer.rootObject(); root != nullptr && !root->isDeleted())
        mustSucceed(fileContext->deleteObject(root));
    }));
    return;
  }
  // The order matters: the first save moves the objects into the operation's context, the second
  // moves them on to the main context. If the first fails, the second is not tried. saveContext
  // has already added the error.
  if (!saveContext(*fileContext) || !saveContext(*mainObjectContext_)) {
    // Nothing of a file that could not be saved stays in the operation's context.
    mustSucceed(mainObjectContext_->performAndWait([&] { mainObjectContext_->rollback(); }));
    return;
  }
  if (std::size_t unlinked = importer.warningCount(RuvTxtReadWarning::correlatedPrecursorWithoutSelection); unlinked > 0)
    addError(importError(candidatesNotLinkedCode,
                         fmt::format("In the ruvTxt-file \"{}\" {} correlated precursor candidates could not be linked to "
                                     "a precursor selection of this library and were left out.",
                                     fileName, unlinked)));
  // The ID is fetched on the context's own queue, where its objects must be used. It stays empty
  // for a document that gave no root, and such a file adds no entry to the results.
  std::optional<ManagedObjectID> rootID;
  mustSucceed(fileContext->performAndWait([&] {
    if (ManagedObject* root = importer.rootObject()) rootID = root->objectID();
  }));
  // Names and IDs pair by position, so a root without a name is listed with the empty name.
  if (!rootID) return;
  // Both lists grow under one lock, so they have equal length whenever the lock is free.
  std::lock_guard lock(resultsMutex_);
  importedObjectNames_.push_back(importer.importedObjectName().value_or(std::string()));
  importedObjectIDs_.push_back(*rootID);
}

// Adds the error itself, so a caller that gets false only has to stop and clean up.
bool RuvTxtImportOperation::saveContext(ManagedObjectContext& context) {
  Expected<void> saved = unexpected(Error::internal("the context did not run the save"));
  if (Expected<void> ran = context.performAndWait([&] { saved = context.save(); }); !ran) saved = unexpected(ran.error());
  if (saved) return true;
  addError(importErrorWithReason(saved.error(), storeNotSavedCode, std::string(storeNotSavedMessage)));
  return false;
}

void RuvTxtImportOperation::addReadError(const Error& error, const std::string& fileName) {
  const std::string quotedName = "\"" + fileName + "\"";
  const Error* reason = RuvTxtImporterError::underlyingError(error);
  // Empty when the error is none of the importer's own cases; it then equals none of the values
  // below and falls through to the general error at the end.
  const std::optional<RuvTxtImporterError::Case> which = RuvTxtImporterError::caseOf(error);
  if (which == RuvTxtImporterError::Case::ruvTxtFileNotReadable) {
    addError(importError(fileNotReadableCode, "The file " + quotedName + " could not be read."));
    return;
  }
  if (which == RuvTxtImporterError::Case::readerError) {
    std::string message = "The ruvTxt-file " + quotedName + " was not properly read. Consider deleting the imported objects.";
    // Without an underlying error there is nothing to attach the location to, so the message
    // stands alone.
    if (reason == nullptr) addError(importError(notProperlyReadCode, std::move(message)));
    else addError(importErrorWithReason(locatedReason(*reason, RuvTxtImporterError::location(error)),
                                        notProperlyReadCode, std::move(message)));
    return;
  }
  if (which == RuvTxtImporterError::Case::managedObjectContextCannotSave) {
    if (reason == nullptr) addError(importError(storeNotSavedCode, std::string(storeNotSavedMessage)));
    else addError(importErrorWithReason(*reason, storeNotSavedCode, std::string(storeNotSavedMessage)));
    return;
  }
  // Any other failure, such as a file that is not UTF-8 text: its own text says why.
  addError(importErrorWithReason(error, otherFailureCode,
                                 "While importing the ruvTxt-file " + quotedName + " an error occurred."));
}

}  // namespace tessivane
