// MolecularReferenceGroup - a group of molecular references linked to chromatograms.
#include "stored/MolecularReferenceGroup.h"

#include "stored/Chromatogram.h"
#include "stored/DataCollection.h"
#include "stored/MolecularReference.h"

namespace tessivane {

std::optional<std::string> MolecularReferenceGroup::name() const {
  return primitiveValue<std::optional<std::string>>(Keys::name);
}
void MolecularReferenceGroup::setName(std::optional<std::string> value) {
  setPrimitiveValue(Keys::name, std::move(value));
}
bool MolecularReferenceGroup::objectStoreMember() const {
  return primitiveValue<bool>(Keys::objectStoreMember);
}
void MolecularReferenceGroup::setObjectStoreMember(bool value) {
  setPrimitiveValue(Keys::objectStoreMember, value);
}

std::vector<MolecularReference*> MolecularReferenceGroup::molecularReferences() const {
  return toManyValue<MolecularReference>(Keys::molecularReferences);
}
RelationshipSet MolecularReferenceGroup::mutableMolecularReferences() {
  return mutableSetValue(Keys::molecularReferences);
}
std::vector<Chromatogram*> MolecularReferenceGroup::chromatograms() const {
  return toManyValue<Chromatogram>(Keys::chromatograms);
}
RelationshipSet MolecularReferenceGroup::mutableChromatograms() {
  return mutableSetValue(Keys::chromatograms);
}
DataCollection* MolecularReferenceGroup::dataCollection() const {
  return toOneValue<DataCollection>(Keys::dataCollection);
}
void MolecularReferenceGroup::setDataCollection(DataCollection* value) {
  setToOneValue(Keys::dataCollection, value);
}

}  // namespace tessivane
