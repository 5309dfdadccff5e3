// PeptideID - a peptide identification: query, rank, scores, thresholds, masses and fragment ion data.
#include "stored/PeptideID.h"

#include <fmt/format.h>

#include "numerics/chemistry/ResidueLibrarySnapshot.h"
#include "platform/core/Log.h"

#include "stored/DatabaseSearchResult.h"
#include "stored/FragmentSpectrum.h"
#include "stored/LogCategory.h"
#include "stored/Peptide.h"
#include "stored/ProteinID.h"
#include "stored/identifications/FragmentIonData.h"
#include "stored/identifications/PeptideMassConstants.h"
#include "stored/identifications/PeptideSequenceEditing.h"
#include "stored/identifications/ProcessResidueLibrary.h"
#include "stored/identifications/StoredCopies.h"
#include "stored/runs/StoredValueValidation.h"

namespace tessivane {

// Reads and writes a peptide identification's stored attributes and relationships by key, and
// derives m/z and mass figures from them on demand. Edits to the residue codes end in one private
// step that stores the new sequence, recomputes calculatedMass from it and drops any mass
// deviation set by hand. That deviation and the search predicate live in memory and are reset when
// the object is inserted or fetched. Residue codes and masses come from the process residue
// library, looked up through the object's context for each operation that needs it.
FetchRequest PeptideID::fetchRequest() {
  FetchRequest request;
  request.entityName = entityName;
  return request;
}

// ---- lifecycle

void PeptideID::awakeFromInsert() {
  StoredObject::awakeFromInsert();
  // In-memory members are outside the attribute store, so they are reset by hand; query_ is left
  // as it is.
  massDeviation_.reset();
  ionVolumeSearchPredicate_.reset();
}

void PeptideID::awakeFromFetch() {
  StoredObject::awakeFromFetch();
  // A deviation set before this fetch would otherwise hide the one that follows from the values
  // just fetched.
  massDeviation_.reset();
  ionVolumeSearchPredicate_.reset();
}

// ---- m/z and masses

std::optional<double> PeptideID::mz() const {
  // An absent mzMeasured and a stored 0 both mean "not linked", so both fall through to mzValue,
  // which may itself be absent.
  const double measured = mzMeasured().value_or(0.0);
  return measured != 0.0 ? std::optional(measured) : mzValue();
}

// Worked out on every call from the values stored now; a kept copy would miss a later link.
std::optional<double> PeptideID::massDeviation() const {
  // The set value wins even without a charge or m/z, and it does not follow later changes to the
  // stored values.
  if (massDeviation_) return massDeviation_;
  const std::int32_t z = charge().value_or(0);
  const std::optional<double> m = mz();
  const std::optional<double> calculated = calculatedMass();
  // An absent charge was turned into 0 above, so it gives no deviation either. With charge 2, m/z
  // 501.00728, a proton mass of about 1.00728 and a calculatedMass of 999.98, the result is
  // 1000.00 - 999.98 = 0.02; a positive result means measured heavier than calculated.
  if (z <= 0 || !m || !calculated) return std::nullopt;
  return (*m - peptideProtonMass) * z - *calculated;
}

void PeptideID::setMassDeviation(std::optional<double> value) { massDeviation_ = value; }

double PeptideID::monoIsotopicMassFromSequence() const {
  // An absent sequence is treated as an empty one. Codes the library does not know add no mass, so
  // the sum can be too low without any error being reported.
  return monoisotopicPeptideMass(sequence().value_or(std::string()), *processResidueLibrary(managedObjectContext()));
}

double PeptideID::monoIsotopicMassFromMZValue() const {
  const std::int32_t z = charge().value_or(0);
  if (z < 1) return 0.0;
  // Uses mzValue rather than mz(), so linking the peptide to a measured m/z does not change this
  // mass. Charge 3 at 401.00728 gives about 1200.
  return z * (mzValue().value_or(0.0) - peptideProtonMass);
}

double PeptideID::massFromMZAndCharge() const {
  // Follows mz(), so the measured value is used once there is one; an absent charge gives 0.
  return (mz().value_or(0.0) - peptideProtonMass) * charge().value_or(0);
}

// ---- sequence editing

void PeptideID::setSequenceAndRecalculate(std::string newSequence) {
  // The sequence has to be stored first, because the mass calculation on the next line reads it
  // back from the object.
  setSequence(std::move(newSequence));
  setCalculatedMass(monoIsotopicMassFromSequence());
  // A deviation set by hand belonged to the old sequence; clearing it lets massDeviation() work
  // from the new calculatedMass.
  setMassDeviation(std::nullopt);
}

Expected<void> PeptideID::replaceCodeInSequencesByCode(std::string_view code, std::string_view replacement) {
  // There are three outcomes: an error, success without a new sequence, and success with one. Only
  // the last writes to the object.
  Expected<std::optional<std::string>> replaced = sequenceReplacingCode(
      sequence().value_or(std::string()), code, replacement, *processResidueLibrary(managedObjectContext()));
  if (!replaced) return unexpected(replaced.error());
  // Without a new sequence, calculatedMass and a deviation set by hand are kept.
  if (*replaced) setSequenceAndRecalculate(std::move(**replaced));
  return {};
}

void PeptideID::addCodeToNTerminiOfSequences(std::string_view code) {
  // Going on would recompute calculatedMass and clear the deviation although no code is added.
  if (code.empty()) return;
  // "PEPTIDE" with the code "Ac" becomes "(Ac)PEPTIDE"; an absent sequence is taken as empty. A
  // code unknown to the library is still added but contributes nothing to the new mass.
  setSequenceAndRecalculate(sequenceAddingCode(sequence().value_or(std::string()), code, PeptideTerminus::n));
}

void PeptideID::addCodeToCTerminiOfSequences(std::string_view code) {
  if (code.empty()) return;
  // Here the code goes last: "PEPTIDE" with "Ac" becomes "PEPTIDE(Ac)".
  setSequenceAndRecalculate(sequenceAddingCode(sequence().value_or(std::string()), code, PeptideTerminus::c));
}

std::string PeptideID::sequenceWithoutModifiedAA() const {
  return sequenceWithoutModifiedResidues(sequence().value_or(std::string()),
                                         *processResidueLibrary(managedObjectContext()));
}

// ---- ion data, validation, copy

void PeptideID::swapBytesOfIonData() {
  std::optional<Data> data = ionData();
  if (!data || data->empty()) return;
  // Nothing records which byte order the data is in, so the caller must know that a swap is due. A
  // second call restores the whole words: 20 bytes become 16 on the first call, and the next
  // brings back those 16 in their first order.
  setIonData(byteSwappedWords(*data));
}

Expected<void> PeptideID::validateValue(std::string_view key, const PropertyValue& value) const {
  Expected<void> valid = validateStoredValue(*this, key, value);
  // Logging does not consume the error; the caller still receives it.
  if (!valid) logError(storedLogCategory, fmt::format("Validation error in PeptideID, {}", valid.error().message()));
  return valid;
}

Expected<PeptideID*> PeptideID::objectStoreCopy() { return attributesCopyOf(*this); }

// ---- accessors

std::optional<std::int32_t> PeptideID::queryNumber() const {
  // An unset attribute comes back as no value, distinct from a stored 0; the calculations above
  // merge the two where they use value_or.
  return primitiveValue<std::optional<std::int32_t>>(Keys::queryNumber);
}
void PeptideID::setQueryNumber(std::optional<std::int32_t> value) {
  setPrimitiveValue(Keys::queryNumber, value);
}
std::optional<std::int32_t> PeptideID::rank() const {
  return primitiveValue<std::optional<std::int32_t>>(Keys::rank);
}
void PeptideID::setRank(std::optional<std::int32_t> value) {
  setPrimitiveValue(Keys::rank, value);
}
std::optional<double> PeptideID::score() const {
  return primitiveValue<std::optional<double>>(Keys::score);
}
void PeptideID::setScore(std::optional<double> value) {
  setPrimitiveValue(Keys::score, value);
}
std::optional<double> PeptideID::deltaScore() const {
  return primitiveValue<std::optional<double>>(Keys::deltaScore);
}
void PeptideID::setDeltaScore(std::optional<double> value) {
  setPrimitiveValue(Keys::deltaScore, value);
}
std::optional<double> PeptideID::expectationValue() const {
  return primitiveValue<std::optional<double>>(Keys::expectationValue);
}
void PeptideID::setExpectationValue(std::optional<double> value) {
  setPrimitiveValue(Keys::expectationValue, value);
}
std::optional<double> PeptideID::identityThreshold() const {
  return primitiveValue<std::optional<double>>(Keys::identityThreshold);
}
void PeptideID::setIdentityThreshold(std::optional<double> value) {
  setPrimitiveValue(Keys::identityThreshold, value);
}
std::optional<double> PeptideID::homologyThreshold() const {
  return primitiveValue<std::optional<double>>(Keys::homologyThreshold);
}
void PeptideID::setHomologyThreshold(std::optional<double> value) {
  setPrimitiveValue(Keys::homologyThreshold, value);
}
std::optional<std::int32_t> PeptideID::numberOfMatches() const {
  return primitiveValue<std::optional<std::int32_t>>(Keys::numberOfMatches);
}
void PeptideID::setNumberOfMatches(std::optional<std::int32_t> value) {
  setPrimitiveValue(Keys::numberOfMatches, value);
}
std::optional<std::string> PeptideID::sequence() const {
  return primitiveValue<std::optional<std::string>>(Keys::sequence);
}
void PeptideID::setSequence(std::optional<std::string> value) {
  // Stores the sequence alone. Unlike the editing methods it leaves calculatedMass and a set mass
  // deviation untouched, so a caller replacing the sequence here must update them itself.
  setPrimitiveValue(Keys::sequence, std::move(value));
}
std::optional<std::string> PeptideID::variableModification() const {
  return primitiveValue<std::optional<std::string>>(Keys::variableModification);
}
void PeptideID::setVariableModification(std::optional<std::string> value) {
  setPrimitiveValue(Keys::variableModification, std::move(value));
}
std::optional<double> PeptideID::calculatedMass() const {
  return primitiveValue<std::optional<double>>(Keys::calculatedMass);
}
void PeptideID::setCalculatedMass(std::optional<double> value) {
  setPrimitiveValue(Keys::calculatedMass, value);
}
std::optional<double> PeptideID::mzValue() const {
  return primitiveValue<std::optional<double>>(Keys::mzValue);
}
void PeptideID::setMzValue(std::optional<double> value) {
  setPrimitiveValue(Keys::mzValue, value);
}
std::optional<std::int32_t> PeptideID::charge() const {
  return primitiveValue<std::optional<std::int32_t>>(Keys::charge);
}
void PeptideID::setCharge(std::optional<std::int32_t> value) {
  setPrimitiveValue(Keys::charge, value);
}
std::optional<double> PeptideID::elutionTime() const {
  return primitiveValue<std::optional<double>>(Keys::elutionTime);
}
void PeptideID::setElutionTime(std::optional<double> value) {
  setPrimitiveValue(Keys::elutionTime, value);
}
std::optional<double> PeptideID::mzMeasured() const {
  return primitiveValue<std::optional<double>>(Keys::mzMeasured);
}
void PeptideID::setMzMeasured(std::optional<double> value) {
  // Storing 0 or no value makes mz() answer mzValue again.
  setPrimitiveValue(Keys::mzMeasured, value);
}
std::optional<double> PeptideID::elutionTimeMeasured() const {
  return primitiveValue<std::optional<double>>(Keys::elutionTimeMeasured);
}
void PeptideID::setElutionTimeMeasured(std::optional<double> value) {
  setPrimitiveValue(Keys::elutionTimeMeasured, value);
}
std::optional<Data> PeptideID::ionData() const {
  return primitiveValue<std::optional<Data>>(Keys::ionData);
}
void PeptideID::setIonData(std::optional<Data> value) {
  setPrimitiveValue(Keys::ionData, std::move(value));
}

DatabaseSearchResult* PeptideID::databaseSearchResult() const {
  return toOneValue<DatabaseSearchResult>(Keys::databaseSearchResult);
}
void PeptideID::setDatabaseSearchResult(DatabaseSearchResult* value) {
  setToOneValue(Keys::databaseSearchResult, value);
}
std::vector<ProteinID*> PeptideID::proteinID() const {
  // To-many despite the singular name. The vector is a separate list of the related objects;
  // membership is changed through mutableProteinID().
  return toManyValue<ProteinID>(Keys::proteinID);
}
RelationshipSet PeptideID::mutableProteinID() {
  return mutableSetValue(Keys::proteinID);
}
std::vector<FragmentSpectrum*> PeptideID::fragmentSpectrum() const {
  return toManyValue<FragmentSpectrum>(Keys::fragmentSpectrum);
}
RelationshipSet PeptideID::mutableFragmentSpectrum() {
  return mutableSetValue(Keys::fragmentSpectrum);
}
Peptide* PeptideID::referencePeptide() const {
  return toOneValue<Peptide>(Keys::referencePeptide);
}
void PeptideID::setReferencePeptide(Peptide* value) {
  setToOneValue(Keys::referencePeptide, value);
}

}  // namespace tessivane
