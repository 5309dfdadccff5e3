// RelationshipSet - a live, mutable view of one to-many relationship of one object.
//
// Insertions and removals keep the inverse relationship in step and are saved with the context.
// Valid while its object is; not thread-safe (the object's context thread only).
#pragma once

#include <cstddef>

#include "platform/core/Error.h"
#include "platform/store/PropertyValue.h"

namespace tessivane {

class ManagedObject;
class RelationshipDescription;

class RelationshipSet {
public:
  RelationshipSet(ManagedObject& owner, const RelationshipDescription& relationship)
      : owner_(&owner), relationship_(&relationship) {}

  // Adding a member twice, or removing one that is absent, does nothing. An object of another
  // context or of the wrong entity is an error.
  [[nodiscard]] Expected<void> insert(ManagedObject* member);
  [[nodiscard]] Expected<void> erase(ManagedObject* member);

  bool contains(const ManagedObject* member) const;
  std::size_t size() const;
  ObjectList objects() const;

  const RelationshipDescription& relationship() const { return *relationship_; }

private:
  ManagedObject* owner_;
  const RelationshipDescription* relationship_;
};

}  // namespace tessivane
