// MolecularMarkerGroup - a group of molecular markers characterised together.
#include "stored/MolecularMarkerGroup.h"

#include "platform/progress/ProgressManager.h"
#include "stored/Chromatogram.h"
#include "stored/DataCollection.h"
#include "stored/IonVolumeGroup.h"
#include "stored/MarkerSet.h"
#include "stored/MolecularMarker.h"

namespace tessivane {

// Gives a marker group typed access to its stored attributes and relationships and runs the
// cascade when it is deleted. The three member counts are stored values that are refreshed on
// reading while they are absent or 0. Deletion enters through willBeDeleted, which lets each
// marker cascade first and then the group itself, collecting the outcomes in one result.
std::optional<std::string> MolecularMarkerGroup::name() const {
  return primitiveValue<std::optional<std::string>>(Keys::name);
}
void MolecularMarkerGroup::setName(std::optional<std::string> value) {
  setPrimitiveValue(Keys::name, std::move(value));
}
// A stored count such as 12 is returned as it is, without looking at the markers. Absent or 0
// means not yet counted, so the refresh runs first and the second read picks up what it stored. A
// group whose count stays 0 therefore refreshes on every call.
std::optional<std::int64_t> MolecularMarkerGroup::numberOfMarkers() {
  if (primitiveValue<std::optional<std::int64_t>>(Keys::numberOfMarkers).value_or(0) == 0) refreshMembersCount();
  return primitiveValue<std::optional<std::int64_t>>(Keys::numberOfMarkers);
}
// Writing none or 0 makes the next read refresh the counts; any other value is returned unchecked
// from then on.
void MolecularMarkerGroup::setNumberOfMarkers(std::optional<std::int64_t> value) {
  setPrimitiveValue(Keys::numberOfMarkers, value);
}
// Follows the same rule as numberOfMarkers and calls the same refresh, but tests its own key, so
// one count can trigger it while another is already filled.
std::optional<std::int64_t> MolecularMarkerGroup::numberOfMarkerFragments() {
  if (primitiveValue<std::optional<std::int64_t>>(Keys::numberOfMarkerFragments).value_or(0) == 0) refreshMembersCount();
  return primitiveValue<std::optional<std::int64_t>>(Keys::numberOfMarkerFragments);
}
void MolecularMarkerGroup::setNumberOfMarkerFragments(std::optional<std::int64_t> value) {
  setPrimitiveValue(Keys::numberOfMarkerFragments, value);
}
std::optional<std::int64_t> MolecularMarkerGroup::numberOfMarkerSets() {
  if (primitiveValue<std::optional<std::int64_t>>(Keys::numberOfMarkerSets).value_or(0) == 0) refreshMembersCount();
  return primitiveValue<std::optional<std::int64_t>>(Keys::numberOfMarkerSets);
}
void MolecularMarkerGroup::setNumberOfMarkerSets(std::optional<std::int64_t> value) {
  setPrimitiveValue(Keys::numberOfMarkerSets, value);
}
// Read as a plain bool, so unlike the counts it has no state for "not set".
bool MolecularMarkerGroup::objectStoreMember() const {
  return primitiveValue<bool>(Keys::objectStoreMember);
}
void MolecularMarkerGroup::setObjectStoreMember(bool value) {
  setPrimitiveValue(Keys::objectStoreMember, value);
}

// The vector is the caller's own list of pointers: adding to it or removing from it does not alter
// the relationship, which is changed through the mutable set.
std::vector<MolecularMarker*> MolecularMarkerGroup::molecularMarkers() const {
  return toManyValue<MolecularMarker>(Keys::molecularMarkers);
}
RelationshipSet MolecularMarkerGroup::mutableMolecularMarkers() {
  return mutableSetValue(Keys::molecularMarkers);
}
std::vector<MarkerSet*> MolecularMarkerGroup::markerSets() const {
  return toManyValue<MarkerSet>(Keys::markerSets);
}
RelationshipSet MolecularMarkerGroup::mutableMarkerSets() {
  return mutableSetValue(Keys::markerSets);
}
std::vector<Chromatogram*> MolecularMarkerGroup::chromatograms() const {
  return toManyValue<Chromatogram>(Keys::chromatograms);
}
RelationshipSet MolecularMarkerGroup::mutableChromatograms() {
  return mutableSetValue(Keys::chromatograms);
}
std::vector<IonVolumeGroup*> MolecularMarkerGroup::ionVolumeGroups() const {
  return toManyValue<IonVolumeGroup>(Keys::ionVolumeGroups);
}
RelationshipSet MolecularMarkerGroup::mutableIonVolumeGroups() {
  return mutableSetValue(Keys::ionVolumeGroups);
}
DataCollection* MolecularMarkerGroup::dataCollection() const {
  return toOneValue<DataCollection>(Keys::dataCollection);
}
void MolecularMarkerGroup::setDataCollection(DataCollection* value) {
  setToOneValue(Keys::dataCollection, value);
}

BatchDeletionResult MolecularMarkerGroup::willBeDeleted(ProgressManager* progress) {
  // Progress is optional; without a manager the cascade below still runs, only without a text.
  if (progress != nullptr) progress->setInfoText("Deleting a molecular marker group");
  return batchDeleteCascadingRelationshipObjects(progress);
}

BatchDeletionResult MolecularMarkerGroup::batchDeleteCascadingRelationshipObjects(ProgressManager* progress) {
  BatchDeletionResult result;
  // Markers cascade before the group's own step, while the relationship can still be read. They
  // get nullptr, so progress is left to the group's step, and each result is appended without
  // stopping the loop.
  for (MolecularMarker* marker : molecularMarkers()) result.append(marker->batchDeleteCascadingRelationshipObjects(nullptr));
  result.append(StoredObject::batchDeleteCascadingRelationshipObjects(progress));
  return result;
}

}  // namespace tessivane
