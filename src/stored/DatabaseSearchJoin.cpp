// DatabaseSearchJoin - a join of several database search results (a search group) that answers like one result.
#include "stored/DatabaseSearchJoin.h"

#include <unordered_set>

#include "platform/progress/ProgressManager.h"
#include "stored/ChromatogramGroup.h"
#include "stored/DataCollection.h"
#include "stored/DatabaseSearchResult.h"
#include "stored/IonVolumeGroup.h"
#include "stored/PeptideIDJoined.h"
#include "stored/ProteinIDJoined.h"
#include "stored/identifications/StoredCopies.h"

namespace tessivane {

// Keeps the counters of a join, gathers its chromatograms, copies it and runs its batch deletion;
// the remaining methods read and write model values by key. The counters are filled on demand: a
// read answers a stored number other than zero, and otherwise counts the relationships, stores the
// results and reads again. A copy is built step by step and discarded as a whole when a step
// fails.
FetchRequest DatabaseSearchJoin::fetchRequest() {
  FetchRequest request;
  request.entityName = entityName;
  return request;
}

void DatabaseSearchJoin::awakeFromInsert() {
  StoredObject::awakeFromInsert();
  setIdTag(Uuid::random());
}

// A count equal to the stored one is not stored again: reading the counters of an empty join
// leaves the join unchanged.
void DatabaseSearchJoin::refreshMembersCount() {
  auto storeCount = [this](std::string_view key, std::size_t count) {
    const auto value = static_cast<std::int64_t>(count);
    // An optional without a value differs from every number, so a missing count is stored even
    // when it is 0, while a stored 0 is not written again.
    if (primitiveValue<std::optional<std::int64_t>>(key) != value) setPrimitiveValue(key, std::optional<std::int64_t>(value));
  };
  // The three counts are refreshed together, so reading one counter that is 0 also brings the
  // other two up to date.
  storeCount(Keys::numberOfPeptides, peptideIDsJoined().size());
  storeCount(Keys::numberOfProteins, proteinIDsJoined().size());
  storeCount(Keys::numberOfDatabaseSearches, databaseSearchResults().size());
}

// Takes the getter of the stored count as a member pointer, so that the three counters share one
// path. Zero is treated like a missing value: a stored 7 is answered without counting, whereas a 0
// is counted again at each read. An empty join therefore pays for the count every time, but
// members added later are noticed. The method is not const because a read may store.
std::int64_t DatabaseSearchJoin::countedValue(std::optional<std::int64_t> (DatabaseSearchJoin::*stored)() const) {
  if (std::int64_t value = (this->*stored)().value_or(0); value != 0) return value;
  refreshMembersCount();
  return (this->*stored)().value_or(0);
}

std::int64_t DatabaseSearchJoin::numberOfDatabaseSearches() {
  return countedValue(&DatabaseSearchJoin::storedNumberOfDatabaseSearches);
}
std::int64_t DatabaseSearchJoin::numberOfProteins() { return countedValue(&DatabaseSearchJoin::storedNumberOfProteins); }
std::int64_t DatabaseSearchJoin::numberOfPeptides() { return countedValue(&DatabaseSearchJoin::storedNumberOfPeptides); }

// Lists the chromatograms of the group first and then those of the search results, each once. A
// group with A and B and results with B, none and C give A, B, C.
std::vector<Chromatogram*> DatabaseSearchJoin::allLinkedChromatograms() const {
  std::vector<Chromatogram*> linked;
  std::unordered_set<Chromatogram*> seen;
  auto addOnce = [&](Chromatogram* chromatogram) {
    // The null check comes first because a search result may have no chromatogram; insert()
    // reports true only for a pointer not seen before.
    if (chromatogram != nullptr && seen.insert(chromatogram).second) linked.push_back(chromatogram);
  };
  if (ChromatogramGroup* group = chromatogramGroup()) {
    for (Chromatogram* chromatogram : group->chromatograms()) addOnce(chromatogram);
  }
  for (const DatabaseSearchResult* result : databaseSearchResults()) addOnce(result->chromatogram());
  return linked;
}

// Copies the joined proteins as new objects but shares the search results, so the new join refers
// to the same result objects as this one. The caller gets either a join with all of these or an
// error.
Expected<DatabaseSearchJoin*> DatabaseSearchJoin::objectStoreCopy() {
  Expected<DatabaseSearchJoin*> copy = attributesCopyOf(*this);
  if (!copy) return copy;
  DatabaseSearchJoin& join = **copy;
  // A join named "Liver" yields "Liver copy"; a join without a name gets none here.
  if (std::optional<std::string> joinName = name()) join.setName(*joinName + " copy");
  for (ProteinIDJoined* protein : proteinIDsJoined()) {
    Expected<ProteinIDJoined*> proteinCopy = protein->objectStoreCopy();
    if (!proteinCopy) {
      discardUnsavedCopy(join);  // takes the joined proteins copied so far along
      return unexpected(proteinCopy.error());
    }
    (*proteinCopy)->setDatabaseSearchJoin(&join);
    // Peptides refer to the join directly as well as through their protein, so each needs its own
    // link to the copy.
    for (PeptideIDJoined* peptide : (*proteinCopy)->peptideIDsJoined()) peptide->setDatabaseSearchJoin(&join);
  }
  for (DatabaseSearchResult* result : databaseSearchResults()) {
    // The result itself is inserted, not a copy of it. A refused insertion discards the new join
    // along with the proteins already attached to it.
    if (Expected<void> added = join.mutableDatabaseSearchResults().insert(result); !added) {
      discardUnsavedCopy(join);
      return unexpected(added.error());
    }
  }
  return copy;
}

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
// Answers the stored value without counting. countedValue() reads through this getter; if it went
// through numberOfDatabaseSearches() instead, the two would call each other without end.
std::optional<std::int64_t> DatabaseSearchJoin::storedNumberOfDatabaseSearches() const {
  return primitiveValue<std::optional<std::int64_t>>(Keys::numberOfDatabaseSearches);
}
// A number other than zero set here is answered as it stands until the next refresh; no value, or
// 0, makes the next read count.
void DatabaseSearchJoin::setNumberOfDatabaseSearches(std::optional<std::int64_t> value) {
  setPrimitiveValue(Keys::numberOfDatabaseSearches, value);
}
std::optional<std::int64_t> DatabaseSearchJoin::storedNumberOfProteins() const {
  return primitiveValue<std::optional<std::int64_t>>(Keys::numberOfProteins);
}
void DatabaseSearchJoin::setNumberOfProteins(std::optional<std::int64_t> value) {
  setPrimitiveValue(Keys::numberOfProteins, value);
}
std::optional<std::int64_t> DatabaseSearchJoin::storedNumberOfPeptides() const {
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

// The vector is the caller's own, so the relationship may be changed while looping over it.
std::vector<DatabaseSearchResult*> DatabaseSearchJoin::databaseSearchResults() const {
  return toManyValue<DatabaseSearchResult>(Keys::databaseSearchResults);
}
// This call leaves the stored number of searches alone; refreshMembersCount() brings it up to date
// after a change.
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
// May be null, which allLinkedChromatograms() checks before it asks for the group's chromatograms.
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

// Progress is optional: without it no text is shown, and the null pointer is passed on to the
// deletion.
BatchDeletionResult DatabaseSearchJoin::willBeDeleted(ProgressManager* progress) {
  if (progress != nullptr) progress->setInfoText("Deleting a database group");
  return batchDeleteCascadingRelationshipObjects(progress);
}

// Decides only the order, by naming the joined peptides as the relationship to go first; the
// helper does the deleting and supplies the result.
BatchDeletionResult DatabaseSearchJoin::batchDeleteCascadingRelationshipObjects(ProgressManager* progress) {
  return batchDeleteCascadingRelationshipsFirst(Keys::peptideIDsJoined, progress);
}

}  // namespace tessivane
