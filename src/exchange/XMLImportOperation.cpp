// XMLImportOperation - imports ruvXML documents, one private context per file.
#include "exchange/XMLImportOperation.h"

#include <fmt/core.h>

#include "foundations/ErrorDomains.h"
#include "foundations/ErrorSupport.h"
#include "foundations/ImportObjectContext.h"
#include "platform/core/ResultIntent.h"
#include "platform/progress/ProgressManager.h"
#include "platform/store/ManagedObjectContext.h"
#include "exchange/XMLImporter.h"
#include "exchange/XMLImporterError.h"

namespace tessivane {
namespace {

// Runs an XMLImporter over each chosen file and turns what it reports into the operation's errors
// and list of imported names. main() passes the files in order to importFile(), which parses into
// a private child context and, on success, saves that context and then mainObjectContext_. A
// failed parse or save rolls the file's context back, and the loop goes on with the next file.
// After the last file main() saves the services' main context. Failures of the importer are
// translated by xmlImportErrorFor(), those of a save by saveContext().
constexpr std::string_view xmlImportStoreNotSavedMessage = "The store could not be saved.";

// One error of the system's domain for an importer's failure on the file named fileName: the class
// form of the message, or the instance form on the failure behind it when there is one.
Error xmlImportErrorFor(const Error& failure, const std::string& fileName) {
  // The lambda below attaches the failure behind the importer's error when there is one; otherwise
  // the new error stands alone with its code and message.
  const std::string domain(tessivaneErrorDomain);
  const auto made = [&](std::int64_t code, std::string message) {
    const Error* cause = xmlImporterErrorCause(failure);
    return cause != nullptr ? customErrorWithDomainCodeErrorMessage(*cause, domain, code, std::move(message))
                            : customErrorWithDomainCodeErrorMessage(domain, code, std::move(message));
  };
  // A failure that carries no importer case is treated like chromatogramNotFound, which leaves the
  // switch for the general message at the end.
  switch (xmlImporterErrorCase(failure).value_or(XMLImporterError::chromatogramNotFound)) {
    case XMLImporterError::xmlFileNotReadable:
      return customErrorWithDomainCodeErrorMessage(domain, XMLImportOperation::fileNotReadableErrorCode,
                                                   fmt::format("The file \"{}\" could not be read.", fileName));
    case XMLImporterError::parserError:
      return made(XMLImportOperation::documentNotReadErrorCode,
                  fmt::format("The xml-file \"{}\" was not properly read. Nothing of it was imported.", fileName));
    case XMLImporterError::managedObjectContextCannotSave:
      return made(XMLImportOperation::storeNotSavedErrorCode, std::string(xmlImportStoreNotSavedMessage));
    case XMLImporterError::chromatogramNotFound:
      break;
  }
  return customErrorWithDomainCodeErrorMessage(domain, XMLImportOperation::importFailedErrorCode,
                                               fmt::format("While importing the xml-file \"{}\" an error occurred.", fileName));
}

}  // namespace

XMLImportOperation::XMLImportOperation(ProcessServices services, std::vector<std::filesystem::path> importFileURLs,
                                       std::shared_ptr<ProgressManager> progressManager)
    : services_(std::move(services)),
      importFileURLs_(std::move(importFileURLs)),
      mainObjectContext_(makeObjectContext(services_.mainContext())),
      progressManager_(std::move(progressManager)) {}

XMLImportOperation::~XMLImportOperation() = default;

void XMLImportOperation::cancel() {
  if (progressManager_ != nullptr) progressManager_->closeWindow();
  Operation::cancel();
}

void XMLImportOperation::main() {
  if (progressManager_ != nullptr) {
    // A weak pointer keeps the handler from prolonging the operation's life; a press of the button
    // after its end does nothing.
    progressManager_->setCancellationHandler([operation = weak_from_this()] {
      if (std::shared_ptr<Operation> running = operation.lock()) running->cancel();
    });
    progressManager_->setMaximumIndicatorValue(static_cast<double>(importFileURLs_.size()));
    progressManager_->setMessageText("Importing xml Documents");
    progressManager_->showWindow();
  }
  for (const std::filesystem::path& url : importFileURLs_) importFile(url);
  // This save also runs after a cancel, so files imported before the cancel are kept.
  ignoreResult(saveContext(services_.mainContext()), "a failure is among the operation's errors");
  if (progressManager_ != nullptr) progressManager_->closeWindow();
}

void XMLImportOperation::importFile(const std::filesystem::path& url) {
  // After a cancel the loop in main() still visits the remaining files, but each returns here
  // before a context is made or the file is touched.
  if (isCancelled()) return;
  auto fileContext = std::make_unique<ManagedObjectContext>(ManagedObjectContext::ConcurrencyType::privateQueue);
  fileContext->setMergePolicy(MergePolicy::mergeByPropertyObjectTrump);
  fileContext->setParentContext(mainObjectContext_.get());
  // The importer works in fileContext, which is declared before it and so is destroyed after it.
  XMLImporter importer(url, *fileContext);
  // The importer gets a plain pointer; the operation's shared pointer keeps the manager alive
  // during the parse.
  importer.setProgressManager(progressManager_.get());
  // Messages name the file without folder and last extension: "/data/Liver.ruvXML" appears as
  // "Liver".
  const std::string fileName = url.stem().string();
  if (Expected<void> parsed = importer.parse(); !parsed) {
    addError(xmlImportErrorFor(parsed.error(), fileName));
    // Nothing of a failed file is kept; a private context's block always runs.
    mustSucceed(fileContext->performAndWait([&] { fileContext->rollback(); }));
    return;
  }
  // The order matters: saving the child hands its changes to the parent, which can save them only
  // afterwards. When the first save fails the second is not tried, and saveContext() has already
  // added the error.
  if (!saveContext(*fileContext) || !saveContext(*mainObjectContext_)) {
    mustSucceed(fileContext->performAndWait([&] { fileContext->rollback(); }));
    return;
  }
  // Every object made counts; one of a kind without a display name by the name of its kind.
  if (std::optional<std::string> name = importer.importedObjectName() ? importer.importedObjectName()
                                                                      : importer.importedEntityName())
    importedObjectNames_.push_back(std::move(*name));
  // An empty run is what the file holds, but never what a user expects of it.
  if (importer.importedRunWithoutSpectra())
    addError(customErrorWithDomainCodeErrorMessage(
        std::string(tessivaneErrorDomain), runWithoutSpectraErrorCode,
        fmt::format("The chromatogram \"{}\" of the xml-file \"{}\" holds no spectrum; it was imported empty.",
                    importer.importedObjectName().value_or(fileName), fileName)));
}

// Two results have to be told apart: ran says whether the block could run on the context's queue,
// saved whether the save itself worked. Either failure becomes the same error, with its own reason
// attached.
bool XMLImportOperation::saveContext(ManagedObjectContext& context) {
  Expected<void> saved;
  Expected<void> ran = context.performAndWait([&] { saved = context.save(); });
  if (ran && saved) return true;
  addError(customErrorWithDomainCodeErrorMessage(ran ? saved.error() : ran.error(), std::string(tessivaneErrorDomain),
                                                 storeNotSavedErrorCode, std::string(xmlImportStoreNotSavedMessage)));
  return false;
}

}  // namespace tessivane
