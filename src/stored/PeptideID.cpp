// PeptideID - a peptide identification: query, rank, scores, thresholds, masses and fragment ion data.
#include "stored/PeptideID.h"

#include "stored/DatabaseSearchResult.h"
#include "stored/FragmentSpectrum.h"
#include "stored/Peptide.h"
#include "stored/ProteinID.h"

namespace tessivane {

std::optional<std::int32_t> PeptideID::queryNumber() const {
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
