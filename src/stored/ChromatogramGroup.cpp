// ChromatogramGroup - chromatograms compared together, with their alignments and normalisations.
#include "stored/ChromatogramGroup.h"

#include "stored/Chromatogram.h"
#include "stored/ChromatogramAlignment.h"
#include "stored/ChromatogramMap.h"
#include "stored/ChromatogramNormalization.h"
#include "stored/DataCollection.h"
#include "stored/DatabaseSearchJoin.h"
#include "stored/DatabaseSearchResult.h"
#include "stored/IonGroup.h"
#include "stored/NormIonGroup.h"
#include "stored/ProteinGroup.h"

namespace tessivane {

std::optional<std::string> ChromatogramGroup::chromatogramGroupName() const {
  return primitiveValue<std::optional<std::string>>(Keys::chromatogramGroupName);
}
void ChromatogramGroup::setChromatogramGroupName(std::optional<std::string> value) {
  setPrimitiveValue(Keys::chromatogramGroupName, std::move(value));
}
std::optional<ArchivedBytes> ChromatogramGroup::info() const {
  return primitiveValue<std::optional<ArchivedBytes>>(Keys::info);
}
void ChromatogramGroup::setInfo(std::optional<ArchivedBytes> value) {
  setPrimitiveValue(Keys::info, std::move(value));
}

std::vector<Chromatogram*> ChromatogramGroup::chromatograms() const {
  return toManyValue<Chromatogram>(Keys::chromatograms);
}
RelationshipSet ChromatogramGroup::mutableChromatograms() {
  return mutableSetValue(Keys::chromatograms);
}
std::vector<ChromatogramAlignment*> ChromatogramGroup::chromatogramAlignments() const {
  return toManyValue<ChromatogramAlignment>(Keys::chromatogramAlignments);
}
RelationshipSet ChromatogramGroup::mutableChromatogramAlignments() {
  return mutableSetValue(Keys::chromatogramAlignments);
}
std::vector<ChromatogramNormalization*> ChromatogramGroup::chromatogramNormalizations() const {
  return toManyValue<ChromatogramNormalization>(Keys::chromatogramNormalizations);
}
RelationshipSet ChromatogramGroup::mutableChromatogramNormalizations() {
  return mutableSetValue(Keys::chromatogramNormalizations);
}
std::vector<ChromatogramMap*> ChromatogramGroup::chromatogramMaps() const {
  return toManyValue<ChromatogramMap>(Keys::chromatogramMaps);
}
RelationshipSet ChromatogramGroup::mutableChromatogramMaps() {
  return mutableSetValue(Keys::chromatogramMaps);
}
NormIonGroup* ChromatogramGroup::normIonGroup() const {
  return toOneValue<NormIonGroup>(Keys::normIonGroup);
}
void ChromatogramGroup::setNormIonGroup(NormIonGroup* value) {
  setToOneValue(Keys::normIonGroup, value);
}
std::vector<IonGroup*> ChromatogramGroup::ionGroups() const {
  return toManyValue<IonGroup>(Keys::ionGroups);
}
RelationshipSet ChromatogramGroup::mutableIonGroups() {
  return mutableSetValue(Keys::ionGroups);
}
std::vector<DatabaseSearchResult*> ChromatogramGroup::databaseSearchResults() const {
  return toManyValue<DatabaseSearchResult>(Keys::databaseSearchResults);
}
RelationshipSet ChromatogramGroup::mutableDatabaseSearchResults() {
  return mutableSetValue(Keys::databaseSearchResults);
}
std::vector<DatabaseSearchJoin*> ChromatogramGroup::databaseSearchJoins() const {
  return toManyValue<DatabaseSearchJoin>(Keys::databaseSearchJoins);
}
RelationshipSet ChromatogramGroup::mutableDatabaseSearchJoins() {
  return mutableSetValue(Keys::databaseSearchJoins);
}
std::vector<ProteinGroup*> ChromatogramGroup::proteinGroups() const {
  return toManyValue<ProteinGroup>(Keys::proteinGroups);
}
RelationshipSet ChromatogramGroup::mutableProteinGroups() {
  return mutableSetValue(Keys::proteinGroups);
}
DataCollection* ChromatogramGroup::dataCollection() const {
  return toOneValue<DataCollection>(Keys::dataCollection);
}
void ChromatogramGroup::setDataCollection(DataCollection* value) {
  setToOneValue(Keys::dataCollection, value);
}

}  // namespace tessivane
