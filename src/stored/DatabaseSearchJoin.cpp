// DatabaseSearchJoin - a join of several database search results (a search group) that answers like one result.
#include "stored/DatabaseSearchJoin.h"

#include "platform/progress/ProgressManager.h"
#include "stored/ChromatogramGroup.h"
#include "stored/DataCollection.h"
#include "stored/DatabaseSearchResult.h"
#include "stored/IonVolumeGroup.h"
#include "stored/PeptideIDJoined.h"
#include "stored/ProteinIDJoined.h"

namespace tessivane {

std::optional<std::string> DatabaseSearchJoin::name() const {
  return primitiveValue<std::optional<std::string>>(Keys::name);
}
void DatabaseSearchJoin::setName(std::optional<std::string> value) {
  setPrimitiveValue(Keys::name, std::move(value));
}
std::optional<Uuid> DatabaseSearchJoin::idTag() const {
  return primitiveValue<std::optional<Uuid>>(Keys::idTag);
}
void DatabaseSearchJoin::setIdTag(std::optional<Uuid> value) {
  setPrimitiveValue(Keys::idTag, std::move(value));
}
std::optional<std::int64_t> DatabaseSearchJoin::numberOfDatabaseSearches() const {
  return primitiveValue<std::optional<std::int64_t>>(Keys::numberOfDatabaseSearches);
}
void DatabaseSearchJoin::setNumberOfDatabaseSearches(std::optional<std::int64_t> value) {
  setPrimitiveValue(Keys::numberOfDatabaseSearches, value);
}
std::optional<std::int64_t> DatabaseSearchJoin::numberOfProteins() const {
  return primitiveValue<std::optional<std::int64_t>>(Keys::numberOfProteins);
}
void DatabaseSearchJoin::setNumberOfProteins(std::optional<std::int64_t> value) {
  setPrimitiveValue(Keys::numberOfProteins, value);
}
std::optional<std::int64_t> DatabaseSearchJoin::numberOfPeptides() const {
  return primitiveValue<std::optional<std::int64_t>>(Keys::numberOfPeptides);
}
void DatabaseSearchJoin::setNumberOfPeptides(std::optional<std::int64_t> value) {
  setPrimitiveValue(Keys::numberOfPeptides, value);
}
bool DatabaseSearchJoin::objectStoreMember() const {
  return primitiveValue<bool>(Keys::objectStoreMember);
}
void DatabaseSearchJoin::setObjectStoreMember(bool value) {
  setPrimitiveValue(Keys::objectStoreMember, value);
}
bool DatabaseSearchJoin::destinedForDeletion() const {
  return primitiveValue<bool>(Keys::destinedForDeletion);
}
void DatabaseSearchJoin::setDestinedForDeletion(bool value) {
  setPrimitiveValue(Keys::destinedForDeletion, value);
}

std::vector<DatabaseSearchResult*> DatabaseSearchJoin::databaseSearchResults() const {
  return toManyValue<DatabaseSearchResult>(Keys::databaseSearchResults);
}
RelationshipSet DatabaseSearchJoin::mutableDatabaseSearchResults() {
  return mutableSetValue(Keys::databaseSearchResults);
}
std::vector<ProteinIDJoined*> DatabaseSearchJoin::proteinIDsJoined() const {
  return toManyValue<ProteinIDJoined>(Keys::proteinIDsJoined);
}
RelationshipSet DatabaseSearchJoin::mutableProteinIDsJoined() {
  return mutableSetValue(Keys::proteinIDsJoined);
}
std::vector<PeptideIDJoined*> DatabaseSearchJoin::peptideIDsJoined() const {
  return toManyValue<PeptideIDJoined>(Keys::peptideIDsJoined);
}
RelationshipSet DatabaseSearchJoin::mutablePeptideIDsJoined() {
  return mutableSetValue(Keys::peptideIDsJoined);
}
std::vector<IonVolumeGroup*> DatabaseSearchJoin::ionVolumeGroups() const {
  return toManyValue<IonVolumeGroup>(Keys::ionVolumeGroups);
}
RelationshipSet DatabaseSearchJoin::mutableIonVolumeGroups() {
  return mutableSetValue(Keys::ionVolumeGroups);
}
ChromatogramGroup* DatabaseSearchJoin::chromatogramGroup() const {
  return toOneValue<ChromatogramGroup>(Keys::chromatogramGroup);
}
void DatabaseSearchJoin::setChromatogramGroup(ChromatogramGroup* value) {
  setToOneValue(Keys::chromatogramGroup, value);
}
std::vector<DataCollection*> DatabaseSearchJoin::dataCollections() const {
  return toManyValue<DataCollection>(Keys::dataCollections);
}
RelationshipSet DatabaseSearchJoin::mutableDataCollections() {
  return mutableSetValue(Keys::dataCollections);
}

BatchDeletionResult DatabaseSearchJoin::willBeDeleted(ProgressManager* progress) {
  if (progress != nullptr) progress->setInfoText("Deleting a database group");
  return batchDeleteCascadingRelationshipObjects(progress);
}

BatchDeletionResult DatabaseSearchJoin::batchDeleteCascadingRelationshipObjects(ProgressManager* progress) {
  return batchDeleteCascadingRelationshipsFirst(Keys::peptideIDsJoined, progress);
}

}  // namespace tessivane
