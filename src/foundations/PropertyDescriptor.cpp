// PropertyDescriptor - one displayed property of a represented object.
#include "foundations/PropertyDescriptor.h"

namespace tessivane {

PropertyDescriptor::PropertyDescriptor(std::any representedObject) : representedObject_(std::move(representedObject)) {}

void PropertyDescriptor::setAttributeKey(std::string key) {
  if (!key.empty()) relationshipKey_.clear();
  attributeKey_ = std::move(key);
}

void PropertyDescriptor::setRelationshipKey(std::string key) {
  if (!key.empty()) attributeKey_.clear();
  relationshipKey_ = std::move(key);
}

void PropertyDescriptor::setAttributeContentGenerator(ContentGenerator generator) {
  if (generator) relationshipContentGenerator_ = nullptr;
  attributeContentGenerator_ = std::move(generator);
}

void PropertyDescriptor::setRelationshipContentGenerator(ContentGenerator generator) {
  if (generator) attributeContentGenerator_ = nullptr;
  relationshipContentGenerator_ = std::move(generator);
}

std::any PropertyDescriptor::attributeContent() const {
  return attributeContentGenerator_ ? attributeContentGenerator_() : std::any();
}

std::any PropertyDescriptor::relationshipContent() const {
  return relationshipContentGenerator_ ? relationshipContentGenerator_() : std::any();
}

}  // namespace tessivane
