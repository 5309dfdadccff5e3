// MolecularReference - one isotope-labelled form of a residue.
#include "stored/MolecularReference.h"

#include "stored/MolecularReferenceGroup.h"

namespace tessivane {

std::optional<std::string> MolecularReference::name() const {
  return primitiveValue<std::optional<std::string>>(Keys::name);
}
void MolecularReference::setName(std::optional<std::string> value) {
  setPrimitiveValue(Keys::name, std::move(value));
}
std::optional<double> MolecularReference::deltaMass() const {
  return primitiveValue<std::optional<double>>(Keys::deltaMass);
}
void MolecularReference::setDeltaMass(std::optional<double> value) {
  setPrimitiveValue(Keys::deltaMass, value);
}
std::optional<std::int32_t> MolecularReference::numberOfNeutrons() const {
  return primitiveValue<std::optional<std::int32_t>>(Keys::numberOfNeutrons);
}
void MolecularReference::setNumberOfNeutrons(std::optional<std::int32_t> value) {
  setPrimitiveValue(Keys::numberOfNeutrons, value);
}
std::optional<ArchivedBytes> MolecularReference::color() const {
  return primitiveValue<std::optional<ArchivedBytes>>(Keys::color);
}
void MolecularReference::setColor(std::optional<ArchivedBytes> value) {
  setPrimitiveValue(Keys::color, std::move(value));
}
std::optional<ArchivedBytes> MolecularReference::residueBasedUpon() const {
  return primitiveValue<std::optional<ArchivedBytes>>(Keys::residueBasedUpon);
}
void MolecularReference::setResidueBasedUpon(std::optional<ArchivedBytes> value) {
  setPrimitiveValue(Keys::residueBasedUpon, std::move(value));
}

MolecularReferenceGroup* MolecularReference::molecularReferenceGroup() const {
  return toOneValue<MolecularReferenceGroup>(Keys::molecularReferenceGroup);
}
void MolecularReference::setMolecularReferenceGroup(MolecularReferenceGroup* value) {
  setToOneValue(Keys::molecularReferenceGroup, value);
}

}  // namespace tessivane
