// MolecularMarker - a target ion of a molecular marker group with the fragment ions that identify it.
#include "stored/MolecularMarker.h"

#include <fmt/format.h>

#include "platform/core/Log.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/SetterRules.h"
#include "stored/ArchivedBytes.h"
#include "stored/ChromatogramSpectrum.h"
#include "stored/FragmentSpectrum.h"
#include "stored/LogCategory.h"
#include "stored/ManagedCachedData.h"
#include "stored/MarkerFragmentGroup.h"
#include "stored/MarkerSet.h"
#include "stored/MolecularMarkerGroup.h"

namespace tessivane {
namespace {
// Implements a marker's stored attributes and relationships as typed reads and writes by key on
// the base object, so the values live in the store and not in fields here. Most setters only write
// their key. The name and the fragment group are tied together: changing either one renames the
// group through the helper below, and replacing the group also deletes the former one. Correlation
// times are kept as archived bytes, encoded on writing and decoded on reading.
std::string fragmentGroupNameOfMarker(const std::optional<std::string>& name) {
  return name && !name->empty() ? *name + " - Fragments" : std::string();
}
}  // namespace

std::optional<std::string> MolecularMarker::name() const {
  return primitiveValue<std::optional<std::string>>(Keys::name);
}
// The value is copied into the store, not moved, because the next line still needs it to build the
// group's name. A marker named "A" gives its group "A - Fragments"; an empty or absent name gives
// the group an empty one. Without a group only the marker changes.
void MolecularMarker::setName(std::optional<std::string> value) {
  setPrimitiveValue(Keys::name, value);
  if (MarkerFragmentGroup* group = markerFragmentGroup()) group->setName(fragmentGroupNameOfMarker(value));
}
std::optional<std::string> MolecularMarker::info() const {
  return primitiveValue<std::optional<std::string>>(Keys::info);
}
void MolecularMarker::setInfo(std::optional<std::string> value) {
  setPrimitiveValue(Keys::info, std::move(value));
}
// None and 0 stay distinct here, while mz() in the header turns none into 0.0. Callers that must
// know whether a value was ever set need this getter.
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
// Each call decodes the stored bytes and hands out a separate value, so a change to the result
// reaches the store only through the setter.
std::optional<MarkerCorrelationTimes> MolecularMarker::correlationBasedTimeInChromatograms() const {
  std::optional<ArchivedBytes> stored = primitiveValue<std::optional<ArchivedBytes>>(Keys::correlationBasedTimeInChromatograms);
  // Empty bytes count as nothing stored, so they return none without a log entry; only bytes that
  // fail to decode are reported.
  if (!stored || stored->bytes.empty()) return std::nullopt;
  Expected<MarkerCorrelationTimes> times = unarchivedMarkerCorrelationTimes(stored->bytes);
  if (!times) {
    logError(storedLogCategory, fmt::format("The correlation times of {} cannot be read: {}",
                                            objectID().uriRepresentation(), times.error().message()));
    // To the caller a failed read looks the same as no times at all. The stored bytes are left as
    // they are.
    return std::nullopt;
  }
  return std::move(*times);
}
void MolecularMarker::setCorrelationBasedTimeInChromatograms(std::optional<MarkerCorrelationTimes> value) {
  // Stays empty when no value is given, so the write below clears the attribute instead of storing
  // an archive of nothing.
  std::optional<ArchivedBytes> stored;
  if (value) stored = ArchivedBytes{archivedMarkerCorrelationTimes(*value)};
  setPrimitiveValue(Keys::correlationBasedTimeInChromatograms, std::move(stored));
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
// Passing nullptr unlinks the current group and deletes it as well, so a group that must survive
// cannot be detached through this setter.
void MolecularMarker::setMarkerFragmentGroup(MarkerFragmentGroup* value) {
  MarkerFragmentGroup* previous = markerFragmentGroup();
  // Without this return, setting the group already linked would go on to delete that very group
  // below.
  if (value == previous) return;
  // The former group was read above because this write replaces the link to it. Linking first also
  // means the marker no longer refers to that group when it is deleted.
  setToOneValue(Keys::markerFragmentGroup, value);
  if (value != nullptr) value->setName(fragmentGroupNameOfMarker(name()));
  // A group already marked as deleted is not deleted a second time. A failed deletion is only
  // logged: the new link and name stay in place and the caller is not told.
  if (previous != nullptr && !previous->isDeleted())
    if (Expected<void> deleted = managedObjectContext()->deleteObject(previous); !deleted)
      logError(storedLogCategory, fmt::format("The former fragment group of {} could not be deleted: {}",
                                              objectID().uriRepresentation(), deleted.error().message()));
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
// Only the link changes: unlike the setter of the fragment group, this one neither deletes the
// previous object nor renames the new one.
void MolecularMarker::setFragmentSpectrum(FragmentSpectrum* value) {
  setToOneValue(Keys::fragmentSpectrum, value);
}
ManagedCachedData* MolecularMarker::managedCachedData() const {
  return toOneValue<ManagedCachedData>(Keys::managedCachedData);
}
void MolecularMarker::setManagedCachedData(ManagedCachedData* value) {
  setToOneValue(Keys::managedCachedData, value);
}

// The progress argument is left unnamed and nullptr is passed on, so even a caller that supplies a
// manager gets no steps from a marker.
BatchDeletionResult MolecularMarker::batchDeleteCascadingRelationshipObjects(ProgressManager*) {
  return StoredObject::batchDeleteCascadingRelationshipObjects(nullptr);
}

// A rename by key (panes, scripting) renames the fragment group too. Restores set the name before
// the group is linked (the undo form links to-ones as the store does; exchange documents carry the
// group after the marker's attributes), so they leave the group's own name alone.
const SetterRules* MolecularMarker::setterRules() const {
  // Built once, on the first call, and shared by later calls. It starts from the base class's
  // rules, so those still apply, and adds the one for the name.
  static const SetterRules rules =
      SetterRules(StoredObject::setterRules()).addAttribute(Keys::name, &MolecularMarker::setName);
  return &rules;
}

}  // namespace tessivane
