// ManagedCachedData - bulky archived data kept for a marker or a marker fragment group, so that its row stays small.
#include "stored/ManagedCachedData.h"

#include "stored/MarkerFragmentGroup.h"
#include "stored/MolecularMarker.h"

namespace tessivane {

// Passes each property of a cached data row by key to StoredObject, the two attributes as
// optionals and the two owners as to-one relationships, and keeps no copy of its own.
FetchRequest ManagedCachedData::fetchRequest() { return FetchRequest{.entityName = std::string(entityName)}; }

std::optional<Uuid> ManagedCachedData::associatedObjectID() const {
  return primitiveValue<std::optional<Uuid>>(Keys::associatedObjectID);
}
void ManagedCachedData::setAssociatedObjectID(std::optional<Uuid> value) {
  setPrimitiveValue(Keys::associatedObjectID, std::move(value));
}
// Returns the bulky value as an optional by value, so a caller that needs it repeatedly should
// hold on to the result.
std::optional<Data> ManagedCachedData::content() const {
  return primitiveValue<std::optional<Data>>(Keys::content);
}
void ManagedCachedData::setContent(std::optional<Data> value) {
  setPrimitiveValue(Keys::content, std::move(value));
}

MarkerFragmentGroup* ManagedCachedData::markerFragmentGroup() const {
  return toOneValue<MarkerFragmentGroup>(Keys::markerFragmentGroup);
}
// Sets this relationship alone. molecularMarker and associatedObjectID are not touched here, so a
// caller that needs them to agree has to set them too.
void ManagedCachedData::setMarkerFragmentGroup(MarkerFragmentGroup* value) {
  setToOneValue(Keys::markerFragmentGroup, value);
}
MolecularMarker* ManagedCachedData::molecularMarker() const {
  return toOneValue<MolecularMarker>(Keys::molecularMarker);
}
void ManagedCachedData::setMolecularMarker(MolecularMarker* value) {
  setToOneValue(Keys::molecularMarker, value);
}

}  // namespace tessivane
