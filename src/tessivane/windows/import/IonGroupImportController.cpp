// IonGroupImportController - the ion group import window.
#include "tessivane/windows/import/IonGroupImportController.h"

#include "tessivane/windows/import/rules/TextFileRow.h"
#include "textimport/IonGroupImportOperation.h"

namespace tessivane {
namespace {

using TextKeys = TextFileDescription::Keys;

// Needs static storage: neededColumnKeys returns a span over this array, not a copy, so the keys
// must outlive the call.
constexpr std::string_view ionNeededKeys[] = {TextKeys::columnNumberOfMZValues, TextKeys::columnOfRetentionTimeValues};

}  // namespace

std::shared_ptr<IonGroupImportController> IonGroupImportController::make(
    UserDefaults& defaults, std::shared_ptr<ImportPanels> panels, Environment environment,
    std::shared_ptr<IonGroupImportOperation> operation) {
  // Plain new, because a member may reach a constructor that is not public while std::make_shared
  // may not.
  return std::shared_ptr<IonGroupImportController>(
      new IonGroupImportController(nibName, defaults, std::move(panels), std::move(environment), std::move(operation)));
}

// Pairs the results with the files by position: the entry at index i is taken to describe
// files[i], which is how an unread file gets its name back.
std::vector<Value::Dictionary> IonGroupImportController::analyse(const std::vector<std::filesystem::path>& files) {
  std::vector<Value::Dictionary> rows;
  const std::vector<TextFileDescription> analysed = IonGroupImportOperation::analyzeFilesForImport(files);
  for (std::size_t index = 0; index < analysed.size(); ++index) {
    // A copy, since the analysed list is const and the fallback below fills in fields.
    TextFileDescription description = analysed[index];
    // A file that could not be read keeps its row, named and marked not importable.
    if (!description.fileURL && index < files.size()) {
      // An empty fileURL is the sign of a file that was not read; the index check keeps a longer
      // result list from reading past the end of files.
      description.fileURL = files[index];
      // stem() drops the folder and the last extension only: /data/run.1.csv gives run.1.
      description.fileName = files[index].stem().string();
      description.setImportable(false);
    }
    rows.push_back(TextFileRow::toRow(description));
  }
  return rows;
}

IonGroupImportOperation& IonGroupImportController::importOperation() const {
  // The cast is unchecked. It rests on make, which takes an IonGroupImportOperation and nothing
  // more general.
  return static_cast<IonGroupImportOperation&>(textImportOperation());
}

const TextTableImportController::Texts& IonGroupImportController::texts() const {
  static const Texts texts{.windowTitle = "Import Ion Groups",
                           .openPanelMessage = openPanelMessage,
                           .importableToolTip = importableToolTip,
                           .importReason = "Importing ion groups",
                           .importFinishedReason = "Ion group import finished",
                           .table = ImportSummary::TextTable::ionGroups};
  return texts;
}

std::span<const std::string_view> IonGroupImportController::neededColumnKeys() const { return ionNeededKeys; }

ImportSummary::TextTableOutcome IonGroupImportController::operationOutcome() const {
  const IonGroupImportOperation& operation = importOperation();
  // The explicit cast is there because braces reject an implicit narrowing conversion.
  return ImportSummary::TextTableOutcome{.files = operation.numberOfImportedFiles(),
                                         .entries = static_cast<std::int64_t>(operation.numberOfImportedIons())};
}

std::vector<ManagedObjectID> IonGroupImportController::importedGroupIDs() const {
  const auto& ids = importOperation().importedIonGroupIDs();
  // Copies the ids into a vector of the caller's own, whatever container the operation uses.
  return {ids.begin(), ids.end()};
}

std::vector<ColumnDescriptor> IonGroupImportController::tableColumns() {
  // The last two columns show the entries under the keys in ionNeededKeys; a change of key has to
  // be made in both places.
  return {textColumn("fileName", QStringLiteral("File Name"), TextKeys::fileName, 220),
          textColumn("numberOfColumns", QStringLiteral("Columns"), TextKeys::numberOfColumns, 70),
          importableColumnDescriptor(),
          columnNumberColumn(mzValuesColumn, QStringLiteral("m/z Column"), TextKeys::columnNumberOfMZValues, 90),
          columnNumberColumn(retentionTimeColumn, QStringLiteral("Time Column"), TextKeys::columnOfRetentionTimeValues, 90)};
}

}  // namespace tessivane
