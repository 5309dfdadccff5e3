// ErrorCodes - the codes of the errors of the migration of a store to the current model, and of the
// services' errors that their protocols name (the remarks of an import, a cancelled search import):
// one row per failure with its domain, code, name and meaning. The classes take their code constants
// from here by name. Rows marked severalFailures share their code with another failure of the domain:
// the application and the services already tell those failures apart by their messages.
#pragma once

#include <cstdint>
#include <string_view>

#include "foundations/ErrorCodeTable.h"
#include "foundations/ErrorDomains.h"

namespace tessivane {

struct FoundationsErrorCodes {
  static constexpr ErrorCodeRow rows[] = {
      {tessivaneErrorDomain, 123, "storeNotReached", "the store to migrate cannot be reached"},
      {tessivaneErrorDomain, 124, "noDestinationModel", "the model the store is to be migrated to is not known"},
      {tessivaneErrorDomain, 125, "metadataUnreadable", "the store's metadata cannot be read"},
      {tessivaneErrorDomain, 126, "noSourceModel", "no known model matches the store's version"},
      {tessivaneErrorDomain, 127, "noMigrationPath",
       "no chain of migration steps leads from the store's version to the current one"},
      {tessivaneErrorDomain, 128, "migrationFailed", "a migration step failed"},
      {tessivaneErrorDomain, 129, "migratedStoreUnopenable", "the migrated store cannot be opened"},
      {tessivaneErrorDomain, 130, "oldStoreNotMoved", "the store before migration could not be moved aside"},
      {tessivaneErrorDomain, 131, "newStoreNotInstalled", "the migrated store could not take the old one's place"},
      {tessivaneErrorDomain, 176, "chromatogramsNotFetched", "the runs to rebuild after a migration cannot be fetched"},
      {tessivaneErrorDomain, 177, "chromatogramModelsNotSaved",
       "the rebuilt spectrum models of the runs could not be saved"},
      {tessivaneErrorDomain, 178, "newStoreNotLoaded", "there is no store container to load the migrated store into"},
      {rawforgeErrorDomain, 27, "separationNotCharacterized",
       "the chromatographic separation of a run could not be characterised"},
      {rawforgeErrorDomain, 31, "spectraLeftOut", "a run was imported without some of its spectra"},
      {rawforgeErrorDomain, 32, "textSpectrumRemark",
       "a text spectrum was imported, with a remark on what was done with its lines"},
      {rawforgeErrorDomain, 33, "timesUnknown", "a run was imported with spectra whose times the file does not know"},
      {rawforgeErrorDomain, 48, "maxQuantCancelledAfterResults",
       "a MaxQuant import was cancelled after some of its search results were made"},
      {rawforgeErrorDomain, 50, "maxQuantResultsWithoutIdentifications",
       "a MaxQuant result folder was imported without identifications"},
  };

  // The code of the row named name; a name no row has does not compile.
  static consteval std::int64_t code(std::string_view name) { return errorCodeNamed(rows, name); }
};

static_assert(errorCodeNamesAreUnique(FoundationsErrorCodes::rows) &&
                  errorCodesAreConsistent(FoundationsErrorCodes::rows),
              "a code of a domain stands for one failure unless its rows are marked severalFailures");

}  // namespace tessivane
