// PropertyDescriptor - one displayed property of a represented object (as a rule a stored
// object): a label and either an attribute key with a content generator or a relationship with
// its content generator, never both.
//
// Setting a non-empty attribute key clears the relationship key and the reverse; setting a
// generator clears the other one. Empty keys and absent generators clear nothing.
//
// A stored object is represented as ManagedObject* (the base pointer), so that an edited value
// can be written back through the store's attribute types.
#pragma once

#include <any>
#include <functional>
#include <string>

#include "platform/core/Error.h"

namespace tessivane {

class Value;
enum class AttributeType : int;

// Whether values of an attribute of type are numbers (the integers and the floating-point types).
bool isNumberAttribute(AttributeType type);

class PropertyDescriptor {
public:
  using ContentGenerator = std::function<std::any()>;

  explicit PropertyDescriptor(std::any representedObject);

  const std::string& propertyName() const { return propertyName_; }
  void setPropertyName(std::string name) { propertyName_ = std::move(name); }
  const std::string& relationshipName() const { return relationshipName_; }
  void setRelationshipName(std::string name) { relationshipName_ = std::move(name); }

  const std::string& attributeKey() const { return attributeKey_; }
  void setAttributeKey(std::string key);
  const std::string& relationshipKey() const { return relationshipKey_; }
  void setRelationshipKey(std::string key);

  const ContentGenerator& attributeContentGenerator() const { return attributeContentGenerator_; }
  void setAttributeContentGenerator(ContentGenerator generator);
  const ContentGenerator& relationshipContentGenerator() const { return relationshipContentGenerator_; }
  void setRelationshipContentGenerator(ContentGenerator generator);

  const std::any& representedObject() const { return representedObject_; }
  void setRepresentedObject(std::any object) { representedObject_ = std::move(object); }

  // The generators' results; empty when there is no generator.
  std::any attributeContent() const;
  std::any relationshipContent() const;

  bool editable() const { return !attributeKey_.empty(); }

  // Writes an edited value back into the represented stored object through its setter, so that
  // observers and the save see it: a string attribute takes a string as it is; a boolean attribute
  // the value's truth ("YES", "true", non-zero numbers); an integer, float or double attribute the
  // value's number (text read in the C locale, 0 when it holds none; integers truncated). Nothing
  // happens without an attribute key, for a represented object that is not stored, an unknown
  // attribute or an attribute of another type. A value the attribute cannot hold (a number beyond
  // an integer's range, a non-string for a string) is an error naming entity and key.
  [[nodiscard]] Expected<void> setAttributeContent(const Value& value) const;

private:
  std::string propertyName_ = "Property Name";
  std::string attributeKey_;
  std::string relationshipName_;
  std::string relationshipKey_;
  ContentGenerator attributeContentGenerator_;
  ContentGenerator relationshipContentGenerator_;
  std::any representedObject_;
};

}  // namespace tessivane
