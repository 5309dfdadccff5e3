// XMLImporterError - why an XMLImporter could not read its document.
//
// The errors are Errors of the domain "XMLImporterError" whose code is the case; the failure behind
// the case (the save's or the parser's error), when there is one, is their one underlying error.
// Their messages are for logs only: the operations that run an importer make their own messages
// from the case.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/core/Error.h"

namespace tessivane {

enum class XMLImporterError : std::int64_t {
  managedObjectContextCannotSave = 1,  // saving the import context (or an ancestor) failed
  parserError = 2,                     // the parser stopped with a failure
  xmlFileNotReadable = 3,              // no document, no such file, not a regular file, not openable
  chromatogramNotFound = 4,            // the chromatogram a byte range of spectra belongs to is gone
};

inline constexpr std::string_view xmlImporterErrorDomain = "XMLImporterError";

Error makeXMLImporterError(XMLImporterError kind, std::optional<Error> cause = std::nullopt);

// The case of an importer's error; nullopt for any other error.
std::optional<XMLImporterError> xmlImporterErrorCase(const Error& error);
// The failure behind an importer's error, or nullptr when it carries none.
const Error* xmlImporterErrorCause(const Error& error);

}  // namespace tessivane
