// ErrorCodes - the codes of the errors of the imports of text tables: markers, proteins and ion
// groups: one row per failure with its domain, code, name and meaning. The classes take their code
// constants from here by name. Rows marked severalFailures share their code with another failure of
// the domain: the application and the services already tell those failures apart by their messages.
#pragma once

#include <cstdint>
#include <string_view>

#include "foundations/ErrorCodeTable.h"
#include "foundations/ErrorDomains.h"

namespace tessivane {

struct TextImportErrorCodes {
  static constexpr ErrorCodeRow rows[] = {
      {tessivaneErrorDomain, 56, "markerFirstLineNotFound", "no first line with molecular marker values"},
      {tessivaneErrorDomain, 57, "markersNotSaved", "the imported molecular markers could not be saved"},
      {tessivaneErrorDomain, 58, "ionGroupFileNotSaved", "the store could not be saved after an ion group file"},
      {tessivaneErrorDomain, 60, "proteinFirstLineNotFound", "no first line with protein values"},
      {tessivaneErrorDomain, 61, "proteinFileNotSaved", "the store could not be saved after a protein file"},
      {tessivaneErrorDomain, 62, "proteinLibraryNotSaved", "the protein library could not be saved"},
      {tessivaneErrorDomain, 183, "ionGroupLibraryNotSaved", "the library of an ion group import could not be saved"},
  };

  // The code of the row named name; a name no row has does not compile.
  static consteval std::int64_t code(std::string_view name) { return errorCodeNamed(rows, name); }
};

static_assert(errorCodeNamesAreUnique(TextImportErrorCodes::rows) &&
                  errorCodesAreConsistent(TextImportErrorCodes::rows),
              "a code of a domain stands for one failure unless its rows are marked severalFailures");

}  // namespace tessivane
