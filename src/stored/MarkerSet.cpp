// MarkerSet - a named subset of the markers of one molecular marker group.
#include "stored/MarkerSet.h"

#include "stored/MolecularMarker.h"
#include "stored/MolecularMarkerGroup.h"

namespace tessivane {

// Gives typed access to a marker set's texts, its marker group and its markers, each call going by
// key to StoredObject with nothing cached here.
std::optional<std::string> MarkerSet::name() const {
  return primitiveValue<std::optional<std::string>>(Keys::name);
}
void MarkerSet::setName(std::optional<std::string> value) {
  setPrimitiveValue(Keys::name, std::move(value));
}
std::optional<std::string> MarkerSet::info() const {
  return primitiveValue<std::optional<std::string>>(Keys::info);
}
void MarkerSet::setInfo(std::optional<std::string> value) {
  setPrimitiveValue(Keys::info, std::move(value));
}

MolecularMarkerGroup* MarkerSet::molecularMarkerGroup() const {
  return toOneValue<MolecularMarkerGroup>(Keys::molecularMarkerGroup);
}
void MarkerSet::setMolecularMarkerGroup(MolecularMarkerGroup* value) {
  setToOneValue(Keys::molecularMarkerGroup, value);
}
// Returns a new vector on each call, and numberOfMarkers() builds one just for its size, so loops
// should keep the result. Adding or removing markers goes through mutableMolecularMarkers().
std::vector<MolecularMarker*> MarkerSet::molecularMarkers() const {
  return toManyValue<MolecularMarker>(Keys::molecularMarkers);
}
RelationshipSet MarkerSet::mutableMolecularMarkers() {
  return mutableSetValue(Keys::molecularMarkers);
}

}  // namespace tessivane
