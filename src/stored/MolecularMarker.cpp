// MolecularMarker - a target ion of a molecular marker group with the fragment ions that identify it.
#include "stored/MolecularMarker.h"

#include "stored/ChromatogramSpectrum.h"
#include "stored/FragmentSpectrum.h"
#include "stored/ManagedCachedData.h"
#include "stored/MarkerFragmentGroup.h"
#include "stored/MarkerSet.h"
#include "stored/MolecularMarkerGroup.h"

namespace tessivane {

std::optional<std::string> MolecularMarker::name() const {
  return primitiveValue<std::optional<std::string>>(Keys::name);
}
void MolecularMarker::setName(std::optional<std::string> value) {
  setPrimitiveValue(Keys::name, std::move(value));
}
std::optional<std::string> MolecularMarker::info() const {
  return primitiveValue<std::optional<std::string>>(Keys::info);
}
void MolecularMarker::setInfo(std::optional<std::string> value) {
  setPrimitiveValue(Keys::info, std::move(value));
}
std::optional<double> MolecularMarker::mzValue() const {
  return primitiveValue<std::optional<double>>(Keys::mzValue);
}
void MolecularMarker::setMzValue(std::optional<double> value) {
  setPrimitiveValue(Keys::mzValue, value);
}
std::optional<std::int32_t> MolecularMarker::charge() const {
  return primitiveValue<std::optional<std::int32_t>>(Keys::charge);
}
void MolecularMarker::setCharge(std::optional<std::int32_t> value) {
  setPrimitiveValue(Keys::charge, value);
}
std::optional<double> MolecularMarker::elutionTime() const {
  return primitiveValue<std::optional<double>>(Keys::elutionTime);
}
void MolecularMarker::setElutionTime(std::optional<double> value) {
  setPrimitiveValue(Keys::elutionTime, value);
}
std::optional<double> MolecularMarker::elutionTimeMeasured() const {
  return primitiveValue<std::optional<double>>(Keys::elutionTimeMeasured);
}
void MolecularMarker::setElutionTimeMeasured(std::optional<double> value) {
  setPrimitiveValue(Keys::elutionTimeMeasured, value);
}
std::optional<std::string> MolecularMarker::sequence() const {
  return primitiveValue<std::optional<std::string>>(Keys::sequence);
}
void MolecularMarker::setSequence(std::optional<std::string> value) {
  setPrimitiveValue(Keys::sequence, std::move(value));
}
std::optional<ArchivedBytes> MolecularMarker::correlationBasedTimeInChromatograms() const {
  return primitiveValue<std::optional<ArchivedBytes>>(Keys::correlationBasedTimeInChromatograms);
}
void MolecularMarker::setCorrelationBasedTimeInChromatograms(std::optional<ArchivedBytes> value) {
  setPrimitiveValue(Keys::correlationBasedTimeInChromatograms, std::move(value));
}

MolecularMarkerGroup* MolecularMarker::molecularMarkerGroup() const {
  return toOneValue<MolecularMarkerGroup>(Keys::molecularMarkerGroup);
}
void MolecularMarker::setMolecularMarkerGroup(MolecularMarkerGroup* value) {
  setToOneValue(Keys::molecularMarkerGroup, value);
}
std::vector<MarkerSet*> MolecularMarker::markerSets() const {
  return toManyValue<MarkerSet>(Keys::markerSets);
}
RelationshipSet MolecularMarker::mutableMarkerSets() {
  return mutableSetValue(Keys::markerSets);
}
MarkerFragmentGroup* MolecularMarker::markerFragmentGroup() const {
  return toOneValue<MarkerFragmentGroup>(Keys::markerFragmentGroup);
}
void MolecularMarker::setMarkerFragmentGroup(MarkerFragmentGroup* value) {
  setToOneValue(Keys::markerFragmentGroup, value);
}
std::vector<ChromatogramSpectrum*> MolecularMarker::correlationChromSpectra() const {
  return toManyValue<ChromatogramSpectrum>(Keys::correlationChromSpectra);
}
RelationshipSet MolecularMarker::mutableCorrelationChromSpectra() {
  return mutableSetValue(Keys::correlationChromSpectra);
}
FragmentSpectrum* MolecularMarker::fragmentSpectrum() const {
  return toOneValue<FragmentSpectrum>(Keys::fragmentSpectrum);
}
void MolecularMarker::setFragmentSpectrum(FragmentSpectrum* value) {
  setToOneValue(Keys::fragmentSpectrum, value);
}
ManagedCachedData* MolecularMarker::managedCachedData() const {
  return toOneValue<ManagedCachedData>(Keys::managedCachedData);
}
void MolecularMarker::setManagedCachedData(ManagedCachedData* value) {
  setToOneValue(Keys::managedCachedData, value);
}

BatchDeletionResult MolecularMarker::batchDeleteCascadingRelationshipObjects(ProgressManager*) {
  return StoredObject::batchDeleteCascadingRelationshipObjects(nullptr);
}

}  // namespace tessivane
