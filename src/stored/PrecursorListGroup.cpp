// PrecursorListGroup - the precursor lists of one fragment-precursor correlation run.
#include "stored/PrecursorListGroup.h"

#include "stored/Chromatogram.h"
#include "stored/DataCollection.h"
#include "stored/MarkerFragmentGroup.h"
#include "stored/PrecursorList.h"

namespace tessivane {

std::optional<std::string> PrecursorListGroup::name() const {
  return primitiveValue<std::optional<std::string>>(Keys::name);
}
void PrecursorListGroup::setName(std::optional<std::string> value) {
  setPrimitiveValue(Keys::name, std::move(value));
}
bool PrecursorListGroup::objectStoreMember() const {
  return primitiveValue<bool>(Keys::objectStoreMember);
}
void PrecursorListGroup::setObjectStoreMember(bool value) {
  setPrimitiveValue(Keys::objectStoreMember, value);
}

Chromatogram* PrecursorListGroup::chromatogram() const {
  return toOneValue<Chromatogram>(Keys::chromatogram);
}
void PrecursorListGroup::setChromatogram(Chromatogram* value) {
  setToOneValue(Keys::chromatogram, value);
}
std::vector<PrecursorList*> PrecursorListGroup::precursorLists() const {
  return toManyValue<PrecursorList>(Keys::precursorLists);
}
RelationshipSet PrecursorListGroup::mutablePrecursorLists() {
  return mutableSetValue(Keys::precursorLists);
}
std::vector<DataCollection*> PrecursorListGroup::dataCollections() const {
  return toManyValue<DataCollection>(Keys::dataCollections);
}
RelationshipSet PrecursorListGroup::mutableDataCollections() {
  return mutableSetValue(Keys::dataCollections);
}
MarkerFragmentGroup* PrecursorListGroup::markerFragmentGroup() const {
  return toOneValue<MarkerFragmentGroup>(Keys::markerFragmentGroup);
}

}  // namespace tessivane
