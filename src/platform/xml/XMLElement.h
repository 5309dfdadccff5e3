// XMLElement - a small XML element tree with attributes in the order they were set.
//
// A value type: copying an element copies its whole subtree.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/xml/XMLWriter.h"

namespace tessivane {

class XMLElement {
public:
  struct Attribute {
    std::string name;
    std::string value;
    friend bool operator==(const Attribute&, const Attribute&) = default;
  };

  explicit XMLElement(std::string name, std::string text = {});

  const std::string& name() const { return name_; }
  void setName(std::string name) { name_ = std::move(name); }

  const std::vector<Attribute>& attributes() const { return attributes_; }
  // Replaces the value in its place when the attribute exists, else appends it.
  void setAttribute(std::string_view name, std::string value);
  std::optional<std::string_view> attribute(std::string_view name) const;
  bool removeAttribute(std::string_view name);

  // Text written before the children (data formats hold text or children, rarely both).
  const std::string& text() const { return text_; }
  void setText(std::string text) { text_ = std::move(text); }

  const std::vector<XMLElement>& children() const { return children_; }
  std::vector<XMLElement>& children() { return children_; }
  // Returns the added child; the reference is valid until the children change.
  XMLElement& addChild(XMLElement child);
  XMLElement* firstChild(std::string_view name);
  const XMLElement* firstChild(std::string_view name) const;

  // The element and its subtree as text, its start tag first and no line end after its end tag.
  std::string xmlString(const XMLWriter::Format& format = {}) const;

  friend bool operator==(const XMLElement&, const XMLElement&) = default;

private:
  std::string name_;
  std::vector<Attribute> attributes_;
  std::string text_;
  std::vector<XMLElement> children_;
};

}  // namespace tessivane
