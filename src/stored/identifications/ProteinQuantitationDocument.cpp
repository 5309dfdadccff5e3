// ProteinQuantitationDocument - the document frame of the protein quantitation XML.
#include "stored/identifications/ProteinQuantitationDocument.h"

#include "stored/StoredObjectXML.h"

namespace tessivane {
namespace {
// Frames protein quantitation XML by passing one root name to two shared document builders. One
// path returns the text for a description already built in memory, the other lets a callback write
// the content into an XMLWriter. Both use this constant, so the two results cannot differ in their
// root name.
constexpr std::string_view rootName = "proteinQuantifications";
}

std::string proteinQuantitationDocument(std::optional<XMLElement> description,
                                        std::span<const std::string> declarations, std::string_view namespaceURI) {
  return namespacedDescriptionDocument(rootName, std::move(description), declarations, namespaceURI);
}

void writeProteinQuantitationDocument(XMLWriter& writer, std::span<const std::string> declarations,
                                      std::string_view namespaceURI,
                                      const std::function<void(XMLWriter& writer)>& writeDescription) {
  writeNamespacedDescriptionDocument(writer, rootName, declarations, namespaceURI, writeDescription);
}

}  // namespace tessivane
