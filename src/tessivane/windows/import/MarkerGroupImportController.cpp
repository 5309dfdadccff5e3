// MarkerGroupImportController - the molecular marker group import window.
#include "tessivane/windows/import/MarkerGroupImportController.h"

#include "tessivane/windows/import/rules/TextFileRow.h"
#include "textimport/MolecularMarkerImportOperation.h"

namespace tessivane {
namespace {

using TextKeys = TextFileDescription::Keys;

// Only the marker m/z column is needed. The name, info and fragment columns of the table are not
// listed, so a file may lack them.
constexpr std::string_view markerNeededKeys[] = {TextKeys::columnNumberOfMarkerMZValue};

}  // namespace

std::shared_ptr<MarkerGroupImportController> MarkerGroupImportController::make(
    UserDefaults& defaults, std::shared_ptr<ImportPanels> panels, Environment environment,
    std::shared_ptr<MolecularMarkerImportOperation> operation) {
  return std::shared_ptr<MarkerGroupImportController>(new MarkerGroupImportController(
      nibName, defaults, std::move(panels), std::move(environment), std::move(operation)));
}

// Makes one row per description returned and does not match them to files by position. If three
// files are chosen and two descriptions come back, the table gets two rows and no placeholder for
// the third.
std::vector<Value::Dictionary> MarkerGroupImportController::analyse(const std::vector<std::filesystem::path>& files) {
  std::vector<Value::Dictionary> rows;
  for (const TextFileDescription& description : MolecularMarkerImportOperation::analyzeFilesForImport(files))
    rows.push_back(TextFileRow::toRow(description));
  return rows;
}

AlertRequest MarkerGroupImportController::notImportableWarning() {
  return AlertRequest{.style = ReportStyle::warning,
                      .messageText = "Some files will not be imported.",
                      .informativeText = "The column number of the marker m/z value must be larger than 0.",
                      .buttons = {"Ok", "Cancel"}};
}

MolecularMarkerImportOperation& MarkerGroupImportController::importOperation() const {
  // Unchecked cast, valid because make accepts only a MolecularMarkerImportOperation.
  return static_cast<MolecularMarkerImportOperation&>(textImportOperation());
}

const TextTableImportController::Texts& MarkerGroupImportController::texts() const {
  // Built on the first call and kept until the program ends, so the returned reference stays
  // valid.
  static const Texts texts{.windowTitle = "Import Molecular Marker Groups",
                           .openPanelMessage = openPanelMessage,
                           .importableToolTip = importableToolTip,
                           .importReason = "Importing marker groups",
                           .importFinishedReason = "Marker group import finished",
                           .table = ImportSummary::TextTable::markerGroups};
  return texts;
}

std::span<const std::string_view> MarkerGroupImportController::neededColumnKeys() const { return markerNeededKeys; }

// Marks the rows that cannot be imported, then either goes on at once or leaves proceed to the
// question put to the user. With an empty table nothing is marked and proceed runs directly.
void MarkerGroupImportController::reviewRows(std::function<void()> proceed) {
  Rows& rows = fileTableController();
  bool someLeftOut = false;
  for (std::size_t index = 0; index < rows.count(); ++index) {
    // This is a copy of the row; the mark reaches the table only through the replacement below.
    Value::Dictionary row = rows.objectAtArrangedIndex(index);
    // Column numbers count from 1. A row with 1 or 3 is left alone, while 0, -1 or an entry that
    // yields no integer (taken as 0) is marked.
    if (TextFileRow::integerOf(row, TextKeys::columnNumberOfMarkerMZValue).value_or(0) >= 1) continue;
    // The mark is only ever set to no here; a row with a valid column number keeps the state it
    // had.
    row[std::string(TextKeys::fileIsImportable)] = Value(TextFileDescription::no);
    rows.replaceObjectAtArrangedObjectIndex(std::move(row), index);
    // Set for each row with a column number below 1, also when that row was already marked, so the
    // warning appears again on a later attempt if the number was not corrected.
    someLeftOut = true;
  }
  if (!someLeftOut) {
    proceed();
    return;
  }
  // Reached only when proceed has not run, so it can be moved on; whether the import starts now
  // depends on the answer.
  askToImportWithoutLeftOutFiles(notImportableWarning(), std::move(proceed));
}

ImportSummary::TextTableOutcome MarkerGroupImportController::operationOutcome() const {
  const MolecularMarkerImportOperation& operation = importOperation();
  // The errors travel with the counts, so that the summary can tell them instead.
  return ImportSummary::TextTableOutcome{.files = operation.numberOfImportedFiles(),
                                         .entries = operation.numberOfImportedMarkerIons(),
                                         .subEntries = operation.numberOfFragmentIons(),
                                         .errors = operation.errors()};
}

std::vector<ManagedObjectID> MarkerGroupImportController::importedGroupIDs() const {
  const auto& ids = importOperation().importedMarkerGroupIDs();
  return {ids.begin(), ids.end()};
}

std::vector<ColumnDescriptor> MarkerGroupImportController::tableColumns() {
  // The fragment entry is a text column, unlike the other column numbers, because it can name
  // several columns and not just one.
  return {textColumn("fileName", QStringLiteral("File Name"), TextKeys::fileName, 220),
          textColumn("numberOfColumns", QStringLiteral("Columns"), TextKeys::numberOfColumns, 70),
          importableColumnDescriptor(),
          columnNumberColumn(mzValuesColumn, QStringLiteral("Marker m/z Column"), TextKeys::columnNumberOfMarkerMZValue, 120),
          columnNumberColumn("markerNameColumn", QStringLiteral("Name Column"), TextKeys::columnNumberOfMarkerName, 100),
          columnNumberColumn("markerInfoColumn", QStringLiteral("Info Column"), TextKeys::columnNumberOfMarkerInfo, 90),
          textColumn("fragmentColumns", QStringLiteral("Fragment m/z Columns"), TextKeys::columnNumberOfFragmentMZValues, 150)};
}

}  // namespace tessivane
