// ProteinQuantitationDocument - the document frame of the protein quantitation XML.
#include "stored/identifications/ProteinQuantitationDocument.h"

#include "platform/xml/XMLWriter.h"
#include "stored/StoredObjectXML.h"

namespace tessivane {

std::string proteinQuantitationDocument(const std::optional<XMLElement>& description,
                                        std::span<const std::string> declarations, std::string_view namespaceURI) {
  constexpr std::string_view rootName = "proteinQuantifications";
  XMLWriter writer;
  writer.writeDeclaration();
  writer.writeDocumentType(rootName, declarations);
  XMLElement root{std::string(rootName)};
  root.setAttribute("xmlns:ruv", std::string(namespaceURI));
  if (description) appendMemberElement(root, *description);
  writer.writeElement(root);
  writer.writeRaw("\n");
  return writer.takeText();
}

}  // namespace tessivane
