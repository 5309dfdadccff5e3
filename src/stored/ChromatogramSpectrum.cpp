// ChromatogramSpectrum - a chromatogram trace stored as a spectrum over time.
#include "stored/ChromatogramSpectrum.h"

#include "stored/MolecularMarker.h"
#include "stored/PrecursorSelection.h"

namespace tessivane {

std::optional<std::string> ChromatogramSpectrum::selectionInfo() const {
  return primitiveValue<std::optional<std::string>>(Keys::selectionInfo);
}
void ChromatogramSpectrum::setSelectionInfo(std::optional<std::string> value) {
  setPrimitiveValue(Keys::selectionInfo, std::move(value));
}
std::optional<bool> ChromatogramSpectrum::isFragmentChromatogram() const {
  return primitiveValue<std::optional<bool>>(Keys::isFragmentChromatogram);
}
void ChromatogramSpectrum::setIsFragmentChromatogram(std::optional<bool> value) {
  setPrimitiveValue(Keys::isFragmentChromatogram, value);
}
std::optional<double> ChromatogramSpectrum::deltaXMin() const {
  return primitiveValue<std::optional<double>>(Keys::deltaXMin);
}
void ChromatogramSpectrum::setDeltaXMin(std::optional<double> value) {
  setPrimitiveValue(Keys::deltaXMin, value);
}

MolecularMarker* ChromatogramSpectrum::molecularMarker() const {
  return toOneValue<MolecularMarker>(Keys::molecularMarker);
}
void ChromatogramSpectrum::setMolecularMarker(MolecularMarker* value) {
  setToOneValue(Keys::molecularMarker, value);
}
PrecursorSelection* ChromatogramSpectrum::precursorSelection() const {
  return toOneValue<PrecursorSelection>(Keys::precursorSelection);
}
void ChromatogramSpectrum::setPrecursorSelection(PrecursorSelection* value) {
  setToOneValue(Keys::precursorSelection, value);
}

}  // namespace tessivane
