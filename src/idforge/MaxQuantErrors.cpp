// MaxQuantErrors - the errors of the MaxQuant import.
#include "idforge/MaxQuantErrors.h"

#include <fmt/format.h>

#include <string>

#include "foundations/ErrorDomains.h"
#include "foundations/ErrorSupport.h"
#include "foundations/protocols/IdforgeProtocol.h"

namespace tessivane {

// The application tells a cancellation that made results by this code.
static_assert(MaxQuantErrors::cancelledAfterResultsCode == IdforgeProtocol::cancelledAfterResultsErrorCode);

namespace {

constexpr std::string_view maxQuantResultText = "Error when trying to import a MaxQuant database search result.";

Error maxQuantError(std::int64_t code, std::string message) {
  return customErrorWithDomainCodeErrorMessage(std::string(rawforgeErrorDomain), code, std::move(message));
}

Error maxQuantError(const Error* reason, std::int64_t code, std::string message) {
  if (reason == nullptr) return maxQuantError(code, std::move(message));
  return customErrorWithDomainCodeErrorMessage(*reason, std::string(rawforgeErrorDomain), code, std::move(message));
}

}  // namespace

Error MaxQuantErrors::noFileForHeaders() {
  return maxQuantError(noFileOrNoObjectsCode,
                       fmt::format("{} No file submitted to read the headers from.", maxQuantResultText));
}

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

Error MaxQuantErrors::headersNotRead(std::string_view file) {
  return maxQuantError(noHeadersOrNoResultsCode,
                       fmt::format("{}\rThe headers of the file \"{}\" could not be read", maxQuantResultText, file));
}

Error MaxQuantErrors::noSearchResultsAssigned() {
  return maxQuantError(noHeadersOrNoResultsCode,
                       fmt::format("{}\rNo database search results objects assigned. ", maxQuantResultText));
}

Error MaxQuantErrors::tableNotRead(std::string_view file, const Error* reason) {
  return maxQuantError(reason, tableNotReadCode, fmt::format("Error when trying to read \"{}\".", file));
}

Error MaxQuantErrors::proteinCleanUpNotSaved(const Error& reason) {
  return maxQuantError(&reason, proteinCleanUpNotSavedCode,
                       "Failure to save the store when importing identified proteins.");
}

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

Error MaxQuantErrors::peptideCleanUpNotSaved(const Error& reason) {
  return maxQuantError(&reason, peptideCleanUpNotSavedCode,
                       "Failure to save the store when trying to import MS/MS information of identified peptides.");
}

Error MaxQuantErrors::unassignedPeptidesNotDeleted(const Error& reason) {
  return maxQuantError(&reason, unassignedPeptidesNotDeletedCode,
                       "Error when importing identified peptides. The deleting of unassigned peptides failed.");
}

Error MaxQuantErrors::storeNotSavedDuringImport(const Error& reason) {
  return maxQuantError(
      &reason, storeNotSavedCode,
      "Error when trying to import a MaxQuant search result. Failure to save the store during import.");
}

Error MaxQuantErrors::folderFailedAtTable(std::string_view folder, std::string_view table, const Error* reason) {
  return maxQuantError(reason, folderFailedCode,
                       fmt::format("Error when importing a MaxQuant search result for \"{}\". Failure to import the "
                                   "\"{}\" file.",
                                   folder, table));
}

Error MaxQuantErrors::cancelledAfterImportedFolders(std::size_t imported, std::size_t folders) {
  return maxQuantError(
      cancelledAfterResultsCode,
      fmt::format("The MaxQuant import was cancelled after {} of {} result folders. The search results "
                  "of those folders were imported.",
                  imported, folders));
}

}  // namespace tessivane
