// ErrorCodes - the codes of the errors of the application: one row per failure with its domain,
// code, name and meaning. The classes take their code constants from here by name. Rows marked
// severalFailures share their code with another failure of the domain: the application and the
// services already tell those failures apart by their messages.
#pragma once

#include <cstdint>
#include <string_view>

#include "foundations/ErrorCodeTable.h"
#include "foundations/ErrorDomains.h"

namespace tessivane {

struct ApplicationErrorCodes {
  static constexpr ErrorCodeRow rows[] = {
      {tessivaneErrorDomain, 21, "windowNotRestored", "a window the restoration of the application cannot make"},
      {tessivaneErrorDomain, 140, "searchResultNotAdded",
       "a search result dropped onto a group that is gone, already a member or without raw file name",
       CodeSharing::severalFailures},
      {tessivaneErrorDomain, 140, "searchResultWithoutRawFileName",
       "a search result without raw file name dropped onto a chromatogram group", CodeSharing::severalFailures},
      {tessivaneErrorDomain, 141, "droppedChromatogramNotRead", "a chromatogram dropped onto a group that is gone"},
      {tessivaneErrorDomain, 142, "droppedSearchNotRead", "a search result or search group dropped onto a group that cannot be read"},
      {tessivaneErrorDomain, 161, "ruvTxtImportNotSaved", "the store could not be saved after a ruvTxt import"},
      {tessivaneErrorDomain, 172, "remoteDeletionInfoNotRead", "an info file of the deletion program that cannot be read"},
      {tessivaneErrorDomain, 173, "remoteDeletionInfoNotRemoved", "an info file of the deletion program that cannot be removed"},
      {tessivaneErrorDomain, 175, "remoteDeletionSeveralErrors",
       "several failures while taking in the deletion program's info files"},
  };

  // The code of the row named name; a name no row has does not compile.
  static consteval std::int64_t code(std::string_view name) { return errorCodeNamed(rows, name); }
};

static_assert(errorCodeNamesAreUnique(ApplicationErrorCodes::rows) &&
                  errorCodesAreConsistent(ApplicationErrorCodes::rows),
              "a code of a domain stands for one failure unless its rows are marked severalFailures");

}  // namespace tessivane
