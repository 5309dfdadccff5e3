// ProteinQuantitationDocument - the text of a protein quantitation XML document: the XML
// declaration (UTF-8), an internal document type with the declarations of the described object's
// class, and the root "proteinQuantifications", which declares the program's namespace with the
// prefix "ruv" and holds the object's description as its only child (none: an empty root). The
// description is placed without a namespace declaration of its own; no element carries a prefix.
//
// Pretty-printed with four blanks per level, each line ended by a line feed.
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/xml/XMLElement.h"

namespace tessivane {

std::string proteinQuantitationDocument(std::optional<XMLElement> description,
                                        std::span<const std::string> declarations, std::string_view namespaceURI);
// The same document written into writer, with what writeDescription writes inside the root in place
// of a description held whole: for a container of many proteins, written one protein at a time.
void writeProteinQuantitationDocument(XMLWriter& writer, std::span<const std::string> declarations,
                                      std::string_view namespaceURI,
                                      const std::function<void(XMLWriter& writer)>& writeDescription);

}  // namespace tessivane
