// XMLImporterError - why an XMLImporter could not read its document.
#include "exchange/XMLImporterError.h"

#include <string>
#include <utility>
#include <vector>

namespace tessivane {
namespace {

// Turns a failure kind into a general Error with a fixed domain, the case number as code and the
// cause nested inside, and reads kind and cause back out of such an Error.
std::string_view xmlImporterErrorText(XMLImporterError kind) {
  switch (kind) {
    case XMLImporterError::managedObjectContextCannotSave: return "the imported objects could not be saved";
    case XMLImporterError::parserError: return "the XML document could not be parsed";
    case XMLImporterError::xmlFileNotReadable: return "the XML file could not be read";
    case XMLImporterError::chromatogramNotFound: return "the chromatogram of the spectra could not be found";
  }
  return "the XML document could not be imported";
}

}  // namespace

Error makeXMLImporterError(XMLImporterError kind, std::optional<Error> cause) {
  std::vector<Error> underlying;
  if (cause) underlying.push_back(std::move(*cause));
  return Error(std::string(xmlImporterErrorDomain), static_cast<std::int64_t>(kind), std::string(xmlImporterErrorText(kind)),
               std::move(underlying));
}

// Both domain and code must match. The cases run without gaps from 1 to 4, so a code of 0 or 5 in
// the right domain gives nullopt; a case added after chromatogramNotFound needs the upper bound
// moved.
std::optional<XMLImporterError> xmlImporterErrorCase(const Error& error) {
  if (error.domain() != xmlImporterErrorDomain) return std::nullopt;
  const std::int64_t code = error.code();
  if (code < static_cast<std::int64_t>(XMLImporterError::managedObjectContextCannotSave) ||
      code > static_cast<std::int64_t>(XMLImporterError::chromatogramNotFound))
    return std::nullopt;
  return static_cast<XMLImporterError>(code);
}

// An error of another domain gives nullptr even when it carries underlying errors. The pointer
// leads into error, so it must not outlive it.
const Error* xmlImporterErrorCause(const Error& error) {
  if (!xmlImporterErrorCase(error) || error.underlyingErrors().empty()) return nullptr;
  return &error.underlyingErrors().front();
}

}  // namespace tessivane
