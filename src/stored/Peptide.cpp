// Peptide - a peptide of a protein of a protein group.
#include "stored/Peptide.h"

#include "stored/PeptideID.h"
#include "stored/Protein.h"

namespace tessivane {

std::optional<std::string> Peptide::sequence() const {
  return primitiveValue<std::optional<std::string>>(Keys::sequence);
}
void Peptide::setSequence(std::optional<std::string> value) {
  setPrimitiveValue(Keys::sequence, std::move(value));
}
std::optional<ArchivedBytes> Peptide::formattedSequence() const {
  return primitiveValue<std::optional<ArchivedBytes>>(Keys::formattedSequence);
}
void Peptide::setFormattedSequence(std::optional<ArchivedBytes> value) {
  setPrimitiveValue(Keys::formattedSequence, std::move(value));
}
std::optional<std::int32_t> Peptide::chargeState() const {
  return primitiveValue<std::optional<std::int32_t>>(Keys::chargeState);
}
void Peptide::setChargeState(std::optional<std::int32_t> value) {
  setPrimitiveValue(Keys::chargeState, value);
}
std::optional<double> Peptide::elutionTime() const {
  return primitiveValue<std::optional<double>>(Keys::elutionTime);
}
void Peptide::setElutionTime(std::optional<double> value) {
  setPrimitiveValue(Keys::elutionTime, value);
}
std::optional<double> Peptide::elutionTimeMeasured() const {
  return primitiveValue<std::optional<double>>(Keys::elutionTimeMeasured);
}
void Peptide::setElutionTimeMeasured(std::optional<double> value) {
  setPrimitiveValue(Keys::elutionTimeMeasured, value);
}
std::optional<double> Peptide::monoisotopicMass() const {
  return primitiveValue<std::optional<double>>(Keys::monoisotopicMass);
}
void Peptide::setMonoisotopicMass(std::optional<double> value) {
  setPrimitiveValue(Keys::monoisotopicMass, value);
}
std::optional<double> Peptide::averageMass() const {
  return primitiveValue<std::optional<double>>(Keys::averageMass);
}
void Peptide::setAverageMass(std::optional<double> value) {
  setPrimitiveValue(Keys::averageMass, value);
}
std::optional<std::string> Peptide::info() const {
  return primitiveValue<std::optional<std::string>>(Keys::info);
}
void Peptide::setInfo(std::optional<std::string> value) {
  setPrimitiveValue(Keys::info, std::move(value));
}

Protein* Peptide::protein() const {
  return toOneValue<Protein>(Keys::protein);
}
void Peptide::setProtein(Protein* value) {
  setToOneValue(Keys::protein, value);
}
std::vector<PeptideID*> Peptide::peptideIDs() const {
  return toManyValue<PeptideID>(Keys::peptideIDs);
}
RelationshipSet Peptide::mutablePeptideIDs() {
  return mutableSetValue(Keys::peptideIDs);
}

}  // namespace tessivane
