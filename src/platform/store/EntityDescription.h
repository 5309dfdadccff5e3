// EntityDescription - one entity of the model: its name, parent, attributes, relationships and the
// class of its objects.
//
// Declared in a model description, then handed to ManagedObjectModel::create(), which links parents,
// destinations and inverses. From then on it is read-only runtime metadata, valid while the model
// lives. attributes() and relationships() list the inherited properties first, in the parent's
// order, so a property's index is the same in an entity and in all of its sub-entities.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/store/AttributeDescription.h"
#include "platform/store/RelationshipDescription.h"
#include "platform/store/StringKeyedMap.h"

namespace tessivane {

class ManagedObject;
class ManagedObjectInit;
class ManagedObjectModel;

class EntityDescription {
public:
  using ObjectFactory = std::unique_ptr<ManagedObject> (*)(const ManagedObjectInit&);

  explicit EntityDescription(std::string name, std::string parentName = {});
  EntityDescription(EntityDescription&&) noexcept;
  EntityDescription& operator=(EntityDescription&&) noexcept;
  ~EntityDescription();

  // Declaring. Objects of the entity are made as T (a ManagedObject subclass whose constructor takes
  // the ManagedObjectInit); without a class they are plain ManagedObjects.
  template <typename T>
  EntityDescription& setManagedObjectClass(std::string className) {
    return setObjectFactory(std::move(className),
                            [](const ManagedObjectInit& init) { return T::template make<T>(init); });
  }
  EntityDescription& addAttribute(std::string name, AttributeType type, AttributeOptions options = {});
  EntityDescription& addRelationship(std::string name, std::string destinationEntityName,
                                     RelationshipOptions options);

  // Runtime metadata.
  const std::string& name() const { return name_; }
  const std::string& parentEntityName() const { return parentName_; }
  const std::string& managedObjectClassName() const { return className_; }
  const EntityDescription* parentEntity() const { return parent_; }
  const EntityDescription& rootEntity() const;
  std::span<const EntityDescription* const> subEntities() const { return subEntities_; }
  // True when this is other or one of other's sub-entities, at any depth.
  bool isKindOfEntity(const EntityDescription& other) const;

  std::span<const AttributeDescription* const> attributes() const { return attributes_; }
  std::span<const RelationshipDescription* const> relationships() const { return relationships_; }
  const AttributeDescription* attribute(std::string_view name) const;        // nullptr when absent
  const RelationshipDescription* relationship(std::string_view name) const;  // nullptr when absent

  // A new object of the entity's class. For the store's contexts.
  std::unique_ptr<ManagedObject> makeObject(const ManagedObjectInit& init) const;

private:
  friend class ManagedObjectModel;

  EntityDescription& setObjectFactory(std::string className, ObjectFactory factory);
  // Called by the model, parents before children: inherit the parent's properties, then add our own.
  void linkProperties();

  std::string name_;
  std::string parentName_;
  std::string className_ = "ManagedObject";
  ObjectFactory factory_ = nullptr;

  std::vector<std::unique_ptr<AttributeDescription>> declaredAttributes_;
  std::vector<std::unique_ptr<RelationshipDescription>> declaredRelationships_;

  const EntityDescription* parent_ = nullptr;
  std::vector<const EntityDescription*> subEntities_;
  std::vector<const AttributeDescription*> attributes_;
  std::vector<const RelationshipDescription*> relationships_;
  StringKeyedMap<const AttributeDescription*> attributesByName_;
  StringKeyedMap<const RelationshipDescription*> relationshipsByName_;
};

}  // namespace tessivane
