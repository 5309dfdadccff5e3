// MarkerFragmentGroup - a set of marker fragments: the fragment ions of a marker or the input of a correlation run.
#include "stored/MarkerFragmentGroup.h"

#include "platform/store/SetterRules.h"
#include "stored/DataCollection.h"
#include "stored/IonVolumeGroup.h"
#include "stored/ManagedCachedData.h"
#include "stored/MolecularMarker.h"
#include "stored/PrecursorListGroup.h"

namespace tessivane {

// Maps the group's attributes and relationships to typed accessors that go straight to
// StoredObject by key. The fragment archive is the exception, because a set in memory may be newer
// than the attribute: reading it first archives pending changes, and setting it discards the set
// in memory.
std::optional<std::string> MarkerFragmentGroup::name() const {
  return primitiveValue<std::optional<std::string>>(Keys::name);
}
void MarkerFragmentGroup::setName(std::optional<std::string> value) {
  setPrimitiveValue(Keys::name, std::move(value));
}
bool MarkerFragmentGroup::objectStoreMember() const {
  return primitiveValue<bool>(Keys::objectStoreMember);
}
void MarkerFragmentGroup::setObjectStoreMember(bool value) {
  setPrimitiveValue(Keys::objectStoreMember, value);
}
std::optional<ArchivedBytes> MarkerFragmentGroup::markerFragmentsArchive() const {
  // Has to precede the read, or the returned archive would lack changes still held in memory. The
  // cast is needed because archiving modifies the group.
  const_cast<MarkerFragmentGroup*>(this)->archiveIfStale();
  return primitiveValue<std::optional<ArchivedBytes>>(Keys::markerFragments);
}
void MarkerFragmentGroup::setMarkerFragmentsArchive(std::optional<ArchivedBytes> value) {
  // Dropping the set and clearing its flag before the write keeps the old fragments from being
  // archived over the new value.
  dropCache();
  archiveIsStale_ = false;
  // Marks the write as the group's own for just this call; values arriving later by other means
  // must find it lowered.
  writingArchive_ = true;
  setPrimitiveValue(Keys::markerFragments, std::move(value));
  writingArchive_ = false;
}

DataCollection* MarkerFragmentGroup::dataCollection() const {
  return toOneValue<DataCollection>(Keys::dataCollection);
}
void MarkerFragmentGroup::setDataCollection(DataCollection* value) {
  setToOneValue(Keys::dataCollection, value);
}
std::vector<ManagedCachedData*> MarkerFragmentGroup::managedCachedDatas() const {
  return toManyValue<ManagedCachedData>(Keys::managedCachedDatas);
}
// Membership is edited through this set; managedCachedDatas() returns a vector by value, and
// changing that leaves the relationship as it was.
RelationshipSet MarkerFragmentGroup::mutableManagedCachedDatas() {
  return mutableSetValue(Keys::managedCachedDatas);
}
MolecularMarker* MarkerFragmentGroup::molecularMarker() const {
  return toOneValue<MolecularMarker>(Keys::molecularMarker);
}
void MarkerFragmentGroup::setMolecularMarker(MolecularMarker* value) {
  setToOneValue(Keys::molecularMarker, value);
}
PrecursorListGroup* MarkerFragmentGroup::precursorListGroup() const {
  return toOneValue<PrecursorListGroup>(Keys::precursorListGroup);
}
void MarkerFragmentGroup::setPrecursorListGroup(PrecursorListGroup* value) {
  setToOneValue(Keys::precursorListGroup, value);
}
std::vector<IonVolumeGroup*> MarkerFragmentGroup::ionVolumeGroups() const {
  return toManyValue<IonVolumeGroup>(Keys::ionVolumeGroups);
}
RelationshipSet MarkerFragmentGroup::mutableIonVolumeGroups() {
  return mutableSetValue(Keys::ionVolumeGroups);
}

const SetterRules* MarkerFragmentGroup::setterRules() const {
  // The base rules are copied and extended once, then shared by all groups.
  static const SetterRules rules = SetterRules(StoredObject::setterRules())
      .addAttribute(Keys::markerFragments, &MarkerFragmentGroup::setMarkerFragmentsArchive);
  return &rules;
}

}  // namespace tessivane
