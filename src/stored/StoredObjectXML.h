// StoredObjectXML - the elements with which stored objects describe themselves as XML: an element
// in the program's XML namespace, and child elements holding one value each as their text.
//
// A description's top element declares the namespace; its members' elements, placed inside it with
// appendMemberElement, are in that namespace already and declare nothing of their own.
#pragma once

#include <fmt/format.h>

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/xml/XMLElement.h"

namespace tessivane {

class ManagedObject;

// An element named name in the XML namespace of the program whose services are lent to the store
// of object (declared on it); without services, an element without namespace.
XMLElement namespacedElement(const ManagedObject& object, std::string name);

// Adds member, without its namespace declaration, as the last child of parent.
void appendMemberElement(XMLElement& parent, XMLElement member);
// member without its namespace declaration, for a parent that is being written already.
XMLElement memberElement(XMLElement member);

// The text of a document around a description: the XML declaration (UTF-8), an internal document
// type with declarations, and the root rootName, which declares namespaceURI with the prefix "ruv"
// and holds description as its only child (none: an empty root). The description is placed without
// a namespace declaration of its own. Four blanks per level, each line ended by a line feed.
std::string namespacedDescriptionDocument(std::string_view rootName, std::optional<XMLElement> description,
                                          std::span<const std::string> declarations, std::string_view namespaceURI);
// The same document written into writer, with what writeDescription writes inside the root in place
// of a description held whole (nothing: an empty root): for descriptions too large to hold as one
// tree, written member by member.
void writeNamespacedDescriptionDocument(XMLWriter& writer, std::string_view rootName,
                                        std::span<const std::string> declarations, std::string_view namespaceURI,
                                        const std::function<void(XMLWriter& writer)>& writeDescription);

inline void addValueElement(XMLElement& parent, std::string name, const std::optional<std::string>& text) {
  parent.addChild(XMLElement(std::move(name), text.value_or(std::string())));
}

// Numbers in their shortest form ("612.5", "5"); an absent one as an empty element.
template <typename Number>
void addNumberElement(XMLElement& parent, std::string name, const std::optional<Number>& number) {
  parent.addChild(XMLElement(std::move(name), number ? fmt::format("{}", *number) : std::string()));
}

}  // namespace tessivane
