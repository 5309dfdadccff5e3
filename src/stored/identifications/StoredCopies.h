// StoredCopies - what the copies of the identification entities (objectStoreCopy) share: the
// attribute copy they start with, as the entity's class, and the removal of a copy that could not
// be completed.
//
// Call on the queue of the objects' context.
#pragma once

#include <fmt/format.h>

#include <span>

#include "foundations/AttributesCopyDelete.h"
#include "platform/core/Error.h"
#include "platform/store/ManagedObject.h"

namespace tessivane {

// A new object of object's entity in its context with a copy of its stored attributes and no
// relationships.
template <typename T>
[[nodiscard]] Expected<T*> attributesCopyOf(T& object) {
  Expected<ManagedObject*> copy = attributesCopy(object);
  if (!copy) return unexpected(copy.error());
  T* typed = dynamic_cast<T*>(*copy);
  if (typed == nullptr)
    return unexpected(Error::internal(fmt::format("the copy of a {} is of another class", object.entity().name())));
  return typed;
}

// Deletes the unsaved copies from their context (what they own by a cascading rule goes with them);
// a deletion that fails is logged.
void discardUnsavedCopies(std::span<ManagedObject* const> copies);
inline void discardUnsavedCopy(ManagedObject& copy) {
  ManagedObject* copies[] = {&copy};
  discardUnsavedCopies(copies);
}

}  // namespace tessivane
