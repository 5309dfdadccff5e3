// RuvXMLElementWriter - asXML: writes the complete ruvXML element of a stored object, with the
// elements of the objects its entity carries along, into a document's output.
//
// Call on the thread of the object's context.
#pragma once

namespace tessivane {

class ManagedObject;
class RuvXMLOutput;
class XMLElement;
class XMLWriter;
struct ExchangeEntity;
struct RuvXMLContainer;

// The element of object by its entity's registered element writer, else by the generic rule.
void writeAsXML(ManagedObject& object, RuvXMLOutput& output);

// The generic rule: the object's generic element (ruvXMLElement), then, for each container of its
// entry that holds objects, the container element with the members' elements (asXML each).
// entry may be nullptr: then the element alone.
void writeGenericAsXML(ManagedObject& object, const ExchangeEntity* entry, RuvXMLOutput& output);

// For element writers of their own: writes element's start tag, attributes, text and children and
// leaves it open for more children; output.endObjectElement() ends it.
void startObjectElement(const XMLElement& element, XMLWriter& writer);

// For element writers of their own: the container element of one relationship with the elements of
// its members in the set's order; nothing when the relationship holds no object.
void writeRuvXMLContainer(ManagedObject& object, const RuvXMLContainer& container, RuvXMLOutput& output);

}  // namespace tessivane
