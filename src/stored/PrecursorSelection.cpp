// PrecursorSelection - one precursor isolation of a chromatogram with the fragment spectra recorded from it.
#include "stored/PrecursorSelection.h"

#include "stored/Chromatogram.h"
#include "stored/ChromatogramSpectrum.h"
#include "stored/FragmentSpectrum.h"

namespace tessivane {

std::optional<double> PrecursorSelection::mz() const {
  return primitiveValue<std::optional<double>>(Keys::mz);
}
void PrecursorSelection::setMz(std::optional<double> value) {
  setPrimitiveValue(Keys::mz, value);
}
std::optional<std::int32_t> PrecursorSelection::charge() const {
  return primitiveValue<std::optional<std::int32_t>>(Keys::charge);
}
void PrecursorSelection::setCharge(std::optional<std::int32_t> value) {
  setPrimitiveValue(Keys::charge, value);
}
std::optional<double> PrecursorSelection::intensity() const {
  return primitiveValue<std::optional<double>>(Keys::intensity);
}
void PrecursorSelection::setIntensity(std::optional<double> value) {
  setPrimitiveValue(Keys::intensity, value);
}
std::optional<double> PrecursorSelection::selectionLowerOffset() const {
  return primitiveValue<std::optional<double>>(Keys::selectionLowerOffset);
}
void PrecursorSelection::setSelectionLowerOffset(std::optional<double> value) {
  setPrimitiveValue(Keys::selectionLowerOffset, value);
}
std::optional<double> PrecursorSelection::selectionUpperOffset() const {
  return primitiveValue<std::optional<double>>(Keys::selectionUpperOffset);
}
void PrecursorSelection::setSelectionUpperOffset(std::optional<double> value) {
  setPrimitiveValue(Keys::selectionUpperOffset, value);
}

Chromatogram* PrecursorSelection::chromatogram() const {
  return toOneValue<Chromatogram>(Keys::chromatogram);
}
void PrecursorSelection::setChromatogram(Chromatogram* value) {
  setToOneValue(Keys::chromatogram, value);
}
std::vector<FragmentSpectrum*> PrecursorSelection::fragmentSpectra() const {
  return toManyValue<FragmentSpectrum>(Keys::fragmentSpectra);
}
RelationshipSet PrecursorSelection::mutableFragmentSpectra() {
  return mutableSetValue(Keys::fragmentSpectra);
}
std::vector<ChromatogramSpectrum*> PrecursorSelection::chromatogramSpectra() const {
  return toManyValue<ChromatogramSpectrum>(Keys::chromatogramSpectra);
}
RelationshipSet PrecursorSelection::mutableChromatogramSpectra() {
  return mutableSetValue(Keys::chromatogramSpectra);
}

}  // namespace tessivane
