// ChromatogramNormalization - the intensity normalisation of one chromatogram within a chromatogram group.
#include "stored/ChromatogramNormalization.h"

#include "stored/Chromatogram.h"
#include "stored/ChromatogramGroup.h"
#include "stored/NormIonGroup.h"

namespace tessivane {

std::optional<double> ChromatogramNormalization::chromatogramIonCountNormalization() const {
  return primitiveValue<std::optional<double>>(Keys::chromatogramIonCountNormalization);
}
void ChromatogramNormalization::setChromatogramIonCountNormalization(std::optional<double> value) {
  setPrimitiveValue(Keys::chromatogramIonCountNormalization, value);
}
std::optional<ArchivedBytes> ChromatogramNormalization::normalizationFunctionParameters() const {
  return primitiveValue<std::optional<ArchivedBytes>>(Keys::normalizationFunctionParameters);
}
void ChromatogramNormalization::setNormalizationFunctionParameters(std::optional<ArchivedBytes> value) {
  setPrimitiveValue(Keys::normalizationFunctionParameters, std::move(value));
}

Chromatogram* ChromatogramNormalization::chromatogram() const {
  return toOneValue<Chromatogram>(Keys::chromatogram);
}
void ChromatogramNormalization::setChromatogram(Chromatogram* value) {
  setToOneValue(Keys::chromatogram, value);
}
ChromatogramGroup* ChromatogramNormalization::chromatogramGroup() const {
  return toOneValue<ChromatogramGroup>(Keys::chromatogramGroup);
}
void ChromatogramNormalization::setChromatogramGroup(ChromatogramGroup* value) {
  setToOneValue(Keys::chromatogramGroup, value);
}
NormIonGroup* ChromatogramNormalization::normIonGroup() const {
  return toOneValue<NormIonGroup>(Keys::normIonGroup);
}
void ChromatogramNormalization::setNormIonGroup(NormIonGroup* value) {
  setToOneValue(Keys::normIonGroup, value);
}

}  // namespace tessivane
