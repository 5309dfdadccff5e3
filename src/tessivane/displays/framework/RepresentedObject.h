// RepresentedObject - what a display shows: a stored object of the main context, or a model that
// is not stored (a data graph container, a text). Compared by identity.
#pragma once

#include <memory>

namespace tessivane {

class ManagedObject;

struct RepresentedObject {
  ManagedObject* storedObject = nullptr;  // belongs to the main context
  std::shared_ptr<void> model{};          // a model outside the store

  bool isNil() const { return storedObject == nullptr && model == nullptr; }
  friend bool operator==(const RepresentedObject&, const RepresentedObject&) = default;
};

}  // namespace tessivane
