#include "tessivane/displays/framework/ManagedObjectHandle.h"

#include "platform/store/ManagedObjectContext.h"

namespace tessivane {

ManagedObjectHandle::ManagedObjectHandle(ManagedObject* object) {
  if (object == nullptr) return;
  objectID_ = object->objectID();
  context_ = object->managedObjectContext();
}

ManagedObject* ManagedObjectHandle::get() const {
  if (!objectID_ || context_ == nullptr) return nullptr;
  return context_->objectRegisteredForID(*objectID_);
}

}  // namespace tessivane
