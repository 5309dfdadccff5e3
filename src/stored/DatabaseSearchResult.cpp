// DatabaseSearchResult - one imported database search with its protein and peptide identifications.
#include "stored/DatabaseSearchResult.h"

#include <fmt/format.h>

#include "foundations/ProcessServices.h"
#include "platform/progress/ProgressManager.h"
#include "platform/store/SetterRules.h"
#include "stored/Chromatogram.h"
#include "stored/ChromatogramGroup.h"
#include "stored/DataCollection.h"
#include "stored/DataLibraryChanged.h"
#include "stored/DatabaseSearchJoin.h"
#include "stored/IonVolumeGroup.h"
#include "stored/PeptideID.h"
#include "stored/ProteinID.h"
#include "stored/identifications/StoredCopies.h"

namespace tessivane {

FetchRequest DatabaseSearchResult::fetchRequest() {
  FetchRequest request;
  request.entityName = entityName;
  return request;
}

// A missing name and a stored empty name both read as the empty string here. Code that must tell
// them apart reads the primitive value, as the setter below does.
std::string DatabaseSearchResult::databaseSearchResultName() const {
  return primitiveValue<std::optional<std::string>>(Keys::databaseSearchResultName).value_or(std::string());
}
void DatabaseSearchResult::setDatabaseSearchResultName(std::optional<std::string> value) {
  // Read as the raw optional, not through databaseSearchResultName(), which turns none into "".
  // With none stored and "" passed in, the accessor would make the two look equal and the write
  // would be skipped; here it goes through. Passing none over a stored "A" also goes through and
  // clears the name.
  std::optional<std::string> stored = primitiveValue<std::optional<std::string>>(Keys::databaseSearchResultName);
  if (stored && value && *stored == *value) return;
  setPrimitiveValue(Keys::databaseSearchResultName, std::move(value));
}
std::optional<std::string> DatabaseSearchResult::typeOfSearchEngine() const {
  return primitiveValue<std::optional<std::string>>(Keys::typeOfSearchEngine);
}
void DatabaseSearchResult::setTypeOfSearchEngine(std::optional<std::string> value) {
  setPrimitiveValue(Keys::typeOfSearchEngine, std::move(value));
}
std::optional<std::string> DatabaseSearchResult::rawFileName() const {
  return primitiveValue<std::optional<std::string>>(Keys::rawFileName);
}
void DatabaseSearchResult::setRawFileName(std::optional<std::string> value) {
  setPrimitiveValue(Keys::rawFileName, std::move(value));
}
std::optional<std::string> DatabaseSearchResult::resultURLString() const {
  return primitiveValue<std::optional<std::string>>(Keys::resultURLString);
}
void DatabaseSearchResult::setResultURLString(std::optional<std::string> value) {
  setPrimitiveValue(Keys::resultURLString, std::move(value));
}
// Answers the stored number as it stands. The counter of the same name in DatabaseSearchJoin
// recounts when it reads 0 or none; this one stays as it was after members come or go, until
// refreshMembersCount runs.
std::optional<std::int64_t> DatabaseSearchResult::numberOfProteins() const {
  return primitiveValue<std::optional<std::int64_t>>(Keys::numberOfProteins);
}
void DatabaseSearchResult::setNumberOfProteins(std::optional<std::int64_t> value) {
  setPrimitiveValue(Keys::numberOfProteins, value);
}
std::optional<std::int64_t> DatabaseSearchResult::numberOfPeptides() const {
  return primitiveValue<std::optional<std::int64_t>>(Keys::numberOfPeptides);
}
void DatabaseSearchResult::setNumberOfPeptides(std::optional<std::int64_t> value) {
  setPrimitiveValue(Keys::numberOfPeptides, value);
}
std::optional<Uuid> DatabaseSearchResult::idTag() const {
  return primitiveValue<std::optional<Uuid>>(Keys::idTag);
}
void DatabaseSearchResult::setIdTag(std::optional<Uuid> value) {
  setPrimitiveValue(Keys::idTag, std::move(value));
}
bool DatabaseSearchResult::destinedForDeletion() const {
  return primitiveValue<bool>(Keys::destinedForDeletion);
}
void DatabaseSearchResult::setDestinedForDeletion(bool value) {
  setPrimitiveValue(Keys::destinedForDeletion, value);
}

// ---- lifecycle, name and counters

void DatabaseSearchResult::awakeFromInsert() {
  StoredObject::awakeFromInsert();
  // Gives each newly inserted result a tag of its own. A copy from objectStoreCopy ends up with
  // the tag of its source, so equal tags do not prove that two pointers mean the same object.
  setIdTag(Uuid::random());
}

std::span<const std::string_view> DatabaseSearchResult::keysAffectingValueForKey(std::string_view key) const {
  // Static because the function returns a span, which owns nothing: the arrays must outlive the
  // call.
  static constexpr std::string_view members[] = {Keys::peptideID, Keys::proteinID};
  static constexpr std::string_view name[] = {Keys::databaseSearchResultName};
  // The keys handled here answer their own list in place of the inherited one; the two are not
  // merged. Other keys fall through to StoredObject.
  if (key == "shortObjectDescription" || key == "objectDescription") return members;
  if (key == "objectName") return name;
  return StoredObject::keysAffectingValueForKey(key);
}

std::string DatabaseSearchResult::name() const {
  // Counts the result's own two relationships, not the peptides summed over the proteins. With the
  // name "Run 1", 12 proteins and 340 peptides the text is "Run 1 (12 proteins, 340 peptides)".
  const std::string counts = fmt::format("({} proteins, {} peptides)", proteinID().size(), peptideID().size());
  const std::string stored = databaseSearchResultName();
  return stored.empty() ? counts : stored + " " + counts;
}

void DatabaseSearchResult::refreshMembersCount() {
  // Both setters run even when the count is unchanged, unlike the refresh in DatabaseSearchJoin,
  // which writes only where the number differs.
  setNumberOfProteins(static_cast<std::int64_t>(proteinID().size()));
  setNumberOfPeptides(static_cast<std::int64_t>(peptideID().size()));
}

Expected<DatabaseSearchResult*> DatabaseSearchResult::objectStoreCopy() {
  Expected<DatabaseSearchResult*> copy = attributesCopyOf(*this);
  if (!copy) return copy;
  DatabaseSearchResult& result = **copy;
  result.setDatabaseSearchResultName(databaseSearchResultName() + " copy");
  for (ProteinID* protein : proteinID()) {
    // The protein's copy brings copies of its peptides along, which is why a peptide shared by two
    // proteins arrives twice.
    Expected<ProteinID*> proteinCopy = protein->objectStoreCopy();
    if (!proteinCopy) {
      discardUnsavedCopy(result);  // takes the proteins and peptides copied so far along
      return unexpected(proteinCopy.error());
    }
    (*proteinCopy)->setDatabaseSearchResult(&result);
    // The copied peptides need their own link to the new result: name(), refreshMembersCount and
    // the deletion all work from the result's peptideID relationship, not through the proteins.
    // For two proteins sharing one peptide the copy holds 2 peptides, while the counter taken over
    // from the source may still say 1 until refreshMembersCount runs.
    for (PeptideID* peptide : (*proteinCopy)->peptideID()) peptide->setDatabaseSearchResult(&result);
  }
  // Reached only when every protein was copied; the failure path above returns before it, so a
  // discarded copy is not announced.
  postDataLibraryChanged(ProcessServices::dataLibraryOf(managedObjectContext()), {result.objectID()},
                         PostingStyle::whenIdle);
  return copy;
}

// ---- relationships

std::vector<ProteinID*> DatabaseSearchResult::proteinID() const {
  return toManyValue<ProteinID>(Keys::proteinID);
}
// proteinID() returns a vector by value, so changing that vector leaves the relationship
// untouched. Membership is changed through this set, or from the member's side with
// setDatabaseSearchResult, as objectStoreCopy does.
RelationshipSet DatabaseSearchResult::mutableProteinID() {
  return mutableSetValue(Keys::proteinID);
}
std::vector<PeptideID*> DatabaseSearchResult::peptideID() const {
  return toManyValue<PeptideID>(Keys::peptideID);
}
RelationshipSet DatabaseSearchResult::mutablePeptideID() {
  return mutableSetValue(Keys::peptideID);
}
Chromatogram* DatabaseSearchResult::chromatogram() const {
  return toOneValue<Chromatogram>(Keys::chromatogram);
}
void DatabaseSearchResult::setChromatogram(Chromatogram* value) {
  // Sets the relationship alone. Correlating the peptides with the spectra is started by
  // linkToChromatogram, and clearing what was measured belongs to the unlink methods.
  setToOneValue(Keys::chromatogram, value);
}
ChromatogramGroup* DatabaseSearchResult::chromatogramGroup() const {
  return toOneValue<ChromatogramGroup>(Keys::chromatogramGroup);
}
void DatabaseSearchResult::setChromatogramGroup(ChromatogramGroup* value) {
  setToOneValue(Keys::chromatogramGroup, value);
}
std::vector<DatabaseSearchJoin*> DatabaseSearchResult::databaseSearchJoins() const {
  return toManyValue<DatabaseSearchJoin>(Keys::databaseSearchJoins);
}
RelationshipSet DatabaseSearchResult::mutableDatabaseSearchJoins() {
  // Editing this set changes only which joins list the result. The joined proteins and peptides
  // are built and taken away by the add and remove methods of DatabaseSearchJoin.
  return mutableSetValue(Keys::databaseSearchJoins);
}
std::vector<DataCollection*> DatabaseSearchResult::dataCollections() const {
  return toManyValue<DataCollection>(Keys::dataCollections);
}
RelationshipSet DatabaseSearchResult::mutableDataCollections() {
  return mutableSetValue(Keys::dataCollections);
}
std::vector<IonVolumeGroup*> DatabaseSearchResult::ionVolumeGroups() const {
  return toManyValue<IonVolumeGroup>(Keys::ionVolumeGroups);
}
RelationshipSet DatabaseSearchResult::mutableIonVolumeGroups() {
  return mutableSetValue(Keys::ionVolumeGroups);
}

BatchDeletionResult DatabaseSearchResult::willBeDeleted(ProgressManager* progress) {
  // Progress is optional; the text is set before the work starts so that it shows while the
  // deletion runs.
  if (progress != nullptr) progress->setInfoText("Deleting a database search");
  return batchDeleteCascadingRelationshipObjects(progress);
}

BatchDeletionResult DatabaseSearchResult::batchDeleteCascadingRelationshipObjects(ProgressManager* progress) {
  // The key passed here decides what is deleted first.
  return batchDeleteCascadingRelationshipsFirst(Keys::peptideID, progress);
}

const SetterRules* DatabaseSearchResult::setterRules() const {
  // Built once, on the first call, from a copy of the inherited rules, so those stay in force.
  // Registering the name's setter lets setting by key pass through its check for an equal value
  // too.
  static const SetterRules rules = SetterRules(StoredObject::setterRules())
      .addAttribute(Keys::databaseSearchResultName, &DatabaseSearchResult::setDatabaseSearchResultName);
  return &rules;
}

}  // namespace tessivane
