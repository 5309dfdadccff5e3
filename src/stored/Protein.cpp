// Protein - a protein of a protein group.
#include "stored/Protein.h"

#include "stored/Chromatogram.h"
#include "stored/IonGroup.h"
#include "stored/Peptide.h"
#include "stored/ProteinGroup.h"
#include "stored/identifications/StoredCopies.h"

namespace tessivane {

// The copy is all or nothing. The attributes are copied first, then each peptide copies itself and
// its copy is inserted into the new protein's set. The first step that fails discards what was
// built and returns that step's error, so a caller such as ProteinGroup::objectStoreCopy gets
// either a complete protein or none.
Expected<Protein*> Protein::objectStoreCopy() {
  Expected<Protein*> copy = attributesCopyOf(*this);
  if (!copy) return copy;
  for (Peptide* peptide : peptides()) {
    Expected<Peptide*> peptideCopy = peptide->objectStoreCopy();
    // When the peptide copy failed, the empty Expected<void> stands in as a success so that
    // nothing is inserted. The test below therefore has to look at peptideCopy as well as added.
    Expected<void> added = peptideCopy ? (*copy)->mutablePeptides().insert(*peptideCopy) : Expected<void>();
    if (!peptideCopy || !added) {
      // A peptide copy whose insertion failed is not in the new protein's set, so discarding the
      // protein would not reach it.
      if (peptideCopy) discardUnsavedCopy(**peptideCopy);
      discardUnsavedCopy(**copy);  // takes the peptides copied so far along
      // added holds an error only if the peptide was copied; otherwise the error is the one in
      // peptideCopy.
      return unexpected(peptideCopy ? added.error() : peptideCopy.error());
    }
  }
  return copy;
}

std::optional<std::string> Protein::name() const {
  return primitiveValue<std::optional<std::string>>(Keys::name);
}
void Protein::setName(std::optional<std::string> value) {
  setPrimitiveValue(Keys::name, std::move(value));
}
std::optional<std::string> Protein::info() const {
  return primitiveValue<std::optional<std::string>>(Keys::info);
}
void Protein::setInfo(std::optional<std::string> value) {
  setPrimitiveValue(Keys::info, std::move(value));
}
std::optional<std::int64_t> Protein::idNumber() const {
  return primitiveValue<std::optional<std::int64_t>>(Keys::idNumber);
}
void Protein::setIdNumber(std::optional<std::int64_t> value) {
  setPrimitiveValue(Keys::idNumber, value);
}
bool Protein::objectStoreMember() const {
  return primitiveValue<bool>(Keys::objectStoreMember);
}
void Protein::setObjectStoreMember(bool value) {
  setPrimitiveValue(Keys::objectStoreMember, value);
}
std::optional<ArchivedBytes> Protein::quantity() const {
  return primitiveValue<std::optional<ArchivedBytes>>(Keys::quantity);
}
void Protein::setQuantity(std::optional<ArchivedBytes> value) {
  setPrimitiveValue(Keys::quantity, std::move(value));
}

// The vector is built for the caller, so changing it leaves the relationship as it is; membership
// is edited through mutablePeptides().
std::vector<Peptide*> Protein::peptides() const {
  return toManyValue<Peptide>(Keys::peptides);
}
RelationshipSet Protein::mutablePeptides() {
  return mutableSetValue(Keys::peptides);
}
ProteinGroup* Protein::proteinGroup() const {
  return toOneValue<ProteinGroup>(Keys::proteinGroup);
}
void Protein::setProteinGroup(ProteinGroup* value) {
  setToOneValue(Keys::proteinGroup, value);
}
Chromatogram* Protein::chromatogram() const {
  return toOneValue<Chromatogram>(Keys::chromatogram);
}
void Protein::setChromatogram(Chromatogram* value) {
  setToOneValue(Keys::chromatogram, value);
}
std::vector<Chromatogram*> Protein::normalizedChromatograms() const {
  return toManyValue<Chromatogram>(Keys::normalizedChromatograms);
}
RelationshipSet Protein::mutableNormalizedChromatograms() {
  return mutableSetValue(Keys::normalizedChromatograms);
}
IonGroup* Protein::ionGroup() const {
  return toOneValue<IonGroup>(Keys::ionGroup);
}
void Protein::setIonGroup(IonGroup* value) {
  setToOneValue(Keys::ionGroup, value);
}

}  // namespace tessivane
