/*
 * Looks the object up by its ID on each call instead of keeping a pointer to it.
 */
#include "tessivane/displays/framework/ManagedObjectHandle.h"

#include "platform/store/ManagedObjectContext.h"

namespace tessivane {

ManagedObjectHandle::ManagedObjectHandle(ManagedObject* object) {
  if (object == nullptr) return;
  objectID_ = object->objectID();
  context_ = object->managedObjectContext();
  if (context_ != nullptr) contextLifetime_ = context_->lifetime();
}

ManagedObject* ManagedObjectHandle::get() const {
  // Goes through context(), because the raw context_ pointer may outlive its context.
  ManagedObjectContext* living = context();
  if (!objectID_ || living == nullptr) return nullptr;
  return living->objectRegisteredForID(*objectID_);
}

}  // namespace tessivane
