// ImportSummary - the alert that ends an import from the File menu.
#include "tessivane/application/ImportSummary.h"

#include <algorithm>

#include <fmt/format.h>

#include "foundations/ErrorSupport.h"

namespace tessivane {
namespace {

// Turns the outcome of an import into the alert shown to the user. Imports of ion, marker and
// protein groups share forTextTable, which picks one case and takes its wording from a table of
// texts per kind; the ruvXML and ruvTxt imports build their own messages. In each of them
// cancellation is tested first and errors come before success, so a success text appears only when
// nothing went wrong that the import reports. The functions keep no changing state and only return
// values, so showing the alert and acting on announcesNewObjects is left to the caller.
struct TextTableTexts {
  const char* cancelled;
  const char* nothingImported;
  const char* oneImported;
  const char* severalImported;
  const char* oneError;
  const char* severalErrors;
  const char* corrupted;
  const char* saveFailure;
};

const TextTableTexts& textsOf(ImportSummary::TextTable table) {
  // The three error texts are empty because forTextTable counts no errors for ion groups and so
  // never reads them. The initialisers are positional: a new field in TextTableTexts must be
  // filled at the same place in all three tables.
  static const TextTableTexts ions{
      "The import of ion groups was cancelled.", "No ion group was imported.", "Ion group successfully imported",
      "The ion groups were successfully imported.", "", "", "",
      "Error when importing chromatographic ions. The store could not be saved."};
  static const TextTableTexts markers{
      "The import of molecular marker groups was cancelled.", "No molecular marker group was imported.",
      "Molecular marker group successfully imported", "The molecular marker groups were successfully imported.",
      "An error occurred when importing molecular markers.", "Several errors occurred when importing molecular markers.",
      "The imported molecular group might be corrupted and should be deleted.",
      "Error when importing molecular markers. The store could not be saved."};
  static const TextTableTexts proteins{
      "The import of protein groups was cancelled.", "No protein group was imported.",
      "Protein group successfully imported", "The protein groups were successfully imported.",
      "An error occurred when importing proteins.", "Several errors occurred when importing proteins.",
      "The imported protein group might be corrupted and should be deleted.",
      "Error when importing proteins. The store could not be saved."};
  switch (table) {
    case ImportSummary::TextTable::ionGroups: return ions;
    case ImportSummary::TextTable::markerGroups: return markers;
    // Proteins leave the switch and share the return below it, so that the function returns a
    // value on every path while the switch still names each kind.
    case ImportSummary::TextTable::proteinGroups: break;
  }
  return proteins;
}

// What was imported, told after a success.
std::string importedCountsText(ImportSummary::TextTable table, const ImportSummary::TextTableOutcome& outcome) {
  // One file is told by its contents alone, several also by the number of groups. For markers, 1
  // file with 12 entries and 48 subentries gives "12 markers with 48 fragment ions imported.", and
  // 3 files with the same totals give "3 marker groups with 12 markers and 48 fragment ions
  // imported". Ion groups have no second level, so subEntries is not used for them.
  const bool one = outcome.files == 1;
  switch (table) {
    case ImportSummary::TextTable::ionGroups:
      return one ? fmt::format("{} ions imported.", outcome.entries)
                 : fmt::format("{} ion groups with {} ions imported", outcome.files, outcome.entries);
    case ImportSummary::TextTable::markerGroups:
      return one ? fmt::format("{} markers with {} fragment ions imported.", outcome.entries, outcome.subEntries)
                 : fmt::format("{} marker groups with {} markers and {} fragment ions imported", outcome.files,
                               outcome.entries, outcome.subEntries);
    case ImportSummary::TextTable::proteinGroups: break;
  }
  return one ? fmt::format("{} proteins with {} peptides imported.", outcome.entries, outcome.subEntries)
             : fmt::format("{} protein groups with {} proteins and {} peptides imported", outcome.files,
                           outcome.entries, outcome.subEntries);
}

// Carries style and texts over unchanged. The reports passed here tell of errors, so no new
// objects are announced.
ImportSummary fromReport(const Report& report) {
  return ImportSummary{.style = report.style, .messageText = report.messageText,
                       .informativeText = report.informativeText, .announcesNewObjects = false};
}

// "<first line>" and, when there are names, the heading and one line per object.
std::string withObjectList(std::string message, const std::vector<ImportSummary::ImportedObject>& objects) {
  // Without objects the heading is left out too, so that it never stands above an empty list.
  if (objects.empty()) return message;
  message += "\rImported Objects:";
  for (const ImportSummary::ImportedObject& object : objects)
    message += ImportSummary::objectLine(object.name, object.entityName);
  return message;
}

}  // namespace

// The order of the tests decides which fact the user hears. A cancelled import tells nothing else,
// a failed save outranks errors from single files, and those outrank the success text even when
// other files were imported.
ImportSummary ImportSummary::forTextTable(TextTable table, const TextTableOutcome& outcome) {
  const TextTableTexts& texts = textsOf(table);
  if (outcome.cancelled) return ImportSummary{.messageText = texts.cancelled};
  if (outcome.saveError)
    return ImportSummary{.style = ReportStyle::warning, .messageText = texts.saveFailure,
                         .informativeText = "Reason: " + outcome.saveError->message()};
  // The ion group import tells no errors of its own: a file that failed is not counted.
  const std::size_t errors = table == TextTable::ionGroups ? 0 : outcome.errors.size();
  // A single error is quoted after the hint about a possibly damaged group; with several, only the
  // general text and the hint are shown.
  if (errors == 1)
    return ImportSummary{.messageText = texts.oneError,
                         .informativeText = std::string(texts.corrupted) + "\rError: " + outcome.errors.front().message()};
  if (errors > 1) return ImportSummary{.messageText = texts.severalErrors, .informativeText = texts.corrupted};
  // Reached without a reported error. For ion groups this is also the case when every file failed,
  // since failed files are not counted and their errors are not told.
  if (outcome.files <= 0) return ImportSummary{.messageText = texts.nothingImported};
  return ImportSummary{.messageText = outcome.files == 1 ? texts.oneImported : texts.severalImported,
                       .informativeText = importedCountsText(table, outcome),
                       .announcesNewObjects = true};
}

ImportSummary ImportSummary::forIonGroups(const TextTableOutcome& outcome) {
  return forTextTable(TextTable::ionGroups, outcome);
}

ImportSummary ImportSummary::forMarkerGroups(const TextTableOutcome& outcome) {
  return forTextTable(TextTable::markerGroups, outcome);
}

ImportSummary ImportSummary::forProteinGroups(const TextTableOutcome& outcome) {
  return forTextTable(TextTable::proteinGroups, outcome);
}

ImportSummary ImportSummary::forRuvXML(bool cancelled, std::size_t chosenFiles, const std::vector<std::string>& names,
                                       std::span<const Error> errors) {
  if (cancelled) return ImportSummary{.messageText = "The xml import operation was cancelled."};
  if (errors.size() == 1)
    return ImportSummary{.messageText = "While importing xml-files an error occurred.",
                         .informativeText = "Error: " + errors.front().message()};
  // Two or more errors are combined into one report by the shared error support. Its result is
  // dereferenced directly, so this branch relies on getting a report whenever there are at least
  // two errors.
  if (errors.size() > 1) return fromReport(*alertForWithActivityMessage(errors, "importing xml-files"));
  // A single name is put into the message itself, under a heading in the singular, instead of
  // going through withObjectList.
  if (names.size() == 1)
    return ImportSummary{.messageText = "One xml-file successfully imported\rImported Object:" + objectLine(names.front())};
  std::vector<ImportedObject> objects;
  // The names come without an entity name, and objectLine then leaves the prefix out.
  for (const std::string& name : names) objects.push_back(ImportedObject{.name = name, .entityName = {}});
  return ImportSummary{.messageText = withObjectList(fmt::format("{} xml-files successfully imported.", chosenFiles), objects)};
}

// Follows the same order of cases as forRuvXML, but each object brings its entity name, which
// objectLine puts before the quoted name.
ImportSummary ImportSummary::forRuvTxt(bool cancelled, const std::vector<ImportedObject>& objects,
                                       std::span<const Error> errors) {
  if (cancelled) return ImportSummary{.messageText = "The ruvTxt import operation was cancelled."};
  if (errors.size() == 1)
    return ImportSummary{.messageText = "While importing ruvTxt-files an error occurred.",
                         .informativeText = "Error: " + errors.front().message()};
  if (errors.size() > 1) return fromReport(*alertForWithActivityMessage(errors, "importing ruvTxt-files"));
  if (objects.size() == 1)
    return ImportSummary{.messageText = "One ruvTxt file successfully imported.\rImported Object:" +
                                        objectLine(objects.front().name, objects.front().entityName)};
  return ImportSummary{
      .messageText = withObjectList(fmt::format("{} ruvTxt files successfully imported.", objects.size()), objects)};
}

std::string ImportSummary::saveFailureMessage(TextTable table) { return textsOf(table).saveFailure; }

// A null error is allowed and gives the message alone. Otherwise the reason follows on the same
// line, so the log entry stays in one piece unless the error's own message contains a break.
std::string ImportSummary::saveFailureLogLine(TextTable table, const Error* error) {
  std::string line = saveFailureMessage(table);
  if (error != nullptr) line += " Reason: " + error->message();
  return line;
}

std::string ImportSummary::objectLine(const std::string& name, const std::string& entityName) {
  std::string shown = name;
  // Line breaks and tabs are what lays out the list, so inside a name they become spaces; a name
  // with a break would otherwise look like two objects. The replacement works on a copy and leaves
  // the caller's name as it is.
  std::replace_if(shown.begin(), shown.end(), [](char c) { return c == '\r' || c == '\n' || c == '\t'; }, ' ');
  // Each line brings its own leading break and tab, so callers append lines without separators.
  // The name "a", a tab and "b" with the entity name "Run" gives a break, a tab and then Run: "a
  // b"; without an entity name only the quoted part follows.
  std::string line = "\r\t";
  if (!entityName.empty()) line += entityName + ": ";
  return line + "\"" + shown + "\"";
}

}  // namespace tessivane
