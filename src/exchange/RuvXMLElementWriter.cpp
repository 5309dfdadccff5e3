// RuvXMLElementWriter - asXML: the complete ruvXML element of a stored object.
#include "exchange/RuvXMLElementWriter.h"

#include <fmt/core.h>

#include "exchange/LogCategory.h"
#include "platform/core/Log.h"
#include "platform/store/ManagedObject.h"
#include "exchange/ExchangeRegistry.h"
#include "exchange/RuvXMLElementBuilder.h"
#include "exchange/RuvXMLOutput.h"

namespace tessivane {

// Writes an object and, through its containers, the objects below it, depth first. Each object
// passes through writeAsXML, which picks the entity's own element writer or the generic one; the
// generic one writes the attributes, then each container, whose members come back to writeAsXML.
// Only the elements on the current path are open at a time.
void writeAsXML(ManagedObject& object, RuvXMLOutput& output) {
  const ExchangeEntity* entry = ExchangeRegistry::of(object.managedObjectContext()).entry(object.entity());
  if (entry != nullptr && entry->elementWriter) entry->elementWriter(object, output);
  else writeGenericAsXML(object, entry, output);
  // Reached for nested members too, so a large object is handed on piece by piece while its
  // ancestors' elements are still open.
  output.objectWritten();
}

void writeGenericAsXML(ManagedObject& object, const ExchangeEntity* entry, RuvXMLOutput& output) {
  startObjectElement(ruvXMLElement(object), output.writer());
  if (entry != nullptr) {
    for (const RuvXMLContainer& container : entry->ruvXMLContainers) writeRuvXMLContainer(object, container, output);
  }
  // Ends through the output, not the writer, because the document's own object needs its end tag
  // on a separate line.
  output.endObjectElement();
}

void startObjectElement(const XMLElement& element, XMLWriter& writer) {
  writer.startElement(element.name());
  for (const XMLElement::Attribute& attribute : element.attributes()) writer.writeAttribute(attribute.name, attribute.value);
  writer.writeCharacters(element.text());
  for (const XMLElement& child : element.children()) writer.writeElement(child);
}

void writeRuvXMLContainer(ManagedObject& object, const RuvXMLContainer& container, RuvXMLOutput& output) {
  Expected<PropertyValue> members = object.valueForKey(container.relationship);
  // Null both when the read failed and when the value is no object list; the warning below tells
  // the two apart.
  const ObjectList* list = members ? std::get_if<ObjectList>(&*members) : nullptr;
  if (list == nullptr) {
    // A registration that names no to-many relationship of the entity, or members that cannot be read.
    logWarning(exchangeLogCategory,
               fmt::format("{}: the relationship \"{}\" is not written: {}", object.objectID().uriRepresentation(),
                           container.relationship,
                           members ? std::string("it is no to-many relationship") : members.error().message()));
    return;
  }
  if (list->empty()) return;
  output.writer().startElement(container.elementName);
  // Recursion: containers that lead back to an object still being written would never end.
  for (ManagedObject* member : *list) writeAsXML(*member, output);
  output.writer().endElement();
}

}  // namespace tessivane
