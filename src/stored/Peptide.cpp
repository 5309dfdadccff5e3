// Peptide - a peptide of a protein of a protein group.
#include "stored/Peptide.h"

#include "numerics/chemistry/ResidueLibrarySnapshot.h"
#include "platform/store/SetterRules.h"
#include "stored/PeptideID.h"
#include "stored/Protein.h"
#include "stored/ProteinGroup.h"
#include "stored/identifications/FormattedPeptideSequence.h"
#include "stored/identifications/PeptideMassConstants.h"
#include "stored/identifications/PeptideSequenceEditing.h"
#include "stored/identifications/ProcessResidueLibrary.h"
#include "stored/identifications/StoredCopies.h"

namespace tessivane {

// Keeps a peptide's sequence together with the formatted text and the two masses derived from it.
// Changing the sequence only raises a flag; the next read of the text or of a mass runs the
// derivation, which stores the results and lowers the flag. The editing methods all end in
// setSequence, and the setter rules lead changes by key the same way, so derived values follow
// whichever route is used. Loading or inserting the object raises the flag too.
FetchRequest Peptide::fetchRequest() {
  FetchRequest request;
  request.entityName = entityName;
  return request;
}

// ---- lifecycle

void Peptide::awakeFromInsert() {
  StoredObject::awakeFromInsert();
  // These members live beside the store, so each lifecycle hook has to reset them itself. Starting
  // with the flag up makes the first read derive the values.
  requiresFormatting_ = true;
  massTextColor_.reset();
  ionVolumeSearchPredicate_.reset();
}

// Raises the flag although text and masses may already be stored, so they are derived afresh after
// a fetch; storeIfDifferent then writes just the values that changed.
void Peptide::awakeFromFetch() {
  StoredObject::awakeFromFetch();
  requiresFormatting_ = true;
  massTextColor_.reset();
  ionVolumeSearchPredicate_.reset();
}

void Peptide::didTurnIntoFault() {
  StoredObject::didTurnIntoFault();
  requiresFormatting_ = true;
  ionVolumeSearchPredicate_.reset();
}

// ---- sequence, formatted sequence and masses

std::optional<std::string> Peptide::sequence() const {
  return primitiveValue<std::optional<std::string>>(Keys::sequence);
}
void Peptide::setSequence(std::optional<std::string> value) {
  setPrimitiveValue(Keys::sequence, std::move(value));
  // Nothing is derived here, so several edits in a row cost a single derivation at the next read.
  // Until then the stored text and masses belong to the previous sequence.
  requiresFormatting_ = true;
}

AttributedText Peptide::formattedSequence() {
  if (needsFormatting()) return deriveFormattedSequence();
  return primitiveValue<std::optional<AttributedText>>(Keys::formattedSequence).value_or(AttributedText());
}

void Peptide::setFormattedSequence(std::optional<AttributedText> value) {
  // The plain text must be taken before the next line moves the value away.
  const std::optional<std::string> plain = value ? std::optional(value->string()) : std::nullopt;
  setPrimitiveValue(Keys::formattedSequence, std::move(value));
  // An unchanged text leaves the sequence and the flag alone, and clearing the formatted text does
  // not clear the sequence. A different text raises the flag, so the next read replaces the
  // styling passed in with the derived one. An empty text over an unset sequence counts as
  // different and stores an empty string.
  if (plain && *plain != sequence()) setSequence(*plain);
}

// Spares a write when the stored value already equals the new one, which matters because plain
// reads run the derivation. An unset value differs from any value, so even 0.0 or an empty text is
// written the first time.
template <typename T> void Peptide::storeIfDifferent(std::string_view key, const T& value) {
  if (primitiveValue<std::optional<T>>(key) != value) setPrimitiveValue(key, std::optional<T>(value));
}

AttributedText Peptide::deriveFormattedSequence() {
  const std::string text = sequence().value_or(std::string());
  // Without a sequence just the formatted text is written. The stored masses stay as they are, so
  // a mass set by hand can still be read for a peptide that has no sequence.
  if (text.empty()) {
    storeIfDifferent(Keys::formattedSequence, AttributedText());
    return AttributedText();
  }
  FormattedPeptideSequence formatted = formattedPeptideSequence(text, *processResidueLibrary(managedObjectContext()));
  storeIfDifferent(Keys::formattedSequence, formatted.text);
  storeIfDifferent(Keys::averageMass, formatted.averageMass);
  storeIfDifferent(Keys::monoisotopicMass, formatted.monoisotopicMass);
  // Lowered only after all three derived values are stored, and not on the early return above.
  requiresFormatting_ = false;
  massTextColor_ = formatted.hasMarkedCodes ? std::optional(markedPeptideCodeColor) : std::nullopt;
  return std::move(formatted.text);
}

// Derives first when needed, so the mass belongs to the current sequence. For a peptide with a
// sequence, a mass set by hand lasts until the next derivation writes over it.
double Peptide::monoisotopicMass() {
  if (needsFormatting()) deriveFormattedSequence();
  return primitiveValue<std::optional<double>>(Keys::monoisotopicMass).value_or(0.0);
}
void Peptide::setMonoisotopicMass(std::optional<double> value) {
  setPrimitiveValue(Keys::monoisotopicMass, value);
}
double Peptide::averageMass() {
  if (needsFormatting()) deriveFormattedSequence();
  return primitiveValue<std::optional<double>>(Keys::averageMass).value_or(0.0);
}
void Peptide::setAverageMass(std::optional<double> value) {
  setPrimitiveValue(Keys::averageMass, value);
}

double Peptide::mzValue() {
  const std::int32_t z = chargeState().value_or(0);
  if (z <= 0) return 0.0;
  // Each of the z charges brings one proton, so (M + z * p) / z reduces to M / z + p: a mass of
  // 1000 at charge 2 gives 500 plus one proton mass.
  return monoisotopicMass() / z + peptideProtonMass;
}

// Positive when the peptide is heavier than the identification: 1000.50 against 1000.48 gives
// 0.02. It may trigger the derivation, hence it is not const.
double Peptide::deltaMassToPeptide(const PeptideID& identification) {
  return monoisotopicMass() - identification.monoIsotopicMassFromMZValue();
}

// The degree is kept on the protein group, so it is reached through the protein; a missing
// protein, group or value gives 0.
double Peptide::o18LabellingDegree() const {
  const Protein* owner = protein();
  const ProteinGroup* group = owner != nullptr ? owner->proteinGroup() : nullptr;
  return group != nullptr ? group->o18LabellingDegree().value_or(0.0) : 0.0;
}

// ---- sequence editing and copy

Expected<void> Peptide::replaceCodeInSequencesByCode(std::string_view code, std::string_view replacement) {
  Expected<std::optional<std::string>> replaced = sequenceReplacingCode(
      sequence().value_or(std::string()), code, replacement, *processResidueLibrary(managedObjectContext()));
  // An error is passed on before anything is stored, so the sequence stays unchanged. A result
  // without a text also leaves it alone and does not raise the flag.
  if (!replaced) return unexpected(replaced.error());
  if (*replaced) setSequence(std::move(**replaced));
  return {};
}

void Peptide::addCodeToNTerminiOfSequences(std::string_view code) {
  // An empty code changes nothing, while an unset sequence is treated as empty and becomes one
  // made from the code.
  if (!code.empty()) setSequence(sequenceAddingCode(sequence().value_or(std::string()), code, PeptideTerminus::n));
}

void Peptide::addCodeToCTerminiOfSequences(std::string_view code) {
  if (!code.empty()) setSequence(sequenceAddingCode(sequence().value_or(std::string()), code, PeptideTerminus::c));
}

// Answers a new text and leaves the stored sequence as it is.
std::string Peptide::sequenceWithoutModifiedAA() const {
  return sequenceWithoutModifiedResidues(sequence().value_or(std::string()),
                                         *processResidueLibrary(managedObjectContext()));
}

Expected<Peptide*> Peptide::objectStoreCopy() { return attributesCopyOf(*this); }

// ---- accessors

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

// Routes setting by key through the two setters that keep sequence, text and flag consistent;
// storing the sequence directly would leave the flag down and the old masses in use. The mass keys
// get no rule here.
const SetterRules* Peptide::setterRules() const {
  static const SetterRules rules = SetterRules(StoredObject::setterRules())
      .addAttribute(Keys::sequence, &Peptide::setSequence)
      .addAttribute(Keys::formattedSequence, &Peptide::setFormattedSequence);
  return &rules;
}

}  // namespace tessivane
