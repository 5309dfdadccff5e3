// MarkerXMLValues - the child elements of the markers' and marker sets' XML descriptions: a name
// and a value as its text, in the namespace of the element they are added to.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "platform/xml/XMLElement.h"

namespace tessivane {

class ManagedObject;

// An element named name in the XML namespace of the program whose services are lent to the store
// of object (declared on it); without services, an element without namespace.
XMLElement namespacedMarkerElement(const ManagedObject& object, std::string name);

inline void addMarkerValueElement(XMLElement& parent, std::string name, const std::optional<std::string>& text) {
  parent.addChild(XMLElement(std::move(name), text.value_or(std::string())));
}

// Numbers in their shortest form ("612.5", "5"); an absent one as an empty element.
template <typename Number>
void addMarkerNumberElement(XMLElement& parent, std::string name, const std::optional<Number>& number) {
  parent.addChild(XMLElement(std::move(name), number ? fmt::format("{}", *number) : std::string()));
}

}  // namespace tessivane
