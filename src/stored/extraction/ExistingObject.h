// ExistingObject - the object of an ID as an entity class, loaded in a context, for the operations
// that work in a context of their own.
#pragma once

#include <optional>

#include "platform/store/ManagedObjectContext.h"
#include "platform/store/ManagedObjectID.h"

namespace tessivane {

// Null for no ID, an object the store does not have, or one of another class.
// Requires: the context's queue.
template <typename Object>
Object* existingObject(ManagedObjectContext& context, const std::optional<ManagedObjectID>& id) {
  if (!id) return nullptr;
  Expected<ManagedObject*> object = context.existingObjectWithID(*id);
  return object ? dynamic_cast<Object*>(*object) : nullptr;
}

}  // namespace tessivane
