// ProteinQuantitationDocument - the document frame of the protein quantitation XML.
#include "stored/identifications/ProteinQuantitationDocument.h"

#include "stored/StoredObjectXML.h"

namespace tessivane {

std::string proteinQuantitationDocument(std::optional<XMLElement> description,
                                        std::span<const std::string> declarations, std::string_view namespaceURI) {
  return namespacedDescriptionDocument("proteinQuantifications", std::move(description), declarations, namespaceURI);
}

}  // namespace tessivane
