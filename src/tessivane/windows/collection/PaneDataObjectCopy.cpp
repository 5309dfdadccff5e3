#include "tessivane/windows/collection/PaneDataObjectCopy.h"

#include "stored/DatabaseSearchJoin.h"
#include "stored/DatabaseSearchResult.h"
#include "stored/IonGroup.h"
#include "stored/MarkerFragmentGroup.h"
#include "stored/MolecularMarkerGroup.h"
#include "stored/MolecularReferenceGroup.h"
#include "stored/PrecursorListGroup.h"
#include "stored/ProteinGroup.h"
#include "stored/Sequence.h"
#include "stored/SpectrumSingle.h"
#include "tessivane/drawing/DataGraphObject.h"
#include "tessivane/drawing/DataGraphObjectsContainer.h"

namespace tessivane {
namespace {

// The store copy of object when it is a T; none when it is another class.
template <typename T>
std::optional<Expected<ManagedObject*>> storeCopyAs(ManagedObject& object) {
  auto* typed = dynamic_cast<T*>(&object);
  if (typed == nullptr) return std::nullopt;
  Expected<T*> copy = typed->objectStoreCopy();
  if (!copy) return Expected<ManagedObject*>(unexpected(copy.error()));
  return Expected<ManagedObject*>(*copy);
}

std::optional<Expected<ManagedObject*>> storeCopyOf(ManagedObject& object) {
  for (auto copy : {&storeCopyAs<SpectrumSingle>, &storeCopyAs<Sequence>, &storeCopyAs<IonGroup>, &storeCopyAs<ProteinGroup>,
                    &storeCopyAs<DatabaseSearchResult>, &storeCopyAs<DatabaseSearchJoin>, &storeCopyAs<MarkerFragmentGroup>,
                    &storeCopyAs<MolecularMarkerGroup>, &storeCopyAs<MolecularReferenceGroup>, &storeCopyAs<PrecursorListGroup>})
    if (std::optional<Expected<ManagedObject*>> made = copy(object)) return made;
  return std::nullopt;
}

}  // namespace

Expected<RepresentedObject> copyOfDataObject(const RepresentedObject& object) {
  if (ManagedObject* stored = object.storedObject.get()) {
    std::optional<Expected<ManagedObject*>> copy = storeCopyOf(*stored);
    if (!copy) return object;
    if (!*copy) return unexpected(copy->error());
    return RepresentedObject{.storedObject = **copy};
  }
  if (auto container = object.modelAs<DataGraphObjectsContainer>()) {
    DataGraphObjectsContainer::Content content;
    for (const auto& element : container->content())
      if (element != nullptr) content.push_back(element->copy());
    return RepresentedObject::ofModel(std::make_shared<DataGraphObjectsContainer>(std::move(content)));
  }
  return object;
}

}  // namespace tessivane
