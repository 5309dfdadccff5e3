// ManagedObjectModel - the single source of truth for the stored object graph: its entities, their
// properties and the model's version identifier.
//
// create() checks the whole description and links it; the model is immutable afterwards and shared
// (by std::shared_ptr) between coordinators and threads.
//
// Invariants after create():
//   1. Entity names are unique; property names are unique within an entity and its ancestors.
//   2. Every name is an identifier (a letter, then letters, digits or '_'), so it is safe as an SQL
//      identifier once quoted.
//   3. Parents exist and the inheritance graph has no cycle.
//   4. Every relationship's destination exists, and its inverse exists on the destination and names
//      the relationship back.
//   5. Transformable attributes name a transformer; defaults have their attribute's type; indexed
//      attributes are stored (not transient).
#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Error.h"
#include "platform/store/EntityDescription.h"
#include "platform/store/StringKeyedMap.h"

namespace tessivane {

class ManagedObjectModel {
public:
  [[nodiscard]] static Expected<std::shared_ptr<const ManagedObjectModel>> create(
      std::string versionIdentifier, std::vector<EntityDescription> entities);

  // The model's version, e.g. "5.0"; stores record it in their metadata.
  const std::string& versionIdentifier() const { return versionIdentifier_; }

  // In declaration order.
  std::span<const EntityDescription* const> entities() const { return entityList_; }
  const EntityDescription* entity(std::string_view name) const;  // nullptr when unknown
  [[nodiscard]] Expected<const EntityDescription*> entityNamed(std::string_view name) const;

private:
  ManagedObjectModel() = default;
  [[nodiscard]] Expected<void> link();
  [[nodiscard]] Expected<void> linkParents();
  [[nodiscard]] Expected<void> linkRelationships();

  std::string versionIdentifier_;
  std::vector<std::unique_ptr<EntityDescription>> entities_;
  std::vector<const EntityDescription*> entityList_;
  StringKeyedMap<EntityDescription*> entitiesByName_;
};

}  // namespace tessivane
