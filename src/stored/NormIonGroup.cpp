// NormIonGroup - an ion group whose ions are the norm values of the normalisation of a chromatogram group.
#include "stored/NormIonGroup.h"

#include "stored/Chromatogram.h"
#include "stored/ChromatogramGroup.h"
#include "stored/ChromatogramNormalization.h"
#include "stored/DataCollection.h"

namespace tessivane {

// Reads and writes the attributes and relationships that this kind of ion group adds to IonGroup,
// and finds one normalisation among those linked to it. Everything lives in the keyed store, so
// the accessors keep no state of their own. The lookup starts from the group's own normalisations
// and tests each against a chromatogram and a chromatogram group.
std::optional<double> NormIonGroup::normTotalIonCount() const {
  return primitiveValue<std::optional<double>>(Keys::normTotalIonCount);
}
void NormIonGroup::setNormTotalIonCount(std::optional<double> value) {
  setPrimitiveValue(Keys::normTotalIonCount, value);
}
// An unset flag is kept apart from false, so callers have three cases to handle; the setter stores
// an empty value just as it is given.
std::optional<bool> NormIonGroup::totalIonCountNormalization() const {
  return primitiveValue<std::optional<bool>>(Keys::totalIonCountNormalization);
}
void NormIonGroup::setTotalIonCountNormalization(std::optional<bool> value) {
  setPrimitiveValue(Keys::totalIonCountNormalization, value);
}

std::vector<ChromatogramNormalization*> NormIonGroup::chromatogramNormalizations() const {
  return toManyValue<ChromatogramNormalization>(Keys::chromatogramNormalizations);
}
RelationshipSet NormIonGroup::mutableChromatogramNormalizations() {
  return mutableSetValue(Keys::chromatogramNormalizations);
}
std::vector<DataCollection*> NormIonGroup::myDataCollections() const {
  return toManyValue<DataCollection>(Keys::myDataCollections);
}
RelationshipSet NormIonGroup::mutableMyDataCollections() {
  return mutableSetValue(Keys::myDataCollections);
}
ChromatogramGroup* NormIonGroup::normalizedChromatogramGroup() const {
  return toOneValue<ChromatogramGroup>(Keys::normalizedChromatogramGroup);
}
void NormIonGroup::setNormalizedChromatogramGroup(ChromatogramGroup* value) {
  setToOneValue(Keys::normalizedChromatogramGroup, value);
}

// Both conditions must hold for the same normalisation, and the first match ends the scan. Objects
// are compared by pointer, so the arguments must be the very instances that the normalisations
// return. A null group matches a normalisation that has no group.
ChromatogramNormalization* NormIonGroup::chromatogramNormalizationForChromatogram(
    const Chromatogram* chromatogram, const ChromatogramGroup* group) const {
  for (ChromatogramNormalization* normalization : chromatogramNormalizations())
    if (normalization->chromatogramGroup() == group && normalization->chromatogram() == chromatogram)
      return normalization;
  return nullptr;
}

}  // namespace tessivane
