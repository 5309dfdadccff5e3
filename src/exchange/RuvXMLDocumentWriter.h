// RuvXMLDocumentWriter - writeRuvXMLDocument: the ruvXML document of one stored object.
//
// The document: the declaration (version "1.0", encoding "UTF-8", standalone "yes"), the root
// "ruvXML" with the one attribute documentType="Tessivane XML", and as its only child the object's
// element (asXML, RuvXMLElementWriter.h). Lines end with a line feed and each level is indented by
// four blanks; an element holding only text stays on one line; the document ends with
// "    </Entity>\n</ruvXML>" and no line end after it. Characters that XML 1.0 does not allow are
// left out of texts and counted in one log line.
//
// Call on the thread of the object's context.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string_view>

#include "platform/core/Error.h"
#include "exchange/RuvXMLOutput.h"

namespace tessivane {

class ManagedObject;

inline constexpr std::string_view ruvXMLRootElementName = "ruvXML";
inline constexpr std::string_view ruvXMLDocumentTypeAttribute = "documentType";
inline constexpr std::string_view ruvXMLDocumentType = "Tessivane XML";
inline constexpr std::string_view ruvXMLFileExtension = "ruvXML";

// Writes the document to destination atomically: the file is written under a temporary name and
// renamed over destination, so a failure leaves an existing file as it was. The error of the
// file system is answered. An entity that registered a document writer of its own
// (ExchangeEntity::ruvXMLDocumentWriter) is written by it instead.
[[nodiscard]] Expected<void> writeRuvXMLDocument(ManagedObject& object, const std::filesystem::path& destination);

// Hands the generic document to sink in pieces of about pieceBytes as it is written; answers the
// first error of the sink (the pieces after it are not handed on).
[[nodiscard]] Expected<void> writeRuvXMLDocument(ManagedObject& object, const RuvXMLOutput::Sink& sink,
                                                 std::size_t pieceBytes = RuvXMLOutput::defaultPieceBytes);

}  // namespace tessivane
