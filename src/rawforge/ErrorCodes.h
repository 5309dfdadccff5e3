// ErrorCodes - the codes of the errors of the MS data import service: one row per failure with its
// domain, code, name and meaning. The classes take their code constants from here by name. Rows
// marked severalFailures share their code with another failure of the domain: the application and
// the services already tell those failures apart by their messages.
#pragma once

#include <cstdint>
#include <string_view>

#include "foundations/ErrorCodeTable.h"
#include "foundations/ErrorDomains.h"

namespace tessivane {

// Holds the import service's failures as a compile-time table and turns a row's name into its
// code. Classes such as ChromatogramImportCompletion initialise their own constants through
// code(), so a number is written once, here, and a changed number reaches them when they are
// compiled again. The lookup goes by name because several rows may carry the same number. The
// check after the struct runs in every source file that includes this header, so a table that
// breaks its rules stops the build.
struct RawforgeErrorCodes {
  // A row's name is the key of the lookup: renaming one means changing each code() call that uses
  // it, while the order of the rows does not affect the codes. Numbers may repeat within the
  // domain if the rows concerned are marked. For example, code("notSavedAfterSerializing") and
  // code("notSavedAfterConsolidation") both give 12, and four rows share 13, so a comparison of
  // codes alone cannot tell these failures apart.
  static constexpr ErrorCodeRow rows[] = {
      {rawforgeErrorDomain, 2, "noStore", "no store to import into"},
      {rawforgeErrorDomain, 3, "fileNotImported", "a file of the request was passed over (the reason names the file)"},
      {rawforgeErrorDomain, 4, "saveFailed", "a save between the files of an import failed"},
      {rawforgeErrorDomain, 5, "noImporter", "the files of a type of data have no import operation"},
      {rawforgeErrorDomain, 6, "spectrumNotRead", "a spectrum file could not be read"},
      {rawforgeErrorDomain, 7, "spectrumNotAnalyzed", "a spectrum could not be analysed"},
      {rawforgeErrorDomain, 8, "spectrumNotImported", "a spectrum could not be imported"},
      {rawforgeErrorDomain, 9, "spectrumNotSaved", "an imported spectrum could not be saved"},
      {rawforgeErrorDomain, 10, "massValuesNotAnalyzed",
       "the m/z values of a run file could not be analysed for their characteristics"},
      {rawforgeErrorDomain, 11, "notSavedWhilePreparing", "the store could not be saved while a run import was prepared",
       CodeSharing::severalFailures},
      {rawforgeErrorDomain, 11, "notSavedAfterSlices", "the store could not be saved after the slices of a run import",
       CodeSharing::severalFailures},
      {rawforgeErrorDomain, 12, "notSavedAfterSerializing",
       "the store could not be saved after the spectra were put in order", CodeSharing::severalFailures},
      {rawforgeErrorDomain, 12, "notSavedAfterConsolidation",
       "the store could not be saved after the precursor selections were consolidated", CodeSharing::severalFailures},
      {rawforgeErrorDomain, 13, "spectrumFolderNotMade", "the folder for the spectra of an imported run could not be made",
       CodeSharing::severalFailures},
      {rawforgeErrorDomain, 13, "notSavedWhileImportingSpectra",
       "the store could not be saved while the spectra of a run were imported", CodeSharing::severalFailures},
      {rawforgeErrorDomain, 13, "notSavedAfterCharacterization",
       "the store could not be saved after the run was characterised", CodeSharing::severalFailures},
      {rawforgeErrorDomain, 13, "notSavedAfterMap", "the store could not be saved after the first map of a run was made",
       CodeSharing::severalFailures},
      {rawforgeErrorDomain, 14, "massModelNotDetermined", "the m/z axis model of the spectra of a run could not be determined"},
      {rawforgeErrorDomain, 15, "runNotImported", "the data of a run file could not be imported"},
      {rawforgeErrorDomain, 16, "spectrumModelFileNotRead",
       "a spectrum description file could not be read; the models come from the data"},
      {rawforgeErrorDomain, 27, "separationNotCharacterized",
       "the chromatographic separation of a run could not be characterised"},
      {rawforgeErrorDomain, 28, "consolidationNotSaved", "the consolidation of an import could not be saved"},
      {rawforgeErrorDomain, 29, "duplicatesNotDeleted", "the duplicate spectra of an import could not be deleted"},
      {rawforgeErrorDomain, 30, "firstMapNotMade", "the first map of an imported run was not made"},
      {rawforgeErrorDomain, 31, "spectraLeftOut", "a run was imported without some of its spectra"},
      {rawforgeErrorDomain, 32, "textSpectrumRemark",
       "a text spectrum was imported, with a remark on what was done with its lines"},
      {rawforgeErrorDomain, 33, "timesUnknown", "a run was imported with spectra whose times the file does not know"},
  };

  // The code of the row named name; a name no row has does not compile.
  static consteval std::int64_t code(std::string_view name) { return errorCodeNamed(rows, name); }
};

// Two rules are checked here. Names must be unique, or a lookup by name would be ambiguous. A
// number used twice needs the mark on its rows: a new row with code 27 and no mark would clash
// with separationNotCharacterized and fail to compile.
static_assert(errorCodeNamesAreUnique(RawforgeErrorCodes::rows) && errorCodesAreConsistent(RawforgeErrorCodes::rows),
              "a code of a domain stands for one failure unless its rows are marked severalFailures");

}  // namespace tessivane
