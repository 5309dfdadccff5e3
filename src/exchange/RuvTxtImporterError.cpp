// RuvTxtImporterError - why reading a ruvTxt document failed.
#include "exchange/RuvTxtImporterError.h"

#include <string>
#include <vector>

#include <fmt/format.h>

namespace tessivane {
namespace {

Error importerError(RuvTxtImporterError::Case which, std::optional<Error> underlying, std::string location = {}) {
  std::vector<Error> underlyingErrors;
  if (underlying) underlyingErrors.push_back(std::move(*underlying));
  return Error(std::string(RuvTxtImporterError::domain), static_cast<std::int64_t>(which), std::move(location),
               std::move(underlyingErrors));
}

std::string locationText(std::optional<std::size_t> line, std::optional<std::size_t> column) {
  // A column without a line gives an empty text here; readerError covers that combination itself.
  if (!line) return {};
  if (!column) return fmt::format("line {}", *line);
  return fmt::format("line {}, column {}", *line, *column);
}

}  // namespace

Error RuvTxtImporterError::managedObjectContextCannotSave(std::optional<Error> underlying) {
  return importerError(Case::managedObjectContextCannotSave, std::move(underlying));
}

Error RuvTxtImporterError::readerError(std::optional<Error> underlying, std::optional<std::size_t> line,
                                       std::optional<std::size_t> column) {
  std::string location = locationText(line, column);
  // A column alone is kept until the importer adds the line.
  if (!line && column) location = fmt::format("column {}", *column);
  return importerError(Case::readerError, std::move(underlying), std::move(location));
}

Error RuvTxtImporterError::ruvTxtFileNotReadable() { return importerError(Case::ruvTxtFileNotReadable, std::nullopt); }

std::optional<RuvTxtImporterError::Case> RuvTxtImporterError::caseOf(const Error& error) {
  // The domain is compared first because another domain may use the same code numbers.
  if (error.domain() != domain) return std::nullopt;
  // The code is matched against the known values instead of being cast, so an unknown number
  // becomes nullopt and not a Case without a name.
  switch (error.code()) {
    case static_cast<std::int64_t>(Case::managedObjectContextCannotSave): return Case::managedObjectContextCannotSave;
    case static_cast<std::int64_t>(Case::readerError): return Case::readerError;
    case static_cast<std::int64_t>(Case::ruvTxtFileNotReadable): return Case::ruvTxtFileNotReadable;
    default: return std::nullopt;
  }
}

const Error* RuvTxtImporterError::underlyingError(const Error& error) {
  // The pointer leads into error's own list, so it must not be kept longer than error.
  return error.underlyingErrors().empty() ? nullptr : &error.underlyingErrors().front();
}

Error RuvTxtImporterError::withLine(const Error& readerError, std::size_t line) {
  const std::string& location = readerError.message();
  // An error that already names its line is returned unchanged, so calling this twice, or from an
  // outer level, keeps the first and innermost line.
  if (caseOf(readerError) != Case::readerError || location.starts_with("line")) return readerError;
  std::string located = location.empty() ? fmt::format("line {}", line) : fmt::format("line {}, {}", line, location);
  return Error(readerError.domain(), readerError.code(), std::move(located), readerError.underlyingErrors());
}

}  // namespace tessivane
