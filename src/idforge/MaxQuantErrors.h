// MaxQuantErrors - the errors of the MaxQuant import, in "XPC_rawforge_Error" (the domain the
// application expects of the search result imports). file is the table's file name; folder the
// raw file names of a result folder as the messages name it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "idforge/ErrorCodes.h"
#include "platform/core/Error.h"

namespace tessivane {

class MaxQuantErrors {
public:
  enum Code : std::int64_t {
    noFileOrNoObjectsCode = IdforgeErrorCodes::code("maxQuantNoFileOrNoObjects"),
    noHeadersOrNoResultsCode = IdforgeErrorCodes::code("maxQuantNoHeadersOrNoResults"),
    storeNotSavedCode = IdforgeErrorCodes::code("maxQuantStoreNotSaved"),
    folderFailedCode = IdforgeErrorCodes::code("maxQuantFolderFailed"),
    noProteinGroupsFileCode = IdforgeErrorCodes::code("maxQuantNoProteinGroupsFile"),
    tableNotReadCode = IdforgeErrorCodes::code("maxQuantTableNotRead"),
    peptideCleanUpNotSavedCode = IdforgeErrorCodes::code("maxQuantPeptideCleanUpNotSaved"),
    unassignedPeptidesNotDeletedCode = IdforgeErrorCodes::code("maxQuantUnassignedPeptidesNotDeleted"),
    partnerlessIdentificationsNotDeletedCode = IdforgeErrorCodes::code("maxQuantPartnerlessIdentificationsNotDeleted"),
    proteinCleanUpNotSavedCode = IdforgeErrorCodes::code("maxQuantProteinCleanUpNotSaved"),
    cancelledAfterResultsCode = IdforgeErrorCodes::code("maxQuantCancelledAfterResults"),
    noIdentificationWithSpectrumCode = IdforgeErrorCodes::code("maxQuantNoIdentificationWithSpectrum"),
    resultsWithoutIdentificationsCode = IdforgeErrorCodes::code("maxQuantResultsWithoutIdentifications"),
  };

  // 21: the reading of a table.
  static Error noFileForHeaders();
  static Error fileNotOpened(std::string_view file);
  static Error fileNotRead(std::string_view file);
  // 21 and 26: what a reader was not given.
  static Error noPeptidesFile();
  static Error noProteinGroupsFile();
  static Error noProteinIDs();
  static Error noSearchResults();
  // 22.
  static Error headersNotRead(std::string_view file);
  static Error noSearchResultsAssigned();
  // 43, with the reason when there is one.
  static Error tableNotRead(std::string_view file, const Error* reason);
  // 44 to 47 and 24, with the reason.
  static Error proteinCleanUpNotSaved(const Error& reason);
  static Error proteinsNotDeleted(const Error& reason);
  static Error peptidesWithoutProteinNotDeleted(const Error& reason);
  static Error peptideCleanUpNotSaved(const Error& reason);
  static Error unassignedPeptidesNotDeleted(const Error& reason);
  static Error storeNotSavedDuringImport(const Error& reason);
  // 25: a folder failed at a table; with the reader's error as reason when there is one.
  static Error folderFailedAtTable(std::string_view folder, std::string_view table, const Error* reason);
  // 48: the import stopped on cancellation after some folders were imported.
  static Error cancelledAfterImportedFolders(std::size_t imported, std::size_t folders);
  // 49: no row of msms.txt gave the spectrum of an identification; the raw files that msms.txt
  // names and those of the folder's identifications tell whether the two tables are of one search.
  static Error noIdentificationWithSpectrum(const std::vector<std::string>& msmsRawFiles,
                                            const std::vector<std::string>& folderRawFiles);
  // 50: a remark on an imported folder: the search results of these raw files (of folderRawFiles
  // in all) hold no identification, none of theirs having its spectrum in msms.txt.
  static Error resultsWithoutIdentifications(const std::vector<std::string>& emptyRawFiles,
                                             std::size_t folderRawFiles);
};

}  // namespace tessivane
