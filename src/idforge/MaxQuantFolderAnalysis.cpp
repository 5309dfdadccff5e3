// MaxQuantFolderAnalysis - the check of a MaxQuant result folder.
#include "idforge/MaxQuantFolderAnalysis.h"

#include <algorithm>

#include <fmt/format.h>

#include <map>
#include <system_error>

#include "foundations/protocols/SearchResultFileDictionary.h"
#include "idforge/IdforgeErrors.h"
#include "idforge/MaxQuantTextFile.h"
#include "platform/core/PeerText.h"
#include "platform/io/FileReference.h"
#include "platform/text/AsciiSearch.h"

namespace tessivane {
namespace {

using Keys = SearchResultFileDictionary;

// Has to stay one of the names in requiredFiles: analyzeMaxQuantSearchResultFolder dereferences
// the lookup of this name without a test once no table is missing.
constexpr std::string_view rawFileTable = "modificationSpecificPeptides.txt";
constexpr std::string_view rawFileColumn = "Raw file";
constexpr double reportFontSize = 11.0;  // the small system font

// The required tables the folder holds, by name (hidden entries and anything but regular files are
// passed over).
std::map<std::string, std::filesystem::path, std::less<>> requiredTablesIn(const std::filesystem::path& folder) {
  // The transparent comparator lets callers look up a string_view name without building a string.
  std::map<std::string, std::filesystem::path, std::less<>> tables;
  std::error_code error;
  // The error_code overloads keep an unreadable folder from throwing. A failure at the start or
  // midway ends the loop with the tables found so far, so the others are later reported as
  // missing.
  for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
    std::string name = entry->path().filename().string();
    if (name.empty() || name.front() == '.') continue;
    std::error_code typeError;
    // Uses its own error code, so an entry that cannot be examined is skipped alone instead of
    // ending the outer loop. A symbolic link to a regular file counts as one.
    if (!entry->is_regular_file(typeError)) continue;
    // The comparison is exact, case included: "Peptides.txt" does not count as "peptides.txt".
    for (const MaxQuantFolderAnalysis::RequiredFile& required : MaxQuantFolderAnalysis::requiredFiles())
      if (name == required.name) tables.emplace(name, entry->path());
  }
  return tables;
}

// The import operation splits this text at the commas again, so the separator must stay the same
// on both sides: "a" and "b" give "a,b".
std::string joined(const std::vector<std::string>& values) {
  std::string text;
  for (const std::string& value : values) text += (text.empty() ? "" : ",") + value;
  return text;
}

// Reads the raw file names into the dictionary; a failure is added to errors when they are wanted.
void readRawFileNames(const std::filesystem::path& table, Value::Dictionary& dictionary, std::vector<Error>* errors) {
  Expected<std::vector<std::string>> names =
      MaxQuantTextFile::valuesFromFileForColumnHeader(table, rawFileColumn, /*distinct=*/true);
  // With a null errors the failure is dropped and the dictionary simply lacks the names.
  if (!names) {
    if (errors != nullptr) errors->push_back(names.error());
    return;
  }
  // The entry is left out, not written empty, when the table names no raw file.
  if (!names->empty()) dictionary.insert_or_assign(std::string(Keys::rawFileNames), joined(*names));
}

// Each name is written with a trailing separator and the last two characters are cut: "id" and
// "m/z" end as "id", "m/z" in quotes. The size test keeps the subtraction from wrapping around
// when nothing is missing.
std::string missingColumnsMessage(std::string_view fileName, const std::vector<std::string>& missing) {
  std::string columns;
  for (const std::string& column : missing) columns += fmt::format("\"{}\", ", column);
  if (columns.size() >= 2) columns.resize(columns.size() - 2);
  return fmt::format("Error when trying to read \"{}\". The column header: {} could not be found.", fileName, columns);
}

// Keeps the order of wanted, so the message names the columns as requiredFiles lists them.
std::vector<std::string> notIn(const std::vector<std::string>& wanted, const std::vector<std::string>& found) {
  std::vector<std::string> missing;
  for (const std::string& column : wanted)
    if (std::find(found.begin(), found.end(), column) == found.end()) missing.push_back(column);
  return missing;
}

// The text file dictionary of one table; false when it lacks required columns.
bool checkTable(const MaxQuantFolderAnalysis::RequiredFile& required, const std::filesystem::path& table,
                Value::Dictionary& textFile, std::vector<Error>& errors) {
  textFile.emplace(std::string(Keys::fileName), std::string(required.name));
  // Without a reference the entry is just left out here; the import operation then records a
  // problem for that table and refuses the folder.
  if (Expected<FileReference> reference = FileReference::toFile(table))
    textFile.emplace(std::string(Keys::urlData), reference->toValue());
  Expected<std::vector<std::string>> found = MaxQuantTextFile::checkFileForColumnHeaders(table, required.requiredColumns);
  // An unreadable table ends here with "no" for the required columns and no count of expected
  // ones.
  if (!found) {
    errors.push_back(found.error());
    textFile.insert_or_assign(std::string(Keys::requiredColumns), Keys::no);
    return false;
  }
  // Comparing sizes suffices as long as found holds just the wanted headers, each once: msms.txt
  // requires 3, so 2 found make it incomplete.
  bool complete = found->size() >= required.requiredColumns.size();
  if (!complete)
    errors.push_back(IdforgeErrors::analysisError(
        IdforgeErrors::columnsMissing, missingColumnsMessage(required.name, notIn(required.requiredColumns, *found))));
  textFile.insert_or_assign(std::string(Keys::requiredColumns), complete ? Keys::yes : Keys::no);
  // Expected columns are informative only: a failed read counts as 0 and adds no error, and the
  // count does not touch the result. proteinGroups.txt with two of its seven absent gives "5 of
  // 7".
  Expected<std::vector<std::string>> expected =
      MaxQuantTextFile::checkFileForColumnHeaders(table, required.expectedColumns);
  std::size_t expectedFound = expected ? expected->size() : 0;
  textFile.insert_or_assign(std::string(Keys::expectedColumns),
                            fmt::format("{} of {}", expectedFound, required.expectedColumns.size()));
  return complete;
}

// Looks one level deep and accepts any letter case, such as "TXT". An unreadable folder gives
// false, which only costs the user the hint.
bool holdsFolderNamedTxt(const std::filesystem::path& folder) {
  std::error_code error;
  for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
    std::error_code typeError;
    if (equalsIgnoringAsciiCase(entry->path().filename().string(), "txt") && entry->is_directory(typeError)) return true;
  }
  return false;
}

