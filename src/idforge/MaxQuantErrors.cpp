// MaxQuantErrors - the errors of the MaxQuant import.
#include "idforge/MaxQuantErrors.h"

#include <fmt/format.h>

#include <algorithm>
#include <string>

#include "foundations/ErrorDomains.h"
#include "foundations/ErrorSupport.h"
#include "foundations/protocols/IdforgeProtocol.h"
#include "foundations/protocols/ImportRemarks.h"

namespace tessivane {

// The application tells a cancellation that made results by this code, and a remark by its own.
static_assert(MaxQuantErrors::cancelledAfterResultsCode == IdforgeProtocol::cancelledAfterResultsErrorCode);
// Compared at compile time: changing either constant alone stops the build, so the code made here
// and the one the application looks for cannot drift apart.
static_assert(MaxQuantErrors::resultsWithoutIdentificationsCode ==
              ImportRemarks::maxQuantResultsWithoutIdentificationsCode);

namespace {

// The common opening of the messages about missing or unreadable input. Callers add either a space
// or a carriage return after it, so it carries no separator of its own.
constexpr std::string_view maxQuantResultText = "Error when trying to import a MaxQuant database search result.";

// Puts every error of this import in the same domain, so callers tell them apart by code, and by
// text where a code is shared.
Error maxQuantError(std::int64_t code, std::string message) {
  return customErrorWithDomainCodeErrorMessage(std::string(rawforgeErrorDomain), code, std::move(message));
}

// Takes a pointer so that one function serves errors with and without a cause. With a null reason
// it falls back to the plain form; otherwise the cause is passed on to be part of the new error.
Error maxQuantError(const Error* reason, std::int64_t code, std::string message) {
  if (reason == nullptr) return maxQuantError(code, std::move(message));
  return customErrorWithDomainCodeErrorMessage(*reason, std::string(rawforgeErrorDomain), code, std::move(message));
}

// Names for a message: the first few, quoted, and how many more there are.
std::string namesText(const std::vector<std::string>& names) {
  constexpr std::size_t listed = 5;
  std::string text;
  // Seven names give the first five in quotes, separated by commas, then " and 2 more". Exactly
  // five give no such ending, and an empty list gives an empty text.
  for (std::size_t i = 0; i < names.size() && i < listed; ++i) text += (i == 0 ? "\"" : ", \"") + names[i] + "\"";
  if (names.size() > listed) text += fmt::format(" and {} more", names.size() - listed);
  return text;
}

}  // namespace

// noFileOrNoObjectsCode is shared by this error, the two about files that could not be opened or
// read, and those for missing peptides, protein IDs and search results. Only the message separates
// them, so code that checks the number cannot tell which one occurred.
Error MaxQuantErrors::noFileForHeaders() {
  return maxQuantError(noFileOrNoObjectsCode,
                       fmt::format("{} No file submitted to read the headers from.", maxQuantResultText));
}

// The carriage return sets the detail apart from the common opening. Anything that compares or
// splits these messages has to expect "\r" and not "\n".
Error MaxQuantErrors::fileNotOpened(std::string_view file) {
  return maxQuantError(noFileOrNoObjectsCode,
                       fmt::format("{}\rThe file \"{}\" could not be opened.", maxQuantResultText, file));
}

Error MaxQuantErrors::fileNotRead(std::string_view file) {
  return maxQuantError(noFileOrNoObjectsCode,
                       fmt::format("{}\rThe file \"{}\" could not be read.", maxQuantResultText, file));
}

Error MaxQuantErrors::noPeptidesFile() {
  return maxQuantError(noFileOrNoObjectsCode,
                       fmt::format("{} No file submitted to read peptides from.", maxQuantResultText));
}

// Unlike a missing peptides file, this case has its own code, so a caller can recognise it without
// reading the message.
Error MaxQuantErrors::noProteinGroupsFile() {
  return maxQuantError(noProteinGroupsFileCode,
                       fmt::format("{} No file submitted to read protein groups from.", maxQuantResultText));
}

Error MaxQuantErrors::noProteinIDs() {
  return maxQuantError(noFileOrNoObjectsCode, fmt::format("{} No proteinIDs created.", maxQuantResultText));
}

Error MaxQuantErrors::noSearchResults() {
  return maxQuantError(noFileOrNoObjectsCode,
                       fmt::format("{} No database search result objects available.", maxQuantResultText));
}

// Shares its code with noSearchResultsAssigned, so the file name in the message is what marks this
// as a header problem.
Error MaxQuantErrors::headersNotRead(std::string_view file) {
  return maxQuantError(noHeadersOrNoResultsCode,
                       fmt::format("{}\rThe headers of the file \"{}\" could not be read", maxQuantResultText, file));
}

Error MaxQuantErrors::noSearchResultsAssigned() {
  return maxQuantError(noHeadersOrNoResultsCode,
                       fmt::format("{}\rNo database search results objects assigned. ", maxQuantResultText));
}

// The reason may be null when there is no underlying error to report. The message then stands
// alone, with the same code either way.
Error MaxQuantErrors::tableNotRead(std::string_view file, const Error* reason) {
  return maxQuantError(reason, tableNotReadCode, fmt::format("Error when trying to read \"{}\".", file));
}

// The address of the reason is passed on to choose the form that keeps the cause. As a reference
// it cannot be null, so this error is always built from an underlying one.
Error MaxQuantErrors::proteinCleanUpNotSaved(const Error& reason) {
  return maxQuantError(&reason, proteinCleanUpNotSavedCode,
                       "Failure to save the store when importing identified proteins.");
}

// Uses the same code as peptidesWithoutProteinNotDeleted. Both report a failed removal of
// identifications that lack their counterpart, and the text says which side it was.
Error MaxQuantErrors::proteinsNotDeleted(const Error& reason) {
  return maxQuantError(&reason, partnerlessIdentificationsNotDeletedCode,
                       "Error when importing identified peptides. The deleting of proteins without any assigned "
                       "peptides failed.");
}

Error MaxQuantErrors::peptidesWithoutProteinNotDeleted(const Error& reason) {
  return maxQuantError(&reason, partnerlessIdentificationsNotDeletedCode,
                       "Error when importing identified peptides. The deleting of peptides without any assigned "
                       "protein failed.");
}

// Has a code separate from proteinCleanUpNotSaved, so a failed save can be traced to the protein
// or the peptide step by number alone.
Error MaxQuantErrors::peptideCleanUpNotSaved(const Error& reason) {
  return maxQuantError(&reason, peptideCleanUpNotSavedCode,
                       "Failure to save the store when trying to import MS/MS information of identified peptides.");
}

// Kept apart from the two deletions above by its own code, since it concerns unassigned peptides
// and not ones lacking a protein.
Error MaxQuantErrors::unassignedPeptidesNotDeleted(const Error& reason) {
  return maxQuantError(&reason, unassignedPeptidesNotDeletedCode,
                       "Error when importing identified peptides. The deleting of unassigned peptides failed.");
}

Error MaxQuantErrors::storeNotSavedDuringImport(const Error& reason) {
  return maxQuantError(
      &reason, storeNotSavedCode,
      "Error when trying to import a MaxQuant search result. Failure to save the store during import.");
}

// Names both the folder and the table, because an import may cover several folders that contain
// tables of the same names. A null reason leaves only this message.
Error MaxQuantErrors::folderFailedAtTable(std::string_view folder, std::string_view table, const Error* reason) {
  return maxQuantError(reason, folderFailedCode,
                       fmt::format("Error when importing a MaxQuant search result for \"{}\". Failure to import the "
                                   "\"{}\" file.",
                                   folder, table));
}

// Uses the code tied to the application's constant by the assertion at the top, so the
// cancellation is recognised as one that left results behind. With 2 imported out of 5, the text
// reads "after 2 of 5 result folders".
Error MaxQuantErrors::cancelledAfterImportedFolders(std::size_t imported, std::size_t folders) {
  return maxQuantError(
      cancelledAfterResultsCode,
      fmt::format("The MaxQuant import was cancelled after {} of {} result folders. The search results "
                  "of those folders were imported.",
                  imported, folders));
}

Error MaxQuantErrors::noIdentificationWithSpectrum(const std::vector<std::string>& msmsRawFiles,
                                                  const std::vector<std::string>& folderRawFiles) {
  // One name in common is enough to count the tables as belonging together. The comparison is
  // exact, so "run1" and "run1.raw" count as different files.
  const bool shared = std::ranges::any_of(msmsRawFiles, [&](const std::string& name) {
    return std::ranges::find(folderRawFiles, name) != folderRawFiles.end();
  });
  // An empty list from "msms.txt" also takes this branch: with no names to show, the claim that
  // the tables come from different searches would have no support.
  if (shared || msmsRawFiles.empty())
    return maxQuantError(noIdentificationWithSpectrumCode,
                         "No row of \"msms.txt\" gives the spectrum of an identification of "
                         "\"modificationSpecificPeptides.txt\" (none has its scan number and sequence): every search "
                         "result would be empty.");
  // Reached only when "msms.txt" names at least one raw file and none of them is among the
  // folder's. The code is the same as above, so only the text tells a mismatch of tables from rows
  // that do not match.
  return maxQuantError(
      noIdentificationWithSpectrumCode,
      fmt::format("No row of \"msms.txt\" gives the spectrum of an identification: the raw files it names ({}) are "
                  "none of those of \"modificationSpecificPeptides.txt\" ({}). The two tables are not of one search.",
                  namesText(msmsRawFiles), namesText(folderRawFiles)));
}

Error MaxQuantErrors::resultsWithoutIdentifications(const std::vector<std::string>& emptyRawFiles,
                                                   std::size_t folderRawFiles) {
  // The count is the full size of the list while the names are cut by namesText: 8 empty files out
  // of 20 read as "8 of the 20", then five names and " and 3 more". The list should hold at least
  // one name, or the message reports 0 files and ends without any.
  return maxQuantError(
      resultsWithoutIdentificationsCode,
      fmt::format("The MaxQuant search results of {} of the {} raw files of a folder hold no identification: no row of "
                  "\"msms.txt\" gives the spectrum of one of theirs. Their raw files: {}.",
                  emptyRawFiles.size(), folderRawFiles, namesText(emptyRawFiles)));
}

}  // namespace tessivane
