// TextTableImportController - what the import windows of text tables share.
#include "tessivane/windows/import/TextTableImportController.h"

#include <algorithm>

#include <QtWidgets/QTableView>
#include <QtWidgets/QWidget>

#include "foundations/ProcessDelegateProtocol.h"
#include "platform/core/Log.h"
#include "platform/core/ResultIntent.h"
#include "platform/ops/BlockOperation.h"
#include "platform/ops/MainQueue.h"
#include "platform/ops/OperationQueue.h"
#include "platform/store/ManagedObject.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/DataLibraryChanged.h"
#include "tessivane/windows/LogCategory.h"
#include "tessivane/windows/import/rules/TextFileRow.h"
#include "textimport/TextImportOperation.h"

namespace tessivane {
namespace {

using TextKeys = TextFileDescription::Keys;

// The text of a cell: texts as they are, numbers in decimal.
QString cellText(const Value::Dictionary& row, std::string_view key) {
  // A missing key and a value that is neither text nor whole number both show as an empty cell.
  auto found = row.find(key);
  if (found == row.end()) return {};
  if (const std::string* text = found->second.stringValue()) return QString::fromStdString(*text);
  if (std::optional<std::int64_t> number = found->second.integerValue()) return QString::number(*number);
  return {};
}

}  // namespace

TextTableImportController::TextTableImportController(std::string nib, UserDefaults& defaults,
                                                     std::shared_ptr<ImportPanels> panels, Environment environment,
                                                     std::shared_ptr<TextImportOperation> operation)
    : DataImportController(std::move(nib), defaults, std::move(panels)),
      environment_(std::move(environment)),
      operation_(std::move(operation)) {
  // The function holds a plain this, so it must not outlive the controller. It calls the virtual
  // analysedRows when files are analysed, after construction, so the derived window's version
  // runs.
  setImportOperation([this](const std::vector<std::filesystem::path>& files) { return analysedRows(files); });
}

TextTableImportController::~TextTableImportController() = default;

void TextTableImportController::windowDidLoad() {
  window()->setWindowTitle(QString::fromLatin1(texts().windowTitle));
  // Sets how editing starts: by double click, by the edit key or by clicking a selected cell. The
  // setValue from columnNumberColumn then takes the typed text.
  fileTable()->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                               QAbstractItemView::SelectedClicked);
}

// A row without a file path, such as an empty dictionary, has no preview.
std::optional<std::filesystem::path> TextTableImportController::previewFileOfRow(const Value::Dictionary& row) const {
  const std::string path = rowText(row, TextKeys::fileURL);
  if (path.empty()) return std::nullopt;
  return std::filesystem::path(path);
}

// ---- Columns and tool tips ----------------------------------------------------------------------

std::string TextTableImportController::toolTipForColumn(std::string_view identifier) const {
  // With info messages switched off, no column gets a tool tip. The setting is read on each call,
  // so a change applies without rebuilding the columns.
  if (!displayInfoMessages()) return {};
  if (identifier == importableColumn) return texts().importableToolTip;
  if (identifier == retentionTimeColumn) return retentionTimeToolTip;
  if (identifier == mzValuesColumn) return mzValuesToolTip;
  return {};
}

// The closures read the row and the tool tip when asked, so they show the current state. They hold
// this and a view of key: the column must not outlive the controller, and key must refer to
// lasting text such as the TextKeys constants. sortKey is a copy of its own.
ColumnDescriptor TextTableImportController::textColumn(std::string identifier, QString title, std::string_view key,
                                                       int width) {
  return ColumnDescriptor{
      .identifier = identifier,
      .title = std::move(title),
      .toolTip = [this, identifier] { return QString::fromStdString(toolTipForColumn(identifier)); },
      .value = [this, key](std::size_t row) { return cellText(fileTableController().objectAtArrangedIndex(row), key); },
      .width = width,
      .sortKey = std::string(key),
  };
}

