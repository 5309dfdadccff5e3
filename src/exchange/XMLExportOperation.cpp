// XMLExportOperation - writes stored objects into a folder as ruvXML documents.
#include "exchange/XMLExportOperation.h"

#include <system_error>

#include <fmt/core.h>

#include "foundations/ErrorDomains.h"
#include "foundations/ErrorSupport.h"
#include "foundations/ImportObjectContext.h"
#include "platform/progress/ProgressManager.h"
#include "platform/store/ManagedObjectContext.h"
#include "exchange/RuvXMLDocumentWriter.h"
#include "exchange/XMLExportFileName.h"
#include "exchange/XMLExportable.h"

namespace tessivane {

// Turns a list of object IDs into files, one object at a time, and gathers failures as errors of
// the operation instead of stopping at them. main() sets up the progress window and then, for each
// ID, makes a fresh child context and runs exportFile() on that context's queue, waiting for it
// before the next. exportFile() finds the object and its XMLExportable, reserves a file name, and
// has the document written over the reserved file. The child contexts hang under
// mainObjectContext_, which therefore has to live as long as main() runs.
XMLExportOperation::XMLExportOperation(ProcessServices services, std::vector<ManagedObjectID> exportObjectIDs,
                                       std::filesystem::path exportFolder,
                                       std::shared_ptr<ProgressManager> progressManager)
    : exportObjectIDs_(std::move(exportObjectIDs)),
      exportFolder_(std::move(exportFolder)),
      mainObjectContext_(makeObjectContext(services.mainContext())),
      progressManager_(std::move(progressManager)) {}

XMLExportOperation::~XMLExportOperation() = default;

void XMLExportOperation::cancel() {
  if (progressManager_ != nullptr) progressManager_->closeWindow();
  Operation::cancel();
}

void XMLExportOperation::main() {
  if (progressManager_ != nullptr) {
    // The handler holds the operation weakly, so a progress manager that outlives the operation
    // neither keeps it alive nor calls into a destroyed one.
    progressManager_->setCancellationHandler([operation = weak_from_this()] {
      if (std::shared_ptr<Operation> running = operation.lock()) running->cancel();
    });
    progressManager_->setMaximumIndicatorValue(static_cast<double>(exportObjectIDs_.size()));
    progressManager_->setMessageText("Exporting Objects to xml");
    progressManager_->setInfoText("");
    progressManager_->showWindow();
  }
  for (const ManagedObjectID& objectID : exportObjectIDs_) {
    // Cancellation is looked at between objects, so no file is left half written by it.
    if (isCancelled()) break;
    ManagedObjectContext context(ManagedObjectContext::ConcurrencyType::privateQueue);
    context.setMergePolicy(MergePolicy::mergeByPropertyObjectTrump);
    context.setParentContext(mainObjectContext_.get());
    Expected<void> ran = context.performAndWait([&] { exportFile(context, objectID); });
    // This error means that the block could not be run; failures inside exportFile() are added
    // there and do not show in ran.
    if (!ran) addError(ran.error());
    if (progressManager_ != nullptr) progressManager_->incrementProgressbarBy(1.0);
  }
  if (progressManager_ != nullptr) progressManager_->closeWindow();
}

void XMLExportOperation::exportFile(ManagedObjectContext& context, const ManagedObjectID& objectID) {
  Expected<ManagedObject*> found = context.existingObjectWithID(objectID);
  if (!found) return;  // deleted since it was chosen: skipped
  ManagedObject& object = **found;
  const XMLExportable* exportable = xmlExportable(object);
  if (exportable == nullptr) return;
  const std::string name = exportable->objectName(object);
  const std::string kind = exportable->kindOfObject(object);
  const auto failed = [&](const Error& reason) {
    addError(customErrorWithDomainCodeErrorMessage(
        reason, std::string(tessivaneErrorDomain), exportFailedErrorCode,
        fmt::format("Error when trying to export the {} object \"{}\"", object.entity().name(), name)));
  };
  // The reservation creates an empty file at once, so from here on each failing path has to remove
  // it.
  Expected<std::filesystem::path> file = reserveRuvXMLExportFile(exportFolder_, ruvXMLExportBaseName(kind, name));
  if (!file) {
    failed(file.error());
    return;
  }
  if (progressManager_ != nullptr) progressManager_->setInfoText("Exporting a " + kind);
  if (Expected<void> written = writeRuvXMLDocument(object, *file); !written) {
    std::error_code ignored;  // the reservation is ours and empty; a failure to remove it changes nothing more
    std::filesystem::remove(*file, ignored);
    failed(written.error());
    return;
  }
  // Reached only after the document was written, so skipped and failed objects are not counted.
  // The counter is atomic because it can be read from another thread while main() runs.
  ++numberOfExportedFiles_;
}

}  // namespace tessivane
