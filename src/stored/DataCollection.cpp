// DataCollection - a user's working set of stored objects with the saved state of its panes.
#include "stored/DataCollection.h"

#include "stored/Chromatogram.h"
#include "stored/ChromatogramAlignment.h"
#include "stored/ChromatogramGroup.h"
#include "stored/ChromatogramMap.h"
#include "stored/DatabaseSearchJoin.h"
#include "stored/DatabaseSearchResult.h"
#include "stored/IonGroup.h"
#include "stored/MarkerFragmentGroup.h"
#include "stored/MolecularMarkerGroup.h"
#include "stored/MolecularReferenceGroup.h"
#include "stored/NormIonGroup.h"
#include "stored/PrecursorListGroup.h"
#include "stored/ProteinGroup.h"
#include "stored/Sequence.h"
#include "stored/SpectrumSingle.h"
#include "stored/SpectrumView.h"

namespace tessivane {

// Gives typed access to the stored attributes and relationships of a working set, each looked up
// by its key on every call, with no copy cached in the object. Attributes have a getter and a
// setter. To-many relationships instead have a getter returning a vector for reading and a mutable
// counterpart returning a RelationshipSet for changing the membership; there is no setter that
// replaces a whole relationship. Both methods of a pair must use the same key, or changes made
// through one would not show in the other.
std::optional<std::string> DataCollection::name() const {
  return primitiveValue<std::optional<std::string>>(Keys::name);
}
void DataCollection::setName(std::optional<std::string> value) {
  setPrimitiveValue(Keys::name, std::move(value));
}
// Held as ArchivedBytes, while the two view states below are plain Data; nullopt means nothing is
// stored.
std::optional<ArchivedBytes> DataCollection::info() const {
  return primitiveValue<std::optional<ArchivedBytes>>(Keys::info);
}
void DataCollection::setInfo(std::optional<ArchivedBytes> value) {
  setPrimitiveValue(Keys::info, std::move(value));
}
// A plain bool, unlike the other attributes: callers cannot tell a value that was never set from
// false.
bool DataCollection::destinedForDeletion() const {
  return primitiveValue<bool>(Keys::destinedForDeletion);
}
// Only records the mark; nothing is deleted by this call.
void DataCollection::setDestinedForDeletion(bool value) {
  setPrimitiveValue(Keys::destinedForDeletion, value);
}
// Visible and hidden views are stored under separate keys, so setting one leaves the other as it
// was. Moving a view between them takes a write to both.
std::optional<Data> DataCollection::visibleViewsData() const {
  return primitiveValue<std::optional<Data>>(Keys::visibleViewsData);
}
void DataCollection::setVisibleViewsData(std::optional<Data> value) {
  setPrimitiveValue(Keys::visibleViewsData, std::move(value));
}
std::optional<Data> DataCollection::hiddenViewsData() const {
  return primitiveValue<std::optional<Data>>(Keys::hiddenViewsData);
}
void DataCollection::setHiddenViewsData(std::optional<Data> value) {
  setPrimitiveValue(Keys::hiddenViewsData, std::move(value));
}

// The vector is the caller's own: adding or removing elements in it does not change the
// collection. It holds plain pointers and does not keep the objects alive.
std::vector<SpectrumSingle*> DataCollection::spectra() const {
  return toManyValue<SpectrumSingle>(Keys::spectra);
}
// Membership is changed through the returned set. RelationshipSet is the same type for every
// relationship, so the compiler does not notice when the set of one is used for another.
RelationshipSet DataCollection::mutableSpectra() {
  return mutableSetValue(Keys::spectra);
}
std::vector<Chromatogram*> DataCollection::chromatograms() const {
  return toManyValue<Chromatogram>(Keys::chromatograms);
}
RelationshipSet DataCollection::mutableChromatograms() {
  return mutableSetValue(Keys::chromatograms);
}
std::vector<IonGroup*> DataCollection::ionGroups() const {
  return toManyValue<IonGroup>(Keys::ionGroups);
}
RelationshipSet DataCollection::mutableIonGroups() {
  return mutableSetValue(Keys::ionGroups);
}
std::vector<DatabaseSearchResult*> DataCollection::databaseSearchResults() const {
  return toManyValue<DatabaseSearchResult>(Keys::databaseSearchResults);
}
RelationshipSet DataCollection::mutableDatabaseSearchResults() {
  return mutableSetValue(Keys::databaseSearchResults);
}
std::vector<Sequence*> DataCollection::sequences() const {
  return toManyValue<Sequence>(Keys::sequences);
}
RelationshipSet DataCollection::mutableSequences() {
  return mutableSetValue(Keys::sequences);
}
std::vector<ChromatogramGroup*> DataCollection::chromatogramGroups() const {
  return toManyValue<ChromatogramGroup>(Keys::chromatogramGroups);
}
RelationshipSet DataCollection::mutableChromatogramGroups() {
  return mutableSetValue(Keys::chromatogramGroups);
}
// Kept under a key of its own, apart from ionGroups; code that needs both kinds has to ask for
// both.
std::vector<NormIonGroup*> DataCollection::normIonGroups() const {
  return toManyValue<NormIonGroup>(Keys::normIonGroups);
}
RelationshipSet DataCollection::mutableNormIonGroups() {
  return mutableSetValue(Keys::normIonGroups);
}
std::vector<MarkerFragmentGroup*> DataCollection::markerFragmentGroups() const {
  return toManyValue<MarkerFragmentGroup>(Keys::markerFragmentGroups);
}
RelationshipSet DataCollection::mutableMarkerFragmentGroups() {
  return mutableSetValue(Keys::markerFragmentGroups);
}
std::vector<MolecularMarkerGroup*> DataCollection::molecularMarkerGroups() const {
  return toManyValue<MolecularMarkerGroup>(Keys::molecularMarkerGroups);
}
RelationshipSet DataCollection::mutableMolecularMarkerGroups() {
  return mutableSetValue(Keys::molecularMarkerGroups);
}
std::vector<MolecularReferenceGroup*> DataCollection::molecularReferenceGroups() const {
  return toManyValue<MolecularReferenceGroup>(Keys::molecularReferenceGroups);
}
RelationshipSet DataCollection::mutableMolecularReferenceGroups() {
  return mutableSetValue(Keys::molecularReferenceGroups);
}
std::vector<ProteinGroup*> DataCollection::proteinGroups() const {
  return toManyValue<ProteinGroup>(Keys::proteinGroups);
}
RelationshipSet DataCollection::mutableProteinGroups() {
  return mutableSetValue(Keys::proteinGroups);
}
// Joins are a separate relationship from databaseSearchResults, and neither getter looks into the
// other.
std::vector<DatabaseSearchJoin*> DataCollection::databaseSearchJoins() const {
  return toManyValue<DatabaseSearchJoin>(Keys::databaseSearchJoins);
}
RelationshipSet DataCollection::mutableDatabaseSearchJoins() {
  return mutableSetValue(Keys::databaseSearchJoins);
}
std::vector<PrecursorListGroup*> DataCollection::precursorListGroups() const {
  return toManyValue<PrecursorListGroup>(Keys::precursorListGroups);
}
RelationshipSet DataCollection::mutablePrecursorListGroups() {
  return mutableSetValue(Keys::precursorListGroups);
}
// These are stored SpectrumView objects, separate from the pane state in visibleViewsData and
// hiddenViewsData.
std::vector<SpectrumView*> DataCollection::spectrumViews() const {
  return toManyValue<SpectrumView>(Keys::spectrumViews);
}
RelationshipSet DataCollection::mutableSpectrumViews() {
  return mutableSetValue(Keys::spectrumViews);
}
std::vector<ChromatogramMap*> DataCollection::chromatogramMaps() const {
  return toManyValue<ChromatogramMap>(Keys::chromatogramMaps);
}
RelationshipSet DataCollection::mutableChromatogramMaps() {
  return mutableSetValue(Keys::chromatogramMaps);
}
// The element type and the key are given separately in each getter, so a new relationship copied
// from this pair needs both changed, and the key changed again in the mutable counterpart.
std::vector<ChromatogramAlignment*> DataCollection::chromatogramAlignments() const {
  return toManyValue<ChromatogramAlignment>(Keys::chromatogramAlignments);
}
RelationshipSet DataCollection::mutableChromatogramAlignments() {
  return mutableSetValue(Keys::chromatogramAlignments);
}

}  // namespace tessivane