// Builds a text column and adds the setValue that makes it editable. For each edit the row is
// copied, changed and put back whole.
ColumnDescriptor TextTableImportController::columnNumberColumn(std::string identifier, QString title,
                                                               std::string_view key, int width) {
  ColumnDescriptor column = textColumn(std::move(identifier), std::move(title), key, width);
  column.setValue = [this, key](std::size_t row, const QString& typed) {
    const std::optional<std::int64_t> number = TextFileRow::typedColumnNumber(typed.toStdString());
    if (!number) return;  // not a whole number: the cell keeps its value
    Rows& rows = fileTableController();
    Value::Dictionary updated = rows.objectAtArrangedIndex(row);
    const std::span<const std::string_view> needed = neededColumnKeys();
    // A needed column goes through setColumnNumber along with the full list of needed keys;
    // another column changes just its own number. In the protein window, typing 3 as the sequence
    // column takes the first way and typing 3 as the charge column the second.
    if (std::ranges::find(needed, key) != needed.end())
      TextFileRow::setColumnNumber(updated, key, *number, needed);
    else
      updated[std::string(key)] = Value(*number);
    rows.replaceObjectAtArrangedObjectIndex(std::move(updated), row);
  };
  return column;
}

ColumnDescriptor TextTableImportController::importableColumnDescriptor() {
  return textColumn(importableColumn, QStringLiteral("Importable"), TextKeys::fileIsImportable, 90);
}

// ---- Adding files -------------------------------------------------------------------------------

void TextTableImportController::addFile() {
  std::vector<std::filesystem::path> chosen = panels().runOpenPanel(
      OpenPanelRequest{.message = texts().openPanelMessage, .allowedFileTypes = {"txt"}}, window());
  if (chosen.empty()) return;
  std::vector<Value::Dictionary> analysed = analysedRows(chosen);
  // Without new rows there is no first index to select, so the table and its selection stay as
  // they are.
  if (analysed.empty()) return;
  Rows& rows = fileTableController();
  // addObjects returns the index of the first added row, and selecting it shows that file's
  // preview.
  const std::size_t first = rows.addObjects(std::move(analysed));
  rows.setSelectionIndexes({first});
}

// ---- Import -------------------------------------------------------------------------------------

void TextTableImportController::importFiles() {
  if (importPending_ || operation_->isExecuting() || operation_->isFinished()) return;
  std::weak_ptr<DataImportController> weak = weak_from_this();
  reviewRows([weak] {
    if (auto self = std::static_pointer_cast<TextTableImportController>(weak.lock())) self->startImport();
  });
}

void TextTableImportController::startImport() {
  // importPending_ is still false while the review asks its questions, so two requests can both
  // get through importFiles. This test lets only the first of them start the import.
  if (importPending_) return;
  std::vector<TextFileDescription> descriptions;
  const Rows& rows = fileTableController();
  // No row is filtered out here; those marked not importable by the review are handed to the
  // operation as well.
  for (std::size_t index = 0; index < rows.count(); ++index)
    descriptions.push_back(TextFileRow::fromRow(rows.objectAtArrangedIndex(index)));
  operation_->setImportFiles(std::move(descriptions));

  importPending_ = true;
  // The completion holds the controller strongly, so it survives while its window is hidden and
  // importFinished can still run.
  auto self = std::static_pointer_cast<TextTableImportController>(shared_from_this());
  auto completion = std::make_shared<BlockOperation>([self] { self->importFinished(); });
  // The dependency has to be set before either operation is queued; otherwise the completion could
  // run before the import has ended.
  if (Expected<void> chained = completion->addDependency(operation_); !chained)
    logError(windowsLogCategory, "The import's completion cannot wait for it: " + chained.error().description());
  ProcessServices& services = environment_.services;
  // Comes before queuing so that the process is not ended during the import. importFinished gives
  // the matching call with the same reason.
  services.delegate().disableSuddenAndAutomaticTermination(texts().importReason);
  ignoreResult(environment_.mainQueue->addOperation(completion), "the main queue refuses operations only while the process ends");
  // The completion is already waiting on the main queue at this point. If the import cannot be
  // queued, cancelling it makes importFinished take the path that discards groups instead of
  // saving.
  if (Expected<void> queued = services.defaultQueue().addOperation(operation_); !queued) {
    logError(windowsLogCategory, "The import could not be started: " + queued.error().description());
    operation_->cancel();
  }
  // Only hidden, because the controller is still needed; importFinished closes it at the end.
  window()->hide();
}

