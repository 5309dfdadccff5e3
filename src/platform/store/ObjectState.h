// ObjectState, ObjectChanges - an object's values and a context's changes as plain data, for handing
// them from one context's queue to another's (no object pointers cross contexts).
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/store/EntityDescription.h"
#include "platform/store/PropertyValue.h"

namespace tessivane {

// A row by exact entity and key; entity is null when only the key is known (key 0: no object).
struct ObjectReference {
  const EntityDescription* entity = nullptr;
  std::int64_t primaryKey = 0;
};

// The values of a loaded object, as a child context's fault takes them from its parent.
struct ObjectState {
  std::int64_t version = 0;
  std::vector<PropertyValue> attributes;                          // by attribute index
  std::vector<ObjectReference> toOnes;                            // by relationship index
  std::vector<std::optional<std::vector<ObjectReference>>> toManys;  // by relationship index; nullopt: not read
};

// What a child context's save hands its parent.
struct ObjectChanges {
  struct Changed {
    ObjectReference object;
    bool inserted = false;
    std::vector<std::pair<std::size_t, PropertyValue>> attributes;    // attribute index, new value
    std::vector<std::pair<std::size_t, ObjectReference>> toOnes;      // relationship index, new destination
  };
  struct Join {
    const RelationshipDescription* relationship;  // on owner's side
    ObjectReference owner;
    ObjectReference member;
    bool linked;
  };
  std::vector<Changed> changed;
  std::vector<Join> joins;
  std::vector<ObjectReference> deleted;
};

}  // namespace tessivane
