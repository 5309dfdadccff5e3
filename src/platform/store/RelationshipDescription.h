// RelationshipDescription - one relationship of an entity: destination, inverse, cardinality, delete rule.
//
// Every relationship names its inverse; a to-many whose inverse is also to-many is many-to-many.
// Runtime metadata after model creation, valid while the ManagedObjectModel lives.
#pragma once

#include <cstddef>
#include <string>

#include "platform/store/DeleteRule.h"

namespace tessivane {

class EntityDescription;

struct RelationshipOptions {
  std::string inverse{};  // the destination's relationship that points back; required
  bool toMany = false;
  DeleteRule deleteRule = DeleteRule::nullify;
  bool optional = true;  // a to-one that must be set before saving when false
};

class RelationshipDescription {
public:
  RelationshipDescription(std::string name, std::string destinationEntityName, RelationshipOptions options);

  const std::string& name() const { return name_; }
  const std::string& destinationEntityName() const { return destinationName_; }
  const std::string& inverseName() const { return options_.inverse; }
  bool isToMany() const { return options_.toMany; }
  bool isManyToMany() const { return options_.toMany && inverse_->isToMany(); }
  DeleteRule deleteRule() const { return options_.deleteRule; }
  bool isOptional() const { return options_.optional; }

  const EntityDescription& entity() const { return *entity_; }
  const EntityDescription& destinationEntity() const { return *destination_; }
  const RelationshipDescription& inverseRelationship() const { return *inverse_; }
  // Position in entity().relationships(), and in every sub-entity's relationships().
  std::size_t index() const { return index_; }

private:
  friend class EntityDescription;
  friend class ManagedObjectModel;

  std::string name_;
  std::string destinationName_;
  RelationshipOptions options_;
  const EntityDescription* entity_ = nullptr;
  const EntityDescription* destination_ = nullptr;
  const RelationshipDescription* inverse_ = nullptr;
  std::size_t index_ = 0;
};

}  // namespace tessivane
