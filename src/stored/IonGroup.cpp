// IonGroup - a named group of chromatographic ions, quantified in a chromatogram or chromatogram group.
#include "stored/IonGroup.h"

#include <fmt/format.h>

#include "platform/store/SetterRules.h"
#include "stored/Chromatogram.h"
#include "stored/ChromatogramGroup.h"
#include "stored/DataCollection.h"
#include "stored/IonVolumeGroup.h"
#include "stored/Protein.h"

namespace tessivane {

// Reads and writes the stored values of an ion group and keeps its ion count in step with its
// archived ions. The count is derived: a missing or zero count is worked out from the ion set when
// it is read, and the descriptions are built on it. Replacing the archive also discards the set
// held in memory.
std::optional<std::string> IonGroup::ionGroupName() const {
  return primitiveValue<std::optional<std::string>>(Keys::ionGroupName);
}
void IonGroup::setIonGroupName(std::optional<std::string> value) {
  // Missing and empty names differ here, so going from none to "" is stored as a change.
  if (value == ionGroupName()) return;
  setPrimitiveValue(Keys::ionGroupName, std::move(value));
}
std::optional<ArchivedBytes> IonGroup::ions() const {
  return primitiveValue<std::optional<ArchivedBytes>>(Keys::ions);
}
void IonGroup::setIons(std::optional<ArchivedBytes> value) {
  // The set in memory was read from the old archive; if it were kept, ionSet and the count would
  // go on describing the old ions.
  dropIonCache();
  setPrimitiveValue(Keys::ions, std::move(value));
}
std::optional<std::int64_t> IonGroup::numberOfIons() {
  std::optional<std::int64_t> count = primitiveValue<std::optional<std::int64_t>>(Keys::numberOfIons);
  // None and 0 are treated alike, so an empty group is counted again at each call. The value is
  // read a second time because the refresh writes it to the store attribute and returns nothing.
  if (count.value_or(0) == 0) {
    refreshMembersCount();
    count = primitiveValue<std::optional<std::int64_t>>(Keys::numberOfIons);
  }
  return count;
}
void IonGroup::setNumberOfIons(std::optional<std::int64_t> value) {
  setPrimitiveValue(Keys::numberOfIons, value);
}
bool IonGroup::objectStoreMember() const {
  return primitiveValue<bool>(Keys::objectStoreMember);
}
void IonGroup::setObjectStoreMember(bool value) {
  setPrimitiveValue(Keys::objectStoreMember, value);
}

Chromatogram* IonGroup::chromatogram() const {
  return toOneValue<Chromatogram>(Keys::chromatogram);
}
void IonGroup::setChromatogram(Chromatogram* value) {
  setToOneValue(Keys::chromatogram, value);
}
ChromatogramGroup* IonGroup::chromatogramGroup() const {
  return toOneValue<ChromatogramGroup>(Keys::chromatogramGroup);
}
void IonGroup::setChromatogramGroup(ChromatogramGroup* value) {
  setToOneValue(Keys::chromatogramGroup, value);
}
std::vector<IonVolumeGroup*> IonGroup::ionVolumeGroups() const {
  return toManyValue<IonVolumeGroup>(Keys::ionVolumeGroups);
}
RelationshipSet IonGroup::mutableIonVolumeGroups() {
  return mutableSetValue(Keys::ionVolumeGroups);
}
std::vector<DataCollection*> IonGroup::dataCollections() const {
  return toManyValue<DataCollection>(Keys::dataCollections);
}
RelationshipSet IonGroup::mutableDataCollections() {
  return mutableSetValue(Keys::dataCollections);
}
Protein* IonGroup::protein() const {
  return toOneValue<Protein>(Keys::protein);
}
void IonGroup::setProtein(Protein* value) {
  setToOneValue(Keys::protein, value);
}

// Member count

// Only a count that differs is stored, so that reading a group does not change it.
void IonGroup::refreshMembersCount() {
  const auto count = static_cast<std::int64_t>(ionSet().size());
  // A missing count differs from 0, so an empty group without a count gets 0 stored once; later
  // refreshes find it equal and write nothing.
  if (primitiveValue<std::optional<std::int64_t>>(Keys::numberOfIons) != count) setNumberOfIons(count);
}

// Reading the count may bring the stored count up to date, which is not a change of what the group
// describes; the descriptions are const for the lists that show any stored object.
std::string IonGroup::objectDescription() const {
  return fmt::format("{} ions", const_cast<IonGroup&>(*this).numberOfIons().value_or(0));
}

std::string IonGroup::shortObjectDescription() const {
  return fmt::format("({})", const_cast<IonGroup&>(*this).numberOfIons().value_or(0));
}

// The descriptions show the count, but they are tied to the ions from which it is derived. The
// arrays are static because the returned span does not own its elements.
std::span<const std::string_view> IonGroup::keysAffectingValueForKey(std::string_view key) const {
  static constexpr std::string_view members[] = {Keys::ions};
  static constexpr std::string_view name[] = {Keys::ionGroupName};
  if (key == "objectDescription" || key == "shortObjectDescription") return members;
  if (key == "objectName") return name;
  return StoredObject::keysAffectingValueForKey(key);
}

const SetterRules* IonGroup::setterRules() const {
  // Built once, at the first call, from the inherited rules. The two setters listed do more than
  // store a value: one skips an unchanged name, the other drops the cached ions, and setting by
  // key must not bypass that.
  static const SetterRules rules = SetterRules(StoredObject::setterRules())
      .addAttribute(Keys::ionGroupName, &IonGroup::setIonGroupName)
      .addAttribute(Keys::ions, &IonGroup::setIons);
  return &rules;
}

}  // namespace tessivane
