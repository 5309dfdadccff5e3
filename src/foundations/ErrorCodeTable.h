// ErrorCodeTable - the rows of a table of error codes: domain, code, name and meaning, one row for
// each failure, and the checks that keep a table honest.
//
// Each folder that makes errors keeps its codes in one table (its ErrorCodes.h); the constants of
// its classes take their values from the table by name, so that a code is written once. Within a
// domain a code stands for one failure. A few codes stand for several failures because the
// application and the services already tell failures apart by them; those rows say so with
// CodeSharing::severalFailures, and every row of such a code carries the mark.
//
// A failure that more than one folder reports (a spectrum that could not be centroided) has a row
// in each folder's table under the same name and code; a test reads all tables together and
// holds them to the same rule across folders.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace tessivane {

enum class CodeSharing {
  oneFailure,       // no other failure of the domain has this code
  severalFailures,  // the code stands for this failure and for at least one other of the domain
};

struct ErrorCodeRow {
  std::string_view domain;
  std::int64_t code = 0;
  std::string_view name;
  std::string_view meaning;
  CodeSharing sharing = CodeSharing::oneFailure;
};

// True when each code of a domain stands for one failure, except where every row of the code is
// marked severalFailures, and when rows of the same name (the same failure, seen from two tables)
// have the same domain and code.
constexpr bool errorCodesAreConsistent(std::span<const ErrorCodeRow> rows) {
  for (std::size_t i = 0; i < rows.size(); ++i)
    for (std::size_t j = i + 1; j < rows.size(); ++j) {
      const ErrorCodeRow& row = rows[i];
      const ErrorCodeRow& other = rows[j];
      const bool sameName = row.name == other.name;
      const bool sameCode = row.domain == other.domain && row.code == other.code;
      if (sameName != sameCode) {
        if (sameName) return false;
        if (row.sharing != CodeSharing::severalFailures || other.sharing != CodeSharing::severalFailures) return false;
      }
    }
  return true;
}

// True when no two rows have the same name.
constexpr bool errorCodeNamesAreUnique(std::span<const ErrorCodeRow> rows) {
  for (std::size_t i = 0; i < rows.size(); ++i)
    for (std::size_t j = i + 1; j < rows.size(); ++j)
      if (rows[i].name == rows[j].name) return false;
  return true;
}

// The code of the row named name. A name no row has is a compile error.
consteval std::int64_t errorCodeNamed(std::span<const ErrorCodeRow> rows, std::string_view name) {
  for (const ErrorCodeRow& row : rows)
    if (row.name == name) return row.code;
  throw "no row of the error code table has this name";
}

}  // namespace tessivane
