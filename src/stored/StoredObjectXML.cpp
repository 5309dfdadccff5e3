// StoredObjectXML - the namespace of stored objects' XML descriptions.
#include "stored/StoredObjectXML.h"

#include "foundations/ProcessDelegateProtocol.h"
#include "foundations/ProcessServices.h"
#include "platform/store/ManagedObject.h"
#include "platform/xml/XMLWriter.h"

namespace tessivane {

namespace {
// Keeps the default namespace declared once, on a description's top element. namespacedElement
// puts the declaration on, memberElement takes it off again when the element goes inside another,
// and the document functions place a description stripped that way under a root with a prefixed
// declaration of its own.
constexpr std::string_view namespaceAttribute = "xmlns";
}

XMLElement namespacedElement(const ManagedObject& object, std::string name) {
  XMLElement element(std::move(name));
  if (const std::optional<ProcessServices> services = ProcessServices::of(object.managedObjectContext()))
    element.setAttribute(namespaceAttribute, std::string(services->delegate().xmlNameSpaceURI()));
  return element;
}

void appendMemberElement(XMLElement& parent, XMLElement member) { parent.addChild(memberElement(std::move(member))); }

XMLElement memberElement(XMLElement member) {
  // Strips this element alone, not its children: nested members must have lost their declaration
  // when they were appended.
  member.removeAttribute(namespaceAttribute);
  return member;
}

std::string namespacedDescriptionDocument(std::string_view rootName, std::optional<XMLElement> description,
                                          std::span<const std::string> declarations, std::string_view namespaceURI) {
  XMLWriter writer;
  // Moving description out inside the callback is sound because the writer function calls it
  // exactly once.
  writeNamespacedDescriptionDocument(writer, rootName, declarations, namespaceURI, [&](XMLWriter& inside) {
    if (description) inside.writeElement(memberElement(std::move(*description)));
  });
  return writer.takeText();
}

void writeNamespacedDescriptionDocument(XMLWriter& writer, std::string_view rootName,
                                        std::span<const std::string> declarations, std::string_view namespaceURI,
                                        const std::function<void(XMLWriter& writer)>& writeDescription) {
  writer.writeDeclaration();
  writer.writeDocumentType(rootName, declarations);
  writer.startElement(rootName);
  // Has to precede writeDescription: attributes belong to the start tag, which the first child
  // closes.
  writer.writeAttribute("xmlns:ruv", namespaceURI);
  writeDescription(writer);
  writer.endElement();
  writer.writeRaw("\n");
}

}  // namespace tessivane
