// ManagedObjectHandle - a guarded reference to a stored object, what QPointer is to a widget: it
// keeps the object's ID and context, and answers the object only while the context holds it. Once
// the object's deletion is saved or merged from another context, or the context is reset, it
// answers nullptr (after a reset, the object again once the context holds it anew); it never
// answers a dangling pointer, also not once the context itself has gone (a window that outlives the
// store's main context at the application's end). Compared by ID and context. Used on the context's
// queue only (the main thread for displays).
#pragma once

#include <memory>
#include <optional>

#include "platform/store/ManagedObjectID.h"

namespace tessivane {

class ManagedObject;
class ManagedObjectContext;

class ManagedObjectHandle {
public:
  ManagedObjectHandle() = default;
  // A handle of object; an empty handle for nullptr. Implicit, like QPointer's.
  ManagedObjectHandle(ManagedObject* object);

  // The object while its context holds it, else nullptr.
  ManagedObject* get() const;
  template <typename T>
  T* as() const {
    return dynamic_cast<T*>(get());
  }
  // Whether a handle was made of an object, live or not.
  bool isEmpty() const { return !objectID_.has_value(); }
  const std::optional<ManagedObjectID>& objectID() const { return objectID_; }
  // The object's context while it lives, else nullptr.
  ManagedObjectContext* context() const { return contextLifetime_.expired() ? nullptr : context_; }

  friend bool operator==(const ManagedObjectHandle& a, const ManagedObjectHandle& b) {
    return a.objectID_ == b.objectID_ && a.context_ == b.context_;
  }

private:
  std::optional<ManagedObjectID> objectID_;
  ManagedObjectContext* context_ = nullptr;
  std::weak_ptr<const void> contextLifetime_;
};

}  // namespace tessivane
