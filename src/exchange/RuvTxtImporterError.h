// RuvTxtImporterError - why reading a ruvTxt document failed, in three cases, as an Error of its own
// domain: the case is the code, the error of the system's domain that explains it (when there is
// one) the only underlying error, and the place in the document (when known) the message, e.g.
// "line 5, column 4". The import operation turns each case into its own message
// (RuvTxtImportOperation.h); an error of another domain that a read answers is passed on as it is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/core/Error.h"

namespace tessivane {

class RuvTxtImporterError {
public:
  static constexpr std::string_view domain = "RuvTxtImporterError";

  enum class Case : std::int64_t {
    managedObjectContextCannotSave = 1,  // the context could not be saved before the read
    readerError = 2,                     // a reader refused the text
    ruvTxtFileNotReadable = 3,           // the document is missing, unreachable or no file
  };

  static Error managedObjectContextCannotSave(std::optional<Error> underlying);
  // line and column count from 1; column is the cell, counted from the line's first.
  static Error readerError(std::optional<Error> underlying, std::optional<std::size_t> line = std::nullopt,
                           std::optional<std::size_t> column = std::nullopt);
  static Error ruvTxtFileNotReadable();

  // The case of error; nullopt for an error of another domain.
  static std::optional<Case> caseOf(const Error& error);
  // The error that explains it; nullptr when there is none.
  static const Error* underlyingError(const Error& error);
  // A reader error with the line set, when it had none, and with the column unchanged.
  static Error withLine(const Error& readerError, std::size_t line);
  // "line 5, column 4" or "line 5"; empty when the place is not known.
  static std::string_view location(const Error& error) { return error.message(); }
};

}  // namespace tessivane
