// RepresentedObject - what a display shows: a stored object of the main context, held by a guarded
// handle, or a model that is not stored (a data graph container, a text). Compared by identity.
#pragma once

#include <memory>
#include <typeinfo>

#include "tessivane/displays/framework/ManagedObjectHandle.h"

namespace tessivane {

struct RepresentedObject {
  ManagedObjectHandle storedObject{};  // of the main context; nullptr once the object is gone
  std::shared_ptr<void> model{};       // a model outside the store
  const std::type_info* modelType = nullptr;  // the exact type of model, when made by ofModel

  template <typename T>
  static RepresentedObject ofModel(std::shared_ptr<T> model) {
    return RepresentedObject{.model = model, .modelType = &typeid(T)};
  }
  // The model when it is exactly a T (made by ofModel<T>), else nullptr.
  template <typename T>
  std::shared_ptr<T> modelAs() const {
    if (modelType == nullptr || *modelType != typeid(T)) return nullptr;
    return std::static_pointer_cast<T>(model);
  }

  // Nothing to show: neither a live stored object nor a model.
  bool isNil() const { return storedObject.get() == nullptr && model == nullptr; }
  friend bool operator==(const RepresentedObject&, const RepresentedObject&) = default;
};

}  // namespace tessivane