// Why the folder cannot be imported when tables are missing, for the user: the tables by name, and
// where a user who chose the wrong folder finds the right one.
std::string missingTablesReason(const std::filesystem::path& folder, std::span<const std::string_view> missing) {
  std::string tables;
  for (std::size_t index = 0; index < missing.size(); ++index) {
    // The last name is joined with "and", the earlier ones with commas: three names read "a, b and
    // c", two read "a and b".
    if (index > 0) tables += index + 1 == missing.size() ? " and " : ", ";
    tables += quotedPeerText(missing[index]);
  }
  // A path with a trailing separator has no filename: "/data/txt/" needs its parent path,
  // "/data/txt", to yield the name "txt".
  const std::filesystem::path named = folder.has_filename() ? folder : folder.parent_path();
  std::string reason = fmt::format("The folder {} does not hold the {} {} of a MaxQuant result.",
                                   quotedPeerText(named.filename().string()), missing.size() == 1 ? "table" : "tables",
                                   tables);
  // Tested first because it is the more precise advice, also when all tables are missing. If only
  // some are missing and there is no such subfolder, no advice is added.
  if (holdsFolderNamedTxt(folder)) return reason + " Choose the folder \"txt\" inside it, which holds the tables.";
  if (missing.size() == MaxQuantFolderAnalysis::requiredFiles().size())
    return reason + " Choose the folder \"txt\" that holds the tables.";
  return reason;
}

std::string errorsReason(const std::vector<Error>& errors) {
  std::string reason;
  for (const Error& error : errors) reason += (reason.empty() ? "" : " ") + error.description();
  return reason;
}

}  // namespace

// Built once, on first use, and kept for the life of the program, so views of the names stay
// valid. Its order sets the order of the checks, of the text file entries and of the names in the
// messages.
const std::vector<MaxQuantFolderAnalysis::RequiredFile>& MaxQuantFolderAnalysis::requiredFiles() {
  static const std::vector<RequiredFile> files{
      {"peptides.txt", {"Leading razor protein"}, {"Leading razor protein"}},
      {"proteinGroups.txt",
       {"id"},
       {"Protein IDs", "Protein names", "Fasta headers", "Sequence coverage [%]", "Mol. weight [kDa]",
        "Sequence lengths", "id"}},
      {"modificationSpecificPeptides.txt",
       {"MS/MS Scan Number", "Raw file", "Protein Groups"},
       {"MS/MS Scan Number", "Sequence", "Modifications", "Mass", "PEP", "Raw file", "Score", "Delta score",
        "Protein Groups"}},
      {"msms.txt",
       {"Scan number", "Retention time", "m/z"},
       {"Scan number", "Charge", "m/z", "Retention time", "Number of Matches"}},
  };
  return files;
}

