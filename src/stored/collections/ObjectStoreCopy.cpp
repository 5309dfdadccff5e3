/*
 * Finds the class of a managed object by trying a fixed list of types in turn and lets the first
 * that fits make its own store copy, handing back the copy, the error or nothing.
 */
#include "stored/collections/ObjectStoreCopy.h"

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

namespace tessivane {
namespace {

// The store copy of object when it is a T; none when it is another class.
template <typename T>
std::optional<Expected<ManagedObject*>> storeCopyAs(ManagedObject& object) {
  // An empty optional means "not a T, try the next type", whereas an error inside it means that
  // the type fitted and its copy failed.
  auto* typed = dynamic_cast<T*>(&object);
  if (typed == nullptr) return std::nullopt;
  Expected<T*> copy = typed->objectStoreCopy();
  if (!copy) return Expected<ManagedObject*>(unexpected(copy.error()));
  return Expected<ManagedObject*>(*copy);
}

}  // namespace

std::optional<Expected<ManagedObject*>> objectStoreCopyOf(ManagedObject& object) {
  // A failed copy also ends the search, so its error reaches the caller. A new class that makes
  // store copies has to be added to this list.
  for (auto copy : {&storeCopyAs<SpectrumSingle>, &storeCopyAs<Sequence>, &storeCopyAs<IonGroup>, &storeCopyAs<ProteinGroup>,
                    &storeCopyAs<DatabaseSearchResult>, &storeCopyAs<DatabaseSearchJoin>, &storeCopyAs<MarkerFragmentGroup>,
                    &storeCopyAs<MolecularMarkerGroup>, &storeCopyAs<MolecularReferenceGroup>, &storeCopyAs<PrecursorListGroup>})
    if (std::optional<Expected<ManagedObject*>> made = copy(object)) return made;
  return std::nullopt;
}

}  // namespace tessivane
