// ExistingObjectLookups - a stored object found again by its ID in a context, of the class the
// caller expects: the object when it exists there and is of that class, else nullptr (an ID
// naming nothing, a deleted object, one that cannot be read or one of another entity). Errors are
// not reported: callers treat every failure as "no object".
//
// Call on the context's queue.
#pragma once

#include <optional>

#include "platform/store/ManagedObjectContext.h"
#include "platform/store/ManagedObjectID.h"

namespace tessivane {

class Chromatogram;
class FragmentSpectrum;
class MarkerFragmentGroup;
class PrecursorList;
class PrecursorListGroup;
class PrecursorSelection;

template <typename T>
T* existingObjectOfClass(ManagedObjectContext& context, const std::optional<ManagedObjectID>& id) {
  if (!id) return nullptr;
  Expected<ManagedObject*> object = context.existingObjectWithID(*id);
  if (!object || *object == nullptr || (*object)->isDeleted()) return nullptr;
  return dynamic_cast<T*>(*object);
}

Chromatogram* existingChromatogram(ManagedObjectContext& context, const std::optional<ManagedObjectID>& id);
PrecursorSelection* existingPrecursorSelection(ManagedObjectContext& context, const std::optional<ManagedObjectID>& id);
FragmentSpectrum* existingFragmentSpectrum(ManagedObjectContext& context, const std::optional<ManagedObjectID>& id);
MarkerFragmentGroup* existingMarkerFragmentGroup(ManagedObjectContext& context,
                                                 const std::optional<ManagedObjectID>& id);
PrecursorList* existingPrecursorList(ManagedObjectContext& context, const std::optional<ManagedObjectID>& id);
PrecursorListGroup* existingPrecursorListGroup(ManagedObjectContext& context, const std::optional<ManagedObjectID>& id);

}  // namespace tessivane