// Needs at least one name, since the last element of an empty span may not be read; the analysis
// calls it only when a table is missing.
std::string MaxQuantFolderAnalysis::missingFilesMessage(std::span<const std::string_view> missing) {
  std::string message = "Error when trying to import a MaxQuant database search result.\r";
  if (missing.size() == 1) return message + fmt::format("The file \"{}\" could not be found.", missing.front());
  message += "The files:\"";
  message += missing.back();
  for (std::size_t index = 0; index + 1 < missing.size(); ++index) message += fmt::format(", {}", missing[index]);
  return message + " could not be found.";
}

AttributedText MaxQuantFolderAnalysis::report(std::span<const Error> errors) {
  TextAttributes normal;
  normal.fontSize = reportFontSize;
  TextAttributes bold = normal;
  bold.bold = true;
  AttributedText text;
  // Returns before the bold closing sentence, which belongs to reports with errors only.
  if (errors.empty()) {
    text.append("No errors occurred.", normal);
    return text;
  }
  // A single error is quoted without a number; two or more get a count and are numbered from 1.
  if (errors.size() == 1) {
    text.append(fmt::format("One error occurred:\n\"{}\"\n\n", errors.front().description()), normal);
  } else {
    text.append(fmt::format("{} errors occurred.\n", errors.size()), normal);
    for (std::size_t index = 0; index < errors.size(); ++index)
      text.append(fmt::format("{}. {}\n", index + 1, errors[index].description()), normal);
    text.append("\n", normal);
  }
  text.append("The file will not be imported.", bold);
  return text;
}

// Ends in one of three ways: no directory, tables missing, or every table checked. Only the last
// writes the text file entries, which the import needs to find its tables.
Value::Dictionary MaxQuantFolderAnalysis::analyzeMaxQuantSearchResultFolder(const std::filesystem::path& folder) {
  Value::Dictionary dictionary{{std::string(Keys::typeOfData), Keys::maxQuant}};
  std::error_code error;
  // A path that is no directory, or cannot be examined, gives a dictionary with the type alone.
  // The import operation takes a folder only when its importable entry says yes, so it passes over
  // this one.
  if (!std::filesystem::is_directory(folder, error)) return dictionary;
  std::vector<Error> errors;
  auto tables = requiredTablesIn(folder);
  std::vector<std::string_view> missing;
  for (const RequiredFile& required : requiredFiles())
    if (!tables.contains(required.name)) missing.push_back(required.name);
  if (!missing.empty()) {
    errors.push_back(IdforgeErrors::analysisError(IdforgeErrors::requiredFilesMissing, missingFilesMessage(missing)));
    // The raw file names are a mere addition here, so a failure to read them is not wanted in the
    // report, which speaks of the missing files.
    if (auto rawFiles = tables.find(rawFileTable); rawFiles != tables.end())
      readRawFileNames(rawFiles->second, dictionary, nullptr);
    dictionary.insert_or_assign(std::string(Keys::errorInfos), report(errors).toValue());
    dictionary.insert_or_assign(std::string(Keys::requiredFiles), Keys::no);
    dictionary.insert_or_assign(std::string(Keys::importable), Keys::no);
    dictionary.insert_or_assign(std::string(Keys::notImportableReason), missingTablesReason(folder, missing));
    return dictionary;
  }
  dictionary.insert_or_assign(std::string(Keys::requiredFiles), Keys::yes);
  bool importable = true;
  Value::Array textFiles;
  for (const RequiredFile& required : requiredFiles()) {
    Value::Dictionary textFile;
    // The call stands left of the && on purpose: the other way round, the first incomplete table
    // would stop the later ones from being checked, and they would be absent from the entries and
    // the report.
    importable = checkTable(required, tables.find(required.name)->second, textFile, errors) && importable;
    textFiles.emplace_back(std::move(textFile));
  }
  dictionary.insert_or_assign(std::string(Keys::textFiles), std::move(textFiles));
  // Has to run before the report is built, so that a failure here is part of it.
  readRawFileNames(tables.find(rawFileTable)->second, dictionary, &errors);
  dictionary.insert_or_assign(std::string(Keys::errorInfos), report(errors).toValue());
  dictionary.insert_or_assign(std::string(Keys::importable), importable ? Keys::yes : Keys::no);
  if (!importable) dictionary.insert_or_assign(std::string(Keys::notImportableReason), errorsReason(errors));
  return dictionary;
}

}  // namespace tessivane
