// Spectrum - an MS1 spectrum of a chromatogram with its acquisition time and its place in time order.
#include "stored/Spectrum.h"

namespace tessivane {

std::optional<double> Spectrum::startX2() const {
  return primitiveValue<std::optional<double>>(Keys::startX2);
}
void Spectrum::setStartX2(std::optional<double> value) {
  setPrimitiveValue(Keys::startX2, value);
}
std::optional<double> Spectrum::endX2() const {
  return primitiveValue<std::optional<double>>(Keys::endX2);
}
void Spectrum::setEndX2(std::optional<double> value) {
  setPrimitiveValue(Keys::endX2, value);
}

Spectrum* Spectrum::formerSpectrum() const {
  return toOneValue<Spectrum>(Keys::formerSpectrum);
}
void Spectrum::setFormerSpectrum(Spectrum* value) {
  setToOneValue(Keys::formerSpectrum, value);
}
Spectrum* Spectrum::nextSpectrum() const {
  return toOneValue<Spectrum>(Keys::nextSpectrum);
}
void Spectrum::setNextSpectrum(Spectrum* value) {
  setToOneValue(Keys::nextSpectrum, value);
}

}  // namespace tessivane
