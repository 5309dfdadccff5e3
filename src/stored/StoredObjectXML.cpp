// StoredObjectXML - the namespace of stored objects' XML descriptions.
#include "stored/StoredObjectXML.h"

#include "foundations/ProcessDelegateProtocol.h"
#include "foundations/ProcessServices.h"
#include "platform/store/ManagedObject.h"
#include "platform/xml/XMLWriter.h"

namespace tessivane {

namespace {
constexpr std::string_view namespaceAttribute = "xmlns";
}

XMLElement namespacedElement(const ManagedObject& object, std::string name) {
  XMLElement element(std::move(name));
  if (const std::optional<ProcessServices> services = ProcessServices::of(object.managedObjectContext()))
    element.setAttribute(namespaceAttribute, std::string(services->delegate().xmlNameSpaceURI()));
  return element;
}

void appendMemberElement(XMLElement& parent, XMLElement member) {
  member.removeAttribute(namespaceAttribute);
  parent.addChild(std::move(member));
}

std::string namespacedDescriptionDocument(std::string_view rootName, std::optional<XMLElement> description,
                                          std::span<const std::string> declarations, std::string_view namespaceURI) {
  XMLWriter writer;
  writer.writeDeclaration();
  writer.writeDocumentType(rootName, declarations);
  XMLElement root{std::string(rootName)};
  root.setAttribute("xmlns:ruv", std::string(namespaceURI));
  if (description) appendMemberElement(root, std::move(*description));
  writer.writeElement(root);
  writer.writeRaw("\n");
  return writer.takeText();
}

}  // namespace tessivane
