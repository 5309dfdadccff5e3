// ProteinsImportOperation - protein tables into new protein groups.
#include "textimport/ProteinsImportOperation.h"

#include <fmt/format.h>

#include <string>
#include <string_view>

#include "platform/store/ManagedObjectContext.h"
#include "stored/Peptide.h"
#include "stored/Protein.h"
#include "stored/ProteinGroup.h"
#include "textimport/ProteinTableAnalysis.h"
#include "textimport/TableColumnRecognition.h"
#include "textimport/TextLineReader.h"
#include "textimport/TextTableText.h"

namespace tessivane {
namespace {

// Shared by both save errors of this operation, which differ in their codes.
constexpr std::string_view proteinsNotSavedMessage = "Error when saving the library file when importing proteins.";

// The column roles as indexes into a split line, nullopt for a role the description does not give.
// Lines may be shorter than an index, so the fields are fetched through proteinTableField or after
// a size test.
struct ProteinColumns {
  std::optional<std::size_t> chargeState;
  std::optional<std::size_t> retentionTime;
  std::optional<std::size_t> sequence;
  std::optional<std::size_t> proteinName;
  std::optional<std::size_t> proteinInfo;
  std::optional<std::size_t> peptideInfo;

  explicit ProteinColumns(const TextFileDescription& description)
      : chargeState(TextFileDescription::columnIndex(description.columnNumberOfChargeState)),
        retentionTime(TextFileDescription::columnIndex(description.columnNumberOfRetentionTime)),
        sequence(TextFileDescription::columnIndex(description.columnNumberOfSequence)),
        proteinName(TextFileDescription::columnIndex(description.columnNumberOfProteinName)),
        proteinInfo(TextFileDescription::columnIndex(description.columnNumberOfProteinInfo)),
        peptideInfo(TextFileDescription::columnIndex(description.columnNumberOfPeptideInfo)) {}
};

// The field of column in fields, nullopt when the column is absent or beyond the line.
std::optional<std::string_view> proteinTableField(const std::vector<std::string_view>& fields,
                                                  const std::optional<std::size_t>& column) {
  // An empty field is returned as an empty view, not as nullopt, so callers can tell it from a
  // missing one.
  if (!column || *column >= fields.size()) return std::nullopt;
  return fields[*column];
}

// Where the protein lines start: with a test column (retention time, else charge state) at the
// first line whose field there holds a value without letters; without one at the first line with
// a letter, or after it when that line is a header. Only the first lines are tried.
std::optional<std::size_t> firstProteinLinePosition(std::string_view text, std::string_view separator,
                                                    const ProteinColumns& columns, bool hasHeaderLine) {
  // A test column makes the header setting irrelevant, since header lines are recognised by the
  // letters in that column.
  const std::optional<std::size_t> testColumn = columns.retentionTime ? columns.retentionTime : columns.chargeState;
  TextLineReader reader(text);
  for (std::size_t attempt = 0; attempt < tableAnalysisLineCount; ++attempt) {
    const std::size_t lineStart = reader.position();
    std::optional<std::string_view> line = reader.readLine();
    if (!line) return std::nullopt;  // every later read fails as well
    if (testColumn) {
      // The split line is a temporary that is gone after this statement. The field stays valid
      // because it is a view into text.
      std::optional<std::string_view> field = proteinTableField(splitTableFields(*line, separator), testColumn);
      // An empty field does not count as a value, so lines that leave the test column blank are
      // passed over too.
      if (field && !field->empty() && !holdsValueLetter(*field)) return lineStart;
    } else if (holdsValueLetter(*line)) {
      // After the read, reader.position() is the start of the next line, which leaves the header
      // out.
      return hasHeaderLine ? reader.position() : lineStart;
    }
  }
  return std::nullopt;
}

// Copies the field, as the view ends with the file's text, and keeps a missing field as nullopt.
std::optional<std::string> optionalText(const std::optional<std::string_view>& field) {
  return field ? std::optional<std::string>(std::string(*field)) : std::nullopt;
}

}  // namespace

ProteinsImportOperation::ProteinsImportOperation(ProcessServices services)
    : TextImportOperation(std::move(services),
                          {.missingStoreMessage = missingStoreMessage, .cancellationHandlerBeforeStoreCheck = false}) {}

std::vector<TextFileDescription> ProteinsImportOperation::analyzeFilesForImport(
    const std::vector<std::filesystem::path>& urls) {
  std::vector<TextFileDescription> descriptions;
  // Files without a description are dropped, so positions in the result need not agree with those
  // in urls.
  for (const std::filesystem::path& url : urls)
    if (std::optional<TextFileDescription> description = analyzeProteinsFile(url)) descriptions.push_back(std::move(*description));
  return descriptions;
}

std::optional<TextFileDescription> ProteinsImportOperation::analyzeProteinsFile(const std::filesystem::path& url) {
  return ProteinTableAnalysis::analyzeFile(url);
}

Expected<ManagedObject*> ProteinsImportOperation::makeGroup(ManagedObjectContext& context, const std::string& name) {
  Expected<ProteinGroup*> group = context.insertNewObject<ProteinGroup>(ProteinGroup::entityName);
  if (!group) return unexpected(group.error());
  (*group)->setName(name);
  (*group)->setObjectStoreMember(true);
  return *group;
}

bool ProteinsImportOperation::importFileIntoGroup(const TextFileDescription& description, ManagedObject& group) {
  // The cast is unchecked: the group must be of the type that makeGroup inserts.
  return importProteinsIntoProteinGroup(description, static_cast<ProteinGroup*>(&group));
}

// Has its own code, unlike the save within importProteinsIntoProteinGroup, so the errors show
// which of the two saves failed.
Error ProteinsImportOperation::fileStepSaveError(const Error& reason) const {
  return textImportError(libraryNotSavedCode, std::string(proteinsNotSavedMessage), &reason);
}

// Finds the first protein line and reads on to the end of the text, keeping a current protein that
// receives the peptides. The counts are kept in locals, set on the group before the save and added
// to the operation's totals only after it has succeeded.
bool ProteinsImportOperation::importProteinsIntoProteinGroup(const TextFileDescription& description,
                                                             ProteinGroup* group) {
  if (group == nullptr || group->managedObjectContext() == nullptr) return false;
  ManagedObjectContext& context = *group->managedObjectContext();
  const ProteinColumns columns(description);
  bool hasHeaderLine = true;
  // The description's header setting is used only without a charge state and retention time
  // column, the one case in which firstProteinLinePosition looks at it. If it is not given, a
  // header line is assumed.
  if (!columns.chargeState && !columns.retentionTime && description.headerline) hasHeaderLine = *description.headerline;
  const std::string separator = description.columnSeparationString.value_or(std::string());
  const std::filesystem::path url = description.fileURL.value_or(std::filesystem::path());

  std::int64_t proteins = 0;
  std::int64_t peptides = 0;
  // Reports a failed insertion or save and returns false, so that callers can leave with its
  // result.
  auto failed = [&](const Error& error) {
    addError(textImportError(fileNotSavedCode, std::string(proteinsNotSavedMessage), &error));
    return false;
  };
  // A file that is not reachable skips the reading; the group is then saved with counts of 0, and
  // the result is true.
  if (isReachableRegularFile(url)) {
    Expected<std::string> read = readTextTableFile(url);
    // A view into the string held by read, as are the lines and fields taken from it, so read must
    // live until the loop is done.
    const std::string_view text = read ? std::string_view(*read) : std::string_view();
    std::optional<std::size_t> start = firstProteinLinePosition(text, separator, columns, hasHeaderLine);
    if (!start) {
      addError(textImportError(firstLineNotFoundCode, "Could not find the first line with protein values."));
      return false;
    }
    // A fresh reader starts at the line found, because the search has already read past it.
    TextLineReader reader(text, *start);
    // Declared outside the loop so that a line with an empty name can add its peptide to the
    // protein of an earlier line.
    Protein* protein = nullptr;
    while (std::optional<std::string_view> line = reader.readLine()) {
      const std::vector<std::string_view> fields = splitTableFields(*line, separator);
      // The made-up name is also used for a line too short to reach the name column. Its number
      // counts all proteins of the file so far, named ones included: after two proteins it is
      // "Imported Protein_3".
      const std::string name = columns.proteinName && fields.size() > *columns.proteinName
                                   ? std::string(fields[*columns.proteinName])
                                   : fmt::format("Imported Protein_{}", proteins + 1);
      // The name is empty only when the line has the name field and nothing in it. Three lines
      // with the names "A", "" and "" and a sequence each give one protein with three peptides.
      if (!name.empty()) {
        Expected<Protein*> made = context.insertNewObject<Protein>("Protein");
        if (!made) return failed(made.error());
        protein = *made;
        protein->setName(name);
        protein->setInfo(optionalText(proteinTableField(fields, columns.proteinInfo)));
        protein->setProteinGroup(group);
        ++proteins;
      } else if (protein == nullptr) {
        // No protein has been made yet, so the line's peptide would have no owner.
        continue;
      }
      const std::string_view sequence = proteinTableField(fields, columns.sequence).value_or(std::string_view());
      // The protein made from this line stays and is counted, even though it gets no peptide here.
      if (sequence.empty()) continue;
      const std::optional<std::string_view> chargeField = proteinTableField(fields, columns.chargeState);
      const std::optional<std::string_view> timeField = proteinTableField(fields, columns.retentionTime);
      // A missing field gives 0, which the tests below treat like an unusable value: the peptide's
      // charge state or elution time is then not set.
      const std::int32_t charge = chargeField ? fieldIntegerValue(*chargeField) : 0;
      const float time = timeField ? fieldFloatValue(*timeField) : 0.0f;
      Expected<Peptide*> peptide = context.insertNewObject<Peptide>(Peptide::entityName);
      if (!peptide) return failed(peptide.error());
      (*peptide)->setSequence(std::string(sequence));
      (*peptide)->setInfo(optionalText(proteinTableField(fields, columns.peptideInfo)));
      if (charge > 0) (*peptide)->setChargeState(charge);
      // The comparison is false for NaN as well, so it is never stored. The time was read as a
      // float, and the cast to double adds no precision.
      if (time > 0) (*peptide)->setElutionTime(static_cast<double>(time));
      (*peptide)->setProtein(protein);
      ++peptides;
    }
  }
  // The group is new, so raising its counts by the file's sets them.
  group->setNumberOfProteins(proteins);
  // Both counts are set before the save, so that they are stored together with the proteins and
  // peptides they count.
  group->setNumberOfPeptides(peptides);
  if (Expected<void> saved = saveWorkingContext(context); !saved) return failed(saved.error());
  // Reached only after a successful save, so a file that failed leaves the totals as they were.
  numberOfImportedProteins_ += proteins;
  numberOfPeptides_ += peptides;
  return true;
}

}  // namespace tessivane
