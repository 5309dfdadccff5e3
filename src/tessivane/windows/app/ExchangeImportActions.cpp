// ExchangeImportActions - the File menu's imports of ruvXML and ruvTxt documents.
#include "tessivane/windows/app/ExchangeImportActions.h"

#include <set>

#include "exchange/RuvTxtImportOperation.h"
#include "exchange/XMLImportOperation.h"
#include "foundations/ErrorDomains.h"
#include "foundations/ErrorSupport.h"
#include "platform/core/Log.h"
#include "platform/core/ResultIntent.h"
#include "platform/ops/BlockOperation.h"
#include "platform/ops/MainQueue.h"
#include "platform/ops/OperationQueue.h"
#include "platform/store/ManagedObject.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/DataLibraryChanged.h"
#include "tessivane/windows/LogCategory.h"

namespace tessivane {

OpenPanelRequest ExchangeImportActions::ruvXMLOpenPanelRequest() {
  return OpenPanelRequest{.message = "Select Tessivane xml files for import.", .allowedFileTypes = {"ruvXML"}};
}

OpenPanelRequest ExchangeImportActions::ruvTxtOpenPanelRequest() {
  return OpenPanelRequest{.message = "Select Tessivane ruvTxt files for import.", .allowedFileTypes = {"ruvTxt"}};
}

// Blocks in the open panel, then returns while the import is still to run or running. The result
// reaches the user later, through xmlImportFinished() on the main queue.
std::shared_ptr<XMLImportOperation> ExchangeImportActions::importXML() {
  std::vector<std::filesystem::path> chosen = host_.panels->runOpenPanel(ruvXMLOpenPanelRequest(), nullptr);
  if (chosen.empty()) return nullptr;
  // Counted before the list is moved into the operation, because chosen must not be relied on
  // afterwards.
  const std::size_t chosenFiles = chosen.size();
  auto operation = std::make_shared<XMLImportOperation>(
      host_.services, std::move(chosen), host_.makeProgressManager ? host_.makeProgressManager() : nullptr);
  // The closure copies these actions and shares the operation, so both exist when the result is
  // told, even if the caller has dropped them.
  start(operation, [actions = *this, operation, chosenFiles] { actions.xmlImportFinished(*operation, chosenFiles); });
  return operation;
}

// Differs from importXML() in its ending: ruvTxtImportFinished() saves and announces the objects,
// and the number of chosen files is not needed.
std::shared_ptr<RuvTxtImportOperation> ExchangeImportActions::importRuvTxt() {
  std::vector<std::filesystem::path> chosen = host_.panels->runOpenPanel(ruvTxtOpenPanelRequest(), nullptr);
  if (chosen.empty()) return nullptr;
  auto operation = std::make_shared<RuvTxtImportOperation>(
      host_.services, std::move(chosen), host_.makeProgressManager ? host_.makeProgressManager() : nullptr);
  start(operation, [actions = *this, operation] { actions.ruvTxtImportFinished(*operation); });
  return operation;
}

// The order matters: the dependency is set before the completion enters the main queue. Added
// later, it could come too late, and the result would be told before the import has ended.
void ExchangeImportActions::start(const std::shared_ptr<Operation>& operation, std::function<void()> result) const {
  auto completion = std::make_shared<BlockOperation>(std::move(result));
  if (Expected<void> chained = completion->addDependency(operation); !chained)
    logError(windowsLogCategory, "The import's result cannot wait for it: " + chained.error().description());
  ignoreResult(host_.mainQueue->addOperation(completion), "the main queue refuses operations only while the process ends");
  if (Expected<void> queued = host_.services.defaultQueue().addOperation(operation); !queued) {
    logError(windowsLogCategory, "The import could not be started: " + queued.error().description());
    operation->cancel();
  }
}

// Only tells the result; in contrast to ruvTxtImportFinished() it neither saves nor posts a
// change.
void ExchangeImportActions::xmlImportFinished(const XMLImportOperation& operation, std::size_t chosenFiles) const {
  const std::vector<Error> errors = operation.errors();
  showSummary(ImportSummary::forRuvXML(operation.isCancelled(), chosenFiles,
                                       operation.importedObjectNames(), errors));
}

void ExchangeImportActions::ruvTxtImportFinished(const RuvTxtImportOperation& operation) const {
  std::vector<Error> errors = operation.errors();
  // Saved before the summary is made, so that a failed save is listed with the import's own
  // errors. The failure does not end the method: the change is still posted and the alert still
  // shown.
  if (Expected<void> saved = saveMainContext(); !saved) {
    logError(windowsLogCategory, std::string(ruvTxtNotSavedMessage) + " " + saved.error().description());
    errors.push_back(customErrorWithDomainCodeErrorMessage(saved.error(), std::string(tessivaneErrorDomain),
                                                           ruvTxtNotSavedCode, std::string(ruvTxtNotSavedMessage)));
  }
  const std::vector<ManagedObjectID> ids = operation.importedObjectIDs();
  // Removes duplicates for the announcement: the IDs A, B, A are posted as A and B, in the set's
  // order and not in that of the import. The summary below works from the full list of names.
  const std::set<ManagedObjectID> distinct(ids.begin(), ids.end());
  postDataLibraryChanged(host_.services.dataLibrary(), {distinct.begin(), distinct.end()}, PostingStyle::whenIdle);
  showSummary(ImportSummary::forRuvTxt(operation.isCancelled(), importedObjects(operation), errors));
}

// Names and IDs are matched by position, and the names decide the length: with three names and two
// IDs, the third object is listed without an entity name.
std::vector<ImportSummary::ImportedObject> ExchangeImportActions::importedObjects(
    const RuvTxtImportOperation& operation) const {
  const std::vector<std::string> names = operation.importedObjectNames();
  const std::vector<ManagedObjectID> ids = operation.importedObjectIDs();
  ManagedObjectContext& context = host_.services.mainContext();
  std::vector<ImportSummary::ImportedObject> objects;
  for (std::size_t index = 0; index < names.size(); ++index) {
    ImportSummary::ImportedObject object{.name = names[index], .entityName = {}};
    if (index < ids.size()) {
      // performAndWait returns only after the block has run, which is why the block may capture
      // object and index by reference.
      ignoreResult(context.performAndWait([&] {
        Expected<ManagedObject*> found = context.existingObjectWithID(ids[index]);
        if (found && *found != nullptr) object.entityName = (*found)->entity().name();
      }), "an object the main context cannot reach is listed without its entity");
    }
    objects.push_back(std::move(object));
  }
  return objects;
}

// A saver given by the host replaces the whole procedure, including the test for changes.
// Otherwise a context without changes counts as saved.
Expected<void> ExchangeImportActions::saveMainContext() const {
  if (host_.saveMainContext) return host_.saveMainContext();
  ManagedObjectContext& context = host_.services.mainContext();
  if (!context.hasChanges()) return {};
  return context.save();
}

// The main window is asked for when the result is shown, not when the import starts, because it
// may have opened or closed in between.
void ExchangeImportActions::showSummary(const ImportSummary& summary) const {
  QWidget* window = host_.mainWindow ? host_.mainWindow() : nullptr;
  host_.panels->presentAlert(AlertRequest{.style = summary.style,
                                          .messageText = summary.messageText,
                                          .informativeText = summary.informativeText},
                             window, {});
}

}  // namespace tessivane
