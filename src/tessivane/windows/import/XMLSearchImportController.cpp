// XMLSearchImportController - the search result import window.
#include "tessivane/windows/import/XMLSearchImportController.h"

#include <QtWidgets/QWidget>

#include "foundations/ProcessDelegateProtocol.h"
#include "foundations/protocols/IdforgeProtocol.h"
#include "foundations/protocols/SearchResultFileDictionary.h"
#include "platform/core/Log.h"
#include "platform/io/FileReference.h"
#include "platform/ipc/ServiceConnection.h"
#include "platform/ops/MainQueue.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/PersistentStoreCoordinator.h"
#include "stored/DataLibraryChanged.h"
#include "stored/DatabaseSearchResult.h"
#include "stored/deletion/AbandonedImportRemoval.h"
#include "tessivane/windows/LogCategory.h"
#include "tessivane/windows/import/SearchImportConnection.h"
#include "tessivane/windows/import/rules/ImportResultText.h"

namespace tessivane {
namespace {

using SearchKeys = SearchResultFileDictionary;

// The reply's value at index; null when the reply is shorter.
const Value& searchReplyValue(const Value::Array& reply, std::size_t index) {
  // A function-local static, so the reference handed back stays valid when the reply is too short.
  // For a reply of one entry, index 2 gives this empty value, which importReplied reads as false
  // through value_or.
  static const Value none;
  return index < reply.size() ? reply[index] : none;
}

// The two vectors run in parallel: the entry at an index of each stands for the same object. The
// counts cover only the objects that are search results. The object pointers are not owned here
// and are meant for use at once, while the main context still has them.
struct ImportedSearches {
  std::vector<ManagedObjectID> objectIDs;  // those the main context finds
  std::vector<ManagedObject*> objects;
  std::size_t peptides = 0;
  std::size_t proteins = 0;
};

// The search results of the reply that the main context finds, with their identifications counted.
// A URI that does not resolve, or names an object that is gone, adds nothing.
ImportedSearches importedSearches(const Value::Array* uris, const ProcessServices& services) {
  ImportedSearches found;
  std::shared_ptr<PersistentStoreCoordinator> coordinator = services.delegate().persistentStoreCoordinator();
  // Without a list of URIs or a store coordinator nothing can be looked up, so the caller gets
  // empty vectors and zero counts rather than an error.
  if (uris == nullptr || !coordinator) return found;
  ManagedObjectContext& context = services.mainContext();
  for (const Value& uri : *uris) {
    const std::string* text = uri.stringValue();
    if (text == nullptr) continue;
    std::optional<ManagedObjectID> id = coordinator->managedObjectIDForURIRepresentation(*text);
    if (!id) continue;
    Expected<ManagedObject*> object = context.existingObjectWithID(*id);
    // The order of the tests matters: the lookup must have succeeded before its pointer is read,
    // and the pointer must be non-null before the object is asked whether it is deleted.
    if (!object || *object == nullptr || (*object)->isDeleted()) continue;
    // An object of another type adds no identifications but is still recorded below, so it is
    // announced with the others.
    if (const auto* search = dynamic_cast<const DatabaseSearchResult*>(*object)) {
      found.peptides += search->peptideID().size();
      found.proteins += search->proteinID().size();
    }
    found.objectIDs.push_back(*id);
    found.objects.push_back(*object);
  }
  return found;
}

}  // namespace

std::shared_ptr<XMLSearchImportController> XMLSearchImportController::make(UserDefaults& defaults,
                                                                           std::shared_ptr<ImportPanels> panels,
                                                                           ProcessServices services,
                                                                           MainQueue& mainQueue) {
  // The constructor is protected, so make_shared could not reach it. The controller has to be
  // owned by a shared_ptr from the start because addFile and importFiles take weak and shared
  // references to it.
  return std::shared_ptr<XMLSearchImportController>(
      new XMLSearchImportController(nibName, defaults, std::move(panels), std::move(services), mainQueue));
}

// The main queue is kept by reference, and reply handlers keep a pointer to it, so it must outlive
// the controller and any call still waiting for its reply.
XMLSearchImportController::XMLSearchImportController(std::string nib, UserDefaults& defaults,
                                                     std::shared_ptr<ImportPanels> panels, ProcessServices services,
                                                     MainQueue& mainQueue)
    : DataImportController(std::move(nib), defaults, std::move(panels)),
      services_(std::move(services)),
      mainQueue_(mainQueue) {}

XMLSearchImportController::~XMLSearchImportController() = default;

OpenPanelRequest XMLSearchImportController::searchFilesOpenPanelRequest() {
  return OpenPanelRequest{.message = "Select search result files for import.", .allowedFileTypes = {"XML", "mzid"}};
}

void XMLSearchImportController::setSearchImportConnection(std::shared_ptr<SearchImportConnection> connection) {
  // Must come before the assignment, since releaseConnection works on connection_: afterwards the
  // old connection would be lost without its release. Passing null just lets go of the current one
  // and leaves holdsConnection_ false.
  releaseConnection();
  connection_ = std::move(connection);
  if (connection_) {
    connection_->hold();
    holdsConnection_ = true;
  }
}

void XMLSearchImportController::windowDidLoad() { window()->setWindowTitle(QString::fromLatin1(windowTitle)); }

// ---- Columns ------------------------------------------------------------------------------------

ColumnDescriptor XMLSearchImportController::importableColumnDescriptor(const char* toolTip) {
  // The closures keep this and the bare toolTip pointer, so the text must live as long as the
  // column, as a string constant does. The setting is read at each request for the tip, so a
  // change to it needs no new columns.
  return ColumnDescriptor{
      .identifier = importableColumn,
      .title = QStringLiteral("Importable"),
      .toolTip = [this, toolTip] { return displayInfoMessages() ? QString::fromLatin1(toolTip) : QString(); },
      .value =
          [this](std::size_t row) {
            return QString::fromStdString(
                rowText(fileTableController().objectAtArrangedIndex(row), SearchKeys::importable));
          },
      .width = 90,
      .sortKey = std::string(SearchKeys::importable),
  };
}

std::vector<ColumnDescriptor> XMLSearchImportController::tableColumns() {
  // One key serves as the column's identifier, the row entry shown and the sort key. It is
  // captured as a view, so it must refer to storage that outlives the columns.
  auto textColumn = [this](std::string_view key, QString title, int width) {
    return ColumnDescriptor{
        .identifier = std::string(key),
        .title = std::move(title),
        .value =
            [this, key](std::size_t row) {
              // The text of each column built here passes through displayedTypeOfData, not only
              // the file type's, while sorting names the row's own key.
              const std::string text = rowText(fileTableController().objectAtArrangedIndex(row), key);
              return QString::fromStdString(std::string(SearchKeys::displayedTypeOfData(text)));
            },
        .width = width,
        .sortKey = std::string(key),
    };
  };
  return {textColumn(SearchKeys::fileName, QStringLiteral("File Name"), 220),
          textColumn(SearchKeys::typeOfData, QStringLiteral("File Type"), 120),
          textColumn(SearchKeys::fragmentIonsFound, QStringLiteral("Fragment Ions"), 100),
          importableColumnDescriptor(importableToolTip),
          textColumn(SearchKeys::notImportableReason, QStringLiteral("Remark"), 300)};
}

// ---- Preview --------------------------------------------------------------------------------------

std::optional<std::filesystem::path> XMLSearchImportController::resolvedReference(const Value& reference) {
  // Both steps can fail, reading the value as a reference and finding the file it stands for.
  // Either failure gives no path, and the caller cannot tell which it was.
  Expected<FileReference> file = FileReference::fromValue(reference);
  if (!file) return std::nullopt;
  Expected<std::filesystem::path> path = file->resolve();
  if (!path) return std::nullopt;
  return *path;
}

std::optional<std::filesystem::path> XMLSearchImportController::previewFileOfRow(const Value::Dictionary& row) const {
  auto found = row.find(SearchKeys::fileURLData);
  if (found == row.end()) return std::nullopt;
  return resolvedReference(found->second);
}

// ---- Adding files ---------------------------------------------------------------------------------

AlertRequest XMLSearchImportController::analysisFailureAlert() const {
  return AlertRequest{.style = ReportStyle::informational,
                      .messageText = "Failure in importing search files",
                      .informativeText = "The contents of the files could not be analyzed."};
}

void XMLSearchImportController::addFile() {
  std::vector<std::filesystem::path> chosen = panels().runOpenPanel(addFileOpenPanelRequest(), window());
  Value::Array references;
  for (const std::filesystem::path& file : chosen) {
    // A file for which no reference can be made is left out silently. With three files chosen and
    // one failing, two are sent; if none is left, the service is not called and no sheet appears.
    if (Expected<FileReference> reference = FileReference::toFile(file)) references.push_back(reference->toValue());
  }
  if (references.empty() || !connection_ || !connection_->isOpen()) return;
  ImportPanels::SheetEnder endSheet = panels().beginAnalysingSheet(window());
  // A weak reference, so that a pending analysis does not keep a closed window's controller alive;
  // importFiles does the opposite.
  std::weak_ptr<DataImportController> weak = weak_from_this();
  connection_->connection()->call(
      IdforgeProtocol::analyzeFilesForImport, {Value(std::move(references))},
      [weak, endSheet](Expected<Value::Array> reply) {
        // Ended before the controller is looked up, so the sheet goes away on failure too and even
        // when the controller no longer exists.
        endSheet();
        if (auto self = std::static_pointer_cast<XMLSearchImportController>(weak.lock())) self->analysisReplied(reply);
      },
      [queue = &mainQueue_](std::function<void()> task) { queue->post(std::move(task)); });
}

void XMLSearchImportController::analysisReplied(const Expected<Value::Array>& reply) {
  if (!reply) {
    // The service's end is told by the connection's interruption alert.
    logInfo(windowsLogCategory, "No analysis of the added search results: " + reply.error().description());
    return;
  }
  std::vector<Value::Dictionary> analysed;
  // A first value that is not an array, and entries that are not dictionaries, are passed over. If
  // nothing usable remains, it ends in the same alert as an empty analysis.
  if (const Value::Array* entries = searchReplyValue(*reply, 0).arrayValue()) {
    for (const Value& entry : *entries) {
      if (const Value::Dictionary* row = entry.dictionaryValue()) analysed.push_back(*row);
    }
  }
  if (analysed.empty()) {
    panels().presentAlert(analysisFailureAlert(), window(), {});
    return;
  }
  Rows& rows = fileTableController();
  const std::size_t first = rows.addObjects(std::move(analysed));
  rows.setSelectionIndexes({first});
}

// ---- Import, cancel and close ------------------------------------------------------------------------

void XMLSearchImportController::importFiles() {
  Rows& rows = fileTableController();
  // importPending_ keeps a second import from being sent before the first one's reply is handled.
  if (rows.isEmpty() || !connection_ || !connection_->isOpen() || importPending_) return;
  Value::Array request;
  // Every row is sent in the table's arranged order, including those marked as not importable; no
  // selection is made here.
  for (std::size_t index = 0; index < rows.count(); ++index) request.emplace_back(rows.objectAtArrangedIndex(index));
  window()->hide();
  services_.delegate().disableSuddenAndAutomaticTermination(importReason);
  // Must be set before performClose below: windowWillClose releases the connection when no import
  // is pending, and the reply still has to arrive over it.
  importPending_ = true;
  // A strong reference held by the reply handler: the window closes right after the call, and the
  // controller must last until importReplied has released the connection and enabled termination
  // again.
  auto self = std::static_pointer_cast<XMLSearchImportController>(shared_from_this());
  connection_->connection()->call(
      IdforgeProtocol::importDatabaseSearchFiles, {Value(std::move(request))},
      [self](Expected<Value::Array> reply) { self->importReplied(reply); },
      [queue = &mainQueue_](std::function<void()> task) { queue->post(std::move(task)); });
  performClose();
}

void XMLSearchImportController::importReplied(const Expected<Value::Array>& reply) {
  // These three steps come before the check for failure, so that a failed import also clears the
  // mark, gives up the connection and balances the disabling done in importFiles, under the same
  // reason.
  importPending_ = false;
  releaseConnection();
  services_.delegate().enableSuddenAndAutomaticTermination(importReason, importFinishedReason);
  if (!reply) {
    // A service that ended is reported by the connection's interruption alert.
    logWarning(windowsLogCategory, "The search result import did not reply: " + reply.error().description());
    return;
  }
  // Null when the first value is not an array; importedSearches then finds nothing and the text
  // below is given a count of 0.
  const Value::Array* results = searchReplyValue(*reply, 0).arrayValue();
  const ImportedSearches imported = importedSearches(results, services_);
  enqueueDataLibraryChangedWhenIdle(services_.dataLibrary(), imported.objectIDs);
  // The announced results need their import marks no more.
  if (services_.dataLibrary() != nullptr) AbandonedImportRemoval::settleAnnounced(imported.objects, *services_.dataLibrary());
  // The first number counts the reply's entries, not the objects found. If three URIs come back
  // and one does not resolve, the text is given 3, while two objects are announced and only those
  // add peptides and proteins.
  const ImportResultText text = ImportResultText::forSearchImport(
      results != nullptr ? results->size() : 0, imported.peptides, imported.proteins,
      ImportResultText::replyOf(searchReplyValue(*reply, 1), searchReplyValue(*reply, 2).boolValue().value_or(false)));
  // Shown without a parent window, because importFiles has already closed this one.
  panels().presentAlert(
      AlertRequest{.style = text.style, .messageText = text.messageText, .informativeText = text.informativeText},
      nullptr, {});
}

void XMLSearchImportController::cancelImportingFiles() {
  releaseConnection();
  performClose();
}

// A window closed with no import pending has no more use for the connection.
void XMLSearchImportController::windowWillClose() {
  // While an import is pending, importReplied does the release instead.
  if (!importPending_) releaseConnection();
  DataImportController::windowWillClose();
}

void XMLSearchImportController::releaseConnection() {
  // The flag makes repeated calls harmless: after Cancel has released the connection, a call from
  // windowWillClose returns here, so each hold is matched by one release. It is set only beside a
  // non-null connection_, which is why the pointer needs no test below. The pointer itself is
  // kept, and addFile and importFiles therefore ask isOpen before using it.
  if (!holdsConnection_) return;
  holdsConnection_ = false;
  connection_->release();
}

}  // namespace tessivane
