// EntityDescription - one entity of the model: its name, parent, attributes, relationships and the
// class of its objects.
#include "platform/store/EntityDescription.h"

#include "platform/store/ManagedObject.h"

namespace tessivane {

// Collects an entity's declared properties and, once the model has linked it, answers lookups over
// inherited and own properties together. Declaring calls fill the owning lists and return the
// entity, so they can be chained; linkProperties() then builds the flat lists and name maps that
// the lookups read. Until then attribute() and relationship() find nothing, and parent_ is null,
// so the entity counts as its own root.
EntityDescription::EntityDescription(std::string name, std::string parentName)
    : name_(std::move(name)), parentName_(std::move(parentName)) {}

EntityDescription::EntityDescription(EntityDescription&&) noexcept = default;
EntityDescription& EntityDescription::operator=(EntityDescription&&) noexcept = default;
EntityDescription::~EntityDescription() = default;

EntityDescription& EntityDescription::setObjectFactory(std::string className, ObjectFactory factory) {
  className_ = std::move(className);
  factory_ = factory;
  return *this;
}

EntityDescription& EntityDescription::addAttribute(std::string name, AttributeType type, AttributeOptions options) {
  // Each description has its own heap allocation, so the raw pointers that linkProperties() hands
  // out stay valid when this vector grows or the entity is moved.
  declaredAttributes_.push_back(std::make_unique<AttributeDescription>(std::move(name), type, std::move(options)));
  return *this;
}

EntityDescription& EntityDescription::addRelationship(std::string name, std::string destinationEntityName,
                                                      RelationshipOptions options) {
  declaredRelationships_.push_back(std::make_unique<RelationshipDescription>(
      std::move(name), std::move(destinationEntityName), std::move(options)));
  return *this;
}

const EntityDescription& EntityDescription::rootEntity() const {
  const EntityDescription* entity = this;
  while (entity->parent_ != nullptr) entity = entity->parent_;
  return *entity;
}

bool EntityDescription::isKindOfEntity(const EntityDescription& other) const {
  // Entities are compared by address, not by name, so both must come from the same model.
  for (const EntityDescription* entity = this; entity != nullptr; entity = entity->parent_)
    if (entity == &other) return true;
  return false;
}

const AttributeDescription* EntityDescription::attribute(std::string_view name) const {
  auto found = attributesByName_.find(name);
  return found == attributesByName_.end() ? nullptr : found->second;
}

const RelationshipDescription* EntityDescription::relationship(std::string_view name) const {
  auto found = relationshipsByName_.find(name);
  return found == relationshipsByName_.end() ? nullptr : found->second;
}

std::unique_ptr<ManagedObject> EntityDescription::makeObject(const ManagedObjectInit& init) const {
  // The factory stays null unless a class was declared, and then the object is a plain
  // ManagedObject.
  if (factory_ != nullptr) return factory_(init);
  return ManagedObject::make<ManagedObject>(init);
}

void EntityDescription::linkProperties() {
  // Copies the parent's finished lists, so the parent must be linked first. The copied pointers
  // still refer to descriptions that the parent owns.
  if (parent_ != nullptr) {
    attributes_ = parent_->attributes_;
    relationships_ = parent_->relationships_;
    attributesByName_ = parent_->attributesByName_;
    relationshipsByName_ = parent_->relationshipsByName_;
  }
  for (auto& attribute : declaredAttributes_) {
    // Stores this entity's address, so the entity must not move after linking.
    attribute->entity_ = this;
    // The index is taken before the push: with two inherited attributes the first declared one
    // gets 2, the next 3.
    attribute->index_ = attributes_.size();
    attributes_.push_back(attribute.get());
    attributesByName_.emplace(attribute->name(), attribute.get());
  }
  for (auto& relationship : declaredRelationships_) {
    relationship->entity_ = this;
    relationship->index_ = relationships_.size();
    relationships_.push_back(relationship.get());
    relationshipsByName_.emplace(relationship->name(), relationship.get());
  }
}

}  // namespace tessivane