// A save function supplied by the environment replaces the default entirely. By default, a context
// without changes counts as saved.
Expected<void> TextTableImportController::saveMainContext() {
  if (environment_.saveMainContext) return environment_.saveMainContext();
  ManagedObjectContext& context = environment_.services.mainContext();
  if (!context.hasChanges()) return {};
  return context.save();
}

// Works on the main context and does not save. A group that is not registered there or is already
// deleted is skipped, and a failed deletion is logged without stopping the others.
void TextTableImportController::discardImportedGroups() {
  ManagedObjectContext& context = environment_.services.mainContext();
  for (const ManagedObjectID& id : importedGroupIDs()) {
    ManagedObject* group = context.objectRegisteredForID(id);
    if (group == nullptr || group->isDeleted()) continue;
    if (Expected<void> deleted = context.deleteObject(group); !deleted)
      logError(windowsLogCategory, "A group of a cancelled import stays: " + deleted.error().description());
  }
  // Processes the pending deletions at once, before importFinished builds its summary.
  if (Expected<void> processed = context.processPendingChanges(); !processed)
    logError(windowsLogCategory, "A cancelled import's groups were not taken out: " + processed.error().description());
}

// Settles the data first, then reports. A cancelled import has its groups taken out, any other is
// saved, and only then is the summary made, because it depends on the cancellation and on a save
// error.
void TextTableImportController::importFinished() {
  importPending_ = false;
  const Texts& shown = texts();
  ImportSummary::TextTableOutcome outcome = operationOutcome();
  outcome.cancelled = operation_->isCancelled();
  if (outcome.cancelled) {
    discardImportedGroups();
  } else if (Expected<void> saved = saveMainContext(); !saved) {
    logError(windowsLogCategory, ImportSummary::saveFailureLogLine(shown.table, &saved.error()));
    // The save error goes into the outcome so that the summary can tell the user, besides the log
    // line.
    outcome.saveError = saved.error();
  }
  const ImportSummary summary = ImportSummary::forTextTable(shown.table, outcome);
  const std::vector<ManagedObjectID> imported = importedGroupIDs();
  // Announces groups only if the summary allows it and there are any. The derived window chooses
  // the posting style; the protein window posts as soon as possible.
  if (summary.announcesNewObjects && !imported.empty())
    postDataLibraryChanged(environment_.services.dataLibrary(), imported, announcementStyle());
  panels().presentAlert(AlertRequest{.style = summary.style,
                                     .messageText = summary.messageText,
                                     .informativeText = summary.informativeText,
                                     .buttons = {"OK"}},
                        nullptr, {});
  // Ends the hold that startImport placed on termination, so it must be reached on every outcome
  // and carry the same reason.
  environment_.services.delegate().enableSuddenAndAutomaticTermination(shown.importReason, shown.importFinishedReason);
  // Closing comes last, after everything that still uses the controller's members.
  performClose();
}

// The first button goes on with the import and any other response cancels it. If the controller is
// gone by the time of the answer, neither happens.
void TextTableImportController::askToImportWithoutLeftOutFiles(const AlertRequest& warning, std::function<void()> proceed) {
  std::weak_ptr<DataImportController> weak = weak_from_this();
  panels().presentAlert(warning, nullptr, [weak, proceed = std::move(proceed)](std::int64_t response) {
    auto self = weak.lock();
    if (!self) return;
    if (response == AlertRequest::firstButtonReturn)
      proceed();
    else
      self->cancelImportingFiles();
  });
}

}  // namespace tessivane
