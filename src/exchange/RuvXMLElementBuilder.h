// RuvXMLElementBuilder - the generic ruvXML element of a stored object: its attributes, none of
// its relationships.
//
// The element is named after the object's entity. Attributes holding text content (strings, binary
// data, transformables) become child elements named like the attribute and holding its text; all
// others become XML attributes. Nil values, and values their text cannot be made of, write
// nothing. Attributes come in the entity's declaration order, transient ones included.
//
// Call on the thread of the object's context.
#pragma once

#include <span>
#include <string_view>

#include "platform/xml/XMLElement.h"

namespace tessivane {

class EntityDescription;
class ManagedObject;

// Attributes named in leftOut are not read at all (a writer that puts its own child in their place
// spares the work of reading them, e.g. a spectrum's decoded points).
XMLElement ruvXMLElement(ManagedObject& object, std::span<const std::string_view> leftOut = {});

// The entity's name, or "NSManagedObject" for an entity without one: the element name in ruvXML
// and the Object cell in ruvTxt.
std::string_view exchangeEntityName(const EntityDescription& entity);

}  // namespace tessivane
