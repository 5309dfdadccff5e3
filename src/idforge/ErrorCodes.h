// ErrorCodes - the codes of the errors of the search result import service: the analysis of
// MaxQuant folders, the Mascot, MaxQuant and mzIdentML imports and the dispatch of a request: one
// row per failure with its domain, code, name and meaning. The classes take their code constants
// from here by name. Rows marked severalFailures share their code with another failure of the
// domain: the application and the services already tell those failures apart by their messages.
#pragma once

#include <cstdint>
#include <string_view>

#include "foundations/ErrorCodeTable.h"
#include "foundations/ErrorDomains.h"

namespace tessivane {

struct IdforgeErrorCodes {
  static constexpr ErrorCodeRow rows[] = {
      {idforgeErrorDomain, 167, "mzIdentNotWritten",
       "the new search result of an mzIdentML file could not be made in the store"},
      {idforgeErrorDomain, 168, "mzIdentNotReadable", "an mzIdentML file could not be opened"},
      {idforgeErrorDomain, 169, "mzIdentNotSaved", "saving after an mzIdentML file failed"},
      {idforgeErrorDomain, 170, "mzIdentNotSavedAtEnd", "saving at the end of an mzIdentML document failed"},
      {idforgeErrorDomain, 171, "nothingToImport", "the request holds no file that can be imported"},
      {idforgeErrorDomain, 172, "requestNoImporter", "files of a type of data the service cannot import"},
      {idforgeErrorDomain, 173, "requestFileNotImported",
       "a file of the request was refused or passed over (the reason names the file)"},
      {idforgeErrorDomain, 174, "mzIdentNotWellFormed",
       "an mzIdentML file with a parse error or cut short; nothing of it stays"},
      {idforgeErrorDomain, 175, "mzIdentNotReadWhole",
       "an mzIdentML file of a version not read, a draft, or hollow identifications"},
      {rawforgeErrorDomain, 17, "searchResultNoStore", "no store to import search results into"},
      {rawforgeErrorDomain, 19, "secondPassNotSaved", "the second pass of a search result import could not be saved"},
      {rawforgeErrorDomain, 20, "firstPassNotSaved", "the first pass of a search result import could not be saved"},
      {rawforgeErrorDomain, 21, "maxQuantNoFileOrNoObjects", "a MaxQuant table reader was given no file or no objects"},
      {rawforgeErrorDomain, 22, "maxQuantNoHeadersOrNoResults",
       "a MaxQuant table without headers, or no search results assigned"},
      {rawforgeErrorDomain, 24, "maxQuantStoreNotSaved", "the store could not be saved during a MaxQuant import"},
      {rawforgeErrorDomain, 25, "maxQuantFolderFailed", "a MaxQuant folder failed at one of its tables"},
      {rawforgeErrorDomain, 26, "maxQuantNoProteinGroupsFile", "a MaxQuant folder without protein groups file"},
      {rawforgeErrorDomain, 43, "maxQuantTableNotRead",
       "a MaxQuant table could not be read, or holds its header alone"},
      {rawforgeErrorDomain, 44, "maxQuantPeptideCleanUpNotSaved",
       "the clean-up of peptides after a MaxQuant import could not be saved"},
      {rawforgeErrorDomain, 45, "maxQuantUnassignedPeptidesNotDeleted",
       "the peptides without protein could not be deleted"},
      {rawforgeErrorDomain, 46, "maxQuantPartnerlessIdentificationsNotDeleted",
       "the identifications without partner could not be deleted"},
      {rawforgeErrorDomain, 47, "maxQuantProteinCleanUpNotSaved",
       "the clean-up of proteins after a MaxQuant import could not be saved"},
      {rawforgeErrorDomain, 48, "maxQuantCancelledAfterResults",
       "a MaxQuant import was cancelled after some folders were imported"},
      {rawforgeErrorDomain, 49, "maxQuantNoIdentificationWithSpectrum",
       "no row of a MaxQuant folder's msms.txt gives the spectrum of one of its identifications"},
      {rawforgeErrorDomain, 50, "maxQuantResultsWithoutIdentifications",
       "a MaxQuant folder was imported, some of its search results without identifications"},
      {tessivaneErrorDomain, 35, "maxQuantRequiredFilesMissing", "a MaxQuant folder lacks a required file"},
      {tessivaneErrorDomain, 37, "maxQuantFileNotReadable", "a MaxQuant file cannot be read"},
      {tessivaneErrorDomain, 38, "maxQuantColumnsMissing", "a MaxQuant table lacks required columns"},
      {tessivaneErrorDomain, 39, "maxQuantColumnNotReadable", "a column of a MaxQuant table cannot be read"},
      {tessivaneErrorDomain, 40, "maxQuantColumnNotFound", "a column of a MaxQuant table is not found"},
  };

  // The code of the row named name; a name no row has does not compile.
  static consteval std::int64_t code(std::string_view name) { return errorCodeNamed(rows, name); }
};

static_assert(errorCodeNamesAreUnique(IdforgeErrorCodes::rows) && errorCodesAreConsistent(IdforgeErrorCodes::rows),
              "a code of a domain stands for one failure unless its rows are marked severalFailures");

}  // namespace tessivane
