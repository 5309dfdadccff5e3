// ProteinGroup - a user's protein group for quantification, with its proteins and peptides.
#include "stored/ProteinGroup.h"

#include "foundations/BatchDeletion.h"
#include "platform/core/Log.h"
#include "platform/progress/ProgressManager.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/Chromatogram.h"
#include "stored/ChromatogramGroup.h"
#include "stored/DataCollection.h"
#include "stored/IonVolumeGroup.h"
#include "stored/LogCategory.h"
#include "stored/Protein.h"
#include "stored/identifications/StoredCopies.h"

namespace tessivane {

// Only the entity name is set. The request is returned by value, so a caller can narrow its own
// copy without affecting others.
FetchRequest ProteinGroup::fetchRequest() {
  FetchRequest request;
  request.entityName = entityName;
  return request;
}

// ---- lifecycle and member counts

void ProteinGroup::awakeFromInsert() {
  StoredObject::awakeFromInsert();
  requiresMembersCount_ = false;
}

void ProteinGroup::awakeFromFetch() {
  StoredObject::awakeFromFetch();
  requiresMembersCount_ = false;
}

// Brings the stored counts in line with the members before each save. A group being deleted is
// skipped, as its counts no longer matter and its members need not be walked.
void ProteinGroup::willSave() {
  StoredObject::willSave();
  if (!isDeleted()) refreshMembersCount();
}

// Recounts from the relationships, whatever is stored. With 3 proteins stored and 2 present it
// writes 2; a missing count compares as 0, so a group that has no members and no stored count is
// left untouched.
void ProteinGroup::refreshMembersCount() {
  const std::vector<Protein*> members = proteins();
  const auto proteinCount = static_cast<std::int64_t>(members.size());
  std::int64_t peptideCount = 0;
  for (const Protein* protein : members) peptideCount += protein->numberOfPeptides();
  // The setters run only on a difference, so saving a group whose counts are right changes no
  // attribute.
  if (primitiveValue<std::optional<std::int64_t>>(Keys::numberOfProteins).value_or(0) != proteinCount)
    setNumberOfProteins(proteinCount);
  if (primitiveValue<std::optional<std::int64_t>>(Keys::numberOfPeptides).value_or(0) != peptideCount)
    setNumberOfPeptides(peptideCount);
  requiresMembersCount_ = false;
}

// A count of 0 is never stored, so a group without members counts again at the next call.
std::int64_t ProteinGroup::storedCountOrCount(std::string_view key, std::int64_t count) {
  // A missing count and a stored 0 are treated alike. Any other stored count wins over the one
  // passed in: with 4 stored and 5 counted the answer is 4, until refreshMembersCount() runs at
  // the next save.
  const std::int64_t stored = primitiveValue<std::optional<std::int64_t>>(key).value_or(0);
  if (stored != 0) return stored;
  // Reading a count can thus write an attribute, which is why numberOfProteins() and
  // numberOfPeptides() are not const.
  if (count != 0) setPrimitiveValue(key, std::optional<std::int64_t>(count));
  return count;
}

// Joins the peptides of each protein, protein by protein, into a new vector. Nothing is sorted or
// merged.
std::vector<Peptide*> ProteinGroup::peptides() const {
  std::vector<Peptide*> all;
  for (const Protein* protein : proteins()) {
    std::vector<Peptide*> own = protein->peptides();
    all.insert(all.end(), own.begin(), own.end());
  }
  return all;
}

// Works as Protein::objectStoreCopy does, one level up: each protein copies itself with its
// peptides and joins the new group, and the first failure discards everything and returns its
// error. Of the relationships, only the proteins are filled in here.
Expected<ProteinGroup*> ProteinGroup::objectStoreCopy() {
  Expected<ProteinGroup*> copy = attributesCopyOf(*this);
  if (!copy) return copy;
  // A group named "Liver" gives "Liver copy"; a group without a name gets no suffix.
  if (std::optional<std::string> groupName = name()) (*copy)->setName(*groupName + " copy");
  for (Protein* protein : proteins()) {
    Expected<Protein*> proteinCopy = protein->objectStoreCopy();
    Expected<void> added = proteinCopy ? (*copy)->mutableProteins().insert(*proteinCopy) : Expected<void>();
    if (!proteinCopy || !added) {
      // This protein copy is not yet in the group's set, so it is discarded separately from the
      // group.
      if (proteinCopy) discardUnsavedCopy(**proteinCopy);
      discardUnsavedCopy(**copy);  // takes the proteins copied so far along
      return unexpected(proteinCopy ? added.error() : proteinCopy.error());
    }
  }
  return copy;
}

// Names the stored keys on which a derived text depends, so that a change of the proteins also
// counts as a change of both descriptions, and a change of the name as one of the object name.
// Other keys are left to the base class.
std::span<const std::string_view> ProteinGroup::keysAffectingValueForKey(std::string_view key) const {
  // The answer is a span onto these arrays, so they must be static to outlive the call.
  static constexpr std::string_view members[] = {Keys::proteins};
  static constexpr std::string_view name[] = {Keys::name};
  if (key == "shortObjectDescription" || key == "objectDescription") return members;
  if (key == "objectName") return name;
  return StoredObject::keysAffectingValueForKey(key);
}

// ---- accessors

std::optional<std::string> ProteinGroup::name() const {
  return primitiveValue<std::optional<std::string>>(Keys::name);
}
void ProteinGroup::setName(std::optional<std::string> value) {
  setPrimitiveValue(Keys::name, std::move(value));
}
// The proteins are counted before the call, so the relationship is read even when a stored count
// answers.
std::int64_t ProteinGroup::numberOfProteins() {
  return storedCountOrCount(Keys::numberOfProteins, static_cast<std::int64_t>(proteins().size()));
}
// Setting nullopt or 0 makes the next numberOfProteins() take the count from the relationship
// again.
void ProteinGroup::setNumberOfProteins(std::optional<std::int64_t> value) {
  setPrimitiveValue(Keys::numberOfProteins, value);
}
// Builds the whole peptide list through every protein just to take its size, also when a stored
// count is answered.
std::int64_t ProteinGroup::numberOfPeptides() {
  return storedCountOrCount(Keys::numberOfPeptides, static_cast<std::int64_t>(peptides().size()));
}
void ProteinGroup::setNumberOfPeptides(std::optional<std::int64_t> value) {
  setPrimitiveValue(Keys::numberOfPeptides, value);
}
std::optional<double> ProteinGroup::o18LabellingDegree() const {
  return primitiveValue<std::optional<double>>(Keys::o18LabellingDegree);
}
void ProteinGroup::setO18LabellingDegree(std::optional<double> value) {
  setPrimitiveValue(Keys::o18LabellingDegree, value);
}
bool ProteinGroup::objectStoreMember() const {
  return primitiveValue<bool>(Keys::objectStoreMember);
}
void ProteinGroup::setObjectStoreMember(bool value) {
  setPrimitiveValue(Keys::objectStoreMember, value);
}

std::vector<Protein*> ProteinGroup::proteins() const {
  return toManyValue<Protein>(Keys::proteins);
}
RelationshipSet ProteinGroup::mutableProteins() {
  return mutableSetValue(Keys::proteins);
}
Chromatogram* ProteinGroup::chromatogram() const {
  return toOneValue<Chromatogram>(Keys::chromatogram);
}
void ProteinGroup::setChromatogram(Chromatogram* value) {
  setToOneValue(Keys::chromatogram, value);
}
ChromatogramGroup* ProteinGroup::chromatogramGroup() const {
  return toOneValue<ChromatogramGroup>(Keys::chromatogramGroup);
}
void ProteinGroup::setChromatogramGroup(ChromatogramGroup* value) {
  setToOneValue(Keys::chromatogramGroup, value);
}
Chromatogram* ProteinGroup::referenceChromatogram() const {
  return toOneValue<Chromatogram>(Keys::referenceChromatogram);
}
void ProteinGroup::setReferenceChromatogram(Chromatogram* value) {
  setToOneValue(Keys::referenceChromatogram, value);
}
DataCollection* ProteinGroup::dataCollection() const {
  return toOneValue<DataCollection>(Keys::dataCollection);
}
void ProteinGroup::setDataCollection(DataCollection* value) {
  setToOneValue(Keys::dataCollection, value);
}
std::vector<IonVolumeGroup*> ProteinGroup::ionVolumeGroups() const {
  return toManyValue<IonVolumeGroup>(Keys::ionVolumeGroups);
}
RelationshipSet ProteinGroup::mutableIonVolumeGroups() {
  return mutableSetValue(Keys::ionVolumeGroups);
}

// progress may be null; here it only receives the text, and the deletion itself runs either way.
BatchDeletionResult ProteinGroup::willBeDeleted(ProgressManager* progress) {
  if (progress != nullptr) progress->setInfoText("Deleting a protein group");
  return batchDeleteCascadingRelationshipObjects(progress);
}

// The peptides are fetched through their protein, so no protein or peptide is loaded.
BatchDeletionResult ProteinGroup::batchDeleteCascadingRelationshipObjects(ProgressManager* progress) {
  ManagedObjectContext* context = managedObjectContext();
  // Without a context there is no store to delete from, so an empty result is answered.
  if (context == nullptr) return {};
  FetchRequest peptides{.entityName = "Peptide",
                        .predicate = Predicate::keyPath("protein.proteinGroup", PredicateOperator::equalTo, this),
                        .resultType = FetchRequest::ResultType::managedObjectID};
  // The peptides go before the base class handles the group's own relationships, because the
  // predicate finds them through their protein: once a protein is gone, that path no longer leads
  // from its peptides to this group.
  BatchDeletionResult deletedPeptides = batchDeleteWithFetch(*context, peptides);
  // A failure here is logged but does not stop the base class's deletion below.
  if (deletedPeptides.error)
    logError(storedLogCategory, "An error occurred when batch deleting peptides of a protein group");
  BatchDeletionResult result = StoredObject::batchDeleteCascadingRelationshipObjects(progress);
  // One error can be returned. The base class's takes precedence, and the peptides' is passed on
  // only when the base class reported none, so a failure in either step reaches the caller.
  if (!result.error) result.error = std::move(deletedPeptides.error);
  return result;
}

}  // namespace tessivane
