// FragmentSpectrum - a fragment (MSn) spectrum with its precursor selections and assigned identifications.
#include "stored/FragmentSpectrum.h"

#include "stored/MolecularMarker.h"
#include "stored/PeptideID.h"
#include "stored/PrecursorSelection.h"

namespace tessivane {

std::optional<double> FragmentSpectrum::collisionEnergy() const {
  return primitiveValue<std::optional<double>>(Keys::collisionEnergy);
}
void FragmentSpectrum::setCollisionEnergy(std::optional<double> value) {
  setPrimitiveValue(Keys::collisionEnergy, value);
}
std::optional<std::int16_t> FragmentSpectrum::fragmentationLevel() const {
  return primitiveValue<std::optional<std::int16_t>>(Keys::fragmentationLevel);
}
void FragmentSpectrum::setFragmentationLevel(std::optional<std::int16_t> value) {
  setPrimitiveValue(Keys::fragmentationLevel, value);
}
std::optional<double> FragmentSpectrum::time() const {
  return primitiveValue<std::optional<double>>(Keys::time);
}
void FragmentSpectrum::setTime(std::optional<double> value) {
  setPrimitiveValue(Keys::time, value);
}

std::vector<PrecursorSelection*> FragmentSpectrum::precursorSelections() const {
  return toManyValue<PrecursorSelection>(Keys::precursorSelections);
}
RelationshipSet FragmentSpectrum::mutablePrecursorSelections() {
  return mutableSetValue(Keys::precursorSelections);
}
std::vector<PeptideID*> FragmentSpectrum::peptideIDs() const {
  return toManyValue<PeptideID>(Keys::peptideIDs);
}
RelationshipSet FragmentSpectrum::mutablePeptideIDs() {
  return mutableSetValue(Keys::peptideIDs);
}
std::vector<MolecularMarker*> FragmentSpectrum::molecularMarkers() const {
  return toManyValue<MolecularMarker>(Keys::molecularMarkers);
}
RelationshipSet FragmentSpectrum::mutableMolecularMarkers() {
  return mutableSetValue(Keys::molecularMarkers);
}

}  // namespace tessivane
