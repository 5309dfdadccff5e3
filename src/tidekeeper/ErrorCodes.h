// ErrorCodes - the codes of the errors of the deletion program: one row per failure with its
// domain, code, name and meaning. The classes take their code constants from here by name. Rows
// marked severalFailures share their code with another failure of the domain: the application and
// the services already tell those failures apart by their messages.
#pragma once

#include <cstdint>
#include <string_view>

#include "foundations/ErrorCodeTable.h"
#include "foundations/ErrorDomains.h"

namespace tessivane {

inline constexpr std::string_view tidekeeperErrorDomain = "Tidekeeper";

struct TidekeeperErrorCodes {
  static constexpr ErrorCodeRow rows[] = {
      {tidekeeperErrorDomain, 1, "storeNotAdded", "the store could not be opened"},
      {tidekeeperErrorDomain, 3, "infoFileNotWritten", "no info file of the deleted objects could be written"},
  };

  // The code of the row named name; a name no row has does not compile.
  static consteval std::int64_t code(std::string_view name) { return errorCodeNamed(rows, name); }
};

static_assert(errorCodeNamesAreUnique(TidekeeperErrorCodes::rows) &&
                  errorCodesAreConsistent(TidekeeperErrorCodes::rows),
              "a code of a domain stands for one failure unless its rows are marked severalFailures");

}  // namespace tessivane
