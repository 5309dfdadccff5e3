// ProteinsImportController - the protein import window.
#include "tessivane/windows/import/ProteinsImportController.h"

#include <fmt/format.h>

#include "tessivane/windows/import/rules/TextFileRow.h"
#include "textimport/ProteinsImportOperation.h"

namespace tessivane {
namespace {

using TextKeys = TextFileDescription::Keys;

// neededColumnKeys hands this list to the shared controller, where an edit of a listed column goes
// through TextFileRow::setColumnNumber. Charge and retention time are not listed, so an edit there
// stores just the typed number.
constexpr std::string_view proteinNeededKeys[] = {TextKeys::columnNumberOfSequence};

}  // namespace

// The controller has to be owned by a shared_ptr from the start: reviewRowsFrom calls
// weak_from_this and startImport calls shared_from_this. The operation is taken with its concrete
// type here, which is what importOperation relies on later.
std::shared_ptr<ProteinsImportController> ProteinsImportController::make(
    UserDefaults& defaults, std::shared_ptr<ImportPanels> panels, Environment environment,
    std::shared_ptr<ProteinsImportOperation> operation) {
  return std::shared_ptr<ProteinsImportController>(new ProteinsImportController(
      nibName, defaults, std::move(panels), std::move(environment), std::move(operation)));
}

// Being static, this can run before a controller exists, as TextImportAction::importProteins does;
// analysedRows reuses it for files added in the open window, so both routes build rows the same
// way.
std::vector<Value::Dictionary> ProteinsImportController::analyse(const std::vector<std::filesystem::path>& files) {
  std::vector<Value::Dictionary> rows;
  for (const TextFileDescription& description : ProteinsImportOperation::analyzeFilesForImport(files))
    rows.push_back(TextFileRow::toRow(description));
  return rows;
}

AlertRequest ProteinsImportController::headerLineQuestion(const std::string& fileName) {
  return AlertRequest{.style = ReportStyle::warning,
                      .messageText = fmt::format("Does the file \"{}\" has a column header line ?", fileName),
                      .informativeText = "A column header line is the first line in the text file that does not contain "
                                         "values but the names of the different value columns.",
                      .buttons = {"Yes", "No"}};
}

AlertRequest ProteinsImportController::notImportableWarning() {
  return AlertRequest{.style = ReportStyle::warning,
                      .messageText = "Some files will not be imported.",
                      .informativeText = "The column number of the peptide sequence must be larger than 0.",
                      .buttons = {"Ok", "Cancel"}};
}

// The cast is unchecked. It holds because make accepts nothing but a ProteinsImportOperation and
// passes that same object to the base class.
ProteinsImportOperation& ProteinsImportController::importOperation() const {
  return static_cast<ProteinsImportOperation&>(textImportOperation());
}

// The texts are built on the first call and live until the program ends, so importFinished can
// keep the returned reference while it works. The table value selects the wording of the summary
// and of the log line for a failed save.
const TextTableImportController::Texts& ProteinsImportController::texts() const {
  static const Texts texts{.windowTitle = "Import Protein Groups",
                           .openPanelMessage = openPanelMessage,
                           .importableToolTip = importableToolTip,
                           .importReason = "Importing protein groups",
                           .importFinishedReason = "Proteins group import finished",
                           .table = ImportSummary::TextTable::proteinGroups};
  return texts;
}

std::span<const std::string_view> ProteinsImportController::neededColumnKeys() const { return proteinNeededKeys; }

// Starts at the first row with nothing left out yet. proceed is called after the last row has been
// reviewed and, if a row was marked not importable, after the user has agreed to go on.
void ProteinsImportController::reviewRows(std::function<void()> proceed) { reviewRowsFrom(0, false, std::move(proceed)); }

// The rows are reviewed in order; a question ends this call and its answer goes on with the next row.
void ProteinsImportController::reviewRowsFrom(std::size_t index, bool someLeftOut, std::function<void()> proceed) {
  Rows& rows = fileTableController();
  // The row count is read again on each pass and after each answer, so index is compared with the
  // table as it is then.
  for (; index < rows.count(); ++index) {
    Value::Dictionary row = rows.objectAtArrangedIndex(index);
    // A missing number counts as 0, and column numbers start at 1. A row with sequence column 3
    // passes; one with 0 or no value is marked below.
    if (TextFileRow::integerOf(row, TextKeys::columnNumberOfSequence).value_or(0) < 1) {
      row[std::string(TextKeys::fileIsImportable)] = Value(TextFileDescription::no);
      // row is a local copy, so the mark reaches the table only through this replacement. The row
      // stays listed and still goes on to the test for the header question.
      rows.replaceObjectAtArrangedObjectIndex(row, index);
      someLeftOut = true;
    }
    // One of the two columns is enough to skip the question: charge 0 and time 4 moves on to the
    // next row, charge 0 and time 0 asks. A skipped row keeps the headerline value it already has.
    if (TextFileRow::integerOf(row, TextKeys::columnNumberOfChargeState).value_or(0) > 0 ||
        TextFileRow::integerOf(row, TextKeys::columnNumberOfRetentionTime).value_or(0) > 0)
      continue;
    // The pending alert holds the controller weakly, so a question left open does not keep a
    // closed window's controller alive.
    std::weak_ptr<DataImportController> weak = weak_from_this();
    panels().presentAlert(
        headerLineQuestion(rowText(row, TextKeys::fileName)), nullptr,
        [weak, index, someLeftOut, proceed](std::int64_t response) {
          auto self = std::static_pointer_cast<ProteinsImportController>(weak.lock());
          // The table may have become shorter while the question was open. In that case, or when
          // the controller is gone, the review ends here and proceed is not called.
          if (!self || index >= self->fileTableController().count()) return;
          Rows& answered = self->fileTableController();
          // The row is read afresh instead of being captured with the question, so writing the
          // whole row back does not undo changes made to it in the meantime.
          Value::Dictionary row = answered.objectAtArrangedIndex(index);
          // "Yes" is the first button and stores 1; any other response stores 0.
          row[std::string(TextKeys::headerline)] = Value(std::int64_t{response == AlertRequest::firstButtonReturn ? 1 : 0});
          answered.replaceObjectAtArrangedObjectIndex(std::move(row), index);
          // Continues behind the answered row and carries someLeftOut along. With questions due
          // for rows 0 and 2, the answer for row 0 resumes at 1, and the loop then stops again at
          // 2.
          self->reviewRowsFrom(index + 1, someLeftOut, proceed);
        });
    return;
  }
  // Reached once index has passed the last row, whether in the first call or in one made from an
  // answer, so the warning comes at most once per review and after the questions.
  if (someLeftOut)
    askToImportWithoutLeftOutFiles(notImportableWarning(), std::move(proceed));
  else
    proceed();
}

// importFinished reads this once the operation has ended and before it discards or saves anything.
// For this table, entries are proteins and subEntries are peptides.
ImportSummary::TextTableOutcome ProteinsImportController::operationOutcome() const {
  const ProteinsImportOperation& operation = importOperation();
  return ImportSummary::TextTableOutcome{.files = operation.numberOfImportedFiles(),
                                         .entries = operation.numberOfImportedProteins(),
                                         .subEntries = operation.numberOfPeptides(),
                                         .errors = operation.errors()};
}

// Returns a copy of the operation's IDs as a vector. importFinished uses it both to find the
// groups of a cancelled import and to announce new ones.
std::vector<ManagedObjectID> ProteinsImportController::importedGroupIDs() const {
  const auto& ids = importOperation().importedProteinGroupIDs();
  return {ids.begin(), ids.end()};
}

// Columns built with columnNumberColumn carry a setValue and can be edited; the file name, the
// column count and the importable mark have none. The time column uses the shared
// retentionTimeColumn identifier because toolTipForColumn recognises its tool tip by it.
std::vector<ColumnDescriptor> ProteinsImportController::tableColumns() {
  return {textColumn("fileName", QStringLiteral("File Name"), TextKeys::fileName, 200),
          textColumn("numberOfColumns", QStringLiteral("Columns"), TextKeys::numberOfColumns, 70),
          importableColumnDescriptor(),
          columnNumberColumn("sequenceColumn", QStringLiteral("Sequence Column"), TextKeys::columnNumberOfSequence, 110),
          columnNumberColumn("chargeStateColumn", QStringLiteral("Charge Column"), TextKeys::columnNumberOfChargeState, 100),
          columnNumberColumn(retentionTimeColumn, QStringLiteral("Time Column"), TextKeys::columnNumberOfRetentionTime, 90),
          columnNumberColumn("proteinNameColumn", QStringLiteral("Protein Column"), TextKeys::columnNumberOfProteinName, 100),
          columnNumberColumn("proteinInfoColumn", QStringLiteral("Protein Info Column"), TextKeys::columnNumberOfProteinInfo, 120),
          columnNumberColumn("peptideInfoColumn", QStringLiteral("Peptide Info Column"), TextKeys::columnNumberOfPeptideInfo, 120)};
}

}  // namespace tessivane
