// ProteinID - a protein identification of a database search result.
#include "stored/ProteinID.h"

#include <fmt/format.h>

#include "platform/core/Log.h"
#include "platform/store/ManagedObjectContext.h"

#include "stored/Chromatogram.h"
#include "stored/DatabaseSearchResult.h"
#include "stored/LogCategory.h"
#include "stored/PeptideID.h"
#include "stored/identifications/StoredCopies.h"
#include "stored/runs/StoredValueValidation.h"

namespace tessivane {

// Only the entity name is set, so a caller that wants a filter, an order or a limit adds it to the
// returned request.
FetchRequest ProteinID::fetchRequest() {
  FetchRequest request;
  request.entityName = entityName;
  return request;
}

// Builds the whole peptide vector just to take its size. Nothing is stored, so the number can't go
// stale, but a caller in a loop should keep the result.
std::int64_t ProteinID::numberOfPeptides() const { return static_cast<std::int64_t>(peptideID().size()); }

// The verdict comes from validateStoredValue and is passed on unchanged; logging is the only thing
// added here.
Expected<void> ProteinID::validateValue(std::string_view key, const PropertyValue& value) const {
  Expected<void> valid = validateStoredValue(*this, key, value);
  if (!valid) logError(storedLogCategory, fmt::format("Validation error in ProteinID, {}", valid.error().message()));
  return valid;
}

Expected<ProteinID*> ProteinID::objectStoreCopy() {
  Expected<ProteinID*> copy = attributesCopyOf(*this);
  if (!copy) return copy;
  // Holds every object made so far, the protein copy first, so that a failure part way can discard
  // them all together.
  std::vector<ManagedObject*> made{*copy};
  for (PeptideID* peptide : peptideID()) {
    Expected<PeptideID*> peptideCopy = peptide->objectStoreCopy();
    // A failed peptide copy leaves added as a success, so the two failures stay distinguishable
    // and the return below can pick the right error.
    Expected<void> added = peptideCopy ? (*copy)->mutablePeptideID().insert(*peptideCopy) : Expected<void>();
    // Recorded before the failure check, so a peptide that was copied but could not be inserted is
    // discarded too. If the third insert fails, made holds four objects: the protein copy and
    // three peptide copies.
    if (peptideCopy) made.push_back(*peptideCopy);
    if (!peptideCopy || !added) {
      discardUnsavedCopies(made);
      return unexpected(peptideCopy ? added.error() : peptideCopy.error());
    }
  }
  return copy;
}

// A peptide held by this protein only goes with it; the deletion is processed with this one's.
void ProteinID::prepareForDeletion() {
  StoredObject::prepareForDeletion();
  ManagedObjectContext* context = managedObjectContext();
  // The loop runs over a vector returned by value, so deleting peptides does not disturb the
  // iteration.
  for (PeptideID* peptide : peptideID()) {
    // The count includes this protein while the link still stands: a peptide with 2 proteins
    // stays, one with 1 goes. Peptides already marked as deleted are passed over, so they are not
    // deleted twice.
    if (peptide->isDeleted() || peptide->proteinID().size() > 1) continue;
    // The hook returns nothing and so cannot report a failure to its caller; the error is logged
    // and the remaining peptides are still tried.
    if (Expected<void> deleted = context->deleteObject(peptide); !deleted)
      logError(storedLogCategory,
               fmt::format("A peptide identification of a deleted protein identification could not be "
                           "deleted: {}",
                           deleted.error().description()));
  }
}

// An empty optional means that no value is stored, which differs from an empty string. The
// attribute accessors below follow the same pattern, each pair sharing one key and one value type.
std::optional<std::string> ProteinID::proteinAccession() const {
  return primitiveValue<std::optional<std::string>>(Keys::proteinAccession);
}
void ProteinID::setProteinAccession(std::optional<std::string> value) {
  setPrimitiveValue(Keys::proteinAccession, std::move(value));
}
std::optional<std::string> ProteinID::proteinIDName() const {
  return primitiveValue<std::optional<std::string>>(Keys::proteinIDName);
}
void ProteinID::setProteinIDName(std::optional<std::string> value) {
  setPrimitiveValue(Keys::proteinIDName, std::move(value));
}
std::optional<std::string> ProteinID::proteinDescription() const {
  return primitiveValue<std::optional<std::string>>(Keys::proteinDescription);
}
void ProteinID::setProteinDescription(std::optional<std::string> value) {
  setPrimitiveValue(Keys::proteinDescription, std::move(value));
}
std::optional<double> ProteinID::score() const {
  return primitiveValue<std::optional<double>>(Keys::score);
}
void ProteinID::setScore(std::optional<double> value) {
  setPrimitiveValue(Keys::score, value);
}
std::optional<double> ProteinID::mass() const {
  return primitiveValue<std::optional<double>>(Keys::mass);
}
void ProteinID::setMass(std::optional<double> value) {
  setPrimitiveValue(Keys::mass, value);
}
// A stored attribute, independent of numberOfPeptides, which counts the linked peptide
// identifications; changing those does not update it.
std::optional<std::int32_t> ProteinID::numberOfMatches() const {
  return primitiveValue<std::optional<std::int32_t>>(Keys::numberOfMatches);
}
void ProteinID::setNumberOfMatches(std::optional<std::int32_t> value) {
  setPrimitiveValue(Keys::numberOfMatches, value);
}
std::optional<double> ProteinID::sequenceCoverage() const {
  return primitiveValue<std::optional<double>>(Keys::sequenceCoverage);
}
void ProteinID::setSequenceCoverage(std::optional<double> value) {
  setPrimitiveValue(Keys::sequenceCoverage, value);
}
std::optional<std::int32_t> ProteinID::sequenceLength() const {
  return primitiveValue<std::optional<std::int32_t>>(Keys::sequenceLength);
}
void ProteinID::setSequenceLength(std::optional<std::int32_t> value) {
  setPrimitiveValue(Keys::sequenceLength, value);
}
std::optional<std::string> ProteinID::taxonomy() const {
  return primitiveValue<std::optional<std::string>>(Keys::taxonomy);
}
void ProteinID::setTaxonomy(std::optional<std::string> value) {
  setPrimitiveValue(Keys::taxonomy, std::move(value));
}
std::optional<std::int64_t> ProteinID::idNumber() const {
  return primitiveValue<std::optional<std::int64_t>>(Keys::idNumber);
}
void ProteinID::setIdNumber(std::optional<std::int64_t> value) {
  setPrimitiveValue(Keys::idNumber, value);
}
std::optional<ArchivedBytes> ProteinID::quantity() const {
  return primitiveValue<std::optional<ArchivedBytes>>(Keys::quantity);
}
// Replaces the whole archive, which holds the quantities of all chromatograms. To change one
// chromatogram's entry, start from the current content and write the rest back with it.
void ProteinID::setQuantity(std::optional<ArchivedBytes> value) {
  setPrimitiveValue(Keys::quantity, std::move(value));
}

DatabaseSearchResult* ProteinID::databaseSearchResult() const {
  return toOneValue<DatabaseSearchResult>(Keys::databaseSearchResult);
}
void ProteinID::setDatabaseSearchResult(DatabaseSearchResult* value) {
  setToOneValue(Keys::databaseSearchResult, value);
}
// Changing the returned vector does not change the relationship; add or remove members through
// mutablePeptideID.
std::vector<PeptideID*> ProteinID::peptideID() const {
  return toManyValue<PeptideID>(Keys::peptideID);
}
// Inserting through the set can fail, so check the result as objectStoreCopy does.
RelationshipSet ProteinID::mutablePeptideID() {
  return mutableSetValue(Keys::peptideID);
}
std::vector<Chromatogram*> ProteinID::normalizedChromatograms() const {
  return toManyValue<Chromatogram>(Keys::normalizedChromatograms);
}
RelationshipSet ProteinID::mutableNormalizedChromatograms() {
  return mutableSetValue(Keys::normalizedChromatograms);
}

}  // namespace tessivane
