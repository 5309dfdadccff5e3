// StoredObjectXML - the namespace of stored objects' XML descriptions.
#include "stored/StoredObjectXML.h"

#include "foundations/ProcessDelegateProtocol.h"
#include "foundations/ProcessServices.h"
#include "platform/store/ManagedObject.h"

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

}  // namespace tessivane
