// XMLElement - a small XML element tree with attributes in the order they were set.
#include "platform/xml/XMLElement.h"

#include <algorithm>

namespace tessivane {

XMLElement::XMLElement(std::string name, std::string text) : name_(std::move(name)), text_(std::move(text)) {}

void XMLElement::setAttribute(std::string_view name, std::string value) {
  // Names compare exactly, case included. Setting "a", "b", then "a" again keeps the order a, b,
  // because the new value goes into the old slot.
  auto existing = std::find_if(attributes_.begin(), attributes_.end(), [&](const Attribute& a) { return a.name == name; });
  if (existing != attributes_.end()) {
    existing->value = std::move(value);
  } else {
    attributes_.push_back(Attribute{std::string(name), std::move(value)});
  }
}

// The view points into the stored value, so changing or removing attributes can leave it dangling.
// An attribute set to "" gives an empty view, not nullopt.
std::optional<std::string_view> XMLElement::attribute(std::string_view name) const {
  for (const Attribute& attribute : attributes_) {
    if (attribute.name == name) return attribute.value;
  }
  return std::nullopt;
}

bool XMLElement::removeAttribute(std::string_view name) {
  return std::erase_if(attributes_, [&](const Attribute& a) { return a.name == name; }) > 0;
}

// Growing the vector can move every child, which invalidates pointers from firstChild as well.
XMLElement& XMLElement::addChild(XMLElement child) { return children_.emplace_back(std::move(child)); }

// Looks at direct children only, not deeper descendants.
XMLElement* XMLElement::firstChild(std::string_view name) {
  auto found = std::find_if(children_.begin(), children_.end(), [&](const XMLElement& c) { return c.name_ == name; });
  return found != children_.end() ? &*found : nullptr;
}

const XMLElement* XMLElement::firstChild(std::string_view name) const {
  // The cast is sound because the other overload only searches and changes nothing.
  return const_cast<XMLElement*>(this)->firstChild(name);
}

std::string XMLElement::xmlString(const XMLWriter::Format& format) const {
  XMLWriter writer(format);
  writer.writeElement(*this);
  return writer.takeText();
}

}  // namespace tessivane
