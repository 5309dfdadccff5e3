// ManagedObjectID - the permanent identity of a stored object: its store, entity and primary key.
//
// IDs are permanent from insert on (keys are reserved from the store when an object is inserted).
// The URI form is "tessivane-store://<storeUUID>/<Entity>/p<primaryKey>"; it travels in archives,
// pasteboards and messages, and is turned back into an ID by the coordinator that owns the store.
// Valid while the model that owns the entity lives.
#pragma once

#include <compare>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/core/Uuid.h"

namespace tessivane {

class EntityDescription;

class ManagedObjectID {
public:
  ManagedObjectID(const Uuid& storeIdentifier, const EntityDescription& entity, std::int64_t primaryKey)
      : storeIdentifier_(storeIdentifier), entity_(&entity), primaryKey_(primaryKey) {}

  const Uuid& storeIdentifier() const { return storeIdentifier_; }
  const EntityDescription& entity() const { return *entity_; }
  std::int64_t primaryKey() const { return primaryKey_; }

  std::string uriRepresentation() const;

  // Objects of one inheritance tree share a table and its keys, so the entity adds nothing to
  // identity beyond its root; comparing entities keeps IDs of different models apart.
  friend bool operator==(const ManagedObjectID& a, const ManagedObjectID& b) {
    return a.primaryKey_ == b.primaryKey_ && a.entity_ == b.entity_ && a.storeIdentifier_ == b.storeIdentifier_;
  }
  friend std::strong_ordering operator<=>(const ManagedObjectID& a, const ManagedObjectID& b);

private:
  Uuid storeIdentifier_;
  const EntityDescription* entity_;
  std::int64_t primaryKey_;
};

}  // namespace tessivane

template <>
struct std::hash<tessivane::ManagedObjectID> {
  std::size_t operator()(const tessivane::ManagedObjectID& id) const noexcept;
};
