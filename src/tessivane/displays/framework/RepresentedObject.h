// RepresentedObject - what a display shows: a stored object of the main context, held by a guarded
// handle, or a model that is not stored (a data graph container, a text). Compared by identity.
#pragma once

#include <memory>

#include "tessivane/displays/framework/ManagedObjectHandle.h"

namespace tessivane {

struct RepresentedObject {
  ManagedObjectHandle storedObject{};  // of the main context; nullptr once the object is gone
  std::shared_ptr<void> model{};       // a model outside the store

  // Nothing to show: neither a live stored object nor a model.
  bool isNil() const { return storedObject.get() == nullptr && model == nullptr; }
  friend bool operator==(const RepresentedObject&, const RepresentedObject&) = default;
};

}  // namespace tessivane
