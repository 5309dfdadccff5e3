// UnstoredObjectID - an object ID of no store: what an operation's request needs where a test looks
// only at the operation made for it (a registry's lookup, a maker's registration), never at a store.
#pragma once

#include "platform/core/Uuid.h"
#include "platform/store/EntityDescription.h"
#include "platform/store/ManagedObjectID.h"

namespace tessivane::testing {

inline ManagedObjectID unstoredObjectID() {
  static const EntityDescription entity("Unstored");
  return ManagedObjectID(Uuid(), entity, 1);
}

}  // namespace tessivane::testing
