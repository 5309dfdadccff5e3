/*
 * Looks at the stored object first and then for a graph container, and hands back unchanged
 * whatever neither branch copies; a failed store copy passes its error on to the caller.
 */
#include "tessivane/windows/collection/PaneDataObjectCopy.h"

#include "platform/store/ManagedObject.h"
#include "stored/collections/ObjectStoreCopy.h"
#include "tessivane/drawing/DataGraphObject.h"
#include "tessivane/drawing/DataGraphObjectsContainer.h"

namespace tessivane {

Expected<RepresentedObject> copyOfDataObject(const RepresentedObject& object) {
  if (ManagedObject* stored = object.storedObject.get()) {
    std::optional<Expected<ManagedObject*>> copy = objectStoreCopyOf(*stored);
    if (!copy) return object;
    if (!*copy) return unexpected(copy->error());
    return RepresentedObject{.storedObject = **copy};
  }
  if (auto container = object.modelAs<DataGraphObjectsContainer>()) {
    DataGraphObjectsContainer::Content content;
    // Null entries are left out, so the new container can hold fewer objects than the source.
    for (const auto& element : container->content())
      if (element != nullptr) content.push_back(element->copy());
    return RepresentedObject::ofModel(std::make_shared<DataGraphObjectsContainer>(std::move(content)));
  }
  return object;
}

}  // namespace tessivane
